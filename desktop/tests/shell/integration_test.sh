#!/usr/bin/env bash
# Integration test of the shell under Xvfb: the program's own set-up (shell_harness) shows test
# pages in its web view.
#  - channel: the page-side shell object, commands and refusals through the real command layer,
#    the channel key, the content security policy, new windows and navigation refused;
#  - close: the close button, Ctrl+W and Ctrl+Q each reach the page as "native-close-requested"
#    with payload null while the window stays; when the page destroys the window the program ends
#    with status 0;
#  - the web view paints on the CPU here, where GL is a software renderer (or there is none);
#  - fullscreen: while the page holds full screen the menu bar is hidden and the page reaches the
#    window's top edge; Ctrl+W still reaches the page; leaving full screen brings the menu bar back,
#    and so does the page's process ending in full screen;
#  - the loopback listener refuses a request whose Host is not exactly its own address and port;
#  - dialog: the GTK file dialog opens over the window for pick_attachments; cancelled it answers
#    [], and a file pasted into its location bar is attached;
#  - media: before anything is saved, the built-in example's own files load from their loopback
#    URLs (/builtin/...): its video plays and seeks, its audio plays and is read whole by fetch, an
#    image decodes, a PDF shows in a frame; then stored attachments (the example's MP4, MP3, an
#    image and a PDF, attached through the real commands) load from their loopback URLs in the same
#    way; the image also loads through the graph-asset: scheme.
# Usage: integration_test.sh HARNESS CLOSE_REQUEST_TOOL MEDIA_DIR [ARTIFACT_DIR]
# MEDIA_DIR holds video/*.mp4, audio/*.mp3, images/*.jpg and documents/*.pdf: the built-in example's
# assets folder, so that the first MP3 is the same file as the built-in one the page measures.
set -uo pipefail

harness=$1
close_request=$2
media=$3
artifacts=${4:-}

here=$(dirname "$0")
SCREEN=1600x1000 source "$here/xvfb_session.sh"

titled() { grep -q -- "^title: $1" "$work/$2.out"; }
no_window() { ! has_window; }
ended() { ! alive "$pid"; }

