/*
 * Boots, ticks and ends one run of the game and writes its final state as JSON. Boot checks the
 * settings, then sets up the log, a new engine, the preference store and the scene, in that order,
 * because each step leans on those before it. Run ticks until a limit or a stop request and
 * finishes through Quit, which sends the quit before it writes the state. StateOut gathers the
 * snapshot from registered contributors. Failures come back as an exit code, with the text kept in
 * error_.
 */
#include "core/GameHost.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "core/GameStateMgr.h"
#include "engine/paths.h"
#include "engine/scene_loader.h"
#include "engine/ui_events.h"

namespace fs = std::filesystem;

// ---------------- snapshot ----------------

namespace {
struct Contributors {
  std::vector<std::pair<std::string, StateOut::Contributor>> list;
};
// Built on first use, so a registration made during static start-up finds the list ready.
Contributors& contributors() {
  static Contributors c;
  return c;
}
// Keys named with --pref, reported under "prefs".
std::vector<std::string>& reportedPrefs() {
  static std::vector<std::string> keys;
  return keys;
}
// Empties the list on a reset, so keys named for one boot are not reported by the next.
const engine::AutoReset resetPrefs([] { reportedPrefs().clear(); });

// The stored value of `key` as JSON, whatever its kind; null when absent.
nlohmann::ordered_json StoredValue(engine::PreferenceStore& s, const std::string& key) {
  if (!s.HasKey(key)) return nullptr;
  // The getters are relied on to return the default for a value of another kind, so getting this
  // unlikely text back means the value is not a string.
  const std::string mark = "\x01\x02";
  std::string text = s.GetString(key, mark);
  if (text != mark) return text;
  // One default could equal the stored number, so two are tried. A stored 5 passes the first test;
  // a stored INT_MIN fails it but passes the second; a stored 1.5 returns both defaults and is
  // read as a float below.
  if (int v = s.GetInt(key, INT_MIN); v != INT_MIN || s.GetInt(key, INT_MAX) != INT_MAX) return v;
  return s.GetFloat(key, 0.0f);
}
}  // namespace

// A known name has its function replaced in place, which keeps its position in the output.
// Contributors without a name are always added, so several can coexist.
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
  // Without an engine the two keys are still written, as zeros, so a reader can count on them.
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
      // The fields of a nameless contributor go straight into the top level, where they overwrite
      // an earlier key of the same name; a result that is not an object is dropped.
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
// A wall clock that starts at a given moment and runs on with real time.
class StartedClock : public engine::WallClock {
 public:
  // Elapsed time comes from the steady clock, so a change of the system time during the run does
  // not move the game's date.
  explicit StartedClock(int64_t startUtc) : start_(startUtc), t0_(std::chrono::steady_clock::now()) {}
  int64_t NowUtcSeconds() const override {
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t0_).count();
    return start_ + elapsed;
  }
  // The given date is the local date: the game's local zone is UTC for such runs.
  int LocalOffsetSeconds(int64_t) const override { return 0; }

 private:
  int64_t start_;
  std::chrono::steady_clock::time_point t0_;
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

// Writes utcSeconds only on success; on false the caller's value is untouched.
bool GameHost::ParseDate(const std::string& text, int64_t& utcSeconds) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  // The scan alone accepts signs and spaces: "2024-+1-05" has the right length and reads as
  // January, but fails here on the plus.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1970 || m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // For 2024-02-29 this gives 28 + 1 = 29 and the day passes; for 2023-02-29 it stays 28 and the
  // day is refused.
  int dim = days[m - 1] + (m == 2 && leap ? 1 : 0);
  if (d > dim) return false;
  utcSeconds = engine::FixedWallClock::FromDate(y, m, d);
  return true;
}

// ---------------- host ----------------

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

// Hands the code back so that a caller can store the message and return in one statement.
int GameHost::Fail(int code, std::string message) {
  error_ = std::move(message);
  return code;
}

