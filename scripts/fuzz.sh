#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (coverage, address and undefined-behaviour sanitizers)
# in build/fuzz and runs each for N executions, starting from its committed seed corpus.
#
#   scripts/fuzz.sh                      every target, 1,000,000 executions each
#   scripts/fuzz.sh -n 20000 table prefab   the named targets, 20,000 executions each
#   scripts/fuzz.sh -p 3                 three targets at a time (default one)
#   scripts/fuzz.sh -f 4 script          one target fuzzed by four processes (libFuzzer -fork);
#                                        the executions are counted over all of them
#
# Targets: table leveldata levelsource prefab scene settings savelist script picture progress (fuzz/<t>_fuzz.h
# says what each one reads). FUZZ_JOBS sets the build parallelism (default 4).
#
# The committed seeds in fuzz/<t>_corpus/ are only read; inputs the fuzzer finds go to
# build/fuzz/corpus/<t>/ and its log to build/fuzz/logs/<t>.log. A crash, leak, hang (over 10 s)
# or sanitizer report stops that target and leaves the input in build/fuzz/artifacts/<t>/; the
# script then exits non-zero. To shrink such an input:
#   build/fuzz/fuzz/<t>_fuzz -minimize_crash=1 -runs=20000 build/fuzz/artifacts/<t>/crash-...
# Once the fault is fixed, commit the input to fuzz/<t>_corpus/ so test_fuzz replays it for good.
# At the end a table gives, per target, the executions, seconds, executions per second and
# the result.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1000000
parallel=1
forks=0
while getopts "n:p:f:h" opt; do
  case "$opt" in
    n) runs="$OPTARG" ;;
    p) parallel="$OPTARG" ;;
    f) forks="$OPTARG" ;;
    *) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
all=(table leveldata levelsource prefab scene settings savelist script picture progress)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
for t in "${targets[@]}"; do
  [ -d "fuzz/${t}_corpus" ] || { echo "fuzz.sh: unknown target \"$t\" (${all[*]})" >&2; exit 2; }
done

cc=$(command -v clang || true)
cxx=$(command -v clang++ || true)
if [ -z "$cc" ] || [ -z "$cxx" ]; then
  echo "fuzz.sh: clang is needed (libFuzzer comes with it): apt-get install clang" >&2
  exit 2
fi

build=build/fuzz
cmake -S . -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
  -DHEXODUS_BUILD_FUZZ=ON -DHEXODUS_BUILD_TESTS=OFF -DHEXODUS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target $(printf '%s_fuzz ' "${targets[@]}") -j "${FUZZ_JOBS:-4}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local t=$1 maxlen=4096
  case "$t" in scene | prefab) maxlen=8192 ;; esac
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$build/logs"
  local log="$build/logs/$t.log" fork=()
  [ "$forks" -gt 0 ] && fork=(-fork="$forks")
  if "$build/fuzz/${t}_fuzz" "${fork[@]}" -runs="$runs" -max_len="$maxlen" -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" \
      "$build/corpus/$t" "fuzz/${t}_corpus" >"$log" 2>&1; then
    echo ok >"$log.result"
  else
    echo FAILED >"$log.result"
  fi
}

active=0
for t in "${targets[@]}"; do
  echo "fuzz.sh: $t: $runs executions (log: $build/logs/$t.log)"
  run_one "$t" &
  active=$((active + 1))
  if [ "$active" -ge "$parallel" ]; then
    wait -n || true
    active=$((active - 1))
  fi
done
wait

status=0
printf '\n%-12s %12s %9s %10s  %s\n' target executions seconds exec/s result
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  result=$(cat "$log.result" 2>/dev/null || echo FAILED)
  done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 || true)
  execs=$(echo "$done_line" | awk '{print $2}')
  secs=$(echo "$done_line" | awk '{print $5}')
  rate=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
  if [ -z "$execs" ]; then  # forked runs report their sum this way
    execs=$(grep -oE 'fuzzed for [0-9]+ iterations' "$log" | grep -oE '[0-9]+' | tail -1 || true)
    secs=$(grep -oE 'exiting: [0-9]+ time: [0-9]+s' "$log" | grep -oE '[0-9]+s$' | tr -d s | tail -1 || true)
    if [ -n "$execs" ] && [ -n "$secs" ] && [ "$secs" -gt 0 ]; then rate=$((execs / secs)); fi
  fi
  if [ -z "$execs" ]; then
    execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
    secs=-
  fi
  printf '%-12s %12s %9s %10s  %s\n' "$t" "${execs:--}" "${secs:--}" "${rate:--}" "$result"
  if [ "$result" != ok ]; then
    status=1
    { grep -E 'ERROR: |runtime error|SUMMARY|broken promise|Test unit written' "$log" || true; } | head -5 | sed 's/^/    /'
  fi
done
exit $status
