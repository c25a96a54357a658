#!/usr/bin/env bash
# Desktop test of the real program under Xvfb started with EGL_PLATFORM naming a platform other than
# the display's (as a user who exports it for another program would start it): the program asks GL
# about the X11 display all the same, starts, and draws the built-in example; its page's processes
# are told to paint on the CPU, as GL under Xvfb draws in software.
# Usage: egl_platform_test.sh PROGRAM [ARTIFACT_DIR]
set -uo pipefail

program=$1
artifacts=${2:-}
here=$(dirname "$0")

# A screen larger than the window, so the window keeps its 1440 x 900 at 80,50.
SCREEN=1600x1000 source "$here/xvfb_session.sh"
source "$here/example_view.sh"

no_window() { ! has_window; }

for platform in wayland drm gbm; do
  EGL_PLATFORM=$platform "$program" >"$work/$platform.out" 2>"$work/$platform.err" &
  pid=$!
  started+=($pid)
  wait_for 60 has_window || fail "EGL_PLATFORM=$platform: no window appeared"
  wait_for 180 drawn || {
    [[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/now.png" "$artifacts/desktop-egl-$platform.png"
    fail "EGL_PLATFORM=$platform: the example is not drawn: $(events now "${canvas[@]}")"
  }
  [[ $(painting "$pid") == 1 ]] || fail "EGL_PLATFORM=$platform: the page's processes were not told to paint on the CPU ($(painting "$pid"))"
  alive "$pid" || fail "EGL_PLATFORM=$platform: the program ended"
  echo "ok: with EGL_PLATFORM=$platform the program starts, draws the example and paints on the CPU"
  stop "$pid"
  wait "$pid" 2>/dev/null
  wait_for 20 no_window || fail "EGL_PLATFORM=$platform: the window stayed"
done
echo "egl platform test passed"
