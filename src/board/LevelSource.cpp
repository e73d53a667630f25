/*
 * Turns the designers' level text into checked records and into the simulator's starting position,
 * and checks the level-data records for consistency. LoadLevelSources drives the reading: it
 * collects the numbered files of a folder, then sends each one through ParseLevelSource and
 * ValidateLevelSource. Parsing judges one line at a time, while validation looks at the map as a
 * whole. ToSimMap must run before ToSimState, which places characters by that map's tile indexes.
 * The reading and checking functions share one convention: they append messages to the caller's
 * list and return whether they added any themselves.
 */
#include "board/LevelSource.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <unordered_set>

#include "board/Hex.h"
#include "board/Lessons.h"

namespace fs = std::filesystem;
using engine::Vector2Int;
using engine::Vector3;

namespace board {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes of
// non-ASCII text are where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The whole word must be a number that fits an int: "12x" stops before its end and is refused, as
// is a value out of range. from_chars takes no leading plus, so one is dropped first. `out` may
// already hold the leading digits when this returns false, so use it only on success.
bool ParseInt(std::string_view s, int& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool ParseColour(std::string_view s, CharType& out) {
  std::string l = Lower(s);
  for (CharType t : {CharType::White, CharType::Red, CharType::Yellow, CharType::Blue})
    if (l == ColourWord(t)) {
      out = t;
      return true;
    }
  return false;
}

// The two words of the source format are tried first, then whatever TryParse accepts, except
// TileType::None, which is no tile to stand on a map. `out` is written only on success.
bool ParseTileKind(std::string_view s, TileType& out) {
  std::string l = Lower(s);
  if (l == "normal") {
    out = TileType::NormalWhite;
    return true;
  }
  if (l == "stop") {
    out = TileType::StopRed;
    return true;
  }
  TileType t;
  if (TryParse(s, t) && t != TileType::None) {
    out = t;
    return true;
  }
  return false;
}

// The words are views into `line`, not copies, so they live only as long as its text.
// ParseLevelSource relies on this when it finds a word's offset by subtracting pointers.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // Trailing blanks leave `start` at the end of the line with nothing after it; the test keeps
    // that from becoming an empty word.
    if (i > start) w.push_back(line.substr(start, i - start));
  }
  return w;
}

}  // namespace

// ---------------- sources ----------------

