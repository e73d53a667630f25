#include "driver/script.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/GameHost.h"
#include "gameflow/GameMgr.h"
#include "driver/PlayDriver.h"

int RunPlayOptions(GameHost& host, const PlayOptions& options) {
  int rc = ExitCode::Ok;
  PlayDriver driver(host);
  // Start-up runs on the first frame; the loading screen then fades out.
  driver.WaitForPlay();
  bool quit = false;

  if (!options.inputFile.empty()) {
    std::ifstream in(options.inputFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "hexodus: --input %s: cannot read the file\n", options.inputFile.c_str());
      host.Quit();
      return ExitCode::Usage;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!driver.RunScript(text.str(), error, &quit)) {
      std::fprintf(stderr, "hexodus: --input %s: %s\n", options.inputFile.c_str(), error.c_str());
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
    if (report.won != report.asked) rc = 1;
  }

  if (!quit && (host.config().frames || host.config().seconds)) {
    int runRc = host.Run();
    return rc != ExitCode::Ok ? rc : runRc;
  }
  int quitRc = host.Quit();
  return rc != ExitCode::Ok ? rc : quitRc;
}
