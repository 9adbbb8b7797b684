#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (all, or the ones named) with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for the given
# seconds (default 600), one after another, or KORVEL_FUZZ_JOBS at a time. Each starts from its
# corpus in fuzz/corpus/<name>; what it finds new goes to build-fuzz/corpus/<name>, crashing
# inputs to build-fuzz/findings/<name>/. The end prints the executions and findings of each target.
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
seconds="${1:-600}"
shift || true
build_dir="${KORVEL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_FUZZ=ON -DKORVEL_WERROR=OFF >/dev/null
targets=("$@")
build_targets=(fuzz_all)
[ ${#targets[@]} -eq 0 ] || build_targets=("${targets[@]/#/fuzz_}")
cmake --build "$build_dir" --target "${build_targets[@]}" ${KORVEL_JOBS:+-j "$KORVEL_JOBS"}
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build_dir"/fuzz/fuzz_*; do targets+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run_one() {
  local name="$1"
  local corpus="$build_dir/corpus/$name" findings="$build_dir/findings/$name"
  mkdir -p "$corpus" "$findings"
  "$build_dir/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$root/fuzz/corpus/$name" \
    > "$build_dir/findings/$name.log" 2>&1 || true
}
jobs="${KORVEL_FUZZ_JOBS:-1}"
for name in "${targets[@]}"; do
  run_one "$name" &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
wait

status=0
for name in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build_dir/findings/$name.log" | grep -o '[0-9]*$' || echo 0)
  found=$(find "$build_dir/findings/$name" -type f | wc -l)
  printf '%-26s %12s executions, %d findings\n' "$name" "${runs:-0}" "$found"
  [ "$found" -eq 0 ] || status=1
done
exit $status
