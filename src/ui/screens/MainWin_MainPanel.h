// The heads-up panel of the main screen: level and moves, the two item buttons with their
// counts, advertisement badges and selection marks, the hint while an item is selected, and the
// restart button. It reads everything from the game flow when a bus message says it changed.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/Send.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "gameflow/GameItem.h"
#include "gameflow/GameTypes.h"

class MainWin_MainPanel {
 public:
  static constexpr const char* kLevelText = "Level {0}";
  static constexpr const char* kMovesText = "{0} Moves";
  static constexpr const char* kItemHint = "Tap on the character to use the item!";
  static constexpr const char* kRotateAdName = "GetRotationItem";
  static constexpr const char* kRemoveAdName = "GetRemoveItem";

  // Finds the controls under the panel object (the window's child "MainWindow").
  explicit MainWin_MainPanel(engine::GameObject* mainPanel);
  ~MainWin_MainPanel();
  MainWin_MainPanel(const MainWin_MainPanel&) = delete;
  MainWin_MainPanel& operator=(const MainWin_MainPanel&) = delete;

  engine::Ref<engine::GameObject> ItemGO;
  engine::Ref<engine::Transform> Trans;
  engine::Ref<engine::Text> txtLevel;                  // "level"
  engine::Ref<engine::Text> txtMoves;                  // "level/moves"
  engine::Ref<engine::Button> btnRotation;             // "btnRotation"
  engine::Ref<engine::Text> txtRotationCountTips;      // "btnRotation/tips/Text"
  engine::Ref<engine::GameObject> rotationAdsTips;     // "btnRotation/tips/ads"
  engine::Ref<engine::GameObject> rotationSelectTips;  // "btnRotation/SelectTips"
  engine::Ref<engine::Button> btnRemove;               // "btnRemove" (the hammer)
  engine::Ref<engine::Text> txtRemoveCountTips;        // "btnRemove/tips/Text"
  engine::Ref<engine::GameObject> removeAdsTips;       // "btnRemove/tips/ads"
  engine::Ref<engine::GameObject> removeSelectTips;    // "btnRemove/SelectTips"
  engine::Ref<engine::Button> btnRestart;              // "btnRestart"
  engine::Ref<engine::Button> btnSettings;             // "btnSettings": opens the settings window
  engine::Ref<engine::Text> txtItemTips;               // "txtItemTips"
  engine::Ref<engine::Button> btnHint;                 // "btnHint"
  engine::Ref<engine::Text> txtHintCountTips;          // "btnHint/tips/Text"
  engine::Ref<engine::GameObject> hintAdsTips;         // "btnHint/tips/ads"
  engine::Ref<engine::Button> btnUndo;                 // "btnUndo"
  engine::Ref<engine::Button> btnLevels;               // "btnLevels": the level select
  // The game flow's items; none before the game flow has started.
  const std::map<GameItemType, std::unique_ptr<GameItem>>* itemInfo = nullptr;
  bool itemStatus_1 = false;  // the rotate button is unlocked
  bool itemStatus_2 = false;  // the hammer button is unlocked

  // Joins the buttons and the bus and shows the current values (the window is opening).
  void InitMsg();
  void ClearMsg();

  void RefreshLevelInfo(const SendArgs& _objs);
  void RefreshItem(const SendArgs& _objs);
  void RefreshItemSelectTips(const SendArgs& objs);
  void OnClick_RotationItem();
  void OnClick_RemoveItem();
  void OnClick_Restart();
  // A hint from the stock, or with none left one bought with a rewarded advertisement.
  void OnClick_Hint();
  void OnClick_Undo();
  void OnClick_Levels();
  // [0] int: 0 reveals the rotate button, anything else the hammer.
  void TryUnLockItem(const SendArgs& _objs);
  // [0] bool: true shows the unlocked buttons, false hides both.
  void TrySetItemButton(const SendArgs& _objs);

 private:
  void OnClickItem(GameItemType type, const char* adName);
  int CountOf(GameItemType type) const;
  engine::ListenerId rotationClick_ = 0, removeClick_ = 0, restartClick_ = 0, settingsClick_ = 0;
  engine::ListenerId hintClick_ = 0, undoClick_ = 0, levelsClick_ = 0;
  bool joined_ = false;
};
