// Random maps for designers: a board of the requested size, characters of the requested
// colours and stop tiles, kept only when the solver proves the requested optimal length and
// the map passes the difficulty rules. Each map comes from its own stream of the seed, so a
// seed always gives the same maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/LevelSource.h"
#include "board/Solver.h"

namespace board {

struct GenerateOptions {
  int tiles = 19;                  // board size
  int moves = 8;                   // optimal number of moves
  std::vector<CharType> colours{CharType::White};  // each used at least once
  int stops = 0;                   // stop tiles
  int chars = 0;                   // characters; 0 picks a number that suits the moves
  int slack = 0;                   // budget = moves + slack
  uint64_t seed = 1;
  int count = 1;                   // maps wanted
  int firstNumber = 1;             // map number of the first one (names the sources)
  // A character on this tile whose tap starts a best win (what a tutorial pointer shows).
  bool hasPointer = false;
  engine::Vector2Int pointer;
  double maxRandomWins = 0.25;     // refuse maps random play wins more often than this
  int attempts = 200'000;          // candidates tried per map before giving up on it
  size_t stateLimit = 500'000;     // per candidate search
  // Refuse maps whose search with a new player's items (what `check` runs) explores more
  // states than this, so the check of every map stays quick.
  size_t maxCheckStates = 100'000;
  // After each candidate: (maps done, maps wanted, candidates tried for the current map).
  std::function<void(int, int, int)> progress;
};

struct GeneratedMap {
  LevelSource level;
  Solution solution;
  Solution withItems;  // with one Rotate and one Clear
  double randomWins = 0;
  int attempts = 0;  // candidates tried before this one
};

// The playing area the camera shows between the level's texts and the item buttons, in every
// turn the game gives the camera on replays: the hexagon of radius 3 around (0, 0) without its
// six corners (31 tiles).
bool InPlayArea(engine::Vector2Int v);
int PlayAreaSize();

// Problems with the options (empty when they can be met at all).
std::vector<std::string> GenerateOptionProblems(const GenerateOptions& options);
// One map from stream `index` of the seed; `solved` false in its solution when none was found
// within the attempts.
GeneratedMap GenerateMap(const GenerateOptions& options, int index);
// `count` maps, streams 0, 1, 2 ...; maps that could not be made are left out.
std::vector<GeneratedMap> Generate(const GenerateOptions& options);

}  // namespace board
