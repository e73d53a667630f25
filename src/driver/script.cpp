#include "driver/script.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/GameHost.h"
#include "engine/log.h"
#include "gameflow/GameMgr.h"
#include "driver/PlayDriver.h"

int RunPlayOptions(GameHost& host, const PlayOptions& options) {
  int rc = ExitCode::Ok;
  PlayDriver driver(host);
  // Start-up runs on the first frame; the loading screen then fades out.
  driver.WaitForPlay();
  bool quit = false;

  if (!options.inputFile.empty()) {
    std::error_code ec;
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
    if (!driver.RunScript(script, error, &quit)) {
      // The script's own text is quoted in its errors: control bytes and huge words come out cut.
      std::fprintf(stderr, "hexodus: --input %s: %s\n", engine::Printable(options.inputFile, 200, 200).c_str(),
                   engine::Printable(error).c_str());
      host.Quit();
      return ExitCode::Usage;
    }
  }

  if (options.autoplay && !quit) {
    auto& e = host.engine();
    float gameStart = e.time().time;
    auto wallStart = std::chrono::steady_clock::now();
    auto report = driver.Autoplay(*options.autoplay);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    double game = double(e.time().time - gameStart);
    std::printf("autoplay: won %d/%d levels\n", report.won, report.asked);
    std::printf("autoplay: %.1f game seconds in %.3f wall seconds (%.0fx)\n", game, wall,
                wall > 0 ? game / wall : 0.0);
    std::fflush(stdout);
    if (!report.failure.empty()) std::fprintf(stderr, "hexodus: autoplay stopped at %s\n", report.failure.c_str());
    // A stop ends the run as it ends a plain one, not as a failed level.
    if (report.won != report.asked && !host.stopped()) rc = 1;
  }

  if (!quit && (host.config().frames || host.config().seconds)) {
    int runRc = host.Run();
    return rc != ExitCode::Ok ? rc : runRc;
  }
  int quitRc = host.Quit();
  return rc != ExitCode::Ok ? rc : quitRc;
}
