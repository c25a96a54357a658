#!/usr/bin/env bash
# Installs what the studio needs to build, run and test: Debian packages (as root, or through sudo)
# and the web dependencies from the committed lock file. Quiet and quick when everything is there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake pkg-config
  nlohmann-json3-dev libpcre2-dev libssl-dev uuid-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libglib2.0-dev libglib2.0-bin libgtk-3-dev libepoxy-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libzip-dev
  shared-mime-info gstreamer1.0-libav
  nodejs npm
  xvfb xauth x11-utils xdotool xclip imagemagick chromium
  gstreamer1.0-plugins-good
  # The desktop engine's own WebDriver, and its accessibility tree read as a screen reader reads it
  # (AT-SPI on a private session bus, through GObject introspection).
  webkit2gtk-driver at-spi2-core gir1.2-atspi-2.0 python3-gi dbus
  # Packaging: cpack's .deb with dependencies read from the program's libraries, the checks of the
  # installed desktop entry and AppStream metadata and of the package (lintian), and a trace of the
  # installed program.
  dpkg-dev file desktop-file-utils appstream strace lintian
  # Fonts for the page's symbols that DejaVu lacks: ⌗ (Symbola) and the full-width ＋ (WenQuanYi).
  fonts-symbola fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# node and npm may come from outside Debian's archive; only ask for them when there are none.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) == 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

stamp="$root/web/node_modules/.package-lock.json"
if [[ ! -f $stamp || "$root/web/package-lock.json" -nt "$stamp" ]]; then
  echo "setup: installing web dependencies"
  (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
