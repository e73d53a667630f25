// Keeps the level on screen framed: the main camera slides along its line of sight so a small
// early board comes close and the widest board still fits a portrait screen with room for its
// characters. It reads the level view and writes only the camera's distance; the rig's turn on
// replayed levels and the field of view stay with the managers that own them.
//
// On a wide screen the board reaches down to the item bar, where a rule caption sits: a piece of
// UI marked KeepBoardClear that shows when a level is framed makes the board stand back and rise
// until its tiles clear the piece's top. The board keeps that place when the piece goes (no jump
// under the player's finger); the next level is framed afresh.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Camera;
}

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
  // Frames the level again at the next check (a piece of UI to keep clear has come on).
  void Reframe() { framed_ = 0; }

  void Awake() override;
  void OnDestroy() override;

 private:
  void Check();
  // Moves the camera back and down until the board's tiles are above `line` (screen pixels
  // from the bottom), keeping the board's top edge where it is.
  void KeepAbove(const LevelView& view, engine::Camera& cam, float line, engine::Vector3 target, float distance);

  uint64_t framed_ = 0;  // instance id of the level object framed
  int framedWidth_ = 0, framedHeight_ = 0;
  float framedFov_ = 0;
  int hookBefore_ = -1, hookAfter_ = -1;
  // The camera on this object, looked for again only after cameras have changed: the check
  // runs twice a frame.
  engine::Camera* camera_ = nullptr;
  uint64_t cameraVersion_ = 0;
};

// Marks a piece of UI in the lower half of the screen that the board is framed clear of while it
// shows (see BoardFraming).
class KeepBoardClear : public engine::ComponentT<KeepBoardClear> {
 public:
  const char* TypeName() const override { return "KeepBoardClear"; }
  void OnEnable() override;
  // Screen pixels (from the bottom) the board must stay above for this piece, or 0 when it does
  // not lie in the lower half of the screen.
  float ClearLine() const;
};

