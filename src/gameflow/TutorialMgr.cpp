#include "gameflow/TutorialMgr.h"

// To be filled in with the lesson script; until then no lesson ever starts, so InTutorial stays
// false and the characters and items behave as in normal play.
void TutorialMgr::TryShowTips(int /*levelIndex*/) {}
void TutorialMgr::SetTargetPos(engine::Transform* /*targetTrans*/) {}
void TutorialMgr::TryHideTips() {}
void TutorialMgr::TryShowItemTips(bool /*needShow*/, int /*itemID*/) {}
