#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the native suites, the JSON Schema
# suite, the web logic tests, and the browser and desktop tests. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure -j"$(nproc)"
