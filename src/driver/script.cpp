/*
 * Runs the play options of a booted host in a fixed order: wait for the first level, run the
 * script, autoplay, then the configured frames or seconds. A script that cannot be read or stops
 * on a bad line ends the session at once with the usage code, and one that asks to quit skips all
 * later stages. The exit code of the earliest failure is kept through to the end.
 */
#include "driver/script.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/GameHost.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui_events.h"
#include "gameflow/GameMgr.h"
#include "driver/PlayDriver.h"

const char* const kScriptHelp = R"(Environment:
  HEXODUS_ASSETS=DIR   the assets folder (holding Resources/ and Scenes/); --assets DIR sets it too.
                       Default: the build's source assets, or ../share/hexodus/assets beside an
                       installed executable.
  HEXODUS_FONT_DIR=DIR the DejaVu fonts (see --font-dir).

Scripts (--input FILE), one command a line, '#' starts a comment:
  wait SECONDS         run the game for that long
  wait-idle            run until the board is at rest
  tap-char X Y         tap the character on tile (X, Y) of the board
  tap-tile X Y         tap the tile (X, Y)
  tap-screen X Y       tap a point of the logical 1080x1920 portrait screen (window pixels are
                       mapped onto it), (0, 0) at the bottom left and y upward
  tap-ui PATH          tap the middle of a user-interface object by its full scene path, e.g.
                       UIRootTwoD/NormalPanel/Win_MainWindow/MainWindow/btnRotation
  list-ui              print the path of every button a tap can reach now, one a line
  screenshot PATH      write the current frame as a PNG file
  quit                 end the session (and the run) here
)";

namespace {
std::string ScenePath(const engine::GameObject& go) {
  std::string path = go.name();
  // Climbs from the object to the root, putting each parent's name in front, so btnRotation under
  // MainWindow first becomes MainWindow/btnRotation.
  for (const engine::Transform* t = go.transform().parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}
}  // namespace

std::vector<std::string> TappableUiPaths() {
  std::vector<std::string> paths;
  engine::Engine::Current().ForEachObject(
      [&](engine::GameObject& g) {
        auto b = g.GetComponent<engine::Button>();
        // A disabled or non-interactable button is left out, as a tap on it would do nothing.
        if (b && b->isActiveAndEnabled() && b->interactable) paths.push_back(ScenePath(g));
      },
      false);
  return paths;
}

int RunPlayOptions(GameHost& host, const PlayOptions& options) {
  int rc = ExitCode::Ok;
  PlayDriver driver(host);
  // Start-up runs on the first frame; the loading screen then fades out.
  driver.WaitForPlay();
  bool quit = false;

  if (!options.inputFile.empty()) {
    std::error_code ec;
    // The error_code form reports a missing or unreadable path as "not a folder" instead of
    // throwing; the stream check below then catches it.
    const bool folder = std::filesystem::is_directory(options.inputFile, ec);
    std::ifstream in(options.inputFile, std::ios::binary);
    std::string script;
    if (in && !folder) script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A folder opens as a file on Linux and reads as nothing: it would run as an empty script.
    if (folder || !in || in.bad()) {
      std::fprintf(stderr, "hexodus: --input %s: %s\n", engine::Printable(options.inputFile, 200, 200).c_str(),
                   folder ? "is a folder, not a script file" : "cannot read the file");
      host.Quit();
      return ExitCode::Usage;
    }
    std::string error;
    // The command exists only while this script runs. It prints at the point the script reaches
    // it, so it lists the buttons of that moment, and the flush gets the lines out before the
    // session goes on.
    PlayDriver::SetScriptCommand("list-ui", [](const std::string&, std::string&) {
      for (auto& p : TappableUiPaths()) std::printf("%s\n", p.c_str());
      std::fflush(stdout);
      return true;
    });
    bool ran = driver.RunScript(script, error, &quit);
    // Removed before the result is looked at, so that a failed script does not leave the command
    // behind either.
    PlayDriver::SetScriptCommand("list-ui", nullptr);
    if (!ran) {
      // The script's own text is quoted in its errors: control bytes and huge words come out cut.
      std::fprintf(stderr, "hexodus: --input %s: %s\n", engine::Printable(options.inputFile, 200, 200).c_str(),
                   engine::Printable(error).c_str());
      host.Quit();
      return ExitCode::Usage;
    }
  }

  // Tests whether the option was given, not its value: a count of 0 still enters and prints its
  // report.
  if (options.autoplay && !quit) {
    auto& e = host.engine();
    // Taken after the script, so the figures cover autoplay alone.
    float gameStart = e.time().time;
    auto wallStart = std::chrono::steady_clock::now();
    auto report = driver.Autoplay(*options.autoplay);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    double game = double(e.time().time - gameStart);
    std::printf("autoplay: won %d/%d levels\n", report.won, report.asked);
    // The last figure is the speed-up: 120 game seconds in 2 wall seconds print as 60x. A wall
    // time of zero prints 0x instead of dividing by it.
    std::printf("autoplay: %.1f game seconds in %.3f wall seconds (%.0fx)\n", game, wall,
                wall > 0 ? game / wall : 0.0);
    std::fflush(stdout);
    if (!report.failure.empty()) std::fprintf(stderr, "hexodus: autoplay stopped at %s\n", report.failure.c_str());
    // A stop ends the run as it ends a plain one, not as a failed level.
    if (report.won != report.asked && !host.stopped()) rc = 1;
  }

  if (!quit && (host.config().frames || host.config().seconds)) {
    int runRc = host.Run();
    // A failed autoplay outranks the result of the run, which would otherwise hide it.
    return rc != ExitCode::Ok ? rc : runRc;
  }
  int quitRc = host.Quit();
  return rc != ExitCode::Ok ? rc : quitRc;
}
