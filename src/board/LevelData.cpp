/*
 * Reads the level-data JSON into records, writes it back, and holds the helpers that read and
 * write whole files. Reading first tries a strict quick reader; if that refuses the text, a full
 * JSON parse keeps what it can and names what it drops. Both routes fill the same
 * CombinedDataWrapper, so any text the quick reader accepts has to give the records the full one
 * would give. A change to the accepted format therefore concerns both.
 */
#include "board/LevelData.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <limits>
#include <unordered_map>

namespace board {
namespace {

using nlohmann::json;

// On failure `out` keeps its value and `problem` starts with the key, so callers can put the path
// in front, as in "mapsData[3].levelIndex: missing".
bool ReadInt(const json& j, const char* key, int& out, std::string& problem) {
  auto it = j.find(key);
  if (it == j.end()) {
    problem = std::string(key) + ": missing";
    return false;
  }
  // The test is on how the number is written: 2.0 is stored as a floating-point value and is
  // refused although it is whole.
  if (!it->is_number_integer()) {
    problem = std::string(key) + ": expected an integer, found " + it->type_name();
    return false;
  }
  bool inRange;
  int64_t v = 0;
  // Large unsigned values are tested before any conversion to signed. Read directly as int64_t,
  // 18446744073709551615 would turn into -1 and pass the range test.
  if (it->is_number_unsigned()) {
    auto u = it->get<uint64_t>();
    inRange = u <= uint64_t(std::numeric_limits<int32_t>::max());
    v = inRange ? int64_t(u) : 0;
  } else {
    v = it->get<int64_t>();
    inRange = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
  }
  if (!inRange) {
    problem = std::string(key) + ": " + it->dump() + " is out of range";
    return false;
  }
  out = int(v);
  return true;
}

// Damage is kept local: a bad pair or entry is dropped with a message and the rest is still read.
// A missing or mistyped member leaves `out` empty.
void ReadEntries(const json& root, const char* member, std::vector<MapDataEntry>& out,
                 std::vector<std::string>& problems) {
  auto it = root.find(member);
  if (it == root.end()) {
    problems.push_back(std::string(member) + ": missing; read as empty");
    return;
  }
  if (!it->is_array()) {
    problems.push_back(std::string(member) + ": expected an array, found " + it->type_name() + "; read as empty");
    return;
  }
  std::unordered_map<int, size_t> levelsSeen;
  for (size_t i = 0; i < it->size(); ++i) {
    const json& e = (*it)[i];
    std::string where = std::string(member) + "[" + std::to_string(i) + "]";
    if (!e.is_object()) {
      problems.push_back(where + ": expected an object, found " + e.type_name() + "; skipped");
      continue;
    }
    MapDataEntry entry;
    std::string problem;
    if (!ReadInt(e, "levelIndex", entry.levelIndex, problem)) {
      problems.push_back(where + "." + problem + "; entry skipped");
      continue;
    }
    // emplace does not overwrite, so for a repeated level `first` still holds the array index of
    // the entry that is kept, which the message names.
    if (auto [first, fresh] = levelsSeen.emplace(entry.levelIndex, i); !fresh) {
      // Readers use the first entry of a level; the repeat is dropped so nothing else sees it.
      problems.push_back(where + ".levelIndex: level " + std::to_string(entry.levelIndex) + " repeats " + member + "[" +
                         std::to_string(first->second) + "]; the first one is used");
      continue;
    }
    where += " (level " + std::to_string(entry.levelIndex) + ")";
    std::unordered_map<engine::Vector2Int, size_t> coordsSeen;
    auto d = e.find("data");
    if (d == e.end() || !d->is_array()) {
      problems.push_back(where + ".data: " + (d == e.end() ? std::string("missing") : "expected an array, found " + std::string(d->type_name())) +
                         "; read as empty");
      // The level is kept with no pairs, so a lookup by its number still finds an entry.
      out.push_back(std::move(entry));
      continue;
    }
    for (size_t k = 0; k < d->size(); ++k) {
      const json& p = (*d)[k];
      std::string pw = where + ".data[" + std::to_string(k) + "]";
      if (!p.is_object()) {
        problems.push_back(pw + ": expected an object, found " + p.type_name() + "; skipped");
        continue;
      }
      VectorStringPair pair;
      auto key = p.find("key");
      if (key == p.end() || !key->is_object()) {
        problems.push_back(pw + ".key: " + (key == p.end() ? std::string("missing") : "expected an object, found " + std::string(key->type_name())) +
                           "; skipped");
        continue;
      }
      if (!ReadInt(*key, "x", pair.key.x, problem) || !ReadInt(*key, "y", pair.key.y, problem)) {
        problems.push_back(pw + ".key." + problem + "; skipped");
        continue;
      }
      if (std::abs(pair.key.x) > kMaxCoordinate || std::abs(pair.key.y) > kMaxCoordinate) {
        problems.push_back(pw + ".key: " + pair.key.ToString() + " is beyond -" + std::to_string(kMaxCoordinate) + ".." +
                           std::to_string(kMaxCoordinate) + "; skipped");
        continue;
      }
      auto value = p.find("value");
      if (value == p.end() || !value->is_string()) {
        problems.push_back(pw + ".value: " + (value == p.end() ? std::string("missing") : "expected a string, found " + std::string(value->type_name())) +
                           "; skipped");
        continue;
      }
      pair.value = value->get<std::string>();
      // The stored number is the pair's place in entry.data, not k, because skipped pairs make the
      // two differ: if data[0] was skipped, data[1] is kept at place 0.
      if (auto [first, fresh] = coordsSeen.emplace(pair.key, entry.data.size()); !fresh) {
        // The later pair wins, in the place of the first, as a coordinate map keeps it.
        problems.push_back(pw + ".key: " + pair.key.ToString() + " repeats an earlier pair; the later one is used");
        entry.data[first->second] = std::move(pair);
        continue;
      }
      entry.data.push_back(std::move(pair));
    }
    out.push_back(std::move(entry));
  }
}

// The ordered JSON type keeps members in the order they are set here; the plain one sorts by name
// and would put "data" before "levelIndex".
nlohmann::ordered_json EntriesJson(const std::vector<MapDataEntry>& entries) {
  auto arr = nlohmann::ordered_json::array();
  for (auto& e : entries) {
    nlohmann::ordered_json je;
    je["levelIndex"] = e.levelIndex;
    auto data = nlohmann::ordered_json::array();
    for (auto& p : e.data) {
      nlohmann::ordered_json jp;
      jp["key"]["x"] = p.key.x;
      jp["key"]["y"] = p.key.y;
      jp["value"] = p.value;
      data.push_back(std::move(jp));
    }
    je["data"] = std::move(data);
    arr.push_back(std::move(je));
  }
  return arr;
}


// The quick reader: the file as the level tool writes it, read straight into the records.
// It accepts only plain text (ASCII names without escapes, whole numbers, each member once,
// no repeated level or coordinate, nothing out of range); anything else is left to the full
// reader, which names every problem. Building the whole document first costs most of the
// level data's load time in the browser.
class PlainReader {
 public:
  // Only pointers into the text are kept, so the text must outlive the reader.
  explicit PlainReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Read(CombinedDataWrapper& out) {
    if (!Members("mapsData", [&] { return Entries(out.mapsData); }, "charsData",
                 [&] { return Entries(out.charsData); }))
      return false;
    // Anything but white space after the closing brace refuses the text, even though the records
    // have been filled by then.
    Space();
    return p_ == end_;
  }

