#!/usr/bin/env bash
# Desktop test of the page's script dialogs in the real program under Xvfb: deleting a node asks
# "Delete <label>?" through the page's confirm box, which the program shows as its own GTK question
# titled "Vantrel Graph" over the window (not WebKit's "JavaScript - app://localhost/..." dialog).
# Cancel keeps the node; OK deletes it, and the autosave stores the graph without it.
# Usage: script_dialog_test.sh PROGRAM [ARTIFACT_DIR]
set -uo pipefail

program=$1
artifacts=${2:-}
here=$(dirname "$0")

# The window keeps its 1440 x 900 at 80,50 on this screen, so the toolbar's place is known.
SCREEN=1600x1000 source "$here/xvfb_session.sh"
source "$here/stored_graph.sh"

# The program's questions and messages carry its name as well: dialog windows over the main window
# (a select's pop-up menu is put over it too, but is no dialog).
transient() {
  xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' &&
    xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_DIALOG'
}
questions() {
  local id
  for id in $(windows); do transient "$id" && echo "$id"; done
}
asking() { [[ -n $(questions) ]]; }
main_window() {
  local id
  for id in $(windows); do transient "$id" || echo "$id"; done
}
web_dialog() { xdotool search --onlyvisible --name '^JavaScript' >/dev/null 2>&1; }
question_up() { asking || web_dialog; }

start_with_example

# "＋ Node" adds "Lamp keeper"; its details open, where "Delete node" is twelve fields on.
add_lamp_keeper
for _ in $(seq 12); do xdotool key Tab; done

# Asked, then answered with Cancel (Escape): the node stays.
xdotool key Return
wait_for 30 question_up || fail "\"Delete node\" asked nothing"
web_dialog && fail "the question is WebKit's own dialog \"$(xdotool getwindowname "$(xdotool search --onlyvisible --name '^JavaScript' | head -n 1)")\""
question=$(questions | head -n 1)
xprop -id "$question" WM_NAME | grep -qx 'WM_NAME(STRING) = "Vantrel Graph"' || fail "the question is titled $(xprop -id "$question" WM_NAME)"
shot question
[[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/question.png" "$artifacts/desktop-delete-question.png"
echo "ok: \"Delete node\" asks in a question of the program titled \"Vantrel Graph\""
xdotool windowfocus --sync "$question" key Escape
wait_for 10 eval '! asking' || fail "Cancel left the question open"
sleep 2
stored '"label":"Lamp keeper"' || fail "Cancel deleted the node"
echo "ok: Cancel kept \"Lamp keeper\""

# Asked again, answered with OK (the default, Return): the node goes.
xdotool windowfocus --sync "$(main_window | head -n 1)" key Return
wait_for 30 asking || fail "\"Delete node\" asked nothing the second time"
question=$(questions | head -n 1)
xdotool windowfocus --sync "$question" key Return
wait_for 10 eval '! asking' || fail "OK left the question open"
wait_for 20 eval '! stored "\"label\":\"Lamp keeper\""' || fail "OK did not delete the node"
echo "ok: OK deleted \"Lamp keeper\" and the autosave stored the graph without it"
echo "script dialog desktop test passed"
