#!/usr/bin/env bash
# Installs what is missing, configures and builds Korvel into build/ (or $KORVEL_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build_dir="${KORVEL_BUILD_DIR:-$root/build${KORVEL_SANITIZE:+-$KORVEL_SANITIZE}}"
build_type="${KORVEL_BUILD_TYPE:-RelWithDebInfo}"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DKORVEL_SANITIZE="${KORVEL_SANITIZE:-}" >/dev/null
cmake --build "$build_dir" ${KORVEL_JOBS:+-j "$KORVEL_JOBS"}
