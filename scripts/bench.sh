#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs every one, then prints each figure next to its target.
#
#   scripts/bench.sh                      every benchmark in bench/
#   scripts/bench.sh startup data_parsing only those (bench/<name>.cpp)
#   scripts/bench.sh --summary            the figures of the last run again, nothing run
#
# BENCH_BUILD_DIR sets the build folder (default build/bench), BENCH_JOBS the build parallelism
# (default 4). Each benchmark's console output is shown as it runs and kept, with its JSON
# results, in <build>/results/. Not part of CI: the figures depend on the machine, so run it on
# an otherwise idle one. Medians are over repetitions, or over the frames of one long run where
# the figure says "frames".
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD_DIR:-build/bench}
jobs=${BENCH_JOBS:-4}
results="$build/results"
summary_only=0
if [ "${1:-}" = "--summary" ]; then
  summary_only=1
  shift
fi

if [ $summary_only -eq 0 ]; then
bash scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHEXODUS_BUILD_TESTS=OFF -DHEXODUS_BUILD_BENCH=ON >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in bench/*.cpp; do names+=("$(basename "$f" .cpp)"); done
fi
targets=()
for n in "${names[@]}"; do
  [ -f "bench/$n.cpp" ] || { echo "bench.sh: no bench/$n.cpp" >&2; exit 2; }
  # The renderer's benchmarks exist only when the front end was built (SDL found).
  if [ -d "$build/bench/CMakeFiles/bench_$n.dir" ]; then
    targets+=("bench_$n")
  else
    echo "bench.sh: bench_$n is not built here (the front end needs SDL); skipped" >&2
  fi
done
[ ${#targets[@]} -gt 0 ] || exit 2
# The start-up benchmarks run the executable itself.
cmake --build "$build" --target hexodus "${targets[@]}" -j "$jobs"

mkdir -p "$results"
for t in "${targets[@]}"; do
  rm -f "$results/$t.json" "$results/$t.txt"
  echo "==== $t"
  "$build/bench/$t" --benchmark_out="$results/$t.json" --benchmark_out_format=json | tee "$results/$t.txt"
done
fi

# value RUN KEY: KEY of the result named RUN (its median when it was repeated); empty if absent.
value() {
  awk -v want="$1" -v key="$2" '
    /^ *\{/ { delete f; next }
    /^ *"[^"]+": / {
      k = $0; sub(/^ *"/, "", k); sub(/".*/, "", k)
      v = $0; sub(/^ *"[^"]+": /, "", v); sub(/,$/, "", v); gsub(/"/, "", v)
      f[k] = v; next
    }
    /^ *\}/ {
      if (f["run_name"] == want && (!("aggregate_name" in f) || f["aggregate_name"] == "median")) { print f[key]; exit }
      delete f
    }' "$results"/*.json
}

# row FIGURE RUN KEY UNIT TARGET: TARGET is "< N", "> N" or a note.
row() {
  local figure=$1 run=$2 key=$3 unit=$4 target=$5 v verdict="" limit
  v=$(value "$run" "$key")
  if [ -z "$v" ]; then
    local error
    error=$(value "$run" error_message)
    if [ -n "$error" ]; then
      printf '%-58s %14s   %s\n' "$figure" "failed" "$target (${error})"
    else
      printf '%-58s %14s   %s\n' "$figure" "not run" "$target"
    fi
    return
  fi
  limit=$target
  case "$target" in
    "< "* | "> "*)
      limit="$target $unit"
      verdict=$(awk -v v="$v" -v op="${target:0:1}" -v lim="${target:2}" \
        'BEGIN { lim += 0; ok = (op == "<") ? (v < lim) : (v > lim); print ok ? "met" : "MISSED" }')
      ;;
  esac
  printf '%-58s %14s   %-10s %s\n' "$figure" "$(awk -v v="$v" 'BEGIN { printf "%.4g", v }') $unit" "$limit" "$verdict"
}

echo
echo "==== figures (medians) and targets"
printf '%-58s %14s   %s\n' "figure" "measured" "target"
row "engine tick, 200 objects tweening" "BM_EngineTick/200/repeats:9" real_time "µs" "< 50"
row "CheckPath across a 60-tile board" "BM_CheckPath60/repeats:9" real_time "ns" "(reported)"
row "CheckPathRed across a 60-tile board" "BM_CheckPathRed60/repeats:9" real_time "ns" "(reported)"
row "game frame, busiest map while its solution plays (frames)" "BM_FrameBusiestMapPlaying/iterations:1" median_us "µs" "(reported)"
row "game frame, busiest map at rest (frames)" "BM_FrameBusiestMapIdle/iterations:1" median_us "µs" "(reported)"
row "autoplay of every map, game time per wall time (3 runs)" "BM_AutoplayAllMaps/iterations:3" game_s_per_wall_s "x" "> 500"
row "solver, hardest shipped map (most states)" "BM_SolverHardestMap/repeats:5" real_time "ms" "(reported)"
row "solver states per second on it" "BM_SolverHardestMap/repeats:5" "states/s" "/s" "(reported)"
row "hint search, slowest map start (searched at rest)" "BM_HintAtStart_WorstMap/repeats:5" real_time "ms" "(reported)"
row "hint search, slowest board after a wasted move" "BM_HintAfterWastedMove_WorstMap/repeats:5" real_time "ms" "(reported)"
row "shop table: text to records" "BM_TableShop/repeats:5" real_time "µs" "(reported)"
row "sign-in table: text to records" "BM_TableSign/repeats:5" real_time "µs" "(reported)"
row "task table: text to records" "BM_TableTask/repeats:5" real_time "µs" "(reported)"
row "language table: text to records" "BM_TableLanguage/repeats:5" real_time "µs" "(reported)"
row "level-data file: parse" "BM_LevelDataParse/repeats:5" real_time "ms" "(reported)"
row "level-data file: every level read as the game does" "BM_LevelDataAllLevels/repeats:5" real_time "ms" "(reported)"
row "largest level template: file to scene objects" "BM_LevelTemplate/repeats:5" real_time "µs" "(reported)"
row "start-up to first frame, in process" "BM_StartupInProcess/repeats:5" real_time "ms" "< 200"
row "start-up to first frame, headless process, first start" "BM_StartupProcess/0/repeats:5/real_time" real_time "ms" "< 200"
row "start-up to first frame, headless process, later start" "BM_StartupProcess/1/repeats:5/real_time" real_time "ms" "< 200"
row "offscreen frame 540x960, busiest map, bumps and falls (frames)" "BM_DrawBusiestMapBumpsAndFalls/iterations:1" median_ms "ms" "< 4"
row "offscreen frame 540x960, busiest map at rest (frames)" "BM_DrawBusiestMapAtRest/iterations:1" median_ms "ms" "< 4"
row "window: process start to first frame shown (10 starts)" "BM_StartToFirstFrame/iterations:10" first_frame_ms_median "ms" "< 200"
row "window: peak resident memory of a short session" "BM_WindowedSessionPeakMemory/iterations:3" peak_rss_mb "MB" "< 64"
