// The tutorial's entry points and flags. The lesson script itself is not written yet: these
// keep the calls and flags the characters, the game flow and the main screen rely on, and do
// nothing else until the script is filled in.
#pragma once

#include "core/Singleton.h"

namespace engine {
class Transform;
}

class TutorialMgr : public Singleton<TutorialMgr> {
 public:
  bool isShowInSameLevel = false;  // this level's step has run
  bool isShow = false;             // a pointer is up
  bool isItem = false;             // the pointer belongs to an item lesson
  bool InTutorial = false;         // a lesson is in progress

  void Init() {}
  void InitMsg() {}
  void Clear() {}
  void ClearMsg() {}

  // The step of a level, one frame after it loads.
  void TryShowTips(int levelIndex);
  // Puts the pointer over a scene object.
  void SetTargetPos(engine::Transform* targetTrans);
  // Takes a tile pointer down (item lessons keep theirs).
  void TryHideTips();
  // Points at an item button (0 rotate, otherwise the hammer).
  void TryShowItemTips(bool needShow, int itemID);
};
