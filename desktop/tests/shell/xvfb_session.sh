# Sourced by the desktop tests: a temporary HOME and XDG folders (never the user's own), an Xvfb
# server on a free display, bounded waits, and a clean-up that ends, by process id, everything the
# test started (and those processes' own children, such as the web view's helper processes).
# Usage: SCREEN=WxH source xvfb_session.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-shell-test.XXXXXX")
started=()

# The ids of a process's children (the web view's network and web processes for the program).
children() { cat /proc/"$1"/task/*/children 2>/dev/null; }

# The page's web process: the child of a program that runs WebKit's web process.
web_process() {
  local child
  for child in $(children "$1"); do
    [[ $(cat /proc/"$child"/comm 2>/dev/null) == WebKitWebProces* ]] && echo "$child"
  done
}

# How the children of a program were told to paint pages: the value of the painting variable in
# their environment.
painting() { for child in $(children "$1"); do tr '\0' '\n' <"/proc/$child/environ"; done 2>/dev/null |
  sed -n 's/^WEBKIT_SKIA_ENABLE_CPU_RENDERING=//p' | sort -u; }

# Ends one started process and its children, by id.
stop() {
  local child
  for child in $(children "$1"); do kill "$child" 2>/dev/null; done
  kill "$1" 2>/dev/null
}

cleanup() {
  local pid
  for pid in "${started[@]}"; do stop "$pid"; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  local log
  for log in "$work"/*.err "$work"/*.out "$work"/xvfb.log; do
    [[ -s $log ]] && { echo "--- $log"; tail -n 20 "$log"; }
  done
  exit 1
}

# Runs a check until it holds or `limit` seconds have passed.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}

alive() { kill -0 "$1" 2>/dev/null; }
# A screenshot of the whole screen as $work/NAME.png.
shot() { import -window root "$work/$1.png" 2>/dev/null; }

# What a test acts on must show before it acts: the web view hands pointer and key events to the
# page through separate queues, so keys sent after a click may reach the page before the click
# does; and a click hits whatever is drawn under the pointer when the page handles it.
# How many pixels differ noticeably between screenshots A and B, within the rectangle X Y W H if
# one is given.
differ() {
  local crop=""
  (($# > 2)) && crop="[$5x$6+$3+$4]"
  compare -metric AE -fuzz 5% "$work/$1.png$crop" "$work/$2.png$crop" null: 2>&1 | awk '{ printf "%d\n", $1 }'
}
# The screen (or a rectangle X Y W H of it) differs from screenshot NAME by more than a text
# caret's blink.
changed_from() { shot changed && (($(differ "$1" changed "${@:2}") > 100)); }
# The screen (or a rectangle X Y W H of it) holds still: two screenshots a moment apart differ by
# no more than a text caret's blink.
settled() { shot settled-a && sleep 0.4 && shot settled-b && (($(differ settled-a settled-b "$@") <= 100)); }
# Sends keys and waits until the screen shows them handled (it changed), bounded.
keys_shown() {
  shot keys-before
  xdotool key "$@"
  wait_for 30 changed_from keys-before
}
# A fresh screenshot shows a dialog whose head's divider line lies at "y left right" (within 3 px;
# a dialog under another one's backdrop is dimmed and does not count): dialog_is "154 531 1069".
dialog_is() {
  local found y left right
  set -- $1
  shot dialog &&
    found=$("$(dirname "${BASH_SOURCE[0]}")/screen_probe.py" head "$work/dialog.png" $(($2 - 20)) $(($1 - 3)) $(($3 - $2 + 40)) 7) ||
    return 1
  read -r y left right <<<"$found"
  ((left - $2 <= 3 && $2 - left <= 3 && right - $3 <= 3 && $3 - right <= 3))
}
# Answers a native file chooser with a path, once it is drawn: pasted into the location bar that
# KEY (ctrl+l, or ctrl+a in a save dialog's name) shows (typed, it would race the bar's completion),
# and Return once the bar holds it.
enter_path() {
  printf %s "$2" | xclip -selection clipboard
  wait_for 30 settled || fail "the file chooser does not settle"
  keys_shown "$1" || fail "$1 showed nothing in the file chooser"
  wait_for 30 settled || fail "the file chooser does not settle after $1"
  keys_shown ctrl+v || fail "the path was not pasted into the file chooser"
  wait_for 30 settled || fail "the file chooser does not settle after the paste"
  shot path-entered
  xdotool key Return
}
windows() { xdotool search --onlyvisible --name '^Vantrel Graph$' 2>/dev/null; }
has_window() { [[ -n $(windows) ]]; }

export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No session bus here: settings stay in memory, and no accessibility bus is looked for.
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

Xvfb -displayfd 3 -screen 0 "${SCREEN:-1280x800}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
started+=($!)
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
# Nothing is started on the display before the server answers a client there.
wait_for 20 xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"
