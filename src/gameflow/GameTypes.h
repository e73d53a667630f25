// Enumerations of the game flow: the tap state for items, what a tap hit, the play's status, the
// verdict after a move, what the defeat window offers, and the two consumable items. Values are
// fixed: stored keys, snapshots and logs use them.
#pragma once

#include <string>

enum class ClickStatus : int { Normal = 0, ItemUse = 1 };
enum class ClickedItemType : int { None = 0, UI = 1, GameItem = 2, Character = 3 };
enum class GameStatus : int { None = 0, Playing = 1, Win = 2, Lose = 3 };
enum class ResultState : int { None = 0, Win = 1, Lose = 2 };
enum class DefeatState : int { Normal = 0, MoveCount = 1, OnlyBlue = 2 };
enum class GameItemType : int { Rotate = 0, Clear = 1 };

// Names as the game prints and stores them ("ItemUse", "Rotate"); a value outside the
// enumeration prints as its number.
std::string ToString(ClickStatus v);
std::string ToString(ClickedItemType v);
std::string ToString(GameStatus v);
std::string ToString(ResultState v);
std::string ToString(DefeatState v);
std::string ToString(GameItemType v);