# Starts the harness on a page; sets $pid, $window and $origin.
start_page() {
  local page=$1
  shift
  "$harness" "$page" "$@" >"$work/$page.out" 2>"$work/$page.err" &
  pid=$!
  started+=($pid)
  wait_for 60 has_window || fail "$page: no window appeared"
  window=$(windows | head -n 1)
  origin=$(sed -n 's/^origin: //p' "$work/$page.out")
  [[ $origin =~ ^http://127\.0\.0\.1:[0-9]+$ ]] || fail "$page: no loopback origin ($origin)"
}

# Ends a page's harness and waits until its library lock is free for the next one.
stop_page() {
  stop "$pid"
  wait "$pid" 2>/dev/null
  wait_for 20 no_window || fail "the window of the last page stayed"
}

# --- channel ---
start_page channel
wait_for 60 titled 'RESULT' channel || fail "channel: the page reported nothing"
report=$(sed -n 's/^title: RESULT //p' "$work/channel.out")
echo "$report" | tr ',' '\n' | sed 's/^\[//; s/\]$//; s/^"//; s/"$//; s/^/  /'
grep -q 'FAIL' <<<"$report" && fail "channel: a check failed"
[[ $(grep -o '"ok ' <<<"$report" | wc -l) -ge 15 ]] || fail "channel: fewer checks than expected"
wait_for 20 titled 'STAYED' channel || fail "channel: the page was left for another one"
echo "ok: channel checks passed; the guard kept the page"
[[ -n $artifacts ]] && mkdir -p "$artifacts" && import -window root "$artifacts/shell-channel.png" 2>/dev/null

# GL under Xvfb is a software renderer (or there is none), so the program tells WebKit's processes,
# through their environment, to paint on the CPU.
[[ $(painting "$pid") == 1 ]] || fail "painting: the page's processes were not told to paint on the CPU ($(painting "$pid"))"
echo "ok: GL draws in software here, and the page's processes paint on the CPU"

# The listener answers its own Host only (requests written by hand: the Host header is the point).
port=${origin##*:}
status_for_host() {
  local code
  exec 5<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf 'GET /s/t HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n' "$1" >&5
  read -r -t 10 _ code _ <&5
  exec 5<&-
  echo "$code"
}
for foreign in "localhost:$port" "127.0.0.1" "127.0.0.1:1" "evil.example" "evil.example:$port"; do
  code=$(status_for_host "$foreign")
  [[ $code == 403 ]] || fail "listener: Host $foreign got ${code:-no answer}, not 403"
done
code=$(status_for_host "127.0.0.1:$port")
[[ $code == 404 ]] || fail "listener: its own Host with unknown tokens got ${code:-no answer}, not 404"
echo "ok: the listener refuses foreign Host headers (403) and answers its own (404 for unknown tokens)"
stop_page

# --- close protocol ---
start_page close
wait_for 60 titled 'listening' close || fail "close: the page did not start listening"
"$close_request" "$window" || fail "close: could not send the close request"
wait_for 10 titled 'close 1 null' close || fail "close: the close button did not reach the page"
sleep 0.5
alive "$pid" && has_window || fail "close: the window went after the close button"
xdotool windowfocus --sync "$window" key ctrl+w
wait_for 10 titled 'close 2 null' close || fail "close: Ctrl+W did not reach the page"
alive "$pid" && has_window || fail "close: the window went after Ctrl+W"
xdotool windowfocus --sync "$window" key ctrl+q
wait_for 10 titled 'close 3 null' close || fail "close: Ctrl+Q did not reach the page"
alive "$pid" && has_window || fail "close: the window went after Ctrl+Q"
# The fourth request makes the page destroy its window, as the studio does when it agrees.
"$close_request" "$window" || fail "close: could not send the close request"
wait_for 20 ended || fail "close: the program still runs after the page destroyed the window"
wait "$pid"
status=$?
[[ $status == 0 ]] || fail "close: the program ended with status $status, not 0"
echo "ok: close button, Ctrl+W and Ctrl+Q each sent native-close-requested (null) and the window stayed;"
echo "ok: the page destroyed the window and the program ended with status 0"

# --- full screen ---
# The page is magenta, its full-screen element lime; the menu bar is neither. Without a window
# manager the window keeps its place and size in full screen, so the window's top rows tell whether
# the menu bar is there.
start_page fullscreen
wait_for 60 titled 'ready' fullscreen || fail "fullscreen: the page did not start"
eval "$(xdotool getwindowgeometry --shell "$window")"
# How many pixels of a colour the last screenshot shows in 8 rows of the window, from the given row.
rows() { "$here/colour_box.py" "$work/fullscreen.png" "$1" "$X" $((Y + $2)) "$WIDTH" 8 | cut -d' ' -f1; }
# The menu bar: its labels' dark text in the window's top-left corner, and none of the page's colours
# in the window's top rows.
menu_on_top() {
  shot fullscreen && (($("$here/colour_box.py" "$work/fullscreen.png" '#2e3436' "$X" "$Y" 100 26 | cut -d' ' -f1) > 20)) &&
    [[ $(rows '#ff00ff' 0) == 0 && $(rows '#00ff00' 0) == 0 ]]
}
# ... with the page painted below it (the menu bar is less than 40 px high).
menu_over_page() { menu_on_top && [[ $(rows '#ff00ff' 40) != 0 ]]; }
stage_on_top() { shot fullscreen && [[ $(rows '#00ff00' 0) == $((WIDTH * 8)) ]]; }
wait_for 90 menu_over_page || fail "fullscreen: the page or the menu bar above it does not show"
# The button lies 100 to 180 px below the page's top, whatever the menu bar's height.
xdotool mousemove --sync $((X + 200)) $((Y + 150)) click 1
wait_for 60 titled 'fullscreen 1 on' fullscreen || fail "fullscreen: the page did not enter full screen"
wait_for 60 stage_on_top || fail "fullscreen: the window's top rows are not the page's (the menu bar stayed)"
[[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/fullscreen.png" "$artifacts/shell-fullscreen.png"
xdotool windowfocus --sync "$window" key ctrl+w
wait_for 60 titled 'close 1 null' fullscreen || fail "fullscreen: Ctrl+W did not reach the page in full screen"
xdotool windowfocus --sync "$window" key Escape
wait_for 60 titled 'fullscreen 2 off' fullscreen || fail "fullscreen: Escape did not leave full screen"
wait_for 60 menu_over_page || fail "fullscreen: the menu bar did not come back after full screen"
# A page whose process ends in full screen never leaves it; the window does, and the menu bar is back.
xdotool mousemove --sync $((X + 200)) $((Y + 150)) click 1
wait_for 60 titled 'fullscreen 3 on' fullscreen || fail "fullscreen: the page did not enter full screen again"
wait_for 60 stage_on_top || fail "fullscreen: the menu bar stayed the second time"
kill -9 "$(web_process "$pid")"
wait_for 60 menu_on_top || fail "fullscreen: the menu bar did not come back when the page's process ended"
echo "ok: in full screen the page reaches the window's top edge, without the menu bar; Ctrl+W still"
echo "ok: reaches the page; leaving full screen, or the page's process ending, brings the menu bar back"
stop_page

# --- GTK file dialog ---
dialog_window() { xdotool search --onlyvisible --name '^Attach files to this graph$' 2>/dev/null | head -n 1; }
has_dialog() { [[ -n $(dialog_window) ]]; }
start_page dialog
wait_for 60 has_dialog || fail "dialog: no file dialog titled \"Attach files to this graph\""
xdotool windowfocus --sync "$(dialog_window)" key Escape
wait_for 20 titled 'picked 1 \[\]' dialog || fail "dialog: cancelling did not answer []"
wait_for 60 has_dialog || fail "dialog: the second file dialog did not open"
printf 'shell dialog test\n' >"$work/picked note.txt"
xdotool windowfocus --sync "$(dialog_window)"
enter_path ctrl+l "$work/picked note.txt"
wait_for 20 titled 'picked 2 \["picked note.txt"\]' dialog || fail "dialog: the typed file was not attached"
echo "ok: the GTK file dialog answers [] when cancelled and attaches the chosen file"
stop_page

# --- media ---
files=()
for pattern in 'video/*.mp4' 'audio/*.mp3' 'images/*.jpg' 'documents/*.pdf'; do
  found=$(compgen -G "$media/$pattern" | head -n 1)
  [[ -n $found ]] || fail "media: no $pattern in $media"
  files+=("$found")
done
# WebKit's media stack can stall or lose its web process on a crowded machine: a page that reports
# nothing is run once more (and said so); a page that reports a failed check is not.
media_page() {
  start_page media "${files[@]}"
  wait_for 200 titled 'RESULT' media && return 0
  echo "note: the media page reported nothing; its log ends:" && tail -n 5 "$work/media.err"
  stop_page
  return 1
}
media_page || media_page || fail "media: the page reported nothing"
report=$(sed -n 's/^title: RESULT //p' "$work/media.out")
echo "$report" | tr ',' '\n' | sed 's/^\[//; s/\]$//; s/^"//; s/"$//; s/^/  /'
[[ -n $artifacts ]] && mkdir -p "$artifacts" && import -window root "$artifacts/shell-media.png" 2>/dev/null
grep -q 'FAIL' <<<"$report" && fail "media: a check failed"
[[ $(grep -o '"ok ' <<<"$report" | wc -l) == 16 ]] || fail "media: not every check ran"
# The web view's PDF viewer logs each document it opens, on the error stream:
# "CONSOLE LOG PDF <fingerprint> [<producer>] (PDF.js: ...)"; the two PDFs differ.
pdfs() { grep -o 'CONSOLE LOG PDF [0-9a-f]*' "$work/media.err" | sort -u; }
two_pdfs() { [[ $(pdfs | wc -l) -ge 2 ]]; }
wait_for 30 two_pdfs || fail "media: the PDF viewer did not open both the built-in and the stored PDF"
echo "  ok both PDFs show in a frame ($(pdfs | tr '\n' ' '))"
echo "ok: before any save the built-in MP4 plays and seeks, its MP3 plays, its image and PDF load from"
echo "ok: loopback URLs; stored MP4, MP3, image and PDF do the same from loopback attachment URLs"
stop_page

echo "integration test passed"
