#!/usr/bin/env bash
# Desktop test of editing in the real program under Xvfb, driven by keyboard and mouse as a user
# would: "＋ Node" adds a node with a name and notes, "＋ Add file" opens the real GTK file chooser,
# which is answered by typing the file's path, and a second node gets an icon through the icon
# picker. The library then holds both nodes, the icon and the attached file's stored copy. Last,
# Shift+Tab from the first stop of the "＋ Node" form wraps around to its last stops, and Ctrl+A in
# "Graph details" selects nothing of the page beneath.
# Usage: editing_test.sh PROGRAM [ARTIFACT_DIR]
set -uo pipefail

program=$1
artifacts=${2:-}
here=$(dirname "$0")

# The window keeps its 1440 x 900 at 80,50 on this screen, so the toolbar's place is known.
SCREEN=1600x1000 source "$here/xvfb_session.sh"
source "$here/stored_graph.sh"
save_in_editor=(981 900)
save_in_details=(1026 900)
graph_title=(461 107)
selection_colour='#bad6f6'
sidebar_labels=(90 240 280 650)

chooser_open() { xdotool search --name '^Attach files to this graph$' >/dev/null 2>&1; }
graph_details='379 531 1069'
# The icon picker opens over the form, which stays open beneath its backdrop, dimmed.
picker_open() { ! dialog_is "$node_form"; }
no_dialog() { ! dialog_is "$details_form" && ! dialog_is "$node_form"; }

mkdir -p "$work/pick"
cp "$here/../../../example/assets/images/talvo-renn-portrait.jpg" "$work/pick/portrait.jpg"

start_with_example

add_lamp_keeper
echo "ok: \"＋ Node\" added \"Lamp keeper\" and the autosave wrote it"

# Its details are open: the notes are two fields on, "＋ Add file" nine.
xdotool key Tab Tab
xdotool type --delay 40 "Kept the light."
for _ in 1 2 3 4 5 6 7; do xdotool key Tab; done
xdotool key Return
wait_for 20 chooser_open || fail "\"＋ Add file\" opened no file chooser"
wait_for 30 settled || fail "the file chooser does not settle"
shot chooser
enter_path ctrl+l "$work/pick/portrait.jpg"
wait_for 20 stored '"name":"portrait.jpg"' || fail "the picked file was not attached"
copied=false
for object in "$XDG_DATA_HOME"/*/prototype/projects/*/objects/*; do
  cmp -s "$object" "$work/pick/portrait.jpg" && [[ $(stat -c %Y "$object") -ge $(stat -c %Y "$work/pick") ]] && copied=true
done
$copied || fail "the library holds no copy of the picked file"
echo "ok: the GTK file chooser attached portrait.jpg; the library holds an identical copy"
wait_for 30 eval '! chooser_open' || fail "the file chooser stayed open"
wait_for 30 dialog_is "$details_form" || fail "the details did not show again after the file chooser"
wait_for 30 settled || fail "the details do not settle"
shot details
xdotool mousemove "${save_in_details[@]}" click 1
wait_for 30 stored '"notes":"Kept the light."' || fail "the notes were not saved"
echo "ok: \"Save changes\" stored the notes"

# A second node shown as an icon: the "Icon" card, "Choose icon…", a search and the first match.
wait_for 30 no_dialog || fail "\"Save changes\" left the details open"
open_node_form
xdotool key Tab
xdotool type --delay 40 "Harbour anchor"
xdotool key Tab Tab Right Right Tab Return
wait_for 30 picker_open || fail "\"Choose icon…\" opened no icon picker"
shot picked-before
xdotool type --delay 60 "anchor"
# The matches are drawn once the screen changed and holds still.
wait_for 30 changed_from picked-before && wait_for 30 settled || fail "the icon search showed nothing"
shot picker
xdotool key Tab Return
wait_for 30 dialog_is "$node_form" || fail "the icon picker did not close back to the form"
wait_for 30 settled || fail "the form does not settle"
shot editor
xdotool mousemove "${save_in_editor[@]}" click 1
wait_for 30 stored '"visual":{"kind":"icon","name":"anchor"}' || fail "the icon was not stored: $(current | grep -o '"label":"Harbour anchor"[^}]*}[^}]*}')"
echo "ok: the icon picker gave \"Harbour anchor\" the icon anchor"

# Shift+Tab as WebKitGTK reports it (the ISO_Left_Tab key) wraps around in a form dialog: from the
# "＋ Node" form's first stop, its "Move" button, Shift+Tab reaches its last, the resize grip, and
# one more "Save changes", which Return presses. A focus that got out of the form would have been
# put back on "Move" each time, and Return would have saved nothing.
wait_for 30 dialog_is "$details_form" || fail "the details of \"Harbour anchor\" did not show"
xdotool key Escape # the details of "Harbour anchor", open since it was added
wait_for 30 no_dialog || fail "Escape left the details of \"Harbour anchor\" open"
open_node_form
xdotool key Tab
xdotool type --delay 40 "Tide warden"
xdotool key shift+Tab shift+Tab shift+Tab # the node type, the close button, "Move"
xdotool key shift+Tab shift+Tab
wait_for 30 settled
shot wrapped
xdotool key Return
wait_for 30 stored '"label":"Tide warden"' || fail "Shift+Tab from the form's first stop did not wrap around to its last stops"
echo "ok: Shift+Tab from the \"＋ Node\" form's first stop wrapped around to its last stops"

# Ctrl+A in a form dialog selects nothing of the page beneath: with the focus on the "Graph
# details" form's Cancel, the sidebar's labels show no selection (its highlight colour) once the
# form closed.
wait_for 30 dialog_is "$details_form" || fail "the details of \"Tide warden\" did not show"
xdotool key Escape # the details of "Tide warden"
wait_for 30 no_dialog || fail "Escape left the details of \"Tide warden\" open"
xdotool mousemove "${graph_title[@]}" click 1
wait_for 30 dialog_is "$graph_details" || fail "the graph's title opened no \"Graph details\""
xdotool key Tab Tab # the description, then Cancel
xdotool key ctrl+a
xdotool key Escape
wait_for 30 eval '! dialog_is "$graph_details"' || fail "Escape left \"Graph details\" open"
wait_for 30 settled
shot unselected
read -r highlighted _ <<<"$("$here/colour_box.py" "$work/unselected.png" "$selection_colour" "${sidebar_labels[@]}")"
((highlighted == 0)) || fail "Ctrl+A in \"Graph details\" selected the page beneath ($highlighted pixels of its highlight)"
echo "ok: Ctrl+A in \"Graph details\" left the page beneath unselected"

if [[ -n $artifacts ]]; then
  mkdir -p "$artifacts"
  for name in chooser details picker editor wrapped unselected; do cp "$work/$name.png" "$artifacts/desktop-editing-$name.png"; done
fi
echo "editing desktop test passed"
