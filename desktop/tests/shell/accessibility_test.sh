#!/usr/bin/env bash
# Desktop test of what a screen reader meets in the real program under Xvfb: the program's
# accessibility tree, read through AT-SPI on a private session bus and accessibility bus (never the
# machine's own), as a screen reader reads it and presses in it. With the built-in example open,
# every node and link of the 2D graph is a named button in the tree; while a form dialog is open,
# the tree presents it alone, and a press on a control of the page beneath reaches nothing, so what
# was typed into the form stays. The checks are accessibility_tree.py's.
# Usage: accessibility_test.sh PROGRAM
set -uo pipefail

program=$1
here=$(dirname "$0")

SCREEN=1600x1000 source "$here/xvfb_session.sh"

# The session bus, and on it the accessibility bus launcher, which starts the accessibility bus
# (and that bus the registry) as its own children. GTK and the web process then join it.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" 2>"$work/dbus.err" &
started+=($!)
wait_for 20 test -s "$work/bus" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
unset NO_AT_BRIDGE
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y-bus.out" 2>"$work/a11y-bus.err" &
started+=($!)
# Asked without starting it: a second launcher would be started by the bus for the question.
a11y_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
    string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
wait_for 20 a11y_bus || fail "the accessibility bus did not start"

"$program" >"$work/program.out" 2>"$work/program.err" &
started+=($!)
wait_for 60 has_window || fail "no window titled \"Vantrel Graph\" appeared"

/usr/bin/python3 "$here/accessibility_tree.py" "$XDG_DATA_HOME" || fail "the accessibility tree"
echo "accessibility desktop test passed"
