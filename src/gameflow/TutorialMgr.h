// The tutorial: a fixed script keyed by the running level number. On some early levels it
// points at a character's tile, on level 2 it teaches the Rotate item, on level 5 the hammer, and
// on level 8 it asks for a rating. While a pointer is up the item buttons are hidden.
//
// The tutorial only sends bus messages; the main screen draws the pointer and the buttons from
// them, and the characters end a step when the player does what the pointer shows. Nothing here
// is stored: after a restart of the game every step runs again for the level the player is on.
#pragma once

#include "core/Singleton.h"
#include "engine/math.h"

namespace engine {
class Transform;
}

class TutorialMgr : public Singleton<TutorialMgr> {
 public:
  // Tiles the lessons point at, and where each item lesson applies its item.
  static constexpr engine::Vector2Int kRotateLessonTile{0, 2};  // map 2
  static constexpr engine::Vector2Int kHammerLessonTile{0, 1};  // map 5

  bool isShowInSameLevel = false;  // this level's step has run (a restart does not repeat it)
  bool isShow = false;             // a pointer (tile or item) is up
  bool isItem = false;             // the pointer belongs to an item lesson; plain hides leave it
  bool InTutorial = false;         // a lesson is in progress

  void Init() {}
  void InitMsg() {}
  void Clear() {}
  void ClearMsg() {}

  // The step of a level, run one frame after each level load with the running level number.
  void TryShowTips(int levelIndex);
  // Puts the pointer over a scene object (a tile).
  void SetTargetPos(engine::Transform* targetTrans);
  // Takes a tile pointer down and brings the unlocked item buttons back; an item lesson's
  // pointer stays.
  void TryHideTips();
  // Shows or hides the pointer over an item button (0 rotate, otherwise the hammer).
  void TryShowItemTips(bool needShow, int itemID);
  // Ends an item lesson still pending when its level is loaded again: its pointer goes, tutorial
  // mode ends (so items cost again) and the unlocked buttons come back. The lesson runs again
  // when its situation recurs.
  void EndItemLesson();
  // Points at the tile `v2` of the level on screen; false (and no pointer) when it has none.
  bool PointAtTile(engine::Vector2Int v2);
};
