// hexodus: the game. Every option is part of the contract tests, tools and people rely on.
#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/progress_cli.h"
#include "cli/option_checks.h"
#include "driver/script.h"
#include "core/GameHost.h"
#include "engine/clipboard.h"
#include "engine/log.h"
#include "engine/memory.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "refdata/LanguageMgr.h"
#include "driver/Snapshot.h"
#include "ui/CVMsgTipWindow.h"
#include "sdk/SdkCommandLine.h"
#include "driver/PlayDriver.h"
#ifdef HEXODUS_HAVE_SDL
#include "platform/FrameLoop.h"
#include "platform/sdl/FrontEnd.h"
#include "app/SdkOverlaySource.h"
#endif

namespace {
// Written by the signal handler and polled through cfg.stopRequested; a volatile sig_atomic_t is a
// type the language lets a handler write.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// An installed game keeps its assets beside it in ../share/hexodus/assets, wherever its prefix
// was moved; the resource loader looks at $HEXODUS_ASSETS first.
void UseAssetsBesideExecutable() {
  // An empty variable counts as unset, which is why the setenv below has to overwrite.
  if (const char* env = std::getenv("HEXODUS_ASSETS"); env && *env) return;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  // The prefix is two levels above the binary: /opt/game/bin/hexodus gives
  // /opt/game/share/hexodus/assets. If no Resources folder is there, the variable stays as it was.
  auto assets = exe.parent_path().parent_path() / "share" / "hexodus" / "assets";
  if (std::filesystem::is_directory(assets / "Resources", ec)) setenv("HEXODUS_ASSETS", assets.c_str(), 1);
}

// "WxH" as two positive sizes, and nothing after them.
bool ParseSize(const std::string& text, int& w, int& h) {
  // The extra %c catches trailing text: "540x960" converts two fields and passes, "540x960px"
  // converts three and fails, "540x" converts one and fails. On failure w and h may already have
  // been written.
  char tail = 0;
  return std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

// What the running game uses after start-up. In a browser the frames run after main has
// returned, so it lives on the heap and is kept for the life of the page. Members are destroyed
// in reverse: the front end first, the configuration last.
struct Session {
  GameConfig cfg;
  Corvalt::Bundles::Internal::SdkCommandLine sdkOptions;
  std::string screenshot;
  bool screenshotFailed = false;
  GameHost host;
  // PlayDriver keeps script commands in static state, and the screenshot command refers to this
  // session's front end. Clearing them here keeps a command from outliving what it points at.
  // Declared after `host`, so the commands go before the host does.
  struct ScriptCommandGuard {
    ~ScriptCommandGuard() {
      PlayDriver::SetScriptCommand("screenshot", nullptr);
      PlayDriver::SetScriptCommand("clipboard", nullptr);
    }
  } scriptCommandGuard;
#ifdef HEXODUS_HAVE_SDL
  // Must stay the last member: it is attached to the host's engine, so it has to be destroyed
  // while `host` still exists.
  std::unique_ptr<platform::FrontEnd> frontEnd;
#endif
};
}  // namespace

int main(int argc, char** argv) {
  // Comes first so that it precedes the allocations of the session and the option parser.
  engine::TuneAllocator();
  // A launcher that times start-up (the benchmarks) passes the monotonic clock reading, in
  // nanoseconds, taken as it ran this executable, so the first frame counts from exec, with the
  // loading of the libraries, not from here.
  auto processStart = std::chrono::steady_clock::now();
  if (const char* launched = std::getenv("HEXODUS_LAUNCH_MONOTONIC_NS"); launched && *launched) {
    char* end = nullptr;
    long long ns = std::strtoll(launched, &end, 10);
    auto at = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
    // The reading is used only if the whole text is a positive number no later than now. Text such
    // as "12x" leaves *end set, and an overflowing number becomes the largest long long, which
    // lies in the future, so both fall back to the time taken here.
    if (end && !*end && ns > 0 && at <= processStart) processStart = at;
  }
  auto session = std::make_unique<Session>();
  GameConfig& cfg = session->cfg;
  CLI::App app{"Hexodus, a hex-board puzzle game."};
  // Set before the flag is bound, so a run without --headless gets a window whatever GameConfig
  // starts with.
  cfg.headless = false;
  app.add_flag("--headless", cfg.headless,
               "Run without a window: no display needed, the game is drawn offscreen only for screenshots");
  app.add_option("--frames", cfg.frames, "Stop after N frames")->check(options::WholeAtLeast(0));
  app.add_option("--seconds", cfg.seconds, "Stop after S seconds of game-loop time")->check(options::NotNegative());
  // The lower bound is above zero because a step of zero would never move game time on.
  app.add_option("--fixed-dt", cfg.fixedDt, "Seconds per frame of a headless run (default 1/60)")
      ->check(options::NumberFromTo(1e-6, 1.0, "seconds"));
  app.add_option("--data-dir", cfg.dataDir,
                 "Folder for the preference store prefs.db and other files (default: the user's data "
                 "folder, created if missing)");
  app.add_option("--log-file", cfg.logFile,
                 "Write the full log to PATH instead of hexodus.log in the data folder (stderr keeps warnings "
                 "and errors)");
  app.add_flag("--verbose", cfg.verbose, "Print the full log on stderr too");
  cfg.quietConsole = true;
  app.add_option("--state-out", cfg.stateOut, "Write a JSON snapshot of the game to PATH at exit");
  app.add_option("--write-log", cfg.writeLog,
                 "Append a line \"key<TAB>kind<TAB>value\" to PATH after each write the preference store "
                 "has committed (for crash tests)");
  app.add_option("--seed", cfg.seed, "Seed of the random generator (default: from the system)");
  app.add_option("--today", cfg.today, "The date the game sees, YYYY-MM-DD; time runs on from its midnight");
  // Each --pref takes a single value: in `--pref A=1 B=2` the second word is a stray argument and
  // a usage error, not another preference.
  app.add_option("--pref", cfg.prefs,
                 "KEY=VALUE stores a preference before start-up; KEY alone only reports it. Every named key "
                 "appears under \"prefs\" in the snapshot (repeatable)")
      ->allow_extra_args(false);
  namespace sdk = Corvalt::Bundles::Internal;
  sdk::SdkCommandLine& sdkOptions = session->sdkOptions;
  std::string installSource;
  app.add_option("--ads", sdkOptions.ads,
                 "Local test ad network: comma-separated fill=F (0..1), latency=S, show-fail=F, seed=N, "
                 "duration=S, autoclose=0|1 (default: a reliable network)")
      ->check([](const std::string& v) {
        // CLI11 takes an empty string from a check as acceptance and any other text as the error
        // to print.
        std::string why;
        return sdk::ValidateAdsOption(v, why) ? std::string() : why;
      });
  app.add_option("--consent", sdkOptions.consent,
                 "Privacy consent rule of the region: required or not-required (default not-required)")
      ->check([](const std::string& v) {
        std::string why;
        return sdk::ValidateConsentRule(v, why) ? std::string() : why;
      });
  // The option object is kept because the string alone cannot tell "not given" from an empty name;
  // its count decides further down.
  auto* installOpt = app.add_option("--install-source", installSource,
                                    "Installer package the platform reports, e.g. com.android.vending "
                                    "(default: none, a side-loaded install)");
  PlayOptions play;
  app.add_option("--input", play.inputFile,
                 "Play a scripted session from FILE, one command a line: wait SECONDS, wait-idle, tap-char X Y, "
                 "tap-tile X Y, tap-screen X Y, tap-ui PATH, screenshot PATH, quit");
  app.add_option("--autoplay", play.autoplay,
                 "Play N levels from the current one with the level solver, each tap through the pointer; "
                 "prints \"autoplay: won K/N levels\" and fails unless all were won")
      ->check(options::WholeAtLeast(0));

  ProgressOptions progress;
  app.add_option("--export-progress", progress.exportFile,
                 "Write the player's progress (levels, items, hints, best results, settings) to FILE and print it "
                 "as a code to copy, then exit");
  app.add_option("--import-progress", progress.importFile,
                 "Read progress from FILE (a file or a pasted code), show it, and after a \"y\" on the input "
                 "replace the stored progress with it in one step, then exit; a damaged or foreign file changes "
                 "nothing");

  std::string language;
  app.add_option("--language", language,
                 "Play in this language and keep it as the player's choice: " + LanguageMgr::CodeList());
  // A reference into the session, not a local: the beforeQuit hook captures it and is stored in
  // the session's configuration, which in a browser outlives main.
  std::string& screenshot = session->screenshot;
  std::string windowSize = "540x960", fontDir;
  bool gpu = false, mute = false;
  app.add_option("--screenshot", screenshot,
                 "Write the last frame as a PNG file at PATH (scripts can also say \"screenshot PATH\")");
  app.add_option("--window-size", windowSize, "Size of the window, or of headless screenshots, WxH (default 540x960)")
      ->check([](const std::string& v) {
        int w = 0, h = 0;
        return ParseSize(v, w, h) ? std::string() : std::string("must be WIDTHxHEIGHT, e.g. 540x960");
      });
  app.add_option("--font-dir", fontDir, "Folder of the DejaVu fonts (default: $HEXODUS_FONT_DIR or the system's)");
  app.add_flag("--gpu", gpu, "Draw the window with the GPU (default: the software renderer screenshots use)");
  app.add_flag("--mute", mute, "No sound");
  std::string assetsDir;
  app.add_option("--assets", assetsDir, "The assets folder, holding Resources/ and Scenes/ (sets $HEXODUS_ASSETS)")
      ->check([](const std::string& v) {
        // With an error_code, a path that cannot be examined counts as "not a directory" instead
        // of throwing out of the parser.
        std::error_code ec;
        return std::filesystem::is_directory(std::filesystem::path(v) / "Resources", ec)
                   ? std::string()
                   : "\"" + v + "\" is not an assets folder: it has no Resources folder";
      });
  app.footer(kScriptHelp);

  // An empty value is a mistake, never "not given": `--data-dir "$UNSET"` must not write to the
  // player's real data folder.
  for (const char* name : {"--data-dir", "--log-file", "--state-out", "--write-log", "--today", "--consent", "--input",
                           "--screenshot", "--font-dir", "--ads", "--window-size"})
    app.get_option(name)->check(options::NotEmpty());

  try {
    // CallForHelp derives from ParseError, so it has to be caught first; otherwise --help would
    // print the help on stderr and end with the usage code.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    std::fputs(app.help().c_str(), stderr);
    return ExitCode::Usage;
  }
  // Zero stands for "no language asked for"; the beforeScene hook then leaves the stored choice
  // alone.
  int languageCode = 0;
  if (!language.empty() && !LanguageMgr::FromCode(language, languageCode)) {
    std::fprintf(stderr, "hexodus: --language: unknown language \"%s\"; the languages are: %s\n", language.c_str(),
                 LanguageMgr::CodeList().c_str());
    return ExitCode::Usage;
  }
  // Runs before the signal handlers are installed, so Ctrl-C at the confirmation prompt still ends
  // the process instead of merely setting g_stop. The options above have already been checked, so
  // a bad --language stops a transfer too.
  if (progress.any()) return RunProgressOptions(progress, cfg.dataDir, stdin);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  cfg.stopRequested = [] { return g_stop != 0; };

  if (installOpt->count() > 0) sdkOptions.installSource = installSource;
  // The hook is stored in the session's configuration, so it copies the local languageCode and
  // refers only to sdkOptions, which lives in the same session.
  cfg.beforeScene = [&sdkOptions, languageCode](std::string& error) {
    // Stored as the player's choice, so start-up picks it and later starts keep it.
    if (languageCode != 0) engine::Prefs::Get().SetInt(LanguageMgr::CUR_LANGUAGE_KEY, languageCode);
    std::filesystem::path dir;
    // No reason is asked for: if the folder cannot be had, sdkOptions.dataDir keeps its value.
    if (engine::Paths::DataDir(dir, nullptr)) sdkOptions.dataDir = dir;
    return sdk::ConfigureSdkServices(sdkOptions, error);
  };
  RegisterSnapshot();
  cfg.showTip = [](const std::string& text) {
    if (auto tip = CVMsgTipWindow::Instance()) tip->ShowTip(text);
  };
  // --assets has to be applied first: UseAssetsBesideExecutable leaves a non-empty variable alone,
  // so the option wins over the installed folder. The path is made absolute so that it does not
  // depend on the working directory later.
  if (!assetsDir.empty()) setenv("HEXODUS_ASSETS", std::filesystem::absolute(assetsDir).c_str(), 1);
  UseAssetsBesideExecutable();
  GameHost& host = session->host;
  // A log that cannot be set up ends the run here, before a window is opened.
  if (int rc = host.SetUpLog(cfg); rc != ExitCode::Ok) {
    std::fprintf(stderr, "hexodus: %s\n", host.error().c_str());
    return rc;
  }

  // Text copied elsewhere (a progress code for the settings window's Import).
  PlayDriver::SetScriptCommand("clipboard", [](const std::string& text, std::string& why) {
    if (!engine::engine().Get<engine::Clipboard>().SetText(text)) {
      why = "the clipboard refused the text";
      return false;
    }
    return true;
  });
  bool& screenshotFailed = session->screenshotFailed;
#ifdef HEXODUS_HAVE_SDL
  // The front end: a window, or offscreen drawing when a headless run may take screenshots.
  std::unique_ptr<platform::FrontEnd>& frontEnd = session->frontEnd;
  // A script file counts because it may contain "screenshot". `--headless --autoplay 3` on its own
  // opens no front end.
  if (!cfg.headless || !screenshot.empty() || !play.inputFile.empty()) {
    platform::FrontEndOptions fo;
    fo.headless = cfg.headless;
    // The result can be ignored: the text is either the default or has passed the same parser in
    // the option's check.
    ParseSize(windowSize, fo.width, fo.height);
    fo.fontDir = fontDir;
    fo.gpu = gpu;
    fo.mute = mute;
    fo.processStart = processStart;
    std::string why;
    frontEnd = platform::FrontEnd::Open(fo, why);
    if (!frontEnd) {
      std::fprintf(stderr, "hexodus: %s\n", why.c_str());
      // A windowed run cannot go on without its window. A headless one continues, and a
      // "screenshot" line in its script then fails with a reason of its own.
      if (!cfg.headless) return ExitCode::Usage;
    }
  }
  // Captures the session's pointer by reference, so each call tests the front end as it is at that
  // moment.
  PlayDriver::SetScriptCommand("screenshot", [&frontEnd](const std::string& path, std::string& why) {
    if (path.empty()) {
      why = "\"screenshot\" needs the path of a PNG file";
      return false;
    }
    if (!frontEnd) {
      why = "no screenshots: the offscreen renderer could not start";
      return false;
    }
    return frontEnd->SaveScreenshot(path, &why);
  });
  // Has to be set before Boot is given cfg. The hook has no exit code to return, so a failed write
  // is noted in screenshotFailed and turned into one at the end of main.
  if (frontEnd && !screenshot.empty())
    cfg.beforeQuit = [&] {
      std::string why;
      if (!frontEnd->SaveScreenshot(screenshot, &why)) {
        std::fprintf(stderr, "hexodus: %s\n", why.c_str());
        screenshotFailed = true;
      }
    };
#else
  (void)processStart;
  (void)gpu;
  (void)mute;
  if (!cfg.headless) {
    std::fputs("hexodus: this build has no window (SDL was missing when it was built); run with --headless\n", stderr);
    return ExitCode::Usage;
  }
  if (!screenshot.empty()) {
    std::fputs("hexodus: this build cannot take screenshots (SDL was missing when it was built)\n", stderr);
    return ExitCode::Usage;
  }
  PlayDriver::SetScriptCommand("screenshot", [](const std::string&, std::string& why) {
    why = "this build cannot take screenshots (SDL was missing when it was built)";
    return false;
  });
#endif

  int rc = host.Boot(cfg);
  if (rc != ExitCode::Ok) {
    std::fprintf(stderr, "hexodus: %s\n", engine::Printable(host.error()).c_str());
    // Boot can still report a usage error after parsing has succeeded, so the help is printed here
    // as well.
    if (rc == ExitCode::Usage) std::fputs(app.help().c_str(), stderr);
    return rc;
  }
#ifdef HEXODUS_HAVE_SDL
  if (frontEnd) {
    frontEnd->SetOverlaySource(platform::SdkOverlaySource());
    // Attaching waits until Boot has succeeded, since it hands the front end the host's engine.
    frontEnd->Attach(host.engine());
  }
  if (frontEnd && !frontEnd->headless()) {
    if (play.any()) {
      // A scripted session runs on its fixed step; the window shows every frame of it.
      frontEnd->PresentEveryTick(true);
      rc = RunPlayOptions(host, play);
    } else {
      // Plain windowed play runs in the front end's loop instead of host.Run, so the frame, time
      // and stop limits are passed to it directly.
      frontEnd->RunLoop({cfg.frames, cfg.seconds, cfg.stopRequested});
      if (platform::kHostPacesFrames) {
        // The page runs the frames from now on, after main has returned.
        static_cast<void>(session.release());
        return ExitCode::Ok;
      }
      // The loop above yields no exit code, so quitting the host explicitly supplies it.
      rc = host.Quit();
    }
  } else {
    rc = play.any() ? RunPlayOptions(host, play) : host.Run();
  }
#else
  rc = play.any() ? RunPlayOptions(host, play) : host.Run();
#endif
  if (rc != ExitCode::Ok && !host.error().empty())
    std::fprintf(stderr, "hexodus: %s\n", engine::Printable(host.error()).c_str());
  // Checked last because the screenshot is written while quitting. It only changes a successful
  // result; an earlier failure keeps its own code.
  if (rc == ExitCode::Ok && screenshotFailed) rc = ExitCode::DataDir;
  return rc;
}
