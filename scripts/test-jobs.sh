#!/usr/bin/env bash
# Prints how many tests (or whole test executables) run side by side: twice the cores, as most
# tests wait (for simulated devices, time-outs, workers and modal answers) far more than they
# compute, and no more than the memory holds at the most a test of the build takes (1 GiB, under
# AddressSanitizer 2, under ThreadSanitizer 3).
#   scripts/test-jobs.sh [address|thread]
set -euo pipefail
case "${1:-}" in
  address) per_test_kib=$((2 * 1024 * 1024)) ;;
  thread) per_test_kib=$((3 * 1024 * 1024)) ;;
  *) per_test_kib=$((1024 * 1024)) ;;
esac
jobs=$((2 * $(nproc)))
memory_kib=$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)
most=$((memory_kib / per_test_kib))
[ "$most" -ge 1 ] || most=1
echo $((jobs < most ? jobs : most))
