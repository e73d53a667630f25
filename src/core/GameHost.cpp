#include "core/GameHost.h"

#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "core/GameStateMgr.h"
#include "engine/output_file.h"
#include "engine/paths.h"
#include "engine/scene_loader.h"
#include "engine/ui_events.h"

namespace fs = std::filesystem;

// ---------------- snapshot ----------------

namespace {
struct Contributors {
  std::vector<std::pair<std::string, StateOut::Contributor>> list;
};
Contributors& contributors() {
  static Contributors c;
  return c;
}
// Keys named with --pref, reported under "prefs".
std::vector<std::string>& reportedPrefs() {
  static std::vector<std::string> keys;
  return keys;
}
const engine::AutoReset resetPrefs([] { reportedPrefs().clear(); });

// The stored value of `key` as JSON, whatever its kind; null when absent.
nlohmann::ordered_json StoredValue(engine::PreferenceStore& s, const std::string& key) {
  if (!s.HasKey(key)) return nullptr;
  const std::string mark = "\x01\x02";
  std::string text = s.GetString(key, mark);
  if (text != mark) return text;
  if (int v = s.GetInt(key, INT_MIN); v != INT_MIN || s.GetInt(key, INT_MAX) != INT_MAX) return v;
  return s.GetFloat(key, 0.0f);
}
}  // namespace

void StateOut::Register(const std::string& name, Contributor fn) {
  auto& list = contributors().list;
  if (!name.empty())
    for (auto& [n, f] : list)
      if (n == name) {
        f = std::move(fn);
        return;
      }
  list.emplace_back(name, std::move(fn));
}

nlohmann::ordered_json StateOut::Collect() {
  nlohmann::ordered_json j;
  auto& gs = GameStateMgr::Instance();
  j["state"] = ToString(gs.curState);
  j["pre_state"] = ToString(gs.preState);
  if (auto* e = engine::Engine::CurrentOrNull()) {
    j["frame"] = e->time().frameCount;
    j["time"] = e->time().time;
  } else {
    j["frame"] = 0;
    j["time"] = 0.0f;
  }
  if (!reportedPrefs().empty()) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (auto& k : reportedPrefs()) p[k] = StoredValue(engine::Prefs::Get(), k);
    j["prefs"] = p;
  }
  auto list = contributors().list;  // a contributor may register another
  for (auto& entry : list) {
    engine::Guard("state contributor", [&] {
      auto& [name, fn] = entry;  // bound inside: clang 14 cannot capture structured bindings
      auto v = fn();
      if (name.empty()) {
        if (v.is_object())
          for (auto it = v.begin(); it != v.end(); ++it) j[it.key()] = it.value();
      } else {
        j[name] = std::move(v);
      }
    });
  }
  return j;
}

// ---------------- clock ----------------

namespace {
// The default log file is rotated at about this size (one older file is kept).
constexpr long kLogFileBytes = 1024 * 1024;
// A wall clock that starts at a given moment and runs on with the game loop's own time, so a
// headless run (faster than real time) stamps its events as the game lived them, and the same
// run gives the same stamps.
class StartedClock : public engine::WallClock {
 public:
  StartedClock(int64_t startUtc, const engine::Engine& e) : start_(startUtc), engine_(e) {}
  int64_t NowUtcSeconds() const override { return start_ + int64_t(engine_.time().realtimeSinceStartup); }
  // The given date is the local date: the game's local zone is UTC for such runs.
  int LocalOffsetSeconds(int64_t) const override { return 0; }

 private:
  int64_t start_;
  const engine::Engine& engine_;
};

// Sends warnings and errors on to another sink (stderr while the full log goes to a file).
class ProblemsOnlySink : public engine::LogSink {
 public:
  explicit ProblemsOnlySink(std::shared_ptr<engine::LogSink> to) : to_(std::move(to)) {}
  void Write(const engine::LogLine& line) override {
    if (line.level != engine::LogLevel::Info) to_->Write(line);
  }

 private:
  std::shared_ptr<engine::LogSink> to_;
};
}  // namespace

bool GameHost::ParseDate(const std::string& text, int64_t& utcSeconds, std::string* why) {
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  const std::string form = "must be a date written YYYY-MM-DD";
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return fail(form);
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return fail(form);
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return fail(form);
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  if (m < 1 || m > 12) return fail(fmt::format("has no month {} (months run from 01 to 12)", m));
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int dim = days[m - 1] + (m == 2 && leap ? 1 : 0);
  if (d < 1 || d > dim) return fail(fmt::format("there is no day {} in {} {}, which has {} days", d, months[m - 1], y, dim));
  if (y < 1970) return fail("is before 1970; the game's clock starts on 1970-01-01");
  utcSeconds = engine::FixedWallClock::FromDate(y, m, d);
  return true;
}

// ---------------- host ----------------

namespace {
// Shown when the game closes with changes its store would not take.
constexpr const char* kUnsavedTip = "Progress could not be saved!";
constexpr int kUnsavedTipFrames = 30;  // the tip's opening animation
}  // namespace