bool ParseLevelSource(std::string_view text, const std::string& file, LevelSource& out,
                      std::vector<std::string>& problems) {
  // The list may already hold problems from other files, so success is measured by growth, not by
  // emptiness.
  size_t before = problems.size();
  // The number comes from the file name and is set by the caller; it has to survive the reset of
  // the other fields.
  int keepNumber = out.number;
  out = {};
  out.number = keepNumber;
  out.file = file;
  bool haveBudget = false;
  int lineNo = 0;
  size_t pos = 0;
  // `<=` together with the step to size + 1 gives the last line its turn whether or not a newline
  // ends it. Empty text still makes one pass, with an empty line.
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? text.size() + 1 : eol + 1;
    ++lineNo;
    // The cut comes before the words are split, so it applies to titles too: "title Top # easy"
    // gives "Top".
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    auto w = Words(line);
    if (w.empty()) continue;
    std::string at = file + ":" + std::to_string(lineNo) + ": ";
    std::string what = Lower(w[0]);
    auto problem = [&](const std::string& p) { problems.push_back(at + what + ": " + p); };
    // Reads words i and i + 1 without a bounds check, so each caller tests the word count first.
    // It reports its own problem, and the caller only has to skip the line.
    auto coord = [&](size_t i, Vector2Int& v) {
      if (!ParseInt(w[i], v.x) || !ParseInt(w[i + 1], v.y)) {
        problem("coordinate \"" + std::string(w[i]) + " " + std::string(w[i + 1]) + "\" is not two whole numbers");
        return false;
      }
      if (std::abs(v.x) > kMaxCoordinate || std::abs(v.y) > kMaxCoordinate) {
        problem("coordinate " + v.ToString() + " is beyond -" + std::to_string(kMaxCoordinate) + ".." +
                std::to_string(kMaxCoordinate));
        return false;
      }
      return true;
    };

    if (what == "title") {
      // The title is taken from the line rather than from the words, which keeps its inner
      // spacing. The offset is the first word's position in the line plus its length. Trimming
      // "\r" handles files with Windows line ends.
      auto rest = line.substr(size_t(w[0].data() - line.data()) + w[0].size());
      auto first = rest.find_first_not_of(" \t\r");
      auto last = rest.find_last_not_of(" \t\r");
      out.title = first == std::string_view::npos ? "" : std::string(rest.substr(first, last - first + 1));
    } else if (what == "budget") {
      if (w.size() != 2) {
        problem("expected \"budget <moves>\"");
        continue;
      }
      int b = 0;
      if (!ParseInt(w[1], b) || b < 1) {
        problem("\"" + std::string(w[1]) + "\" is not a positive whole number");
        continue;
      }
      // A second budget counts as a problem, so the parse returns false, yet its value still
      // replaces the first. `haveBudget` is set only by a valid line: a lone "budget x" is
      // reported both here as no number and at the end as missing.
      if (haveBudget) problem("given twice; the later one is used");
      out.budget = b;
      haveBudget = true;
    } else if (what == "tile") {
      if (w.size() != 3 && w.size() != 4) {
        problem("expected \"tile <x> <y> [normal|stop]\"");
        continue;
      }
      SourceTile t;
      t.line = lineNo;
      if (!coord(1, t.v2)) continue;
      // With three words the kind is left at the default of SourceTile, a normal tile.
      if (w.size() == 4 && !ParseTileKind(w[3], t.type)) {
        problem("unknown tile kind \"" + std::string(w[3]) + "\" (normal or stop)");
        continue;
      }
      out.tiles.push_back(t);
    } else if (what == "char") {
      if (w.size() != 5 && w.size() != 6) {
        problem("expected \"char <colour> <x> <y> <facing> [name]\"");
        continue;
      }
      SourceChar c;
      c.line = lineNo;
      if (!ParseColour(w[1], c.type)) {
        problem("unknown colour \"" + std::string(w[1]) + "\" (white, red, yellow or blue)");
        continue;
      }
      if (!coord(2, c.v2)) continue;
      if (!TryParse(w[4], c.dir)) {
        problem("unknown facing \"" + std::string(w[4]) +
                "\" (UpperRight, DownRight, Down, DownLeft, UpperLeft, Upper, or 0 to 5)");
        continue;
      }
      if (w.size() == 6) c.name = std::string(w[5]);
      out.chars.push_back(c);
    } else {
      problems.push_back(at + "unknown line \"" + std::string(w[0]) + "\" (title, budget, tile or char)");
    }
  }
  if (!haveBudget) problems.push_back(file + ": budget: missing");

  // Default names: the colour word and a count per colour, in file order.
  std::map<CharType, int> counts;
  // All given names are gathered before any is generated, so a default cannot take a name that
  // appears further down. With an unnamed red first and a later one called red_1, the unnamed one
  // becomes red_2.
  std::set<std::string> taken;
  for (auto& c : out.chars)
    if (!c.name.empty()) taken.insert(c.name);
  for (auto& c : out.chars) {
    if (!c.name.empty()) continue;
    // The count goes up on every try, including names that were taken, so the loop moves on until
    // it finds a free one.
    do c.name = std::string(ColourWord(c.type)) + "_" + std::to_string(++counts[c.type]);
    while (taken.count(c.name));
    taken.insert(c.name);
  }
  return problems.size() == before;
}

