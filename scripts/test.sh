#!/usr/bin/env bash
# Installs what is missing, builds Korvel and runs every test.
# KORVEL_SANITIZE=address (AddressSanitizer and UndefinedBehaviorSanitizer) or thread
# (ThreadSanitizer) builds into build-address/ or build-thread/ and fails a test on any finding.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KORVEL_WERROR=ON "$root/scripts/build.sh"
build_dir="${KORVEL_BUILD_DIR:-$root/build${KORVEL_SANITIZE:+-$KORVEL_SANITIZE}}"
if [ -n "${KORVEL_SANITIZE:-}" ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$root/scripts/tsan-suppressions.txt}"
fi
export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
# More tests than cores: most of them wait (see scripts/test-jobs.sh); KORVEL_TEST_JOBS overrides.
ctest --output-on-failure -j "${KORVEL_TEST_JOBS:-$("$root/scripts/test-jobs.sh" "${KORVEL_SANITIZE:-}")}" "$@"
