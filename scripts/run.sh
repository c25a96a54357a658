#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the studio.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
if [[ ! -x "$root/build/vantrel-graph" ]]; then
  echo "The desktop program is not part of this build yet; nothing to start." >&2
  exit 1
fi
exec "$root/build/vantrel-graph"
