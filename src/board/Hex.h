// Hex grid geometry: the six directions, neighbours, and where a tile lies in the world.
//
// Grid: axial coordinates, x counts columns, y counts tiles up a column, each column half a
// tile higher than the one on its left. World: x to the right, z up the board, y height.
#pragma once

#include <cmath>

#include "board/BoardTypes.h"
#include "engine/math.h"

namespace hex {

inline constexpr float kColumnPitch = 0.758f;
inline constexpr float kRowPitch = 0.88f;
// The six neighbouring offsets of a tile, in direction order (UpperRight first).
inline constexpr engine::Vector2Int kNeighbours[6] = {{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}};
// A direction's yaw in degrees.
inline constexpr float kDirAngles[6] = {60, 120, 180, 240, 300, 0};

// The step a direction takes; (0, 0) for a value outside the enumeration.
inline engine::Vector2Int Step(CharDir dir) {
  return IsValid(dir) ? kNeighbours[int(dir)] : engine::Vector2Int{0, 0};
}
inline CharDir Opposite(CharDir dir) { return CharDir((int(dir) + 3) % 6); }
inline CharDir Clockwise(CharDir dir) { return CharDir((int(dir) + 1) % 6); }
inline float DirAngle(CharDir dir) { return IsValid(dir) ? kDirAngles[int(dir)] : 0.0f; }

// The direction whose 60-degree sector holds a yaw (degrees, any range).
inline CharDir DirFromYaw(float yawDeg) {
  if (!std::isfinite(yawDeg)) return CharDir::Upper;
  float y = engine::Mathf::Repeat360(yawDeg);
  int d = int(std::fmod(y + 330.0f, 360.0f) / 60.0f);
  return CharDir(d < 0 ? 0 : (d > 5 ? 5 : d));
}

// World offset of a tile from tile (0, 0).
inline engine::Vector3 Offset(engine::Vector2Int v2) {
  float x = float(v2.x), y = float(v2.y);
  return {kColumnPitch * x, 0.0f, kRowPitch * (0.5f * x + y)};
}

}  // namespace hex