 private:
  const char* p_;
  const char* end_;

  void Space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // When the character does not match, only white space has been passed over. That is what lets
  // Take(',') serve as a loop condition and be followed by Take(']').
  bool Take(char c) {
    Space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  // The view points into the text and is taken as it stands, which works because a backslash, and
  // so any escape, is refused.
  bool String(std::string_view& s) {
    if (!Take('"')) return false;
    const char* start = p_;
    while (p_ != end_ && *p_ != '"') {
      auto c = static_cast<unsigned char>(*p_);
      if (c < 0x20 || c >= 0x80 || c == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    s = std::string_view(start, size_t(p_ - start));
    ++p_;
    return true;
  }
  bool Name(std::string_view& s) { return String(s) && Take(':'); }
  // An object of exactly the members `a` and `b`, each once, in either order.
  template <class ReadA, class ReadB>
  bool Members(std::string_view a, ReadA readA, std::string_view b, ReadB readB) {
    // The flags refuse a repeated member, and the last line refuses a missing one. After a comma a
    // name must follow, so a trailing comma fails too.
    bool seenA = false, seenB = false;
    if (!Take('{')) return false;
    do {
      std::string_view name;
      if (!Name(name)) return false;
      if (name == a && !seenA) {
        seenA = true;
        if (!readA()) return false;
      } else if (name == b && !seenB) {
        seenB = true;
        if (!readB()) return false;
      } else {
        return false;
      }
    } while (Take(','));
    return Take('}') && seenA && seenB;
  }
  // A whole number of at most nine digits (no fraction, no exponent, no leading zero).
  bool Int(int& v) {
    // Up to ten digits are read so that a tenth is noticed: 999999999 is taken, while 1234567890
    // is left to the full reader although it would fit an int.
    Space();
    bool minus = p_ != end_ && *p_ == '-';
    if (minus) ++p_;
    const char* start = p_;
    int64_t n = 0;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9' && p_ - start < 10) n = n * 10 + (*p_++ - '0');
    size_t digits = size_t(p_ - start);
    // Also refuses "-0" and leading zeros such as "07"; a single "0" passes.
    if (digits == 0 || digits > 9 || (digits > 1 && *start == '0') || (minus && n == 0)) return false;
    // Without this, "12.5" would be read as 12 and the reader would stop at the point.
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E' || (*p_ >= '0' && *p_ <= '9'))) return false;
    v = int(minus ? -n : n);
    return true;
  }
  bool Coordinate(int& v) { return Int(v) && std::abs(v) <= kMaxCoordinate; }
  bool Key(engine::Vector2Int& key) {
    return Members("x", [&] { return Coordinate(key.x); }, "y", [&] { return Coordinate(key.y); });
  }
  bool Pair(VectorStringPair& pair) {
    return Members("key", [&] { return Key(pair.key); }, "value", [&] {
      std::string_view v;
      if (!String(v)) return false;
      pair.value.assign(v);
      return true;
    });
  }
  bool Data(MapDataEntry& entry) {
    if (!Take('[')) return false;
    Space();
    // The empty array needs its own way out, since the loop below expects at least one pair. The
    // comma expression steps over the bracket and returns true.
    if (p_ != end_ && *p_ == ']') return ++p_, true;
    std::unordered_map<engine::Vector2Int, size_t> coordsSeen;
    do {
      VectorStringPair pair;
      // A repeated coordinate refuses the whole text, because choosing the pair to keep and
      // reporting it is the full reader's job.
      if (!Pair(pair) || !coordsSeen.emplace(pair.key, entry.data.size()).second) return false;
      entry.data.push_back(std::move(pair));
    } while (Take(','));
    return Take(']');
  }
  bool Entries(std::vector<MapDataEntry>& out) {
    if (!Take('[')) return false;
    Space();
    if (p_ != end_ && *p_ == ']') return ++p_, true;
    std::unordered_map<int, size_t> levelsSeen;
    do {
      MapDataEntry entry;
      // The two members may come in either order, so the repeat test waits until both are read and
      // the level number is known.
      if (!Members("levelIndex", [&] { return Int(entry.levelIndex); }, "data", [&] { return Data(entry); }) ||
          !levelsSeen.emplace(entry.levelIndex, out.size()).second)
        return false;
      out.push_back(std::move(entry));
    } while (Take(','));
    return Take(']');
  }
};

}  // namespace

bool ReadPlainCombinedData(std::string_view text, CombinedDataWrapper& out) {
  out = {};
  if (PlainReader(text).Read(out)) return true;
  // A refusal can come halfway through, so the records read up to then are thrown away.
  out = {};
  return false;
}

bool ParseCombinedData(std::string_view text, const std::string& source, CombinedDataWrapper& out,
                       std::vector<std::string>& problems) {
  // The quick reader accepts nothing that would need a message, so this route adds no problems.
  if (ReadPlainCombinedData(text, out)) return true;
  return ParseCombinedDataFully(text, source, out, problems);
}

// False means only that the text is not JSON or has no object at the top. Skipped entries still
// give true, so callers must look at `problems` as well.
bool ParseCombinedDataFully(std::string_view text, const std::string& source, CombinedDataWrapper& out,
                            std::vector<std::string>& problems) {
  out = {};
  json root;
  try {
    root = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    problems.push_back(source + ": malformed JSON: " + e.what());
    return false;
  }
  if (!root.is_object()) {
    problems.push_back(source + ": expected an object at the top, found " + std::string(root.type_name()));
    return false;
  }
  // Collected apart so that the source name goes in front of these messages only, not of those
  // already in the caller's list.
  std::vector<std::string> inner;
  ReadEntries(root, "mapsData", out.mapsData, inner);
  ReadEntries(root, "charsData", out.charsData, inner);
  for (auto& p : inner) problems.push_back(source + ": " + p);
  return true;
}

// Non-ASCII characters are written as they are rather than escaped. The quick reader refuses such
// a file, which then loads through the full one.
std::string WriteCombinedData(const CombinedDataWrapper& data) {
  nlohmann::ordered_json root;
  root["mapsData"] = EntriesJson(data.mapsData);
  root["charsData"] = EntriesJson(data.charsData);
  // Names come from templates; a stray byte must not abort the authoring step.
  return root.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// Writes a temporary file beside the target and renames it over the target, so a failed write
// leaves the old file in place. A folder that cannot be created shows up as a failed open.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  bool ok = false;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) {
      out << text;
      // Closing flushes the last of the text, so a full disk may show only now; the stream is
      // therefore tested after it. The file must also be closed before the rename.
      out.close();
      ok = bool(out);
    }
  }
  if (ok) {
    std::filesystem::rename(tmp, file, ec);
    ok = !ec;
  }
  // Clears away the half-written file; whether that works does not change the result.
  if (!ok) std::filesystem::remove(tmp, ec);
  return ok;
}

// Binary mode keeps line endings as they are. An empty file gives an empty string and true; if the
// file cannot be opened, `out` is left untouched.
bool ReadWholeFile(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = std::move(ss).str();
  return true;
}

// Gives the first entry of the level, or null. The pointer leads into `entries` and is good only
// until that list changes.
const MapDataEntry* FindEntry(const std::vector<MapDataEntry>& entries, int levelIndex) {
  for (auto& e : entries)
    if (e.levelIndex == levelIndex) return &e;
  return nullptr;
}

}  // namespace board
