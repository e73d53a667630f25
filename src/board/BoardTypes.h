// Enumerations of the board: directions, character colours and states, tile kinds, walk
// outcomes. Values are fixed: level files, templates and logs use them.
#pragma once

#include <string>
#include <string_view>

enum class CharDir : int { UpperRight = 0, DownRight = 1, Down = 2, DownLeft = 3, UpperLeft = 4, Upper = 5 };
enum class CharType : int { None = 0, White = 1, Red = 2, Yellow = 3, Blue = 4 };
enum class CharStatus : int { None = 0, Idle = 1, Move = 2, Fall = 3, Hide = 4 };
enum class TileType : int { None = 0, NormalWhite = 1, StopRed = 2 };
enum class MoveResult : int { None = 0, Fall = 1, Hit_Normal = 2, Hit_Red = 3, MoveStop = 4 };

// Names as the game prints them ("UpperRight"); a value outside the enumeration prints as its
// number, so a bad value in a log line is still readable.
std::string ToString(CharDir v);
std::string ToString(CharType v);
std::string ToString(CharStatus v);
std::string ToString(TileType v);
std::string ToString(MoveResult v);
// The lower-case colour word level sources and reports use ("white"); "" for None.
const char* ColourWord(CharType t);
// The colour word a character's name holds, in the order the game tests them (case sensitive);
// None when there is none.
CharType ColourOfName(std::string_view name);

// Reads a name (exact, or case-insensitive) or a number in range. False leaves `out` alone.
bool TryParse(std::string_view s, CharDir& out);
bool TryParse(std::string_view s, CharType& out);
bool TryParse(std::string_view s, TileType& out);

inline bool IsValid(CharDir d) { return int(d) >= 0 && int(d) <= 5; }
