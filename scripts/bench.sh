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

# The windowed benchmarks want a real X server: without a display, start Xvfb (installed here
# if it is missing), stopped again at the end.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  if ! command -v Xvfb >/dev/null; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends xvfb >/dev/null ||
      echo "bench.sh: could not install Xvfb; the windowed benchmarks use SDL's dummy driver" >&2
  fi
  if command -v Xvfb >/dev/null; then
    for n in $(seq 90 99); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
      Xvfb ":$n" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      sleep 1
      break
    done
  fi
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null' EXIT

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

# row FIGURE RUN KEY UNIT TARGET: TARGET is "< N", "> N", ">= N" or a note in brackets. A figure
# with a goal says "met" or "not met"; the verdicts are counted for the summary at the end.
met=0
missed=0
row() {
  local figure=$1 run=$2 key=$3 unit=$4 target=$5 v verdict="" limit
  v=$(value "$run" "$key")
  if [ -z "$v" ]; then
    local error
    error=$(value "$run" error_message)
    case "$target" in "<"* | ">"*) missed=$((missed + 1)) ;; esac
    if [ -n "$error" ]; then
      printf '%-62s %14s   %s\n' "$figure" "failed" "$target (${error})"
    else
      printf '%-62s %14s   %s\n' "$figure" "not run" "$target"
    fi
    return
  fi
  limit=$target
  case "$target" in
    "< "* | "> "* | ">= "*)
      limit="$target $unit"
      verdict=$(awk -v v="$v" -v t="$target" '
        BEGIN { split(t, p, " "); lim = p[2] + 0
                ok = (p[1] == "<") ? (v < lim) : (p[1] == ">") ? (v > lim) : (v >= lim)
                print ok ? "met" : "not met" }')
      if [ "$verdict" = met ]; then met=$((met + 1)); else missed=$((missed + 1)); fi
      ;;
  esac
  printf '%-62s %14s   %-12s %s\n' "$figure" "$(awk -v v="$v" 'BEGIN { printf "%.4g", v }') $unit" "$limit" "$verdict"
}

# ratio FIGURE RUN_A KEY_A RUN_B KEY_B GOAL: A / B, "met" when at most GOAL; a GOAL in brackets
# is a note, and the ratio is only reported.
ratio() {
  local figure=$1 a b verdict="" limit="<= $6" reported=0
  case "$6" in "("*) limit=$6 reported=1 ;; esac
  a=$(value "$2" "$3")
  b=$(value "$4" "$5")
  if [ -z "$a" ] || [ -z "$b" ]; then
    printf '%-62s %14s   %s\n' "$figure" "not run" "$limit"
    [ $reported -eq 1 ] || missed=$((missed + 1))
    return
  fi
  if [ $reported -eq 0 ]; then
    verdict=$(awk -v a="$a" -v b="$b" -v g="$6" 'BEGIN { print (b > 0 && a / b <= g) ? "met" : "not met" }')
    if [ "$verdict" = met ]; then met=$((met + 1)); else missed=$((missed + 1)); fi
  fi
  printf '%-62s %14s   %-12s %s\n' "$figure" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3g", (b > 0) ? a / b : 0 }')" "$limit" "$verdict"
}

echo
echo "==== goals (medians)"
printf '%-62s %14s   %s\n' "figure" "measured" "goal"
row "headless autoplay of all maps, game seconds per wall second" "BM_AutoplayAllMaps/iterations:3" game_s_per_wall_s "x" ">= 10000"
row "game logic per frame, map 40, characters moving (frames)" "BM_FrameMap40Moving/iterations:1" median_us "µs" "< 3"
row "game logic per frame, map 40, at rest (frames)" "BM_FrameMap40AtRest/iterations:1" median_us "µs" "< 1"
row "game logic per frame, 397-tile 132-character board, moving" "BM_GrowthFrame/3/iterations:1" logic_us "µs" "< 20"
row "offscreen frame 540x960, map 40 in motion (frames)" "BM_DrawMap40Moving/540/iterations:1" median_ms "ms" "< 1"
row "offscreen frame 1080x1920, map 40 in motion (frames)" "BM_DrawMap40Moving/1080/iterations:1" median_ms "ms" "< 3"
row "solver memory, 312k-state search, 397-tile board" "BM_SolverGrowth/3/repeats:3" peak_mb "MB" "< 40"
ratio "solver time per state, same 312k search, 397 tiles / map 40" "BM_SolverSameSearch/1/repeats:3" ns_per_state "BM_SolverSameSearch/0/repeats:3" ns_per_state 1
row "hexodus-levels check, all maps (in process)" "BM_CheckAllMaps/repeats:5" real_time "ms" "< 2000"
row "window: exec to first frame shown, first start (10 starts)" "BM_StartToFirstFrame/0/iterations:10" first_frame_ms_median "ms" "< 200"
row "window: exec to first frame shown, later start (10 starts)" "BM_StartToFirstFrame/1/iterations:10" first_frame_ms_median "ms" "< 200"
row "window: peak resident memory, 40-level session, 540x960" "BM_WindowedSessionPeakMemory/540/iterations:1" peak_rss_mb "MB" "< 64"
row "window: peak resident memory, 40-level session, 1080x1920" "BM_WindowedSessionPeakMemory/1080/iterations:1" peak_rss_mb "MB" "< 64"