// A store given in the config is used as it is, and the data folder is then not touched here.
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
    // The process id in the name keeps two running games from sharing a probe, and the inner block
    // closes the file before it is removed.
    std::ofstream f(probe, std::ios::binary | std::ios::trunc);
    if (!f || !(f << "ok") || !f.flush())
      return Fail(ExitCode::DataDir, fmt::format("the data folder {} is not writable", dir.string()));
  }
  std::error_code ec;
  fs::remove(probe, ec);
  auto store = std::make_shared<engine::SqlitePreferenceStore>((dir / "prefs.db").string());
  if (!store->healthy())
    return Fail(ExitCode::DataDir, fmt::format("cannot open the preference store in {}", dir.string()));
  if (!store->SetWriteLog(config_.writeLog))
    return Fail(ExitCode::DataDir, "cannot write the log of writes " + config_.writeLog);
  // Installed last, so a store that failed one of the checks above does not become the current
  // one.
  engine::Prefs::Install(store);
  return ExitCode::Ok;
}

void GameHost::ApplyPrefs() {
  auto& store = engine::Prefs::Get();
  for (auto& item : config_.prefs) {
    auto eq = item.find('=');
    // Without "=" the position is npos and the whole item becomes the key, which is then reported
    // but not written. "a=b=c" splits at the first sign into "a" and "b=c".
    std::string key = item.substr(0, eq);
    reportedPrefs().push_back(key);
    if (eq == std::string::npos) continue;
    std::string value = item.substr(eq + 1);
    // A whole number is stored as an integer, a decimal number as a float, anything else as text.
    char* end = nullptr;
    // The end pointer shows whether the whole text was used: "12" is stored as an integer, "1.5"
    // stops at the point and becomes a float, "12abc" stays text. Text that strtof reads in full,
    // such as "inf", also becomes a float, and an empty value is stored as text.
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
  // Tells Boot that the log is already set up, so that it does not do it again.
  logReady_ = true;
  if (!config.logFile.empty() || config.quietConsole) {
    std::shared_ptr<engine::LogSink> file;
    if (!config.logFile.empty()) {
      auto f = std::make_shared<engine::FileSink>(config.logFile);
      if (!f->ok()) return Fail(ExitCode::DataDir, "cannot write the log file " + config.logFile);
      file = f;
    } else if (!config.store) {
      if (!config.dataDir.empty()) engine::Paths::SetDataDir(config.dataDir);
      fs::path dir;
      // A data folder that cannot be used fails the boot below, with its own message.
      if (engine::Paths::DataDir(dir, nullptr)) {
        auto f = std::make_shared<engine::RotatingFileSink>((dir / "hexodus.log").string(), kLogFileBytes);
        if (f->ok()) file = f;
      }
    }
    // The old sinks go only after a named log file has opened, so a failure above leaves logging
    // as it was.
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
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(config_.fixedDt > 0) || config_.fixedDt > 1.0f) return Fail(ExitCode::Usage, "--fixed-dt must be in (0, 1]");

  int64_t todayUtc = 0;
  if (!config_.today.empty() && !ParseDate(config_.today, todayUtc))
    return Fail(ExitCode::Usage, "--today must be a date written YYYY-MM-DD, got \"" + config_.today + "\"");
  // An empty item or one starting with "=" has no key to store under. These checks come before the
  // old engine is taken down.
  for (auto& item : config_.prefs)
    if (item.empty() || item[0] == '=')
      return Fail(ExitCode::Usage, "--pref needs a KEY (KEY or KEY=VALUE), got \"" + item + "\"");

  // An early SetUpLog serves this boot only; a later boot sets the log up from its own config.
  if (!logReady_)
    if (int rc = SetUpLog(config_); rc != ExitCode::Ok) return rc;
  logReady_ = false;

  // A fresh game: every class-wide slot emptied, then a new engine.
  if (engine_) {
    // The old engine has to be current while the slots are emptied, since what they hold may still
    // reach for it.
    engine_->MakeCurrent();
    engine::ResetRegistry::ResetAll();
    engine_.reset();
  }
  engine::ResetRegistry::ResetAll();
  engine_ = std::make_unique<engine::Engine>();
  engine_->MakeCurrent();
  engine_->time().fixedDeltaTime = config_.fixedDt;

  // A clock given in the config wins over a start date.
  if (config_.clock)
    engine_->SetClock(config_.clock);
  else if (!config_.today.empty())
    engine_->SetClock(std::make_shared<StartedClock>(todayUtc));
  engine_->Seed(config_.seed ? *config_.seed : std::random_device{}());

  // The engine is dropped on failure, so a later Quit finds none and returns at once.
  if (int rc = OpenStore(); rc != ExitCode::Ok) {
    engine_.reset();
    return rc;
  }
  // Done before the scene loads, so its objects already see these values when they start.
  ApplyPrefs();
  engine_->Get<engine::EventSystem>();  // UI taps: the event system joins the pointer path
  if (config_.beforeScene) {
    std::string why;
    if (!config_.beforeScene(why)) {
      engine_.reset();
      return Fail(ExitCode::Usage, why);
    }
  }

  // A scene that does not load is only logged, and the boot still succeeds.
  if (!engine_->Get<engine::SceneLoader>().LoadScene(config_.scene))
    engine::Log::Error("The scene " + config_.scene + " could not be loaded; the game starts empty");
  return ExitCode::Ok;
}

// Needs a successful Boot, as the engine is used unchecked. A count of zero or less does nothing,
// and a quit request ends the loop early.
void GameHost::RunFrames(int n) {
  for (int i = 0; i < n && !engine_->quitRequested(); ++i) engine_->Tick(config_.fixedDt);
}

void GameHost::RunSeconds(float s) { RunFrames(engine::FramesIn(s, config_.fixedDt)); }

int GameHost::Run() {
  std::optional<int> limit;
  if (config_.frames) limit = *config_.frames;
  if (config_.seconds) {
    int n = engine::FramesIn(*config_.seconds, config_.fixedDt);
    // With both limits given the smaller wins: 600 frames and a time that comes to 250 frames stop
    // after 250. With neither, the loop runs until a quit or stop request.
    limit = limit ? std::min(*limit, n) : n;
  }
  for (int i = 0; (!limit || i < *limit) && !engine_->quitRequested(); ++i) {
    if (config_.stopRequested && config_.stopRequested()) break;
    engine_->Tick(config_.fixedDt);
  }
  return Quit();
}

int GameHost::Quit() {
  if (!engine_) return ExitCode::Ok;
  // The hook and the quit message go out once per boot, and the flag is set first so that a Quit
  // called from inside them does not repeat them. A second call still writes the state again.
  if (!quit_) {
    quit_ = true;
    if (config_.beforeQuit) config_.beforeQuit();
    engine_->SendQuit();
  }
  if (config_.stateOut.empty()) return ExitCode::Ok;
  std::string why;
  if (!WriteJsonAtomically(config_.stateOut, State(), &why)) return Fail(ExitCode::DataDir, why);
  return ExitCode::Ok;
}

// Writes a temporary file beside the target and renames it over, so a reader finds either the old
// file or the complete new one. The same folder keeps the rename within one file system.
bool GameHost::WriteJsonAtomically(const std::string& path, const nlohmann::ordered_json& j, std::string* error) {
  fs::path target(path);
  fs::path tmp = target;
  tmp += fmt::format(".tmp-{}", ::getpid());
  {
    // The block ends the stream's life, and so closes the file, before the rename.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f || !(f << j.dump(2) << '\n') || !f.flush()) {
      std::error_code ec;
      fs::remove(tmp, ec);
      if (error) *error = "cannot write " + path;
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) {
    // A failed rename leaves the target alone, so only the temporary file has to go.
    fs::remove(tmp, ec);
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}
