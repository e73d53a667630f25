/*
 * Turns each game-flow enumeration into text by using its number as an index into a name table, so
 * a table must list its names in the enumerators' numeric order.
 */
#include "gameflow/GameTypes.h"

namespace {
// N is taken from the table itself. With the two names of ClickStatus, 1 gives "ItemUse" and 2
// gives "2".
template <size_t N>
std::string Name(int v, const char* const (&names)[N]) {
  if (v >= 0 && size_t(v) < N) return names[v];
  return std::to_string(v);
}
}  // namespace

std::string ToString(ClickStatus v) {
  static const char* const n[] = {"Normal", "ItemUse"};
  return Name(int(v), n);
}
std::string ToString(ClickedItemType v) {
  static const char* const n[] = {"None", "UI", "GameItem", "Character"};
  return Name(int(v), n);
}
std::string ToString(GameStatus v) {
  static const char* const n[] = {"None", "Playing", "Win", "Lose"};
  return Name(int(v), n);
}
std::string ToString(ResultState v) {
  static const char* const n[] = {"None", "Win", "Lose"};
  return Name(int(v), n);
}
std::string ToString(DefeatState v) {
  static const char* const n[] = {"Normal", "MoveCount", "OnlyBlue"};
  return Name(int(v), n);
}
std::string ToString(GameItemType v) {
  static const char* const n[] = {"Rotate", "Clear"};
  return Name(int(v), n);
}
