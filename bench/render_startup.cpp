// A windowed session as a player starts it: the time from exec to its first frame on screen
// (the game's own report in its log, counted from the moment this launcher ran it), on a first
// start and on a later one (the same data folder, its store filled by the first), and the peak
// resident memory of a session that plays all forty shipped maps from the first, at 540x960
// and 1080x1920. Without a display SDL's dummy video driver stands in for the window system
// (scripts/bench.sh starts an X server when it can).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const std::string kBin = std::string(HEXODUS_BIN_DIR) + "/src/app/hexodus";

struct RunResult {
  bool ok = false;
  double wallMs = 0;
  double firstFrameMs = -1;
  double peakMb = 0;
};

fs::path DataRoot() { return fs::temp_directory_path() / ("hexodus_bench_" + std::to_string(::getpid())); }

// Runs the game with `args`; its output goes to the log file only. The data folder (and so
// the preference store in it) starts empty unless `keepData`.
RunResult RunGame(std::vector<std::string> args, bool keepData = false) {
  fs::path dir = DataRoot();
  if (!keepData) fs::remove_all(dir);
  fs::create_directories(dir);
  fs::remove(dir / "log.txt");
  fs::path log = dir / "log.txt";
  args.insert(args.begin(), {kBin, "--mute", "--seed", "1", "--today", "2024-06-01", "--data-dir",
                             (dir / "data").string(), "--log-file", log.string()});
  RunResult r;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    const char* display = std::getenv("DISPLAY");
    if (!(display && *display)) ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::freopen("/dev/null", "w", stderr);
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    ::setenv("HEXODUS_LAUNCH_MONOTONIC_NS", std::to_string(int64_t(now.tv_sec) * 1000000000 + now.tv_nsec).c_str(), 1);
    ::execv(kBin.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  r.peakMb = double(usage.ru_maxrss) / 1024.0;
  std::ifstream f(log);
  std::stringstream text;
  text << f.rdbuf();
  std::smatch m;
  std::string s = text.str();
  if (std::regex_search(s, m, std::regex("first frame shown ([0-9]+) ms after start"))) r.firstFrameMs = std::stod(m[1]);
  return r;
}

// Arg 0: a first start (empty data folder); 1: a later start (the store the previous run left).
void BM_StartToFirstFrame(benchmark::State& state) {
  const bool later = state.range(0) == 1;
  std::vector<double> first;
  RunResult last;
  if (later) RunGame({"--frames", "1"});
  for (auto _ : state) {
    last = RunGame({"--frames", "1"}, later);
    if (!last.ok || last.firstFrameMs < 0) {
      state.SkipWithError("the game did not show a frame");
      return;
    }
    first.push_back(last.firstFrameMs);
  }
  fs::remove_all(DataRoot());
  std::sort(first.begin(), first.end());
  state.counters["first_frame_ms_median"] = first[first.size() / 2];
  state.counters["first_frame_ms_max"] = first.back();
}
BENCHMARK(BM_StartToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// Arg: the window's width (height 16:9). The solver plays every shipped map from the first
// through the pointer, every frame drawn and shown: walks, bumps, rides, falls, the tutorial's
// pointers and each victory window.
void BM_WindowedSessionPeakMemory(benchmark::State& state) {
  const int w = int(state.range(0));
  const std::string size = std::to_string(w) + "x" + std::to_string(w * 16 / 9);
  RunResult r;
  for (auto _ : state) {
    r = RunGame({"--window-size", size, "--autoplay", "40"});
    if (!r.ok) {
      state.SkipWithError("the session failed");
      break;
    }
  }
  fs::remove_all(DataRoot());
  state.counters["peak_rss_mb"] = r.peakMb;
  state.counters["wall_ms"] = r.wallMs;
  const char* display = std::getenv("DISPLAY");
  state.counters["x_display"] = (display && *display) ? 1 : 0;
}
BENCHMARK(BM_WindowedSessionPeakMemory)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
