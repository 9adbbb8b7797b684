#!/usr/bin/env bash
# Runs every test executable of a build whole, every suite in one process as a developer runs it:
# once in its own order (unless -S), then ROUNDS times shuffled (--gtest_shuffle, a new seed each
# time, printed so that a failing order can be run again). CTest runs one suite a process and cannot see a test
# that leaves process-wide state (a loaded language, a setting, a late thread) to the next one.
#
#   scripts/run-whole.sh [-b BUILD_DIR] [-j JOBS] [-r ROUNDS] [-s SEED] [-t TIMEOUT_S] [-R REGEX] [-S]
#
# -b  build folder (default build/); -j  executables side by side (scripts/test-jobs.sh: twice the
# cores, within the memory the build's tests take); -r  shuffled rounds (1);
# -s  first seed (random; round k uses SEED+k-1); -t  time-out per run in seconds (1200);
# -R  only the executables whose name matches; -S  shuffled runs only (no run in own order); -F  a run
# that failed (not one that timed out) runs its failing tests once more, alone, and passes when they
# do: they are listed as flaky, loudly, so that they are looked into. Logs go to BUILD_DIR/whole/. Exits non-zero when any
# run fails or times out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"
jobs=""
rounds=1
seed=$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))
timeout_s=1200
only=""
ordered=1
retry=0
while getopts "b:j:r:s:t:R:SF" opt; do
  case "$opt" in
    b) build_dir="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    r) rounds="$OPTARG" ;;
    s) seed="$OPTARG" ;;
    t) timeout_s="$OPTARG" ;;
    R) only="$OPTARG" ;;
    S) ordered=0 ;;
    F) retry=1 ;;
    *) sed -n '2,16p' "$0"; exit 2 ;;
  esac
