#!/usr/bin/env bash
# Runs the test suite N times in a row with busy loops beside it, to bring out hangs and flakes
# that an idle machine hides; prints each run's outcome and a summary, and exits non-zero when any
# run had a failure or a time-out.
#   scripts/stress.sh [-n RUNS] [-j JOBS] [-l BUSY] [-t TIMEOUT_S] [-- ctest arguments...]
# RUNS 20, JOBS 3, BUSY one busy loop per core (0: none), TIMEOUT_S 600 (CTest's per-test time-out).
# ctest arguments choose the tests, e.g. `-- -R ReportSiteTest`. The build folder is build/ (or
# KORVEL_BUILD_DIR / KORVEL_SANITIZE as in test.sh); it is built first unless KORVEL_NO_BUILD is set.
# The log of every run goes to <build>/stress/run-<i>.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=20
jobs=3
busy="$(nproc)"
timeout=600
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs="$2"; shift 2 ;;
    -j) jobs="$2"; shift 2 ;;
    -l) busy="$2"; shift 2 ;;
    -t) timeout="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 [-n RUNS] [-j JOBS] [-l BUSY] [-t TIMEOUT_S] [-- ctest arguments...]" >&2; exit 2 ;;
  esac
done

build_dir="${KORVEL_BUILD_DIR:-$root/build${KORVEL_SANITIZE:+-$KORVEL_SANITIZE}}"
if [ -z "${KORVEL_NO_BUILD:-}" ]; then
  KORVEL_WERROR=ON "$root/scripts/build.sh"
fi

# The busy loops, each ended by its own id when the script ends however it ends.
busy_pids=()
stop_busy() {
  for pid in "${busy_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap stop_busy EXIT
for _ in $(seq 1 "$busy"); do
  ( while :; do :; done ) &
  busy_pids+=("$!")
done

export QT_QPA_PLATFORM=offscreen
if [ -n "${KORVEL_SANITIZE:-}" ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$root/scripts/tsan-suppressions.txt}"
fi
mkdir -p "$build_dir/stress"
cd "$build_dir"
failed_runs=0
timeouts=0
failures=()
start=$(date +%s)
for i in $(seq 1 "$runs"); do
  log="$build_dir/stress/run-$i.log"
  run_start=$(date +%s)
  if ctest --output-on-failure -j "$jobs" --timeout "$timeout" "$@" >"$log" 2>&1; then
    outcome="passed"
  else
    outcome="FAILED"
    failed_runs=$((failed_runs + 1))
  fi
  # CTest's list of failed tests: "  123 - name (Failed)" or "(Timeout)".
  mapfile -t failed < <(sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\) (\(.*\))$/\1 (\2)/p' "$log" | grep -v '(Disabled)$' || true)
  timeouts=$((timeouts + $(grep -c '(Timeout)$' "$log" || true)))
  failures+=("${failed[@]/#/run $i: }")
  summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary")
  echo "run $i/$runs: $outcome in $(( $(date +%s) - run_start )) s, load $(cut -d' ' -f1-3 /proc/loadavg): $summary"
  for f in "${failed[@]}"; do
    echo "  $f"
  done
done
echo "stress: $runs runs in $(( $(date +%s) - start )) s with $busy busy loops and -j $jobs:" \
  "$failed_runs failed runs, $timeouts time-outs"
for f in "${failures[@]}"; do
  echo "  $f"
done
[ "$failed_runs" -eq 0 ]
