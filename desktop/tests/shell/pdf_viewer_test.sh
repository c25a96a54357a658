#!/usr/bin/env bash
# Desktop test of the attachment viewer showing a PDF in the real program under Xvfb: the example's
# "Oil accounts, 1893" opens its PDF in WebKit's PDF viewer inside the studio's viewer dialog;
#  - the PDF viewer shows no Save button, which the program could not serve (its frame may not
#    hand the file on): its toolbar ends with the three editing tools and Print;
#  - with the focus inside the PDF, Escape closes the viewer as it does elsewhere in the page;
#  - the attachment's "Save copy" in the node's details opens the native save dialog and writes the
#    file where it says, while the studio stays in the window (the link no longer shows the PDF in
#    place of the page).
# Usage: pdf_viewer_test.sh PROGRAM [ARTIFACT_DIR]
set -uo pipefail

program=$1
artifacts=${2:-}
here=$(dirname "$0")

# The window keeps its 1440 x 900 at 80,50 on this screen, and the example's pinned layout puts
# "Oil accounts, 1893" and, once it is selected, its PDF card where they are known.
SCREEN=1600x1000 source "$here/xvfb_session.sh"
source "$here/example_view.sh"
oil_accounts=(951 558)
pdf_card=(1375 780)
inside_pdf=(795 560)
paper='#fbf8ed'
viewer=(400 270 800 500)
# The PDF viewer's toolbar from its editing tools to Print, left of its "more tools" button.
tools=(1020 240 165 28)
# In the node's details, scrolled to its files: the PDF's card and, opened, its "Save copy".
edit_details=(455 440)
details_scroll=(800 650)
pdf_entry=(1083 508)
save_copy=(597 641)

paper_shown() { shot pdf && read -r count _ <<<"$("$here/colour_box.py" "$work/pdf.png" "$paper" "${viewer[@]}")" && ((count > 100000)); }
# A few pixels of the graph's background come close to the paper's colour.
paper_gone() { shot closed && read -r count _ <<<"$("$here/colour_box.py" "$work/closed.png" "$paper" "${viewer[@]}")" && ((count < 5000)); }
tool_icons() { "$here/icon_runs.py" "$work/pdf.png" "${tools[@]}"; }
# The toolbar is ready once its editing tools are enabled (drawn dark) beside Print.
toolbar_ready() { paper_shown && (($(tool_icons) >= 4)); }

"$program" >"$work/program.out" 2>"$work/program.err" &
started+=($!)
wait_for 60 has_window || fail "no window titled \"Vantrel Graph\" appeared"
wait_for 180 drawn || fail "the example is not drawn"
wait_for 30 settled || fail "the example does not settle"

shot unselected
xdotool mousemove "${oil_accounts[@]}" click 1
# Selected, the node's preview shows: the screen changes, then holds still.
wait_for 30 changed_from unselected && wait_for 30 settled || fail "selecting \"Oil accounts, 1893\" showed no preview"
xdotool mousemove "${pdf_card[@]}" click 1
xdotool mousemove "${inside_pdf[@]}"
wait_for 180 toolbar_ready || fail "the PDF viewer did not show the document with its toolbar ($(tool_icons) tools)"
[[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/pdf.png" "$artifacts/desktop-pdf-viewer.png"
icons=$(tool_icons)
[[ $icons == 4 ]] || fail "the PDF viewer's toolbar holds $icons tools where the editing tools and Print are 4: its Save button is shown"
echo "ok: the PDF viewer shows the document, and its toolbar has no Save button"

# The press puts the focus inside the PDF; the page has it before the key that follows, since the
# pointer rests there already and its events reach the page in the order they are sent.
xdotool click 1
xdotool key Escape
wait_for 10 paper_gone || fail "Escape with the focus inside the PDF did not close the viewer"
echo "ok: Escape inside the PDF closed the viewer"

save_dialog() { xdotool search --onlyvisible --name '^Save file$' 2>/dev/null | head -n 1; }
shot closed-viewer
xdotool mousemove "${edit_details[@]}" click 1
wait_for 60 changed_from closed-viewer && wait_for 60 settled || fail "\"Edit details ↗\" opened no details"
xdotool mousemove "${details_scroll[@]}"
for _ in $(seq 15); do xdotool click 5; done
wait_for 30 settled || fail "the details do not settle after scrolling"
shot entry-before
xdotool mousemove "${pdf_entry[@]}" click 1
wait_for 30 changed_from entry-before && wait_for 30 settled || fail "the PDF's entry in the details did not open"
xdotool mousemove "${save_copy[@]}" click 1
wait_for 20 eval '[[ -n $(save_dialog) ]]' || fail "\"Save copy\" opened no save dialog"
shot saving
[[ -n $artifacts ]] && cp "$work/saving.png" "$artifacts/desktop-save-copy.png"
mkdir -p "$work/saved"
xdotool windowfocus --sync "$(save_dialog)"
enter_path ctrl+a "$work/saved/copy.pdf"
wait_for 20 cmp -s "$work/saved/copy.pdf" "$here/../../../example/assets/documents/harbour-board-oil-accounts.pdf" ||
  fail "the saved copy is not the attachment's file: $(ls -l "$work/saved")"
wait_for 10 eval '[[ -z $(save_dialog) ]]' || fail "the save dialog stayed open"
xdotool key Escape
wait_for 20 drawn || fail "the studio is gone from the window after \"Save copy\""
echo "ok: \"Save copy\" saved the PDF where the native save dialog said, and the studio stayed"
echo "PDF viewer desktop test passed"