echo
echo "==== growth with the board (frames in motion; solver: at most 312,000 states, taps only)"
printf '%-8s %12s %12s %12s %12s %12s\n' "tiles" "logic µs" "render ms" "states" "solver ms" "solver MB"
# fmt VALUE: four significant figures, or "-" when it was not measured.
fmt() { if [ -n "$1" ]; then awk -v v="$1" 'BEGIN { printf "%.4g", v }'; else printf -- -; fi; }
for i in 0 1 2 3; do
  printf '%-8s %12s %12s %12s %12s %12s\n' "$(fmt "$(value "BM_SolverGrowth/$i/repeats:3" tiles)")" \
    "$(fmt "$(value "BM_GrowthFrame/$i/iterations:1" logic_us)")" \
    "$(fmt "$(value "BM_GrowthFrame/$i/iterations:1" render_ms)")" \
    "$(fmt "$(value "BM_SolverGrowth/$i/repeats:3" states)")" \
    "$(fmt "$(value "BM_SolverGrowth/$i/repeats:3" real_time)")" \
    "$(fmt "$(value "BM_SolverGrowth/$i/repeats:3" peak_mb)")"
done

echo
echo "==== other figures (medians)"
printf '%-62s %14s   %s\n' "figure" "measured" "target"
row "engine tick, 200 objects tweening" "BM_EngineTick/200/repeats:9" real_time "µs" "< 50"
row "CheckPath across a 60-tile board" "BM_CheckPath60/repeats:9" real_time "ns" "(reported)"
row "CheckPathRed across a 60-tile board" "BM_CheckPathRed60/repeats:9" real_time "ns" "(reported)"
row "solver: the check's searches over all maps" "BM_SolverCheckAllMaps/repeats:5" real_time "ms" "(reported)"
row "solver: autoplay's searches over all maps" "BM_SolverAutoplayAllMaps/repeats:5" real_time "ms" "(reported)"
ratio "solver per state, taps: 397 tiles (312k) / map 40 (solved, 9k)" "BM_SolverGrowth/3/repeats:3" ns_per_state "BM_SolverMap40/repeats:3" ns_per_state "(reported)"
row "solver: the same 312k search on map 40, memory" "BM_SolverSameSearch/0/repeats:3" peak_mb "MB" "(reported)"
row "solver: the same 312k search on the 397-tile board, memory" "BM_SolverSameSearch/1/repeats:3" peak_mb "MB" "(reported)"
row "solver: the check's searches on the map with the most states" "BM_SolverHardestMap/repeats:5" real_time "ms" "(reported)"
row "solver states per second on it" "BM_SolverHardestMap/repeats:5" "states/s" "/s" "(reported)"
row "hint search, slowest map start (searched at rest)" "BM_HintAtStart_WorstMap/repeats:5" real_time "ms" "(reported)"
row "hint search, slowest board after a wasted move" "BM_HintAfterWastedMove_WorstMap/repeats:5" real_time "ms" "(reported)"
row "shop table: text to records" "BM_TableShop/repeats:5" real_time "µs" "(reported)"
row "sign-in table: text to records" "BM_TableSign/repeats:5" real_time "µs" "(reported)"
row "task table: text to records" "BM_TableTask/repeats:5" real_time "µs" "(reported)"
row "language table: text to records" "BM_TableLanguage/repeats:5" real_time "µs" "(reported)"
row "level-data file: parse, as the game reads it" "BM_LevelDataParse/0/repeats:5" real_time "ms" "(reported)"
row "level-data file: parse, the full reader" "BM_LevelDataParse/1/repeats:5" real_time "ms" "(reported)"
row "level-data file: every level read as the game does" "BM_LevelDataAllLevels/repeats:5" real_time "ms" "(reported)"
row "largest level template: file to scene objects" "BM_LevelTemplate/repeats:5" real_time "µs" "(reported)"
row "start-up to first frame, in process" "BM_StartupInProcess/repeats:5" real_time "ms" "< 200"
row "start-up to first frame, headless process, first start" "BM_StartupProcess/0/repeats:5/real_time" real_time "ms" "< 200"
row "start-up to first frame, headless process, later start" "BM_StartupProcess/1/repeats:5/real_time" real_time "ms" "< 200"
row "offscreen frame 540x960, map 40 at rest (frames)" "BM_DrawMap40AtRest/540/iterations:1" median_ms "ms" "(reported)"
row "offscreen frame 1080x1920, map 40 at rest (frames)" "BM_DrawMap40AtRest/1080/iterations:1" median_ms "ms" "(reported)"
row "frame as a window draws it 540x960, map 40 in motion" "BM_DrawMap40MovingAsWindow/540/iterations:1" median_ms "ms" "(reported)"
row "frame as a window draws it 1080x1920, map 40 in motion" "BM_DrawMap40MovingAsWindow/1080/iterations:1" median_ms "ms" "(reported)"

echo
printf '%-62s %14s\n' "check: figures with a goal that were met" "$met of $((met + missed))"
