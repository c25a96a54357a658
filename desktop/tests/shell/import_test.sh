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
import_graph=(1434 115)
chooser_open=(1298 887)
chooser_home=(309 147)

shot() {
  import -window root "$work/$1.png" 2>/dev/null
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
sleep 3

xdotool mousemove "${import_graph[@]}" click 1
wait_for 20 titled 'Import graph — select a graph folder or its parent' || fail "\"Import graph\" opened no folder chooser"
sleep 1
shot chooser
# Out of "Recent" first: there the chooser has no current folder to choose.
xdotool mousemove "${chooser_home[@]}" click 1
sleep 1
# The path is pasted: typed, it would race the location bar's completion.
printf %s "$pick/" | xclip -selection clipboard
xdotool key ctrl+l
sleep 0.5
xdotool key ctrl+v
sleep 0.5
xdotool key Return
sleep 1
shot entered
# Still open after Return (the location bar only entered the folder): choose it with Open.
titled 'Import graph — select a graph folder or its parent' && xdotool mousemove "${chooser_open[@]}" click 1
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

wait_for 20 titled 'Graph imported — presentation folders also found' || fail "no notice about the presentation folder"
sleep 2
shot notice
echo "ok: the notice about the presentation folder is shown over the imported graph"
xdotool key Return
sleep 1
titled 'Graph imported — presentation folders also found' && fail "the notice did not close"
alive "${started[1]}" || fail "the program ended"
echo "ok: the notice closes and the program runs on"
