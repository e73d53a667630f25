// A windowed session as a player starts it: the time from the process start to its first frame
// on screen (the game's own report in its log), and the peak resident memory of a session that
// plays the busiest shipped map. Without a display SDL's dummy video driver stands in for the
// window system.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// Runs the game with `args` in a fresh data folder; its output goes to the log file only.
RunResult RunGame(std::vector<std::string> args) {
  fs::path dir = fs::temp_directory_path() / ("hexodus_bench_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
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
  fs::remove_all(dir);
  return r;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  std::vector<double> first;
  RunResult last;
  for (auto _ : state) {
    last = RunGame({"--frames", "1"});
    if (!last.ok || last.firstFrameMs < 0) {
      state.SkipWithError("the game did not show a frame");
      return;
    }
    first.push_back(last.firstFrameMs);
  }
  std::sort(first.begin(), first.end());
  state.counters["first_frame_ms_median"] = first[first.size() / 2];
  state.counters["first_frame_ms_max"] = first.back();
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WindowedSessionPeakMemory(benchmark::State& state) {
  // The solver plays the last shipped map (the busiest) to its end through the pointer, every
  // frame drawn and shown: walks, bumps, rides, falls and the victory window.
  RunResult r;
  for (auto _ : state) {
    r = RunGame({"--pref", "LEVEL_ID_TOTAL=40", "--pref", "LEVEL_ID_MAP=40", "--autoplay", "1"});
    if (!r.ok) {
      state.SkipWithError("the session failed");
      break;
    }
  }
  state.counters["peak_rss_mb"] = r.peakMb;
  state.counters["wall_ms"] = r.wallMs;
}
BENCHMARK(BM_WindowedSessionPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
