// Boots the whole game in this process: a fresh engine, the preference store, the clock and seed,
// the main scene; then runs the frame loop and writes the exit snapshot. The `hexodus` executable
// and the test harness both go through it, so tests run the same start-up as players.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/prefs.h"

struct GameConfig {
  bool headless = true;
  std::optional<int> frames;      // stop after this many frames
  std::optional<float> seconds;   // stop after this much game-loop time
  float fixedDt = 1.0f / 60.0f;   // seconds per headless frame
  std::string dataDir;            // empty: the user's data folder
  std::string logFile;            // empty: log to stderr only (or see quietConsole)
  // The game's own console: stderr shows warnings and errors only, and without a logFile the
  // full log goes to hexodus.log in the data folder (rotated at about 1 MB).
  bool quietConsole = false;
  // Every line on stderr as well, whatever else is logged where.
  bool verbose = false;
  std::string stateOut;           // empty: no snapshot
  std::optional<uint32_t> seed;   // none: seeded from the system
  std::string today;              // "YYYY-MM-DD": the date the game sees; empty: the real date
  // Values put in the store before start-up ("KEY" reads only, "KEY=VALUE" sets); each key is
  // reported in the snapshot under "prefs".
  std::vector<std::string> prefs;
  std::string scene = "Main";
  // Appends a line per committed write of the preference store to this file (crash tests).
  std::string writeLog;

  // For in-process use (tests): a store to use instead of the data folder's, and a clock.
  std::shared_ptr<engine::PreferenceStore> store;
  std::shared_ptr<engine::WallClock> clock;
  // Asked once per frame whether to stop early (signals, front ends).
  std::function<bool()> stopRequested;
  // Runs once when the game quits, before the quit callbacks (front ends take their last
  // screenshot of the scene as the last frame left it).
  std::function<void()> beforeQuit;
  // Runs once the engine and the store are up, before the main scene is loaded (outside services
  // are installed here). Returning false fails the boot as a usage error with the message.
  std::function<bool(std::string& error)> beforeScene;
};

// Named values for the exit snapshot. Subsystems register a contributor once (at start-up or on
// first use); the snapshot starts with "state", "pre_state", "frame" and "time", then the
// contributors in registration order. A contributor with an empty name returns an object whose
// members are merged in.
class StateOut {
 public:
  using Contributor = std::function<nlohmann::ordered_json()>;
  static void Register(const std::string& name, Contributor fn);
  static nlohmann::ordered_json Collect();
};

// Exit codes of the executable.
namespace ExitCode {
inline constexpr int Ok = 0;
inline constexpr int Usage = 2;
inline constexpr int DataDir = 3;
}  // namespace ExitCode

class GameHost {
 public:
  GameHost();
  ~GameHost();
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;

  // Resets all class-wide game state, makes the engine and boots the game. Returns ExitCode::Ok
  // or an exit code, with the reason in error().
  int Boot(const GameConfig& config);
  // Sets up where the log goes (Boot does it too); called early, it also catches what is logged
  // before the boot (the front end opening). Ok, or the exit code with error() set.
  int SetUpLog(const GameConfig& config);
  // Runs the configured frames/seconds (or until stopRequested), then quits.
  int Run();
  void RunFrames(int n);
  void RunSeconds(float s);
  // Quit callbacks (the store is flushed), then the snapshot if one was asked for.
  int Quit();

  nlohmann::ordered_json State() const { return StateOut::Collect(); }
  // Writes the snapshot whole or not at all (temporary file, then rename).
  static bool WriteJsonAtomically(const std::string& path, const nlohmann::ordered_json& j, std::string* error);

  engine::Engine& engine() { return *engine_; }
  bool booted() const { return bool(engine_); }
  const std::string& error() const { return error_; }
  const GameConfig& config() const { return config_; }

  // "YYYY-MM-DD" to midnight UTC of that date; false for anything else.
  static bool ParseDate(const std::string& text, int64_t& utcSeconds);

 private:
  int Fail(int code, std::string message);
  int OpenStore();
  void ApplyPrefs();

  GameConfig config_;
  std::unique_ptr<engine::Engine> engine_;
  std::vector<std::shared_ptr<engine::LogSink>> sinks_;
  bool logReady_ = false;
  std::string error_;
  bool quit_ = false;
};
