#!/usr/bin/env bash
# Installs what is missing, builds Korvel and starts it from its program folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Only what the program folder needs: no tests, no benchmarks.
KORVEL_TARGET=korvel_program "$root/scripts/build.sh"
build_dir="${KORVEL_BUILD_DIR:-$root/build}"
exec "$build_dir/bin/Korvel" "$@"
