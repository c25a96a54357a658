#!/usr/bin/env bash
# Desktop test of the graph import in the real program under Xvfb: "Import graph" opens the GTK
# folder chooser, which is answered by pasting the parent folder of an extracted backup (the example
# folder, with a presentation folder beside it); the library then holds the imported project with
# every attachment byte for byte, the graph is shown, and the notice about the presentation folder
# is a GTK message box left open over the window.
# Usage: import_test.sh PROGRAM EXAMPLE_FOLDER [ARTIFACT_DIR]
set -uo pipefail

program=$1
example=$2
artifacts=${3:-}
here=$(dirname "$0")

# The window keeps its 1440 x 900 at 80,50 on this screen, so the header's place is known.
SCREEN=1600x1000 source "$here/xvfb_session.sh"
source "$here/example_view.sh"
import_graph=(1434 115)
chooser_open=(1298 887)
chooser_home=(309 147)

keep() {
  shot "$1"
  [[ -n $artifacts ]] && mkdir -p "$artifacts" && cp "$work/$1.png" "$artifacts/import-$1.png"
}
titled() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
projects() { [[ $(ls -d "$XDG_DATA_HOME"/*/prototype/projects/*/ 2>/dev/null | wc -l) -eq $1 ]]; }
imported_id=$(grep -o '"id": *"graph-[^"]*"' "$example/graph.json" | head -n 1 | sed 's/.*"\(graph-[^"]*\)"/\1/')

pick=$work/pick
mkdir -p "$pick/Presentation-Orlanmere"
cp -r "$example" "$pick/Graph-Orlanmere - Editable-Ab12Cd"
printf '<p>viewer</p>' >"$pick/Presentation-Orlanmere/index.html"

"$program" >"$work/program.out" 2>"$work/program.err" &
started+=($!)
wait_for 60 has_window || fail "no window titled \"Vantrel Graph\" appeared"
wait_for 60 projects 1 || fail "the built-in example was not seeded"
wait_for 180 drawn || fail "the example is not drawn"

xdotool mousemove "${import_graph[@]}" click 1
chooser='Import graph — select a graph folder or its parent'
wait_for 20 titled "$chooser" || fail "\"Import graph\" opened no folder chooser"
wait_for 30 settled || fail "the folder chooser does not settle"
keep chooser
# Out of "Recent" first: there the chooser has no current folder to choose. The chooser handles
# the click before the keys that follow, in the order the display sends them.
xdotool mousemove "${chooser_home[@]}" click 1
enter_path ctrl+l "$pick/"
# Return closed the chooser, or only entered the folder, which it then shows.
wait_for 30 eval '! titled "$chooser" || { changed_from path-entered && settled; }' || fail "Return in the folder chooser showed nothing"
keep entered
# Still open after Return (the location bar only entered the folder): choose it with Open.
titled "$chooser" && xdotool mousemove "${chooser_open[@]}" click 1
wait_for 30 projects 2 || fail "no project was imported"
echo "ok: the GTK folder chooser picked the backup's parent folder and the import added a project"

folder=$(grep -l "\"id\":\"$imported_id\"" "$XDG_DATA_HOME"/*/prototype/projects/*/current.json | xargs dirname)
[[ -d $folder ]] || fail "the imported project is not named by its graph id"
checked=0
while IFS=$'\t' read -r id path; do
  stored=$(grep -o "\"$id\":\"objects/[0-9a-f-]*\"" "$folder/current.json" | sed 's/.*"\(objects\/[^"]*\)"/\1/')
  cmp -s "$folder/$stored" "$example/$path" || fail "attachment $path is not stored byte for byte"
  checked=$((checked + 1))
done < <(python3 -c 'import json,sys; [print(a["id"]+"\t"+a["path"]) for a in json.load(open(sys.argv[1]))["attachments"]]' "$example/graph.json")
((checked > 0)) || fail "the example has no attachments to compare"
echo "ok: all $checked attachments are stored byte for byte"

notice='Graph imported — presentation folders also found'
wait_for 20 titled "$notice" || fail "no notice about the presentation folder"
wait_for 30 settled || fail "the notice does not settle"
keep notice
echo "ok: the notice about the presentation folder is shown over the imported graph"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^$notice\$" | head -n 1)" key Return
wait_for 10 eval '! titled "$notice"' || fail "the notice did not close"
alive "${started[1]}" || fail "the program ended"
echo "ok: the notice closes and the program runs on"
