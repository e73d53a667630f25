// Top-level states of the game.
#pragma once

#include <string>

enum class GameState { None = 0, Loading = 1, Main = 2, Battle = 3, GameOver = 4 };
inline constexpr int kGameStateCount = 5;
// The enumerator's name, or its number for a value outside the enumeration.
std::string ToString(GameState s);

enum class BattleState { Wait = 0, Game = 1, Pause = 2, WaitRevive = 3, GameOver = 4 };
std::string ToString(BattleState s);
