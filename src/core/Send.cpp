/*
 * Turns a SendType into readable text and holds the one empty payload that sends without values
 * share.
 */
#include "core/Send.h"

namespace {
const char* const kSendTypeNames[kSendTypeCount] = {
    "TimeUpdate",       "LoadingProgress", "SignChane",       "GradeChange",     "ExpChange",
    "GoldChange",       "ScoreChange",     "RoleChange",      "SignDayChange",   "TryUnLockItem",
    "UnLockItemSuccess", "UseItemChange",  "TaskComplete",    "TaskValueChange", "LangChange",
    "LevelStart",       "HumanEscape",     "SetClickStatus",  "GameItemRefresh", "MoveCountChange",
    "ItemTipsRefresh",  "SetTutorialTips", "SetItemTutorialTips", "TryUnlockItem", "SetItemButton",
    "ShowRate"};
}  // namespace

std::string ToString(SendType t) {
  int v = static_cast<int>(t);
  // Values start at 1 and the table at 0, so its order must follow the enumeration: GoldChange is
  // 6 and reads entry 5.
  if (v >= 1 && v <= kSendTypeCount) return kSendTypeNames[v - 1];
  return std::to_string(v);
}

const SendArgs& SendArgs::Empty() {
  static const SendArgs empty;
  return empty;
}
