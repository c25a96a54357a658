#!/usr/bin/env bash
# Desktop test of the real program under Xvfb, with a temporary HOME and data folder:
#  - the first start creates the library root with projects/ and library.lock and shows one window
#    titled "Vantrel Graph", fitted into the screen's work area, whose page is painted (not blank);
#  - a second instance on the same library writes the "already open" message to the error stream,
#    ends with status 101 and shows no window, while the first one goes on;
#  - a close request (the close button, Ctrl+W, Ctrl+Q) never closes the window natively: it stays
#    until the page destroys it, and the program then ends with status 0;
#  - start-up failures end with status 101 and their message, and show nothing: no display, and a
#    data folder where the library root cannot be made.
# Usage: desktop_test.sh PROGRAM CLOSE_REQUEST_TOOL [ARTIFACT_DIR]
set -uo pipefail

program=$1
close_request=$2
artifacts=${3:-}

# A screen of 1280 x 800: the 1440 x 900 window must shrink to 90 % of it and be centred.
SCREEN=1280x800 source "$(dirname "$0")/xvfb_session.sh"

# Start-up failures: status 101, the message on the error stream, no window.
env -u DISPLAY timeout 60 "$program" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
[[ $status == 101 ]] || fail "without a display the program ended with status $status, not 101"
grep -q '^Could not initialize Vantrel Graph: ' "$work/nodisplay.err" || fail "without a display: $(cat "$work/nodisplay.err")"
touch "$work/not-a-folder"
XDG_DATA_HOME=$work/not-a-folder timeout 60 "$program" >"$work/badroot.out" 2>"$work/badroot.err"
status=$?
[[ $status == 101 ]] || fail "with an unusable data folder the program ended with status $status, not 101"
grep -q '^Failed to setup app: error encountered during setup hook: .' "$work/badroot.err" ||
  fail "with an unusable data folder: $(cat "$work/badroot.err")"
has_window && fail "a failed start-up left a window"
echo "ok: start-up failures end with 101 and their message: $(head -n 1 "$work/badroot.err")"

"$program" >"$work/first.out" 2>"$work/first.err" &
first=$!
started+=($first)
wait_for 60 has_window || fail "no window titled \"Vantrel Graph\" appeared"
window=$(windows | head -n 1)
[[ $(windows | wc -l) == 1 ]] || fail "more than one window titled \"Vantrel Graph\""
xprop -id "$window" WM_NAME | grep -q '"Vantrel Graph"' || fail "xprop does not read the window title"
echo "ok: window $window titled \"Vantrel Graph\""

roots=("$XDG_DATA_HOME"/*/prototype)
[[ ${#roots[@]} == 1 && -d ${roots[0]} ]] || fail "no library root */prototype under the data folder"
root=${roots[0]}
[[ -d $root/projects ]] || fail "no projects/ in the library root"
[[ -f $root/library.lock ]] || fail "no library.lock in the library root"
echo "ok: library root $root with projects/ and library.lock"

geometry=$(xdotool getwindowgeometry "$window")
grep -q 'Position: 64,40' <<<"$geometry" || fail "window not centred in the work area: $geometry"
grep -q 'Geometry: 1152x720' <<<"$geometry" || fail "window not fitted to 90 % of the work area: $geometry"
xprop -id "$window" WM_NORMAL_HINTS | grep -q 'minimum size: 900 by 640' || fail "minimum size not 900 x 640"
# grep reads all of xprop's long output: an early exit would end xprop with SIGPIPE under pipefail.
xprop -id "$window" _NET_WM_ICON | grep 'Icon (' >/dev/null || fail "the window has no icon"
echo "ok: window fitted to 1152x720 at 64,40, minimum 900x640, with an icon"

# The page is painted once the web view's area (below the menu bar) holds more than a few colours.
page_colours() {
  import -window root "$work/screen.png" 2>/dev/null || return 1
  convert "$work/screen.png" -crop 1152x680+64+80 +repage "$work/page.png" 2>/dev/null || return 1
  local colours
  colours=$(identify -format %k "$work/page.png" 2>/dev/null) || return 1
  ((colours >= 16))
}
wait_for 180 page_colours || fail "the page area stays blank ($(identify -format %k "$work/page.png" 2>/dev/null) colours)"
echo "ok: screenshot not blank ($(identify -format %k "$work/page.png") colours in the page area)"
[[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/screen.png" "$artifacts/desktop-screen.png"

timeout 60 "$program" >"$work/second.out" 2>"$work/second.err"
status=$?
[[ $status == 101 ]] || fail "second instance ended with status $status, not 101"
expected="Failed to setup app: error encountered during setup hook: This project library is already open in another Vantrel Graph instance."
grep -qxF "$expected" "$work/second.err" || fail "second instance wrote: $(cat "$work/second.err")"
alive "$first" || fail "the first instance ended when the second started"
[[ $(windows | wc -l) == 1 ]] || fail "the second instance left a window"
echo "ok: second instance ended with 101 and the \"already open\" message; the first goes on"

# Close requests: the window stays unless the page itself destroys it, and then the exit is 0.
outcome() {
  # The page may have destroyed the window a moment ago: the program then ends on its own.
  has_window || wait_for 30 eval '! alive "$first"' || fail "$1: the window went but the program still runs"
  if alive "$first"; then
    has_window || fail "$1: the window went but the program still runs"
    return 0
  fi
  wait "$first"
  local code=$?
  [[ $code == 0 ]] || fail "$1: the program ended with status $code"
  echo "ok: $1: the page closed the window and the program ended with status 0"
  exit 0
}
"$close_request" "$window" || fail "could not send the close request"
sleep 2
outcome "close button"
xdotool windowfocus --sync "$window" key ctrl+w
sleep 2
outcome "Ctrl+W"
xdotool windowfocus --sync "$window" key ctrl+q
sleep 2
outcome "Ctrl+Q"
echo "ok: close button, Ctrl+W and Ctrl+Q left the window open"
echo "desktop test passed"
