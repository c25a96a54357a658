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