// Goes on after a problem so that one run reports as much as possible; only an oversized tile list
// ends it early.
bool ValidateLevelSource(const LevelSource& level, std::vector<std::string>& problems) {
  size_t before = problems.size();
  const std::string& f = level.file;
  auto at = [&](int line) { return f + ":" + std::to_string(line) + ": "; };
  if (level.budget < 1) problems.push_back(f + ": budget: must be at least 1");
  // Counts source lines, so repeated coordinates are included. The return spares the checks below
  // from running over an oversized list.
  if (level.tiles.size() > size_t(kMaxTiles)) {
    problems.push_back(fmt::format("{}: {} tiles; a map holds at most {}", f, level.tiles.size(), kMaxTiles));
    return false;
  }

  // The pointers refer into `level.tiles`, which stays unchanged here. emplace leaves an existing
  // entry alone, so a repeat is reported against the line that first used the coordinate.
  std::unordered_map<Vector2Int, const SourceTile*> tiles;
  for (auto& t : level.tiles) {
    auto [it, fresh] = tiles.emplace(t.v2, &t);
    if (!fresh)
      problems.push_back(at(t.line) + "tile: " + t.v2.ToString() + " repeats line " + std::to_string(it->second->line));
  }
  if (!tiles.count({0, 0})) problems.push_back(f + ": tile: no tile at (0, 0); every map needs its base tile");
  // Counts distinct coordinates: two lines for the same spot make one tile.
  if (tiles.size() < 2) problems.push_back(f + ": tile: a map needs at least two tiles");
  // A board without characters is never emptied, so the level could never be won or lost.
  if (level.chars.empty()) problems.push_back(f + ": char: a map needs at least one character; with none it never ends");

  // Tiles not joined to (0, 0) are invisible to the authoring scan.
  if (tiles.count({0, 0})) {
    // A flood fill from the base tile. A tile is pushed only when its insertion into `seen` is
    // new, so it is visited once and rings of tiles cannot keep the loop going.
    std::unordered_set<Vector2Int> seen{{0, 0}};
    std::vector<Vector2Int> todo{{0, 0}};
    while (!todo.empty()) {
      Vector2Int v = todo.back();
      todo.pop_back();
      for (auto off : hex::kNeighbours)
        if (tiles.count(v + off) && seen.insert(v + off).second) todo.push_back(v + off);
    }
    // Walks the source list rather than the hash map, so the messages come in file order.
    for (auto& t : level.tiles)
      if (!seen.count(t.v2))
        problems.push_back(at(t.line) + "tile: " + t.v2.ToString() + " is not joined to (0, 0) by neighbouring tiles");
  }

  // Both maps keep the first holder of a tile or a name, and later ones are reported against it.
  std::unordered_map<Vector2Int, const SourceChar*> standing;
  std::map<std::string, const SourceChar*> names;
  for (auto& c : level.chars) {
    if (!tiles.count(c.v2)) problems.push_back(at(c.line) + "char: " + c.name + " at " + c.v2.ToString() + " stands on no tile");
    auto [it, fresh] = standing.emplace(c.v2, &c);
    if (!fresh)
      problems.push_back(at(c.line) + "char: " + c.v2.ToString() + " already holds " + it->second->name + " (line " +
                         std::to_string(it->second->line) + ")");
    auto [nt, nfresh] = names.emplace(c.name, &c);
    if (!nfresh) problems.push_back(at(c.line) + "char: name " + c.name + " is used twice");
    // The colour read back from the name must agree with the type given on the line; for example,
    // a red character named blue_1 is reported.
    if (ColourOfName(c.name) != c.type)
      problems.push_back(at(c.line) + "char: name " + c.name + " must hold the colour word \"" + ColourWord(c.type) +
                         "\" and no other first");
  }
  return problems.size() == before;
}

// Only "stop" is written out, since the parser takes a tile without a kind as normal. Names are
// always written, so generated ones become fixed and no longer depend on the order of the
// characters.
std::string FormatLevelSource(const LevelSource& level) {
  std::ostringstream o;
  if (!level.title.empty()) o << "title " << level.title << "\n";
  o << "budget " << level.budget << "\n";
  for (auto& t : level.tiles)
    o << "tile " << t.v2.x << " " << t.v2.y << (t.type == TileType::StopRed ? " stop" : "") << "\n";
  for (auto& c : level.chars)
    o << "char " << ColourWord(c.type) << " " << c.v2.x << " " << c.v2.y << " " << ToString(c.dir) << " " << c.name
      << "\n";
  return o.str();
}

