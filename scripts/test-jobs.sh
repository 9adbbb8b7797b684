#!/usr/bin/env bash
# Prints how many tests (or whole test executables) run side by side: twice the cores, as most
# tests wait (for simulated devices, time-outs, workers and modal answers) far more than they
# compute, and no more than the memory holds at about twice the most a test of the build was seen
# to take (0.7 GiB; under AddressSanitizer 1.1, under ThreadSanitizer 0.8).
#   scripts/test-jobs.sh [address|thread]
set -euo pipefail
case "${1:-}" in
  address) per_test_kib=$((2 * 1024 * 1024)) ;;
  thread) per_test_kib=$((3 * 1024 * 1024 / 2)) ;;
  *) per_test_kib=$((3 * 1024 * 1024 / 2)) ;;
esac
jobs=$((2 * $(nproc)))
memory_kib=$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)
most=$((memory_kib / per_test_kib))
[ "$most" -ge 1 ] || most=1
echo $((jobs < most ? jobs : most))
