# Sourced by the desktop tests that edit the built-in example, after xvfb_session.sh: the open
# graph's revision as the library holds it, starting the program until the example is stored, and
# adding a node "Lamp keeper" through "＋ Node" (at `add_node`, a 1440 x 900 window at 80,50).
add_node=(1175 187)

current() { cat "$XDG_DATA_HOME"/*/prototype/projects/*/current.json 2>/dev/null; }
stored() { current | grep -q -- "$1"; }

# Starts the program and waits until its window shows and the seeded example is stored.
start_with_example() {
  "$program" >"$work/program.out" 2>"$work/program.err" &
  started+=($!)
  wait_for 60 has_window || fail "no window titled \"Vantrel Graph\" appeared"
  wait_for 60 stored '"revision":1' || fail "the built-in example was not seeded"
  sleep 3
}

# "＋ Node": the form's first field is the node type; the name follows. Waits for the autosave.
add_lamp_keeper() {
  xdotool mousemove "${add_node[@]}" click 1
  sleep 1
  xdotool key Tab
  xdotool type --delay 40 "Lamp keeper"
  xdotool key Return
  wait_for 10 stored '"label":"Lamp keeper"' || fail "the new node was not saved"
}