GameHost::GameHost() = default;

GameHost::~GameHost() {
  if (engine_) {
    engine_->MakeCurrent();
    // Managers may hold engine objects: let them go while the engine still exists.
    engine::ResetRegistry::ResetAll();
    engine_.reset();
  }
  for (auto& s : sinks_) engine::Log::RemoveSink(s);
  if (!sinks_.empty()) engine::Log::ResetToDefault();
}

int GameHost::Fail(int code, std::string message) {
  error_ = std::move(message);
  return code;
}

int GameHost::OpenStore() {
  if (config_.store) {
    engine::Prefs::Install(config_.store);
    return ExitCode::Ok;
  }
  if (!config_.dataDir.empty()) engine::Paths::SetDataDir(config_.dataDir);
  fs::path dir;
  std::string why;
  if (!engine::Paths::DataDir(dir, &why))
    return Fail(ExitCode::DataDir, fmt::format("cannot use the data folder {}: {}", dir.string(), why));
  // Make sure the folder takes files before anything is written into it.
  fs::path probe = dir / fmt::format(".hexodus-probe-{}", ::getpid());
  {
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    int err = f ? 0 : errno;
    if (f && (std::fputs("ok", f) < 0 || std::fflush(f) != 0)) err = errno;
    if (f && std::fclose(f) != 0 && err == 0) err = errno;
    if (err != 0) {
      std::error_code ec;
      fs::remove(probe, ec);
      if (err == ENOSPC || err == EDQUOT || err == EFBIG)
        return Fail(ExitCode::DataDir, fmt::format("the data folder {} is full: {}", dir.string(), std::strerror(err)));
      return Fail(ExitCode::DataDir, fmt::format("the data folder {} is not writable", dir.string()));
    }
  }
  std::error_code ec;
  fs::remove(probe, ec);
  auto store = std::make_shared<engine::SqlitePreferenceStore>((dir / "prefs.db").string());
  if (store->readOnly())
    return Fail(ExitCode::DataDir, fmt::format("the data folder {} is not writable: {} is read-only", dir.string(),
                                               store->path()));
  if (!store->healthy())
    return Fail(ExitCode::DataDir, fmt::format("cannot open the preference store in {}", dir.string()));
  if (!store->SetWriteLog(config_.writeLog))
    return Fail(ExitCode::DataDir, "cannot write the log of writes " + config_.writeLog);
  engine::Prefs::Install(store);
  sqliteStore_ = store;
  return ExitCode::Ok;
}

void GameHost::ApplyPrefs() {
  auto& store = engine::Prefs::Get();
  for (auto& item : config_.prefs) {
    auto eq = item.find('=');
    std::string key = item.substr(0, eq);
    reportedPrefs().push_back(key);
    if (eq == std::string::npos) continue;
    std::string value = item.substr(eq + 1);
    // A whole number is stored as an integer, a decimal number as a float, anything else as text.
    char* end = nullptr;
    long iv = std::strtol(value.c_str(), &end, 10);
    if (!value.empty() && *end == '\0' && iv >= INT_MIN && iv <= INT_MAX) {
      store.SetInt(key, int(iv));
      continue;
    }
    float fv = std::strtof(value.c_str(), &end);
    if (!value.empty() && *end == '\0')
      store.SetFloat(key, fv);
    else
      store.SetString(key, value);
  }
}

int GameHost::SetUpLog(const GameConfig& config) {
  logReady_ = true;
  logFile_.reset();
  if (!config.logFile.empty() || config.quietConsole) {
    std::shared_ptr<engine::LogSink> file;
    if (!config.logFile.empty()) {
      auto f = std::make_shared<engine::FileSink>(config.logFile);
      if (!f->ok()) return Fail(ExitCode::DataDir, "cannot write the log file " + config.logFile);
      file = f;
      logFile_ = f;  // checked at exit: a log the user asked for must really be written
    } else if (!config.store) {
      if (!config.dataDir.empty()) engine::Paths::SetDataDir(config.dataDir);
      fs::path dir;
      // A data folder that cannot be used fails the boot below, with its own message.
      if (engine::Paths::DataDir(dir, nullptr)) {
        auto f = std::make_shared<engine::RotatingFileSink>((dir / "hexodus.log").string(), kLogFileBytes);
        if (f->ok()) file = f;
      }
    }
    engine::Log::ClearSinks();
    sinks_.clear();
    if (file) sinks_.push_back(file);
    auto console = std::make_shared<engine::StderrSink>();
    if (config.verbose)
      sinks_.push_back(console);
    else
      sinks_.push_back(std::make_shared<ProblemsOnlySink>(console));
    for (auto& s : sinks_) engine::Log::AddSink(s);
  } else if (config.verbose) {
    engine::Log::ResetToDefault();
  }
  return ExitCode::Ok;
}

