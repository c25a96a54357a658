#!/usr/bin/env bash
# Desktop test of the studio in the windows of a laptop's screen and of two smaller screens, in
# the real program under Xvfb, read from screenshots: after "Auto layout" › "Apply layout" and
# after the fit button every node of the example (found by its type's colour) lies whole inside
# the part of the canvas that the window shows, neither under the canvas toolbar nor cut at the
# window's bottom; the node editor and the link editor of an existing link open at their top, the
# first field's label in view below the dialog's head; and the PDF viewer keeps its pager inside
# the window.
# Usage: small_window_test.sh PROGRAM SCREEN [ARTIFACT_DIR]   (SCREEN: 1440x900, 1296x810 or 1024x640)
set -uo pipefail

program=$1
screen=$2
artifacts=${3:-}
here=$(dirname "$0")
probe="$here/screen_probe.py"

SCREEN=$screen source "$here/xvfb_session.sh"

# The example's node types: person, place, event, evidence, record, media, and how many of each.
colours=('#7fb8d8' '#8fbf9a' '#efa560' '#dc7f70' '#cdb27a' '#a796d0')
all_nodes='6 2 7 2 4 3'
person='#7fb8d8' record='#cdb27a'
primary='#f4bb65' # "Save changes" and "Apply layout"
amber='#a5660b'   # the preview hub's "Edit details ↗"

