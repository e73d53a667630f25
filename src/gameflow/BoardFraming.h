// Keeps the level on screen framed: the main camera slides along its line of sight so a small
// early board comes close and the widest board still fits a portrait screen with room for its
// characters. It reads the level view and writes only the camera's distance; the rig's turn on
// replayed levels and the field of view stay with the managers that own them.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "engine/object.h"

class LevelView;

class BoardFraming : public engine::ComponentT<BoardFraming> {
 public:
  const char* TypeName() const override { return "BoardFraming"; }

  float margin = 0.3f;        // world units kept free beyond the tile edges (bodies, arrows)
  float uiShare = 0.62f;     // share of the screen height the board may take below the top bar
  float minDistance = 11.5f;  // closest the camera comes, for the smallest boards
  float maxDistance = 24.0f;

  // The camera distance that fits a board of this footprint (in the rig's ground plane: width
  // across the screen, depth up the screen) at this vertical field of view, aspect and pitch.
  static float FitDistance(float width, float depth, float fovDegrees, float aspect, float pitchDegrees,
                           float margin, float uiShare, float minDistance, float maxDistance);

  // Frames the level view now, whatever was framed before.
  void Frame(const LevelView& view);

  void Awake() override;
  void OnDestroy() override;

 private:
  void Check();

  uint64_t framed_ = 0;  // instance id of the level object framed
  int framedWidth_ = 0, framedHeight_ = 0;
  float framedFov_ = 0;
  int hookBefore_ = -1, hookAfter_ = -1;
};
