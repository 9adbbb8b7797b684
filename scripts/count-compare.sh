#!/usr/bin/env bash
# The large run of the count's comparison: a generated month of many employees counted by one
# worker and by several, every stored row compared (the suite runs it with 200 employees).
#   scripts/count-compare.sh [employees]
# The default is 2,000 employees.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KORVEL_TARGET=quentil_engine_tests "$root/scripts/build.sh"
build_dir="${KORVEL_BUILD_DIR:-$root/build${KORVEL_SANITIZE:+-$KORVEL_SANITIZE}}"
export QT_QPA_PLATFORM=offscreen
export KORVEL_COUNT_EMPLOYEES="${1:-2000}"
exec "$build_dir/tests/quentil_engine_tests" --gtest_filter='GeneratedMonthCount.*'
