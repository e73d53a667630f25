// The level-data file (Resources/MapData/combinedData.json): its records, reader and writer.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

// ---- level-data file records (member names are the file's) ----

struct VectorStringPair {
  engine::Vector2Int key;
  std::string value;
};

struct MapDataEntry {
  int levelIndex = 0;
  std::vector<VectorStringPair> data;
};

struct CombinedDataWrapper {
  std::vector<MapDataEntry> mapsData;
  std::vector<MapDataEntry> charsData;
};

namespace board {

// Tile and character coordinates lie within -kMaxCoordinate..kMaxCoordinate on both axes (level
// sources and the level-data file alike): far beyond any board a screen shows, and far from
// int's end, so neighbour steps and sizes never overflow. Beyond it a coordinate is refused.
inline constexpr int kMaxCoordinate = 1000;
// A map holds at most this many tiles (a move names its tile in 16 bits).
inline constexpr int kMaxTiles = 65535;

// Reads the level-data text. A document that is not JSON, or not an object, is refused (false;
// one problem naming the parse error and its position). Bad parts inside an acceptable
// document are skipped, each with one problem line naming where and what; a repeated
// coordinate inside one "data" array keeps the later pair.
bool ParseCombinedData(std::string_view text, const std::string& source, CombinedDataWrapper& out,
                       std::vector<std::string>& problems);
// The two readers ParseCombinedData uses: the quick one for a plain file as the level tool
// writes it (false, `out` empty, when the text holds anything else), then the full one.
bool ReadPlainCombinedData(std::string_view text, CombinedDataWrapper& out);
bool ParseCombinedDataFully(std::string_view text, const std::string& source, CombinedDataWrapper& out,
                            std::vector<std::string>& problems);
// The document, indented, members in file order.
std::string WriteCombinedData(const CombinedDataWrapper& data);

// Writes `text` to `file` (making its folder) whole or not at all: written beside and renamed
// over, so a failed write never leaves half a file for the game to read.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view text);
// Reads all of `file` into `out`; false (and `out` untouched) when it cannot be opened.
bool ReadWholeFile(const std::filesystem::path& file, std::string& out);

// The first entry for a level in one array, or null.
const MapDataEntry* FindEntry(const std::vector<MapDataEntry>& entries, int levelIndex);

}  // namespace board
