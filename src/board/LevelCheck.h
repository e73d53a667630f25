// The level tool's full check of the shipped maps: sources, generated files, the level-data
// file as the game reads it, and every map solved within its budget.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace board {

// A new player's stock, which the check allows: one of each item.
inline constexpr int kStartRotates = 1;
inline constexpr int kStartClears = 1;

struct CheckOptions {
  size_t stateLimit = 5'000'000;
  // Progress of long searches: (map, states so far, moves deep).
  std::function<void(const std::string&, size_t, int)> progress;
};

// Writes the problems found and one line per map to `out`; returns the number of failures.
int CheckLevels(const std::filesystem::path& levelsDir, const std::filesystem::path& assetsDir,
                const CheckOptions& options, std::ostream& out);

}  // namespace board