int GameHost::Boot(const GameConfig& config) {
  config_ = config;
  error_.clear();
  quit_ = false;
  stopped_ = false;
  sqliteStore_.reset();
  if (!(config_.fixedDt > 0) || config_.fixedDt > 1.0f) return Fail(ExitCode::Usage, "--fixed-dt must be in (0, 1]");

  int64_t todayUtc = 0;
  if (std::string why; !config_.today.empty() && !ParseDate(config_.today, todayUtc, &why))
    return Fail(ExitCode::Usage, "--today " + config_.today + ": " + why);
  for (auto& item : config_.prefs)
    if (item.empty() || item[0] == '=')
      return Fail(ExitCode::Usage, "--pref needs a KEY (KEY or KEY=VALUE), got \"" + item + "\"");

  // An early SetUpLog serves this boot only; a later boot sets the log up from its own config.
  if (!logReady_)
    if (int rc = SetUpLog(config_); rc != ExitCode::Ok) return rc;
  logReady_ = false;

  // A fresh game: every class-wide slot emptied, then a new engine.
  if (engine_) {
    engine_->MakeCurrent();
    engine::ResetRegistry::ResetAll();
    engine_.reset();
  }
  engine::ResetRegistry::ResetAll();
  engine_ = std::make_unique<engine::Engine>();
  engine_->MakeCurrent();
  engine_->time().fixedDeltaTime = config_.fixedDt;

  if (config_.clock)
    engine_->SetClock(config_.clock);
  else if (!config_.today.empty())
    engine_->SetClock(std::make_shared<StartedClock>(todayUtc, *engine_));
  engine_->Seed(config_.seed ? *config_.seed : std::random_device{}());

  if (int rc = OpenStore(); rc != ExitCode::Ok) {
    engine_.reset();
    return rc;
  }
  ApplyPrefs();
  // A write that found the store locked (or full) is tried again once a frame.
  engine_->AddHook(engine::Phase::EndOfFrame, [] { engine::Prefs::Get().RetryPending(); });
  engine_->Get<engine::EventSystem>();  // UI taps: the event system joins the pointer path
  if (config_.beforeScene) {
    std::string why;
    if (!config_.beforeScene(why)) {
      engine_.reset();
      return Fail(ExitCode::Usage, why);
    }
  }

  if (!engine_->Get<engine::SceneLoader>().LoadScene(config_.scene))
    engine::Log::Error("The scene " + config_.scene + " could not be loaded; the game starts empty");
  return ExitCode::Ok;
}

void GameHost::RunFrames(int n) {
  for (int i = 0; i < n && !engine_->quitRequested() && !stopped(); ++i) engine_->Tick(config_.fixedDt);
}

bool GameHost::stopped() {
  // Asked before every frame of every kind of run, so a stop ends any of them within a frame.
  if (!stopped_ && config_.stopRequested && config_.stopRequested()) stopped_ = true;
  return stopped_;
}

void GameHost::RunSeconds(float s) { RunFrames(engine::FramesIn(s, config_.fixedDt)); }

int GameHost::Run() {
  std::optional<int> limit;
  if (config_.frames) limit = *config_.frames;
  if (config_.seconds) {
    int n = engine::FramesIn(*config_.seconds, config_.fixedDt);
    limit = limit ? std::min(*limit, n) : n;
  }
  for (int i = 0; (!limit || i < *limit) && !engine_->quitRequested() && !stopped(); ++i) engine_->Tick(config_.fixedDt);
  return Quit();
}

int GameHost::Quit() {
  if (!engine_) return ExitCode::Ok;
  auto& store = engine::Prefs::Get();
  if (!quit_) {
    quit_ = true;
    if (!store.RetryPending() && config_.showTip) {
      // The player learns it in the window before it closes (and the last screenshot shows it).
      config_.showTip(kUnsavedTip);
      RunFrames(kUnsavedTipFrames);
    }
    if (config_.beforeQuit) config_.beforeQuit();
    engine_->SendQuit();
  }
  // Every file the user asked for is checked: a failure is never reported as success.
  std::vector<std::string> problems;
  if (size_t n = store.pending(); n > 0)
    problems.push_back(fmt::format("{} changes to the saved game could not be written ({}); they are lost", n,
                                   store.pendingReason()));
  std::string why;
  if (!config_.stateOut.empty() && !WriteJsonAtomically(config_.stateOut, State(), &why)) problems.push_back(why);
  if (sqliteStore_ && !sqliteStore_->writeLogError().empty())
    problems.push_back(fmt::format("cannot write the log of writes {}: {}", config_.writeLog, sqliteStore_->writeLogError()));
  if (logFile_ && !logFile_->Check(&why)) problems.push_back(fmt::format("cannot write the log file {}: {}", config_.logFile, why));
  if (problems.empty()) return ExitCode::Ok;
  std::string all;
  for (auto& p : problems) all += (all.empty() ? "" : "; ") + p;
  return Fail(ExitCode::DataDir, all);
}

bool GameHost::WriteJsonAtomically(const std::string& path, const nlohmann::ordered_json& j, std::string* error) {
  return engine::WriteOutputFile(path, j.dump(2) + '\n', error);
}
