# Sourced by the desktop tests that edit the built-in example, after xvfb_session.sh: the open
# graph's revision as the library holds it, starting the program until the example is stored, and
# adding a node "Lamp keeper" through "＋ Node" (at `add_node`, a 1440 x 900 window at 80,50).
add_node=(1175 187)
source "$(dirname "${BASH_SOURCE[0]}")/example_view.sh"
# Where the head of a form dialog lies ("y left right" of the divider under its title): "Add a
# node", and a node's details, open beside the canvas.
node_form='154 531 1069'
details_form='154 471 1129'

current() { cat "$XDG_DATA_HOME"/*/prototype/projects/*/current.json 2>/dev/null; }
stored() { current | grep -q -- "$1"; }

# Starts the program and waits until its window shows and the seeded example is stored.
start_with_example() {
  "$program" >"$work/program.out" 2>"$work/program.err" &
  started+=($!)
  wait_for 60 has_window || fail "no window titled \"Vantrel Graph\" appeared"
  wait_for 60 stored '"revision":1' || fail "the built-in example was not seeded"
  # Drawn, the example is restored and the studio takes edits.
  wait_for 180 drawn || fail "the example is not drawn"
}

# "＋ Node", until its form shows: the form focuses its first field, the node type, as it opens.
open_node_form() {
  xdotool mousemove "${add_node[@]}" click 1
  wait_for 30 dialog_is "$node_form" || fail "\"＋ Node\" opened no \"Add a node\" form"
}
# The name follows the node type. Waits for the autosave; the node's details then show.
add_lamp_keeper() {
  open_node_form
  xdotool key Tab
  xdotool type --delay 40 "Lamp keeper"
  xdotool key Return
  wait_for 30 stored '"label":"Lamp keeper"' || fail "the new node was not saved"
  wait_for 30 dialog_is "$details_form" || fail "the details of \"Lamp keeper\" did not show"
}
