// Start-up to the first frame, headless: in this process (boot, then the first tick, which runs
// the game's start-up), and as a player meets it, the `hexodus` executable started with
// --headless --frames 1 until it has exited (process start, boot, first frame, quit).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "core/GameHost.h"
#include "engine/engine.h"
#include "engine/prefs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

void BM_StartupInProcess(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<GameHost>();
    GameConfig cfg;
    cfg.store = std::make_shared<engine::MemoryPreferenceStore>();
    cfg.clock = std::make_shared<engine::FixedWallClock>(1717200000, 0);
    cfg.seed = 1;
    cfg.logFile = "/dev/null";  // the lines are written as in a run, to nowhere; problems still reach stderr
    state.ResumeTiming();
    if (host->Boot(cfg) != ExitCode::Ok) state.SkipWithError("boot failed");
    host->RunFrames(1);
    state.PauseTiming();
    host.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupInProcess)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The executable next to this one: <build>/bench/bench_startup -> <build>/src/app/hexodus.
fs::path GameExecutable() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path() / "src" / "app" / "hexodus";
}

// Runs the game once; false when it could not start or did not exit 0.
bool RunOnce(const fs::path& exe, const fs::path& data) {
  std::vector<std::string> args{exe.string(), "--headless", "--frames", "1", "--data-dir", data.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// arg 0: a first start (a fresh data folder each time, the store created); 1: a later start.
void BM_StartupProcess(benchmark::State& state) {
  const fs::path exe = GameExecutable();
  const fs::path base = fs::temp_directory_path() / ("hexodus-bench-startup-" + std::to_string(getpid()));
  const bool fresh = state.range(0) == 0;
  int n = 0;
  if (!fresh) RunOnce(exe, base / "data");
  for (auto _ : state) {
    fs::path data = fresh ? base / ("data-" + std::to_string(n++)) : base / "data";
    if (!RunOnce(exe, data)) {
      state.SkipWithError(("cannot run " + exe.string()).c_str());
      break;
    }
  }
  std::error_code ec;
  fs::remove_all(base, ec);
  state.SetLabel(fresh ? "first start" : "later start");
}
BENCHMARK(BM_StartupProcess)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
