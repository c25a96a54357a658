#!/usr/bin/env bash
# Desktop test of the real program under Xvfb when the page's web process dies (killed here, as a
# crash of the software GL driver would end it):
#  - a message of the program tells the user that the studio page stopped;
#  - while it is shown no page is alive, and the close button closes the window at once: the
#    program ends with status 0;
#  - answered, it loads the page again: the studio restores the last saved graph, an edit made
#    there is saved, and Ctrl+Q then closes the window through the studio (status 0).
# Usage: page_stopped_test.sh PROGRAM CLOSE_REQUEST_TOOL [ARTIFACT_DIR]
set -uo pipefail

program=$1
close_request=$2
artifacts=${3:-}
here=$(dirname "$0")

# A screen larger than the window, so the window keeps its 1440 x 900 at 80,50.
SCREEN=1600x1000 source "$here/xvfb_session.sh"
source "$here/example_view.sh"

# The program's questions and messages carry its name as well: dialog windows over the main window
# (a select's pop-up menu is put over it too, but is no dialog).
transient() {
  xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' &&
    xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_DIALOG'
}
main_window() {
  local id
  for id in $(windows); do transient "$id" || echo "$id"; done
}
messages() {
  local id
  for id in $(windows); do transient "$id" && echo "$id"; done
}
has_message() { [[ -n $(messages) ]]; }
current=""
revision() { grep -o '^{"revision":[0-9]*' $current 2>/dev/null | grep -o '[0-9]*$'; }
saved() { [[ $(revision) == "$1" ]]; }

start() {
  "$program" >"$work/$1.out" 2>"$work/$1.err" &
  pid=$!
  started+=($pid)
  wait_for 60 has_window || fail "$1: no window titled \"Vantrel Graph\" appeared"
  wait_for 180 drawn || fail "$1: the example is not drawn"
  current=$(echo "$XDG_DATA_HOME"/*/prototype/projects/*/current.json)
}

# Kills the page's web process and waits for the program's message.
kill_page() {
  local victim
  victim=$(web_process "$pid")
  [[ -n $victim ]] || fail "$1: the program has no web process"
  kill -KILL "$victim"
  wait_for 30 has_message || fail "$1: no message appeared after the page's process ended"
  alive "$pid" || fail "$1: the program ended with its page"
  echo "ok: $1: a message titled \"Vantrel Graph\" tells that the page stopped"
}

# First run: while the message is up the close button closes the window at once.
start first
kill_page "first run"
shot stopped
[[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/stopped.png" "$artifacts/desktop-page-stopped.png"
"$close_request" "$(main_window)" || fail "could not send the close request"
wait_for 20 eval '! alive "$pid"' || fail "the close button did not close the window without a page"
wait "$pid"
status=$?
[[ $status == 0 ]] || fail "closing without a page ended the program with status $status"
echo "ok: without a page the close button closed the window at once, status 0"

# Second run: answering the message loads the page again, which restores the graph and works.
start second
kill_page "second run"
before=$(revision)
message=$(messages | head -n 1)
xdotool windowfocus --sync "$message" key Return
wait_for 20 eval '! has_message' || fail "the message stayed after it was answered"
wait_for 180 drawn || fail "the page did not come back: the example is not drawn"
# Drawn, the graph is restored and the studio takes edits; the node is found once it holds still.
wait_for 30 settled || fail "the reloaded page does not settle"
read -r _ x0 y0 x1 _ <<<"$(events now "${canvas[@]}")"
read -r _ tx0 ty0 tx1 ty1 <<<"$(events now "$x0" "$y0" $((x1 - x0 + 1)) 36)"
cx=$(( (tx0 + tx1) / 2 )) cy=$(( (ty0 + ty1) / 2 ))
xdotool mousemove "$cx" "$cy" mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove $((cx + step * 15)) $((cy + step * 20)); sleep 0.05; done
xdotool mouseup 1
xdotool windowfocus --sync "$(main_window)" key ctrl+q
wait_for 30 eval '! alive "$pid"' || fail "Ctrl+Q did not close the reloaded page's window"
wait "$pid"
status=$?
[[ $status == 0 ]] || fail "Ctrl+Q ended the program with status $status"
saved $((before + 1)) || fail "the reloaded page did not save its edit before closing (revision $(revision), was $before)"
echo "ok: answered, the page came back with the graph; its edit was saved and Ctrl+Q closed it (status 0)"
echo "page stopped desktop test passed"
