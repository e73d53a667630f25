/*
 * Converts the board's enumerations to text and back through constant name tables indexed by
 * enumerator value. The ToString and TryParse overloads pick a table for NameOf or ParseOf, so
 * directions, character types and tiles are read with the spelling they print. ColourWord and
 * ColourOfName bypass the tables and use their own lower-case words.
 */
#include "board/BoardTypes.h"

#include <array>
#include <cctype>
#include <charconv>

namespace {

template <size_t N>
std::string NameOf(const std::array<const char*, N>& names, int v) {
  if (v >= 0 && v < int(N)) return names[size_t(v)];
  return std::to_string(v);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: std::tolower is undefined for a negative char, which a non-ASCII byte can
  // be.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

template <class E, size_t N>
bool ParseOf(const std::array<const char*, N>& names, std::string_view s, E& out) {
  for (size_t i = 0; i < N; ++i)
    if (SameIgnoringCase(s, names[i])) {
      out = E(int(i));
      return true;
    }
  int v = -1;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be the number: for CharDir "3" gives DownLeft, while "3x", "-1", "6" and
  // an overflowing value fail.
  if (ec == std::errc() && p == s.data() + s.size() && v >= 0 && v < int(N)) {
    out = E(v);
    return true;
  }
  return false;
}

// Position is the value, so the order must match the enum; a reordered entry would change both
// printing and parsing.
constexpr std::array<const char*, 6> kDirNames{"UpperRight", "DownRight", "Down", "DownLeft", "UpperLeft", "Upper"};
constexpr std::array<const char*, 5> kCharTypeNames{"None", "White", "Red", "Yellow", "Blue"};
constexpr std::array<const char*, 5> kStatusNames{"None", "Idle", "Move", "Fall", "Hide"};
constexpr std::array<const char*, 3> kTileNames{"None", "NormalWhite", "StopRed"};
constexpr std::array<const char*, 5> kResultNames{"None", "Fall", "Hit_Normal", "Hit_Red", "MoveStop"};

}  // namespace

std::string ToString(CharDir v) { return NameOf(kDirNames, int(v)); }
std::string ToString(CharType v) { return NameOf(kCharTypeNames, int(v)); }
std::string ToString(CharStatus v) { return NameOf(kStatusNames, int(v)); }
std::string ToString(TileType v) { return NameOf(kTileNames, int(v)); }
std::string ToString(MoveResult v) { return NameOf(kResultNames, int(v)); }

const char* ColourWord(CharType t) {
  switch (t) {
    case CharType::White: return "white";
    case CharType::Red: return "red";
    case CharType::Yellow: return "yellow";
    case CharType::Blue: return "blue";
    default: return "";
  }
}

bool TryParse(std::string_view s, CharDir& out) { return ParseOf(kDirNames, s, out); }
bool TryParse(std::string_view s, CharType& out) { return ParseOf(kCharTypeNames, s, out); }
bool TryParse(std::string_view s, TileType& out) { return ParseOf(kTileNames, s, out); }

// Matches anywhere in the name, so "red_white" gives White because white is tested first, and
// "Red_1" gives None.
CharType ColourOfName(std::string_view n) {
  if (n.find("white") != std::string_view::npos) return CharType::White;
  if (n.find("red") != std::string_view::npos) return CharType::Red;
  if (n.find("yellow") != std::string_view::npos) return CharType::Yellow;
  if (n.find("blue") != std::string_view::npos) return CharType::Blue;
  return CharType::None;
}