bool LoadLevelSources(const fs::path& dir, std::vector<LevelSource>& out, std::vector<std::string>& problems) {
  size_t before = problems.size();
  out.clear();
  std::error_code ec;
  // Ordered by number, so the result does not depend on the order in which the folder lists its
  // files, and map 10 comes after map 2.
  std::map<int, fs::path> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code: a failed query on one entry skips that entry, whereas an error in
    // `ec` would end the whole loop.
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    std::string name = it->path().filename().string();
    if (it->path().extension() != ".txt") continue;
    std::string stem = it->path().stem().string();
    int n = 0;
    // The digit test refuses signs, which ParseInt would accept; ParseInt then refuses digits that
    // do not fit an int.
    if (stem.empty() || !std::all_of(stem.begin(), stem.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
        !ParseInt(stem, n)) {
      problems.push_back((dir / name).string() + ": not a map source name (expected NN.txt)");
      continue;
    }
    // "1.txt" and "01.txt" give the same number. The one listed first is kept and the other is
    // only reported.
    if (auto [f, fresh] = files.emplace(n, it->path()); !fresh)
      problems.push_back(it->path().string() + ": map " + std::to_string(n) + " is also " + f->second.string());
  }
  // Covers both a folder that cannot be opened and an error while stepping through it. Files found
  // before the error are still loaded below.
  if (ec) problems.push_back(dir.string() + ": cannot read the folder: " + ec.message());
  if (files.empty()) problems.push_back(dir.string() + ": no map sources (NN.txt)");
  int expect = 1;
  for (auto& [n, path] : files) {
    if (n != expect) {
      problems.push_back(dir.string() + ": map " + std::to_string(expect) +
                         " is missing; maps are numbered from 1 without gaps");
      // Resuming from the number found gives one message per gap: with maps 1, 2 and 5, only 3 is
      // named, and 6 is expected next.
      expect = n;
    }
    ++expect;
    std::string text;
    LevelSource level;
    level.number = n;
    std::string shown = path.string();
    if (!ReadWholeFile(path, text)) {
      problems.push_back(shown + ": cannot be read");
      continue;
    }
    // Both results are ignored because their messages are already in the shared list. The level is
    // added even when it has problems, so a caller must look at the return value before relying on
    // `out`.
    ParseLevelSource(text, shown, level, problems);
    ValidateLevelSource(level, problems);
    out.push_back(std::move(level));
  }
  return problems.size() == before;
}

// SimMap numbers tiles by first appearance, so tile indexes follow the source order. A repeated
// coordinate adds no index; its later kind replaces the earlier one.
SimMap ToSimMap(const LevelSource& level) {
  std::vector<std::pair<Vector2Int, TileType>> tiles;
  for (auto& t : level.tiles) tiles.emplace_back(t.v2, t.type);
  return SimMap(tiles);
}

// `map` must come from the same level, since the cells are laid out by its indexes. A cell of 0
// means no one stands there.
SimState ToSimState(const LevelSource& level, const SimMap& map, int rotates, int clears) {
  SimState s;
  s.cells.assign(size_t(map.TileCount()), 0);
  for (auto& c : level.chars) {
    int i = map.IndexOf(c.v2);
    // A character whose coordinate has no tile is left out; IndexOf gives a negative index for it.
    if (i >= 0) s.cells[size_t(i)] = SimChar{c.type, c.dir, false}.Pack();
  }
  s.movesLeft = level.budget;
  s.rotates = rotates;
  s.clears = clears;
  return s;
}

SimRules RulesForMap(int number) {
  SimRules r;
  if (number == kRotateLessonMap) {
    r.limitItemTile = true;
    r.itemTile = kRotateLessonTile;
  } else if (number == kClearLessonMap) {
    // Makes Judge leave a board with only blue characters undecided while a clear remains, instead
    // of calling it lost. Without this the lesson would end just when its item becomes legal.
    r.clearSavesOnlyBlue = true;
    r.limitItemTile = true;
    r.itemTile = kClearLessonTile;
    r.clearOnlyWhenOnlyBlue = true;
  }
  return r;
}

