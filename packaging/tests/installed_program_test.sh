#!/usr/bin/env bash
# Desktop test of the installed program under Xvfb, with a temporary HOME and data folders: staged
# by `cmake --install` into a temporary DESTDIR and started through its desktop entry (gio launch,
# the staged bin/ first on PATH) from the staging folder,
#  - it draws the built-in example, so everything it shows is carried inside the program;
#  - its window's class (WM_CLASS) is the entry's StartupWMClass, so docks group the window with the
#    entry;
#  - traced with strace, neither it nor its web processes touch a path in the source or build folder.
# Usage: installed_program_test.sh BUILD_DIR SOURCE_DIR IDENTIFIER
set -uo pipefail

build=$1
source=$2
id=$3
shell_tests=$source/desktop/tests/shell

# A screen larger than the window, so the window keeps its 1440 x 900 and its place is known.
SCREEN=1600x1000 source "$shell_tests/xvfb_session.sh"
source "$shell_tests/example_view.sh"

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.out" 2>&1 || fail "cmake --install failed"
entry=$stage/usr/share/applications/$id.desktop
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[[ -n $startup_class ]] || fail "the desktop entry names no StartupWMClass"

cd "$stage" || fail "no staging folder"
# A machine that allows no tracing (ptrace refused) still runs every other check.
tracing=()
if strace -f -qq -o /dev/null true 2>/dev/null; then
  tracing=(strace -f -qq -e trace=%file -o "$work/trace")
else
  echo "note: this machine allows no tracing; the file calls are not checked"
fi
PATH=$stage/usr/bin:$PATH "${tracing[@]}" gio launch "$entry" >"$work/launch.out" 2>"$work/launch.err" &
tracer=$!
started+=($tracer)
wait_for 60 has_window || fail "no window titled \"Vantrel Graph\" after gio launch of the desktop entry"
window=$(windows | head -n 1)
pid=$(xdotool getwindowpid "$window")
started+=($pid)
[[ $(readlink "/proc/$pid/exe") == "$stage/usr/bin/vantrel-graph" ]] ||
  fail "the window belongs to $(readlink "/proc/$pid/exe"), not the staged program"
echo "ok: the desktop entry started $stage/usr/bin/vantrel-graph"

wm_class=$(xprop -id "$window" WM_CLASS)
[[ $wm_class == "WM_CLASS(STRING) = \"$id\", \"$startup_class\"" ]] ||
  fail "the window's $wm_class does not match the entry's StartupWMClass=$startup_class"
echo "ok: $wm_class matches StartupWMClass=$startup_class"

wait_for 90 drawn || fail "the example's event nodes are not drawn: $(events now "${canvas[@]}")"
echo "ok: the installed program draws the example ($(events now "${canvas[@]}"))"

# The trace is whole once the program and its web processes have ended.
stop "$pid"
wait "$tracer"
if ((${#tracing[@]} == 0)); then
  echo "installed program test passed"
  exit 0
fi
grep -qF "execve(\"$stage/usr/bin/vantrel-graph\"" "$work/trace" || fail "strace did not follow the program"
grep -F -e "$source" -e "$build" "$work/trace" >"$work/tree-paths" &&
  fail "the program touched the source or build folder: $(head -n 5 "$work/tree-paths")"
echo "ok: the program touched nothing in $source or $build ($(wc -l <"$work/trace") file calls traced)"
echo "installed program test passed"
