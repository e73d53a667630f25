// The scripted and automatic play options of `hexodus`: --input FILE and --autoplay N.
#pragma once

#include <optional>
#include <string>
#include <vector>

class GameHost;

struct PlayOptions {
  std::string inputFile;        // a scripted session, one command a line
  std::optional<int> autoplay;  // levels to play with the solver
  bool any() const { return !inputFile.empty() || autoplay.has_value(); }
};

// The script language and the environment, for --help.
extern const char* const kScriptHelp;

// The full scene paths of the user-interface buttons a tap can reach now, as "tap-ui" takes them.
std::vector<std::string> TappableUiPaths();

// Runs the session on a booted host, then its configured frames or seconds (if any), then quits.
// Returns the exit code: 0, 1 when autoplay did not win every level, 2 for a script that stops
// on a bad line (the line and the reason go to stderr).
int RunPlayOptions(GameHost& host, const PlayOptions& options);
