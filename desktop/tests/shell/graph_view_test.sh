#!/usr/bin/env bash
# Desktop test of the 2D graph view in the real program under Xvfb: the built-in example is drawn
# (its event diamonds found on screen by their colour), and the mouse pans the background, zooms
# with the wheel about the pointer, and drags one node away from the others; the drag is saved.
# Then a node is dragged and the close button pressed at once: the page saves that edit first and
# only then closes the window, and the program ends with status 0.
# Usage: graph_view_test.sh PROGRAM CLOSE_REQUEST_TOOL [ARTIFACT_DIR]
set -uo pipefail

program=$1
close_request=$2
artifacts=${3:-}
here=$(dirname "$0")

# A screen larger than the window, so the window keeps its 1440 x 900 and its place is known.
SCREEN=1600x1000 source "$here/xvfb_session.sh"
source "$here/example_view.sh"

near() { (( ${1#-} <= $2 )); }

"$program" >"$work/program.out" 2>"$work/program.err" &
pid=$!
started+=($pid)
wait_for 60 has_window || fail "no window titled \"Vantrel Graph\" appeared"
wait_for 180 drawn || {
  [[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/now.png" "$artifacts/desktop-graph-not-drawn.png"
  fail "the example's event nodes are not drawn: $(events now "${canvas[@]}")"
}
# The live simulation settles; the example's stored positions keep every node pinned.
wait_for 30 settled || fail "the example does not settle"
shot start
read -r count x0 y0 x1 y1 <<<"$(events start "${canvas[@]}")"
echo "ok: the example is drawn ($count pixels of event diamonds within $x0,$y0 .. $x1,$y1)"

# Panning: a drag on the empty background moves the whole picture by the pointer's travel.
xdotool mousemove 400 245 mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove $((400 + step * 10)) $((245 + step * 5)); sleep 0.05; done
xdotool mouseup 1
panned() {
  shot panned
  read -r _ px0 py0 px1 py1 <<<"$(events panned "${canvas[@]}")"
  near $((px0 - x0 - 60)) 1 && near $((py0 - y0 - 30)) 1 && near $((px1 - x1 - 60)) 1
}
wait_for 30 panned || fail "panning by 60,30 moved the picture from $x0,$y0 to $px0,$py0"
echo "ok: a background drag of 60,30 panned the picture by $((px0 - x0)),$((py0 - y0))"

# Wheel zoom: one notch down scales the picture by 0.9 about the pointer (zooming out keeps the
# whole picture inside the canvas, where its box can be measured).
xdotool mousemove 950 585 click 5
zoomed() {
  shot zoomed
  read -r _ zx0 zy0 zx1 zy1 <<<"$(events zoomed "${canvas[@]}")"
  ratio=$(( (zx1 - zx0) * 1000 / (px1 - px0) ))
  (( ratio >= 885 && ratio <= 915 ))
}
wait_for 30 zoomed || fail "one wheel notch scaled the picture by $ratio/1000"
echo "ok: one wheel notch scaled the picture by $ratio/1000"

# Dragging the topmost event diamond moves it alone.
read -r _ tx0 ty0 tx1 ty1 <<<"$(events zoomed "$zx0" "$zy0" $((zx1 - zx0 + 1)) 36)"
cx=$(( (tx0 + tx1) / 2 )) cy=$(( (ty0 + ty1) / 2 ))
xdotool mousemove "$cx" "$cy" mousedown 1
for step in 1 2 3 4 5 6 7 8; do xdotool mousemove $((cx + step * 15)) $((cy + step * 20)); sleep 0.05; done
xdotool mouseup 1
dropped() {
  shot dragged
  read -r moved _ <<<"$(events dragged $((cx + 110)) $((cy + 150)) 20 20)"
  read -r left _ <<<"$(events dragged $((cx - 10)) $((cy - 10)) 20 20)"
  ((moved > 100 && left == 0))
}
wait_for 30 dropped
((moved > 100)) || fail "no diamond where the node was dropped ($((cx + 120)),$((cy + 160)))"
((left == 0)) || fail "the dragged node is still at $cx,$cy"
echo "ok: the node at $cx,$cy was dragged to $((cx + 120)),$((cy + 160))"

[[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/start.png" "$artifacts/desktop-graph.png" &&
  cp "$work/dragged.png" "$artifacts/desktop-graph-dragged.png"

# The library's one project: its revision and the stored position of the first event node.
current=$(echo "$XDG_DATA_HOME"/*/prototype/projects/*/current.json)
revision() { grep -o '^{"revision":[0-9]*' "$current" | grep -o '[0-9]*$'; }
saved() { [[ $(revision) == "$1" ]]; }
wait_for 30 saved 2 || fail "the drag was not saved (revision $(revision), not 2)"
echo "ok: the drag was saved as revision 2"

# A drag followed at once by the close button: saved first (revision 3), then the window goes.
xdotool mousemove $((cx + 120)) $((cy + 160)) mousedown 1
for step in 1 2 3 4; do xdotool mousemove $((cx + 120 - step * 20)) $((cy + 160)); sleep 0.05; done
xdotool mouseup 1
# The button is pressed as soon as a hand could reach it: the web view hands pointer events to the
# page one at a time, so a close request sent within the same instant may overtake the release.
sleep 0.3
"$close_request" "$(windows | head -n 1)" || fail "could not send the close request"
wait_for 30 eval '! alive "$pid"' || fail "the window stayed open after the close request"
wait "$pid"
status=$?
[[ $status == 0 ]] || fail "the program ended with status $status"
saved 3 || fail "the edit made just before closing was not saved (revision $(revision), not 3)"
echo "ok: the close button saved the unsaved drag (revision 3), closed the window and ended with 0"
echo "graph view desktop test passed"