keep() { [[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/$1.png" "$artifacts/desktop-small-$screen-$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; }
probe() { "$probe" "$1" "$work/$2.png" "${@:3}"; }

"$program" >"$work/program.out" 2>"$work/program.err" &
started+=($!)
wait_for 60 has_window || fail "no window titled \"Vantrel Graph\" appeared"

# The window's place and its web view below the 25 px menu bar. The canvas lies right of the 294 px
# sidebar and below the 83 px top bar and the canvas toolbar: one row of 61 px in a web view wider
# than 1250 px, else two rows (97 px) with the tools on the second; the tools end 23 or 14 px from
# the window's right edge.
read -r wx wy ww wh < <(xdotool getwindowgeometry --shell "$(windows | head -n 1)" |
  awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
if ((ww > 1250)); then toolbar=61 tools_y=113 inset=9; else toolbar=97 tools_y=153 inset=0; fi
page=("$wx" $((wy + 25)) "$ww" $((wh - 25)))
canvas=($((wx + 295)) $((wy + 25 + 84 + toolbar)) $((ww - 295 - 6)) $((wh - 25 - 84 - toolbar)))
echo "window ${ww}x$wh at $wx,$wy; canvas ${canvas[*]}"

# Button places on the tools' row, counted from the window's right edge.
right=$((wx + ww - inset))
toolbar_y=$((wy + 25 + tools_y))
auto_layout=($((right - 58)) "$toolbar_y")
fit=($((right - 123)) "$toolbar_y")
add_node=($((right - 335)) "$toolbar_y")

picture() { probe nodes "$1" "${canvas[@]}" "${colours[@]}"; }
nodes_of() { picture "$1" | cut -d';' -f1; }
drawn() { shot now && [[ $(nodes_of now) == "$all_nodes" ]]; }
# The picture holds still: two screenshots a moment apart show the nodes in the same places.
still() {
  shot still-a && sleep 0.7 && shot still-b &&
    [[ $(picture still-a 2>/dev/null) == "$(picture still-b 2>/dev/null)" ]]
}
has_primary() { shot now && probe patch now "${page[@]}" "$primary" 4 >/dev/null; }
no_primary() { shot now && ! probe patch now "${page[@]}" "$primary" 4 >/dev/null; }
hub_shown() { shot now && (($(probe count now "${canvas[@]}" "$amber" 12) > 30)); }

wait_for 120 drawn || { keep now; fail "the example's 24 nodes are not drawn: $(picture now)"; }
wait_for 30 still || fail "the picture does not settle"
# A first click gives the window the focus; on the empty corner of the canvas it selects nothing.
click $((canvas[0] + 12)) $((canvas[1] + 12))

# Fit frames the graph in the part of the canvas that the window shows.
framed() {
  wait_for 30 still || fail "the picture does not settle after $1"
  shot "$1"
  local found
  found=$(picture "$1") || { keep "$1"; fail "after $1 a node is cut by the canvas's visible edge: $found"; }
  [[ ${found%%;*} == "$all_nodes" ]] || { keep "$1"; fail "after $1 not all 24 nodes are in view: $found"; }
  keep "$1"
  echo "ok: after $1 every node lies inside the visible canvas (nodes per type; box: $found)"
}
click "${auto_layout[@]}"
wait_for 30 has_primary || fail "\"Auto layout\" opened no dialog"
read -r _ bx by < <(probe patch now "${page[@]}" "$primary" 4)
click "$bx" "$by"
wait_for 30 no_primary || fail "\"Apply layout\" did not close the dialog"
framed auto-layout
click "${fit[@]}"
framed fit

# The node editor shows its first field ("Node type") with its label below the dialog's head.
click "${add_node[@]}"
wait_for 30 has_primary || fail "\"＋ Node\" opened no node editor"
wait_for 10 eval 'shot node-editor && probe form node-editor "${page[@]}" >/dev/null'
found=$(probe form node-editor "${page[@]}") || { keep node-editor; fail "the node editor's first label is hidden: $found"; }
keep node-editor
echo "ok: the node editor shows its first label: $found"
xdotool key Escape
wait_for 30 no_primary || fail "Escape did not close the node editor"

# A node's place on screen, found with the search narrowing the picture to it.
search() {
  # The keys reach the page in the order they are sent: ctrl+k has focused the search before these.
  xdotool key ctrl+k
  xdotool key ctrl+a BackSpace
  [[ -n $1 ]] && xdotool type --delay 30 "$1"
  wait_for 30 still
}
place_of() {
  search "$1"
  shot "search-$3"
  probe patch "search-$3" "${canvas[@]}" "$2" 6
}
found=$(place_of 'bram calloway' "$person" bram) || fail "no node found for the search \"bram calloway\""
read -r _ bram_x bram_y <<<"$found"
found=$(place_of 'oil accounts, 1893' "$record" oil) || fail "no node found for the search \"oil accounts, 1893\""
read -r _ oil_x oil_y <<<"$found"
search ''
echo "Bram Calloway at $bram_x,$bram_y; Oil accounts, 1893 at $oil_x,$oil_y"

# The link between them ("wrote"): selected on its middle, then "Edit details ↗" (which takes
# the focus) opens its editor in the detail dialog.
click $(((bram_x + oil_x) / 2)) $(((bram_y + oil_y) / 2))
wait_for 30 hub_shown || { keep now; fail "clicking the link \"wrote\" showed no preview"; }
xdotool key Return
wait_for 30 has_primary || { keep now; fail "\"Edit details\" opened no link editor"; }
wait_for 10 eval 'shot link-editor && probe form link-editor "${page[@]}" >/dev/null'
found=$(probe form link-editor "${page[@]}") || { keep link-editor; fail "the link editor's first label is hidden: $found"; }
keep link-editor
echo "ok: the link editor of an existing link shows its first label: $found"
xdotool key Escape
wait_for 30 no_primary || fail "Escape did not close the link editor"

# The PDF of "Oil accounts, 1893": the node selected, its one card (after "Edit details ↗" in
# the keyboard order) opens the viewer, whose pager lies inside the window. Escape clears the
# link's selection first; the node is found again, since selecting the link may have moved the view.
xdotool key Escape
found=$(place_of 'oil accounts, 1893' "$record" oil-again) || fail "no node found for the search \"oil accounts, 1893\""
read -r _ oil_x oil_y <<<"$found"
click "$oil_x" "$oil_y"
wait_for 30 hub_shown || { keep now; fail "clicking \"Oil accounts, 1893\" showed no preview"; }
xdotool key Tab Return
viewer_open() { shot viewer && probe viewer viewer "${page[@]}" >/dev/null; }
wait_for 30 viewer_open
found=$(probe viewer viewer "${page[@]}") || { keep viewer; fail "the PDF viewer's pager is not inside the window: $found"; }
keep viewer
echo "ok: the PDF viewer's pager lies inside the window: $found"
echo "small window desktop test passed at $screen"
