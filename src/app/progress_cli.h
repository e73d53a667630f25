// --export-progress FILE and --import-progress FILE: the player's progress written to a file
// (and shown as a code to copy), or read from one and, after the player confirms, put into the
// data folder's store in one transaction. Neither starts the game.
#pragma once

#include <cstdio>
#include <string>

struct ProgressOptions {
  std::string exportFile;
  std::string importFile;
  bool any() const { return !exportFile.empty() || !importFile.empty(); }
};

// Runs the asked transfer on the data folder `dataDir` (empty: the user's); the answer to the
// confirmation is read from `answers`. Returns the exit code: 0 done, 1 declined (nothing
// changed), 2 a file that cannot be used (nothing changed, the reason on stderr), 3 the data
// folder or store failed.
int RunProgressOptions(const ProgressOptions& options, const std::string& dataDir, std::FILE* answers);
