#!/usr/bin/env bash
# Desktop test of the 3D view in the real program under Xvfb (WebKitGTK draws WebGL with its
# software renderer): the built-in example is drawn in 2D, a click on the toolbar's "3D" button
# turns the canvas into the 3D scene, whose shaded node colours (the lit and the shaded faces of
# the event octahedra, the person spheres) appear where the flat 2D diamonds were, and "2D" brings
# the flat picture back. The view mode is saved with the graph.
# Usage: view3d_test.sh PROGRAM [ARTIFACT_DIR]
set -uo pipefail

program=$1
artifacts=${2:-}
here=$(dirname "$0")

# The window keeps its 1440 x 900 at 80,50 on this screen, so the toolbar's place is known.
SCREEN=1600x1000 source "$here/xvfb_session.sh"
button_3d=(1093 187)
button_2d=(1056 187)
# The canvas of the window (below the menu bar, the top bar and the canvas toolbar).
canvas=(390 235 1120 700)

# The 2D event diamonds are flat #efa560; in 3D the lit faces of the octahedra come out lighter
# and the faces turned from the light darker, and the person spheres a shaded blue.
flat_event='#efa560'
lit_event='#f4b481'
shaded_event='#cc9b75'
shaded_person='#7fa7bf'

# "count minx miny maxx maxy" of the colour in the canvas, or "0".
pixels() { "$here/colour_box.py" "$work/$1.png" "$2" "${canvas[@]}"; }
count() { read -r n _ <<<"$(pixels "$1" "$2")" && echo "$n"; }
source "$here/stored_graph.sh"
flat_drawn() { shot now && (($(count now "$flat_event") > 2000)); }
deep_drawn() {
  shot now && (($(count now "$lit_event") > 150)) && (($(count now "$shaded_event") > 150)) &&
    (($(count now "$shaded_person") > 100)) && (($(count now "$flat_event") < 200))
}

"$program" >"$work/program.out" 2>"$work/program.err" &
started+=($!)
wait_for 60 has_window || fail "no window titled \"Vantrel Graph\" appeared"
wait_for 180 flat_drawn || fail "the example's event nodes are not drawn in 2D: $(pixels now "$flat_event")"
wait_for 30 settled || fail "the example does not settle"
shot flat
echo "ok: the example is drawn in 2D ($(count flat "$flat_event") pixels of flat event diamonds)"

xdotool mousemove "${button_3d[@]}" click 1
# The scene settles and fits its camera 700 ms after it is built; software WebGL starts slowly
# (its first shaders compile on the processor), more so on a busy machine.
no_3d() {
  [[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/now.png" "$artifacts/desktop-graph-3d-failed.png"
  fail "$1: lit $(pixels now "$lit_event"), shaded $(pixels now "$shaded_event"), person $(pixels now "$shaded_person"), flat $(pixels now "$flat_event")"
}
wait_for 90 deep_drawn || no_3d "no 3D picture"
# The fit 700 ms after the scene is built must frame the graph, also when the first frame came late.
sleep 3
deep_drawn || no_3d "the 3D picture did not stay"
cp "$work/now.png" "$work/deep.png"
echo "ok: \"3D\" shows the scene: lit event faces $(count deep "$lit_event") px, shaded $(count deep "$shaded_event") px," \
  "person spheres $(count deep "$shaded_person") px, flat diamonds $(count deep "$flat_event") px"
wait_for 30 stored '"mode":"3d"' || fail "the 3D view mode was not saved with the graph"
echo "ok: the view mode 3d was saved"

[[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/deep.png" "$artifacts/desktop-graph-3d.png"

xdotool mousemove "${button_2d[@]}" click 1
wait_for 20 flat_drawn || fail "\"2D\" did not bring the flat picture back: $(pixels now "$flat_event")"
echo "ok: \"2D\" brings the flat picture back"
echo "3D view desktop test passed"
