#!/usr/bin/env bash
# Tests of the installed files and of the Debian package, without a display.
#  install: `cmake --install` with a prefix, and with DESTDIR, puts exactly the expected files in
#    place; desktop-file-validate and appstreamcli pass on them; the desktop entry starts the program
#    by name with no arguments and names the icon and the window class by the identifier; the
#    metainfo launches that entry and carries the release; each PNG icon has its folder's size.
#  deb: cpack (into a folder of its own, under the umask 0000 of a careless packager) makes one .deb
#    that holds exactly those files under /usr, its folders 0755, its files 0644 and the program 0755;
#    whose Depends name the libraries and the GStreamer plug-ins the program needs; whose program
#    carries no path of the source or build folder and is hardened as Debian's own programs are
#    (full RELRO with BIND_NOW, PIE, the stack protector and checked string and memory calls); and
#    on which lintian finds no error and no warning but those that wait on the distributor's word.
# Usage: package_test.sh install|deb BUILD_DIR SOURCE_DIR IDENTIFIER VERSION
set -uo pipefail

mode=$1
build=$2
source=$3
id=$4
version=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# What an installation holds, relative to its prefix.
expected() {
  printf '%s\n' bin/vantrel-graph "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" share/man/man1/vantrel-graph.1.gz \
    "share/icons/hicolor/scalable/apps/$id.svg" share/icons/hicolor/{32x32,128x128,256x256}/apps/"$id.png" | sort
}
# Everything but folders below FOLDER, relative to it.
files_below() { (cd "$1" && find . ! -type d | sed 's|^\./||' | sort); }
# same_files WHAT LIST: LIST (one path a line) is exactly the expected installation.
same_files() {
  diff <(expected) <(printf '%s\n' "$2") >"$work/files.diff" ||
    fail "$1 are not the expected files (< expected, > found):"$'\n'"$(cat "$work/files.diff")"
  echo "ok: $1 are exactly the $(expected | wc -l) expected files"
}

case $mode in
install)
  cmake --install "$build" --prefix "$work/prefix" >"$work/prefix.log" 2>&1 ||
    fail "cmake --install --prefix failed: $(cat "$work/prefix.log")"
  same_files "the files installed with --prefix" "$(files_below "$work/prefix")"
  DESTDIR=$work/dest cmake --install "$build" --prefix /usr >"$work/dest.log" 2>&1 ||
    fail "cmake --install with DESTDIR failed: $(cat "$work/dest.log")"
  same_files "the files installed with DESTDIR" "$(files_below "$work/dest" | sed 's|^usr/||')"

  usr=$work/dest/usr
  entry=$usr/share/applications/$id.desktop
  metainfo=$usr/share/metainfo/$id.metainfo.xml
  desktop-file-validate "$entry" >"$work/entry.log" 2>&1 && [[ ! -s $work/entry.log ]] ||
    fail "desktop-file-validate: $(cat "$work/entry.log")"
  appstreamcli validate --no-net "$metainfo" >"$work/metainfo.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/metainfo.log")"
  # The tree as a whole: the metainfo's launchable is an installed desktop entry.
  appstreamcli validate-tree --no-net "$work/dest" >"$work/tree.log" 2>&1 ||
    fail "appstreamcli validate-tree: $(cat "$work/tree.log")"
  echo "ok: desktop-file-validate and appstreamcli validate pass"

  for line in "Type=Application" "Name=Vantrel Graph" "Exec=vantrel-graph" "Icon=$id" "StartupWMClass=$id"; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks the line $line: $(cat "$entry")"
  done
  grep -q '^Comment=.' "$entry" || fail "the desktop entry has no comment"
  for element in "<launchable type=\"desktop-id\">$id.desktop</launchable>" "<release version=\"$version\"" \
    '<content_rating type="oars-1.1"/>' '<summary>.' '<description>'; do
    grep -q "$element" "$metainfo" || fail "the metainfo lacks $element"
  done
  echo "ok: the entry runs vantrel-graph with icon and window class $id; the metainfo launches it, release $version"

  for size in 32 128 256; do
    icon=$usr/share/icons/hicolor/${size}x$size/apps/$id.png
    [[ $(identify -format '%m %wx%h' "$icon" 2>&1) == "PNG ${size}x$size" ]] ||
      fail "the ${size}x$size icon is $(identify -format '%m %wx%h' "$icon" 2>&1)"
  done
  grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"
  echo "ok: the PNG icons have their folders' sizes"
  ;;

