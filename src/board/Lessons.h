// What the tutorial asks of the first maps. The tutorial keys its steps by the running level
// number, which is the map number on the first pass; later passes skip the two item lessons.
#pragma once

#include "board/Simulator.h"
#include "engine/math.h"

namespace board {

// Levels whose tutorial step points at a tile: the first tap on a character ends the step.
struct TutorialPointer {
  int map = 0;
  engine::Vector2Int tile;
};
inline constexpr TutorialPointer kTutorialPointers[] = {
    {1, {-1, 2}}, {4, {-2, 3}}, {7, {-1, 2}}, {10, {-1, 1}}, {13, {0, 0}}};

// The Rotate lesson: only the character on this tile takes the item.
inline constexpr int kRotateLessonMap = 2;
inline constexpr engine::Vector2Int kRotateLessonTile{0, 2};
// The Clear lesson: the hammer is offered once only blue characters are left, and only the
// character on this tile takes it.
inline constexpr int kClearLessonMap = 5;
inline constexpr engine::Vector2Int kClearLessonTile{0, 1};

inline bool IsLessonMap(int map) { return map == kRotateLessonMap || map == kClearLessonMap; }

// Items the check allows a player: a new player's stock (one of each), except in the lessons,
// which offer only their own item (the hammer's button appears after its lesson, and by map 5
// the Rotate item may be spent).
struct ItemStock {
  int rotates = 0;
  int clears = 0;
};
inline ItemStock CheckItems(int map) {
  if (map == kRotateLessonMap) return {1, 0};
  if (map == kClearLessonMap) return {0, 1};
  return {1, 1};
}

}  // namespace board