done
build_dir="$(cd "$build_dir" && pwd)"
if [ -z "$jobs" ]; then
  sanitize=$(sed -n 's/^KORVEL_SANITIZE:STRING=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
  jobs="$("$root/scripts/test-jobs.sh" "$sanitize")"
fi
log_dir="$build_dir/whole"
rm -rf "$log_dir"
mkdir -p "$log_dir"

# One line per GoogleTest executable: path, working folder and environment, as CTest runs its suites;
# the longest first (by the suite times of CTest's last run in this folder, else by
# scripts/whole-times.txt, whole-run seconds noted from a CI run), so that no long run is left alone
# at the end.
list="$log_dir/executables.txt"
(cd "$build_dir" && ctest --show-only=json-v1) | python3 -c '
import json, os, sys
cost = {}
try:
    with open(sys.argv[1]) as times:
        for line in times:
            parts = line.split()
            if parts == ["---"]:
                break
            if len(parts) == 3:
                name = parts[0].split(".", 1)[0]
                cost[name] = cost.get(name, 0.0) + float(parts[2])
except (OSError, ValueError):
    pass
if not cost:
    try:
        with open(sys.argv[2]) as times:
            for line in times:
                parts = line.split()
                if len(parts) == 2 and not parts[0].startswith("#"):
                    cost[parts[0]] = float(parts[1])
    except (OSError, ValueError):
        pass
seen = set()
lines = []
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if len(command) < 2 or not command[1].startswith("--gtest_filter="):
        continue
    if command[0] in seen:
        continue
    seen.add(command[0])
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = " ".join(props.get("ENVIRONMENT", []))
    lines.append((-cost.get(os.path.basename(command[0]), 0.0), len(lines),
                  "\x1f".join([command[0], props.get("WORKING_DIRECTORY", "."), env])))
for _, _, line in sorted(lines):
    print(line)
' "$build_dir/Testing/Temporary/CTestCostData.txt" "$root/scripts/whole-times.txt" > "$list"
if [ -n "$only" ]; then
  awk -F '\x1f' -v re="$only" '{ n = $1; sub(/.*\//, "", n) } n ~ re' "$list" > "$list.only" || true
  mv "$list.only" "$list"
fi

echo "executables: $(wc -l < "$list"), own order: $ordered, shuffled rounds: $rounds, first seed: $seed, jobs: $jobs"

# run_one <exe> <workdir> <env> <label> [gtest args...]: one whole run; prints one line.
run_one() {
  local exe="$1" wd="$2" env_words="$3" label="$4"
  shift 4
  local name log start rc
  name="$(basename "$exe")"
  log="$log_dir/$name.$label.log"
  start=$(date +%s)
  set +e
  (cd "$wd" && env QT_QPA_PLATFORM=offscreen $env_words timeout -k 10 "$timeout_s" "$exe" "$@") >"$log" 2>&1
  rc=$?
  set -e
  local outcome="passed"
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    outcome="TIMED OUT"
  elif [ "$rc" -ne 0 ]; then
    outcome="FAILED ($rc)"
  fi
  echo "$outcome  $name $label ($(($(date +%s) - start)) s)"
  if [ "$outcome" != "passed" ]; then
    grep -oE '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | sort -u | sed 's/^\[  FAILED  \]/   /' || true
    echo "    log: $log"
  fi
}
export -f run_one
export log_dir timeout_s

runs="$log_dir/runs.txt"
: > "$runs"
sep=$'\x1f'
while IFS="$sep" read -r exe wd env_words; do
  if [ "$ordered" -eq 1 ]; then
    printf '%s\x1f%s\x1f%s\x1f%s\n' "$exe" "$wd" "$env_words" "ordered" >> "$runs"
  fi
  for ((k = 0; k < rounds; k++)); do
    printf '%s\x1f%s\x1f%s\x1f%s\x1f%s\n' "$exe" "$wd" "$env_words" "shuffled-$((seed + k))" \
      "--gtest_shuffle --gtest_random_seed=$((seed + k))" >> "$runs"
  done
done < "$list"

results="$log_dir/results.txt"
start_all=$(date +%s)
tr '\n' '\0' < "$runs" | xargs -0 -P "$jobs" -I{} bash -c '
  IFS=$'"'"'\x1f'"'"' read -r exe wd env_words label args <<< "$1"
  run_one "$exe" "$wd" "$env_words" "$label" $args' _ {} | tee "$results"

failed=$(grep -cE '^(FAILED|TIMED OUT)' "$results" || true)
echo "whole runs: $(wc -l < "$runs"), not passed: $failed, $(($(date +%s) - start_all)) s"
if [ "$failed" -ne 0 ] && [ "$retry" -eq 1 ]; then
  # Each failed run: its failing tests once more, in one process of their own.
  still=0
  while read -r _ _ name label _; do
    log="$log_dir/$name.$label.log"
    tests=$(grep -oE '^\[  FAILED  \] [^ ,]+\.[^ ,]+' "$log" | sed 's/^\[  FAILED  \] //' | sort -u | paste -sd: -)
    line=$(awk -F '\x1f' -v n="$name" -v l="$label" '{ e = $1; sub(/.*\//, "", e) } e == n && $4 == l' "$runs" | head -1)
    IFS="$sep" read -r exe wd env_words _ <<< "$line"
    if [ -z "$tests" ] || [ -z "$exe" ]; then
      still=$((still + 1))
      continue
    fi
    outcome=$(run_one "$exe" "$wd" "$env_words" "$label.retry" "--gtest_filter=$tests")
    echo "$outcome"
    if [[ "$outcome" == passed* ]]; then
      echo "FLAKY: $name $label: $tests failed in the whole run and passed alone (log: $log)"
    else
      still=$((still + 1))
    fi
  done < <(grep -E '^FAILED' "$results")
  failed=$(( $(grep -c '^TIMED OUT' "$results" || true) + still ))
  echo "after the retries, not passed: $failed"
fi
[ "$failed" -eq 0 ]