// ---------------- templates ----------------

std::string TemplateName(int number) {
  // Pads to two digits and never cuts: 7 gives "07", 12 stays "12" and 100 stays "100".
  std::string s = std::to_string(number);
  return s.size() < 2 ? "0" + s : s;
}

std::string TileName(Vector2Int v2) { return "Tile_" + std::to_string(v2.x) + "_" + std::to_string(v2.y); }

// ---------------- level-data file invariants ----------------

bool ValidateCombinedData(const CombinedDataWrapper& data, std::vector<std::string>& problems) {
  size_t before = problems.size();
  // Besides checking one array, this fills `levels` with the distinct level indexes, which the
  // comparisons between the arrays need afterwards.
  auto checkArray = [&](const char* member, const std::vector<MapDataEntry>& entries, std::set<int>& levels) {
    for (auto& e : entries) {
      std::string where = "map " + std::to_string(e.levelIndex) + ": " + member;
      if (!levels.insert(e.levelIndex).second) {
        problems.push_back(where + ": levelIndex " + std::to_string(e.levelIndex) + " repeats; the first entry is used");
        // The pairs of a repeated entry are not checked, as only the first entry of a level is
        // used.
        continue;
      }
      // Keeps the first value for a coordinate, so a third occurrence is again compared with the
      // first one, not with the second.
      std::unordered_map<Vector2Int, std::string> seen;
      std::map<std::string, Vector2Int> names;
      for (auto& p : e.data) {
        if (auto [it, fresh] = seen.emplace(p.key, p.value); !fresh)
          problems.push_back(where + ": " + p.key.ToString() + ": repeated (\"" + it->second + "\", then \"" + p.value +
                             "\"); the later wins");
        if (p.value.empty()) problems.push_back(where + ": " + p.key.ToString() + ": value: empty name");
        // The same name at the same coordinate is only a repeated pair, already reported above; a
        // name clash needs two different places.
        if (auto [it, fresh] = names.emplace(p.value, p.key); !fresh && it->second != p.key)
          problems.push_back(where + ": " + p.key.ToString() + ": value: name \"" + p.value + "\" is also used at " +
                             it->second.ToString());
      }
    }
  };
  std::set<int> maps, chars;
  checkArray("mapsData", data.mapsData, maps);
  checkArray("charsData", data.charsData, chars);
  int expect = 1;
  // The set is sorted, so the first mismatch is the first gap. With levels 1, 2 and 4 it names 3
  // and stops, since levels past the gap are not read anyway.
  for (int n : maps) {
    if (n != expect) {
      problems.push_back("mapsData: levelIndex " + std::to_string(expect) +
                         " is missing; the game reads levels only up to the first gap");
      break;
    }
    ++expect;
  }
  for (int n : maps)
    if (!chars.count(n)) problems.push_back("map " + std::to_string(n) + ": charsData: no entry for this level");
  for (int n : chars)
    if (!maps.count(n)) problems.push_back("map " + std::to_string(n) + ": mapsData: no entry for this level's characters");
  for (auto& e : data.mapsData) {
    // Compares addresses: FindEntry returns the first entry of a level, so a repeated one is
    // passed over here as well.
    if (FindEntry(data.mapsData, e.levelIndex) != &e) continue;
    std::string where = "map " + std::to_string(e.levelIndex);
    std::unordered_set<Vector2Int> tiles;
    for (auto& p : e.data) tiles.insert(p.key);
    if (!tiles.count({0, 0})) problems.push_back(where + ": mapsData: no tile at (0, 0)");
    // Null when the level has no character entry, which the comparison of the two sets has already
    // reported.
    if (auto* ce = FindEntry(data.charsData, e.levelIndex))
      for (auto& p : ce->data)
        if (!tiles.count(p.key))
          problems.push_back(where + ": charsData: " + p.key.ToString() + ": \"" + p.value + "\" stands on no tile");
  }
  return problems.size() == before;
}

}  // namespace board
