// hexodus: the game. Every option is part of the contract tests, tools and people rely on.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>

#include "app/script.h"
#include "core/GameHost.h"
#include "engine/paths.h"
#include "progression/ProgressionState.h"
#include "sdk/SdkCommandLine.h"
#include "ui/WindowMgr.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  GameConfig cfg;
  CLI::App app{"Hexodus, a hex-board puzzle game."};
  app.add_flag("--headless", cfg.headless, "Run without a window (every run is headless for now)");
  app.add_option("--frames", cfg.frames, "Stop after N frames")->check(CLI::NonNegativeNumber);
  app.add_option("--seconds", cfg.seconds, "Stop after S seconds of game-loop time")->check(CLI::NonNegativeNumber);
  app.add_option("--fixed-dt", cfg.fixedDt, "Seconds per frame of a headless run (default 1/60)")
      ->check(CLI::Range(1e-6, 1.0));
  app.add_option("--data-dir", cfg.dataDir,
                 "Folder for the preference store prefs.db and other files (default: the user's data "
                 "folder, created if missing)");
  app.add_option("--log-file", cfg.logFile, "Write the full log to PATH (stderr keeps warnings and errors)");
  app.add_option("--state-out", cfg.stateOut, "Write a JSON snapshot of the game to PATH at exit");
  app.add_option("--seed", cfg.seed, "Seed of the random generator (default: from the system)");
  app.add_option("--today", cfg.today, "The date the game sees, YYYY-MM-DD; time runs on from its midnight");
  app.add_option("--pref", cfg.prefs,
                 "KEY=VALUE stores a preference before start-up; KEY alone only reports it. Every named key "
                 "appears under \"prefs\" in the snapshot (repeatable)")
      ->allow_extra_args(false);
  namespace sdk = Corvalt::Bundles::Internal;
  sdk::SdkCommandLine sdkOptions;
  std::string installSource;
  app.add_option("--ads", sdkOptions.ads,
                 "Local test ad network: comma-separated fill=F (0..1), latency=S, show-fail=F, seed=N, "
                 "duration=S, autoclose=0|1 (default: a reliable network)")
      ->check([](const std::string& v) {
        std::string why;
        return sdk::ValidateAdsOption(v, why) ? std::string() : why;
      });
  app.add_option("--consent", sdkOptions.consent,
                 "Privacy consent rule of the region: required or not-required (default not-required)")
      ->check([](const std::string& v) {
        std::string why;
        return sdk::ValidateConsentRule(v, why) ? std::string() : why;
      });
  auto* installOpt = app.add_option("--install-source", installSource,
                                    "Installer package the platform reports, e.g. com.android.vending "
                                    "(default: none, a side-loaded install)");
  PlayOptions play;
  app.add_option("--input", play.inputFile,
                 "Play a scripted session from FILE, one command a line: wait SECONDS, wait-idle, tap-char X Y, "
                 "tap-tile X Y, tap-screen X Y, tap-ui PATH, quit");
  app.add_option("--autoplay", play.autoplay,
                 "Play N levels from the current one with the level solver, each tap through the pointer; "
                 "prints \"autoplay: won K/N levels\" and fails unless all were won")
      ->check(CLI::NonNegativeNumber);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    std::fputs(app.help().c_str(), stderr);
    return ExitCode::Usage;
  }
  cfg.headless = true;  // no window front end yet
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  cfg.stopRequested = [] { return g_stop != 0; };

  if (installOpt->count() > 0) sdkOptions.installSource = installSource;
  cfg.beforeScene = [&sdkOptions](std::string& error) {
    std::filesystem::path dir;
    if (engine::Paths::DataDir(dir, nullptr)) sdkOptions.dataDir = dir;
    return sdk::ConfigureSdkServices(sdkOptions, error);
  };
  RegisterProgressionStateOut();
  StateOut::Register("", [] { return nlohmann::ordered_json(sdk::SdkStateOut()); });
  StateOut::Register("open_windows", [] { return nlohmann::ordered_json(WindowMgr::Instance().OpenWindowNames()); });
  GameHost host;
  int rc = host.Boot(cfg);
  if (rc != ExitCode::Ok) {
    std::fprintf(stderr, "hexodus: %s\n", host.error().c_str());
    if (rc == ExitCode::Usage) std::fputs(app.help().c_str(), stderr);
    return rc;
  }
  rc = play.any() ? RunPlayOptions(host, play) : host.Run();
  if (rc != ExitCode::Ok && !host.error().empty()) std::fprintf(stderr, "hexodus: %s\n", host.error().c_str());
  return rc;
}
