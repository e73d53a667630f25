/*
 * Turns the carried keys of a preference store into a checked text code and back. Collect gathers
 * the values, and Code writes them under short ids with a checksum; Read undoes this, refusing the
 * whole code at the first bad item, and Import writes the result. AllKeys decides what Collect
 * looks at and what Import replaces, so both must run with the same settings registered through
 * CarrySetting, which has to be called before them.
 */
#include "progression/ProgressTransfer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "core/LocalSave.h"

namespace ProgressTransfer {

namespace {

using Value = engine::PreferenceStore::Value;

// The fixed keys, by short id (their position). Only ever append: ids are in codes already out.
struct Carried {
  const char* key;
  // Inclusive limits for an imported value. Read applies them; Collect and Code do not.
  int min, max;
  const char* label;  // for the summary; empty: not listed
};
constexpr Carried kFixed[] = {
    {SaveKeys::LEVEL_ID_TOTAL, 1, 1'000'000, "Level {0}"},
    {SaveKeys::LEVEL_ID_MAP, 1, 10'000, ""},
    {SaveKeys::LEVEL_ID_TOTAL_PRE, 1, 1'000'000, ""},
    {"GameItem_Rotate", 0, 1'000'000, "Rotate items: {0}"},
    {"GameItem_Clear", 0, 1'000'000, "Hammers: {0}"},
    {"GameItem_Hint", 0, 1'000'000, "Hints: {0}"},
    {SaveKeys::GOLD, 0, 2'000'000'000, "Gold: {0}"},
    {SaveKeys::GRADE, 0, 1'000'000, ""},
    {SaveKeys::BEST_SCORE, 0, 2'000'000'000, ""},
    {SaveKeys::GRADE_NUM, 0, 2'000'000'000, ""},
    {SaveKeys::GAME_TIMES, 0, 2'000'000'000, ""},
    {SaveKeys::RELIVE_TIMES, 0, 2'000'000'000, ""},
    {SaveKeys::OPEN_MUSIC, 0, 1, ""},
    {SaveKeys::OPEN_VIRATE, 0, 1, ""},
    {SaveKeys::USE_ITEM_ID, 0, 1'000'000, ""},
    {SaveKeys::CUR_LANGUAGE, 0, 1'000, ""},
    {"OpenSound", 0, 1, ""},  // the sound effects' switch beside the music's
};
constexpr int kFixedCount = int(std::size(kFixed));
// Best results: "LevelBestMoves" + map, carried as "b" + map.
constexpr const char* kBestPrefix = "LevelBestMoves";
// Bounds the maps that are collected as well as the ids that Read accepts.
constexpr int kMaxMap = 999;
constexpr int kMaxBest = 1'000'000;

// Built on the first call, so CarrySetting works however early it is called. Its order is the
// order in which Code writes these settings.
std::vector<std::string>& Extra() {
  static std::vector<std::string> keys;
  return keys;
}

// Leaves out ',', '=' and '.', which divide a code, and spaces, which Read strips, so a name comes
// back from a code as it went in.
bool PlainName(const std::string& s) {
  return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Table-driven CRC-32 in its reflected form, with the table built once on first use.
uint32_t Crc32(const std::string& s) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char ch : s) c = table[(c ^ ch) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string ValueText(const Value& v) {
  if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
  // Floats keep a point, so they read back as floats.
  std::string t = fmt::format("{}", std::get<float>(v));
  // A float that prints as "3" becomes "3.0"; without the point ParseValue would read it back as
  // an int.
  if (t.find_first_of(".en") == std::string::npos) t += ".0";
  return t;
}

bool ParseInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text has to be used up: "12x", an empty text and a number too large for an int all
  // fail.
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

std::optional<Value> ParseValue(const std::string& s) {
  int i = 0;
  if (ParseInt(s, i)) return Value(i);
  // Only a text with a point may be a float, so an integer that overflows is refused rather than
  // rounded into one.
  if (s.find('.') == std::string::npos) return std::nullopt;
  float f = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(f)) return std::nullopt;
  return Value(f);
}

// Every key an import replaces: the fixed ones, the best results and the carried settings.
std::vector<std::string> AllKeys() {
  std::vector<std::string> keys;
  for (auto& c : kFixed) keys.push_back(c.key);
  for (int m = 1; m <= kMaxMap; ++m) keys.push_back(kBestPrefix + std::to_string(m));
  for (auto& k : Extra()) keys.push_back(k);
  return keys;
}

std::optional<Value> Stored(engine::PreferenceStore& store, const std::string& key) {
  if (!store.HasKey(key)) return std::nullopt;
  // Finds out the type by asking twice with different defaults: equal answers mean the stored
  // value came back and not the default. The float test below works the same way.
  const int a = store.GetInt(key, INT32_MIN), b = store.GetInt(key, INT32_MAX);
  if (a == b) return Value(a);
  const float fa = store.GetFloat(key, -1.0f), fb = store.GetFloat(key, 1.0f);
  if (fa == fb) return Value(fa);
  return std::nullopt;  // text values do not travel
}

}  // namespace

void CarrySetting(const std::string& key) {
  // A name that is not plain, or is already listed, is dropped silently.
  if (!PlainName(key) || std::find(Extra().begin(), Extra().end(), key) != Extra().end()) return;
  Extra().push_back(key);
}

Progress Collect(engine::PreferenceStore& store) {
  Progress p;
  for (auto& k : AllKeys())
    if (auto v = Stored(store, k)) p.values[k] = *v;
  return p;
}

std::string Code(const Progress& p) {
  std::string body;
  // Level 25 with a best result of 4 on map 3 gives "0=25,b3=4".
  auto add = [&body](const std::string& id, const Value& v) {
    if (!body.empty()) body += ',';
    body += id + '=' + ValueText(v);
  };
  // Items follow the table, the map numbers and the order of registration, so equal progress gives
  // equal text.
  for (int i = 0; i < kFixedCount; ++i)
    if (auto it = p.values.find(kFixed[i].key); it != p.values.end()) add(std::to_string(i), it->second);
  for (int m = 1; m <= kMaxMap; ++m)
    if (auto it = p.values.find(kBestPrefix + std::to_string(m)); it != p.values.end()) add("b" + std::to_string(m), it->second);
  for (auto& k : Extra())
    if (auto it = p.values.find(k); it != p.values.end()) add("@" + k, it->second);
  std::string head = fmt::format("HX{}.{}", kVersion, body);
  // The checksum covers the "HX" mark and the version too. Read compares it as text, so its eight
  // digits must stay upper case and zero-padded.
  return fmt::format("{}.{:08X}", head, Crc32(head));
}

std::string FileText(const Progress& p) { return std::string(kFileTitle) + "\n" + Code(p) + "\n"; }

std::string Reading::Line::English() const {
  // A key without "{0}" comes back unchanged, without its value.
  std::string out = key;
  if (auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
  return out;
}

Reading Read(const std::string& text) {
  Reading r;
  // Drops whatever was read so far, so a failed Reading never carries half of the progress.
  auto fail = [&r](std::string why) {
    r.ok = false;
    r.error = std::move(why);
    r.progress = {};
    r.summary.clear();
    return r;
  };
  // The code: the file's line that starts with "HX", or the pasted text itself.
  std::string code;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // On a blank line the search finds nothing and this erases the whole line; the next line then
    // erases from 0, because npos + 1 wraps around.
    line.erase(0, line.find_first_not_of(" \t\r"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    // The first line with this start wins. The title line of a file begins with "He" and is passed
    // over.
    if (line.rfind("HX", 0) == 0) {
      // Spaces are layout (the settings window shows the code with them so it wraps).
      std::erase_if(line, [](char c) { return c == ' ' || c == '\t'; });
      code = line;
      break;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (code.empty()) return fail("This is not a Hexodus progress code.");
  // The first point ends the version and the last one starts the checksum. Points in between
  // belong to float values, which is why the text is searched from both ends.
  size_t dot = code.find('.');
  int version = 0;
  if (dot == std::string::npos || !ParseInt(code.substr(2, dot - 2), version) || version < 1)
    return fail("This is not a Hexodus progress code.");
  // Tested before the checksum, so a newer code is answered with the advice to update even if its
  // layout differs.
  if (version > kVersion) return fail("This progress comes from a newer version of Hexodus. Update the game to import it.");
  size_t last = code.rfind('.');
  if (last == dot || code.size() - last - 1 != 8)
    return fail("This progress code is damaged or incomplete. Copy it again in full.");
  std::string head = code.substr(0, last);
  if (fmt::format("{:08X}", Crc32(head)) != code.substr(last + 1))
    return fail("This progress code is damaged or incomplete. Copy it again in full.");

  const std::string bad = "This progress code holds a value the game cannot use.";
  std::string body = head.substr(dot + 1);
  // An empty body is valid and yields no values; importing that resets every carried key the store
  // holds.
  for (size_t pos = 0; pos < body.size();) {
    size_t comma = body.find(',', pos);
    std::string item = body.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    pos = comma == std::string::npos ? body.size() : comma + 1;
    size_t eq = item.find('=');
    if (eq == std::string::npos) return fail(bad);
    std::string id = item.substr(0, eq);
    auto value = ParseValue(item.substr(eq + 1));
    if (!value) return fail(bad);
    // Null for a float. Fixed keys and best results then refuse the item; named settings take
    // either type.
    const int* iv = std::get_if<int>(&*value);
    std::string key;
    int index = 0, map = 0;
    if (ParseInt(id, index) && index >= 0 && index < kFixedCount) {
      if (!iv || *iv < kFixed[index].min || *iv > kFixed[index].max) return fail(bad);
      key = kFixed[index].key;
    } else if (id.size() > 1 && id[0] == 'b' && ParseInt(id.substr(1), map) && map >= 1 && map <= kMaxMap) {
      if (!iv || *iv < 1 || *iv > kMaxBest) return fail(bad);
      key = kBestPrefix + std::to_string(map);
    } else if (id.size() > 1 && id[0] == '@' && PlainName(id.substr(1))) {
      key = id.substr(1);
      // A setting this build does not carry is left alone.
      if (std::find(Extra().begin(), Extra().end(), key) == Extra().end()) continue;
    } else {
      return fail(bad);
    }
    // Different spellings can reach one key, such as "1" and "01", so the check is on the key and
    // not on the id.
    if (r.progress.values.count(key)) return fail(bad);
    r.progress.values[key] = *value;
  }
  r.ok = true;
  for (auto& c : kFixed) {
    if (!*c.label) continue;
    auto it = r.progress.values.find(c.key);
    if (it != r.progress.values.end()) r.summary.push_back({c.label, ValueText(it->second)});
  }
  int won = 0;
  // The comparison adds 1 for each key that starts with the prefix. The line is added even when
  // the count is 0.
  for (auto& [k, v] : r.progress.values) won += k.rfind(kBestPrefix, 0) == 0;
  r.summary.push_back({"Levels with a best result: {0}", std::to_string(won)});
  return r;
}

// Expects progress that Read accepted or Collect made, since ranges are not checked here.
bool Import(engine::PreferenceStore& store, const Progress& p) {
  engine::PreferenceStore::Changes changes;
  // Goes through all carried keys and not just those in p, so that values left from the old
  // progress are reset; keys in p that are not carried are ignored.
  for (auto& k : AllKeys()) {
    auto it = p.values.find(k);
    if (it != p.values.end())
      changes[k] = it->second;
    else if (store.HasKey(k))
      changes[k] = std::nullopt;  // back to its default, as on the install the code came from
  }
  return store.WriteAll(changes);
}

}  // namespace ProgressTransfer