deb)
  # A folder of its own for cpack's packages and work, so nothing races in the build folder.
  (umask 0000 && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
  debs=("$work"/cpack/*.deb)
  [[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: $(ls "$work/cpack")"
  deb=${debs[0]}
  echo "ok: cpack made $(basename "$deb")"

  same_files "the package's files" "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort)"

  # Every entry's mode and owner, whatever the umask it was built under.
  dpkg-deb -c "$deb" | awk '{
    want = $1 ~ /^d/ ? "drwxr-xr-x" : $6 == "./usr/bin/vantrel-graph" ? "-rwxr-xr-x" : "-rw-r--r--"
    if ($1 != want || $2 != "root/root") print $1, $2, $6, "(wanted " want " root/root)"
  }' >"$work/modes"
  [[ -s $work/modes ]] && fail "entries of the package with the wrong mode or owner:"$'\n'"$(cat "$work/modes")"
  echo "ok: built under umask 0000, the package's folders are 0755, its files 0644 and the program 0755"

  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in 'libwebkit2gtk-4\.1-[0-9]+' 'libgtk-3-[0-9]+' 'libsoup-3\.0-[0-9]+' 'libzip[0-9]+' \
    'gstreamer1\.0-plugins-base' 'gstreamer1\.0-plugins-good' 'gstreamer1\.0-libav'; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
  done
  echo "ok: Depends: $depends"

  dpkg-deb -x "$deb" "$work/root"
  program=$work/root/usr/bin/vantrel-graph
  [[ -x $program ]] || fail "the package holds no program"
  strings -a "$program" | grep -F -e "$source" -e "$build" >"$work/paths" &&
    fail "the packaged program names the source or build folder: $(head -n 5 "$work/paths")"
  echo "ok: the packaged program names neither $source nor $build"

  readelf -dW "$program" >"$work/dynamic"
  grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' "$work/dynamic" || fail "the program is not linked with BIND_NOW"
  grep -qE '\(FLAGS_1\).*PIE' "$work/dynamic" || fail "the program is no PIE"
  readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "the program has no RELRO segment"
  readelf -W --dyn-syms "$program" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }' | sort -u >"$work/imports"
  grep -qx '__stack_chk_fail' "$work/imports" || fail "the program has no stack protector"
  checked=$(grep -E '^__[a-z_]+_chk$' "$work/imports" | grep -v '^__stack_chk_fail$' | tr '\n' ' ')
  [[ -n $checked ]] || fail "the program calls no checked string or memory function"
  echo "ok: the program is hardened: BIND_NOW, RELRO, PIE, __stack_chk_fail and $checked"

  # Three of lintian's tags ask for what only whoever distributes the package can give: a contact
  # address, the copyright and licence file, and a changelog signed with that address.
  lintian --no-cfg --fail-on none --suppress-tags malformed-contact,no-copyright-file,no-changelog \
    "$deb" >"$work/lintian.log" 2>&1 || fail "lintian could not run: $(cat "$work/lintian.log")"
  grep -E '^[EW]: ' "$work/lintian.log" >"$work/lintian" && fail "lintian:"$'\n'"$(cat "$work/lintian")"
  echo "ok: lintian finds no error and no warning"
  ;;

*)
  fail "unknown mode $mode"
  ;;
esac
echo "package test ($mode) passed"
