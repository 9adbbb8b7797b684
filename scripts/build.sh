#!/usr/bin/env bash
# Installs what is missing, configures and builds Korvel into build/ (or $KORVEL_BUILD_DIR).
# KORVEL_TARGET builds one target instead of everything (the run command: korvel_program).
# KORVEL_WERROR=ON|OFF turns warnings into errors or back; unset, the build folder keeps its
# setting (OFF in a new one), so that switching commands does not rebuild everything.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build_dir="${KORVEL_BUILD_DIR:-$root/build${KORVEL_SANITIZE:+-$KORVEL_SANITIZE}}"
build_type="${KORVEL_BUILD_TYPE:-RelWithDebInfo}"
# A new build folder is configured with clang (and lld, see CMakeLists.txt) unless CC/CXX name
# another compiler; an existing folder keeps the compiler it was configured with.
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  export CC="${CC:-clang}" CXX="${CXX:-clang++}"
fi
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DKORVEL_SANITIZE="${KORVEL_SANITIZE:-}" ${KORVEL_WERROR:+-DKORVEL_WERROR="$KORVEL_WERROR"} >/dev/null
cmake --build "$build_dir" ${KORVEL_JOBS:+-j "$KORVEL_JOBS"} ${KORVEL_TARGET:+--target "$KORVEL_TARGET"}
