#!/usr/bin/env bash
# The long run of the incremental download's model test: random sequences of changes against two
# simulated controllers (one of each family), compared with the database after every download.
#   scripts/download-model.sh [seeds [steps [changes between downloads]]]
# seeds is a count (1..N) or a range first-last; the defaults are 20 seeds of 1,000 steps with a
# download after every 5 changes. A failure names its seed and step and the command that replays it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KORVEL_TARGET=access_service_tests "$root/scripts/build.sh"
build_dir="${KORVEL_BUILD_DIR:-$root/build${KORVEL_SANITIZE:+-$KORVEL_SANITIZE}}"
export QT_QPA_PLATFORM=offscreen
export KORVEL_MODEL_SEEDS="${1:-20}" KORVEL_MODEL_STEPS="${2:-1000}" KORVEL_MODEL_EVERY="${3:-5}"
exec "$build_dir/tests/access_service_tests" --gtest_filter='Seeds/DownloadModel.*'
