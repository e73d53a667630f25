/*
 * Keeps the level, move, item and hint displays in step with the game flow and turns taps into
 * calls on it. InitMsg joins the buttons, the help manager and the message bus, then refreshes
 * once by hand; after that, bus messages trigger the refreshes, which read current values instead
 * of taking them from the message. An item or hint with nothing in stock goes through a rewarded
 * advertisement whose callback adds one and uses it. ClearMsg undoes the joins that refer to this
 * panel, and joined_ keeps the two calls paired.
 */
#include "ui/screens/MainWin_MainPanel.h"

#include <string>

#include "gameflow/GameMgr.h"
#include "gameflow/HelpMgr.h"
#include "gameflow/MapViewMgr.h"
#include "gameflow/TutorialMgr.h"
#include "sdk/ads/AdManager.h"
#include "ui/CVMsgTipWindow.h"
#include "ui/WindowMgr.h"
#include "ui/screens/LevelSelectWindow.h"
#include "ui/screens/ScreenControls.h"

namespace {
constexpr const char* kMainWinMainPanelOwner = "MainWin_MainPanel";

// Pays out one item bought with a rewarded advertisement and selects it.
void GrantItem(GameItemType type) {
  auto& gm = GameMgr::Instance();
  // The callback reaches the items through GameMgr and not through the panel, so a reward can
  // still be paid out when the panel is gone.
  if (!gm.itemProxy) return;
  // The count goes up before the selection, so an item at 0 is at 1 when TrySelectItem looks at
  // it.
  gm.itemProxy->ChangeItemCount(type, 1);
  gm.itemProxy->TrySelectItem(type);
}
}  // namespace

MainWin_MainPanel::MainWin_MainPanel(engine::GameObject* mainPanel) {
  // Only these two references need the check here; the lookups below are given the pointer as it
  // is.
  if (mainPanel) {
    ItemGO = mainPanel->ref();
    Trans = engine::Ref<engine::Transform>(&mainPanel->transform());
  }
  engine::GameObject* go = mainPanel;
  txtLevel = screens::FindControl<engine::Text>(go, "level", kMainWinMainPanelOwner);
  txtMoves = screens::FindControl<engine::Text>(go, "level/moves", kMainWinMainPanelOwner);
  btnRotation = screens::FindControl<engine::Button>(go, "btnRotation", kMainWinMainPanelOwner);
  txtRotationCountTips = screens::FindControl<engine::Text>(go, "btnRotation/tips/Text", kMainWinMainPanelOwner);
  rotationAdsTips = screens::FindObject(go, "btnRotation/tips/ads", kMainWinMainPanelOwner);
  rotationSelectTips = screens::FindObject(go, "btnRotation/SelectTips", kMainWinMainPanelOwner);
  btnRemove = screens::FindControl<engine::Button>(go, "btnRemove", kMainWinMainPanelOwner);
  txtRemoveCountTips = screens::FindControl<engine::Text>(go, "btnRemove/tips/Text", kMainWinMainPanelOwner);
  removeAdsTips = screens::FindObject(go, "btnRemove/tips/ads", kMainWinMainPanelOwner);
  removeSelectTips = screens::FindObject(go, "btnRemove/SelectTips", kMainWinMainPanelOwner);
  btnRestart = screens::FindControl<engine::Button>(go, "btnRestart", kMainWinMainPanelOwner);
  btnSettings = screens::FindControl<engine::Button>(go, "btnSettings", kMainWinMainPanelOwner);
  txtItemTips = screens::FindControl<engine::Text>(go, "txtItemTips", kMainWinMainPanelOwner);
  btnHint = screens::FindControl<engine::Button>(go, "btnHint", kMainWinMainPanelOwner);
  txtHintCountTips = screens::FindControl<engine::Text>(go, "btnHint/tips/Text", kMainWinMainPanelOwner);
  hintAdsTips = screens::FindObject(go, "btnHint/tips/ads", kMainWinMainPanelOwner);
  btnUndo = screens::FindControl<engine::Button>(go, "btnUndo", kMainWinMainPanelOwner);
  btnLevels = screens::FindControl<engine::Button>(go, "btnLevels", kMainWinMainPanelOwner);
}

// The click handlers and bus callbacks hold a plain pointer to this panel, so they must be gone
// before it is.
MainWin_MainPanel::~MainWin_MainPanel() { ClearMsg(); }

void MainWin_MainPanel::InitMsg() {
  // A second call without a ClearMsg between would overwrite the listener ids, and the first set
  // could no longer be removed.
  if (joined_) return;
  joined_ = true;
  rotationClick_ = screens::AddClick(btnRotation, [this] { OnClick_RotationItem(); });
  removeClick_ = screens::AddClick(btnRemove, [this] { OnClick_RemoveItem(); });
  restartClick_ = screens::AddClick(btnRestart, [this] { OnClick_Restart(); });
  hintClick_ = screens::AddClick(btnHint, [this] { OnClick_Hint(); });
  undoClick_ = screens::AddClick(btnUndo, [this] { OnClick_Undo(); });
  levelsClick_ = screens::AddClick(btnLevels, [this] { OnClick_Levels(); });
  LevelSelectWindow::RegisterState();
  // Undo shows whether it can be used now: dimmed while the board moves or a lesson runs.
  HelpMgr::Instance().SetUndoListener([undo = btnUndo](bool can) {
    // The lambda holds its own reference to the button instead of this, and does nothing when
    // there is no button.
    if (!undo) return;
    undo->interactable = can;
    if (auto img = undo->gameObject()->GetComponent<engine::Image>()) {
      auto c = img->color;
      // Only the alpha changes, so the image keeps its tint: 1.0 when undo can be used, 0.45 when
      // it cannot.
      c.a = can ? 1.0f : 0.45f;
      img->color = c;
    }
  });
  // The tip window is looked up for each tip, so a tip that comes while there is none is dropped.
  HelpMgr::Instance().SetTipSink([](const std::string& text) {
    if (auto tip = CVMsgTipWindow::Instance()) tip->ShowTip(text);
  });
  settingsClick_ = screens::AddClick(btnSettings, [] { WindowMgr::Instance().OpenWindow("SettingWindow"); });

  // LevelStart and MoveCountChange share one handler, because the level and the move count are
  // written together.
  Send::RegisterMsg(SendType::LevelStart, BroadcastCallBack::Of(this, &MainWin_MainPanel::RefreshLevelInfo));
  Send::RegisterMsg(SendType::GameItemRefresh, BroadcastCallBack::Of(this, &MainWin_MainPanel::RefreshItem));
  Send::RegisterMsg(SendType::MoveCountChange, BroadcastCallBack::Of(this, &MainWin_MainPanel::RefreshLevelInfo));
  Send::RegisterMsg(SendType::ItemTipsRefresh, BroadcastCallBack::Of(this, &MainWin_MainPanel::RefreshItemSelectTips));
  Send::RegisterMsg(SendType::TryUnlockItem, BroadcastCallBack::Of(this, &MainWin_MainPanel::TryUnLockItem));
  Send::RegisterMsg(SendType::SetItemButton, BroadcastCallBack::Of(this, &MainWin_MainPanel::TrySetItemButton));

  auto& gm = GameMgr::Instance();
  // A borrowed pointer into the item proxy, fetched only here: it is valid only as long as that
  // proxy lives, and a proxy made later is not seen until the next InitMsg. While it is null,
  // CountOf reports 0.
  itemInfo = gm.itemProxy ? &gm.itemProxy->items : nullptr;
  // Taken from the level the main screen opens on; during the run only the tutorial's reveals
  // change them.
  itemStatus_1 = gm.Level_Total() > 2;
  // Both limits are exclusive: at level 2 both buttons are hidden, at level 3 the rotate button
  // shows, and from level 6 on both do.
  itemStatus_2 = gm.Level_Total() > 5;
  screens::SetActive(btnRotation, itemStatus_1);
  screens::SetActive(btnRemove, itemStatus_2);

  // The bus reports only changes, so the labels would keep their template text until the first
  // message without these calls. The handlers ignore their arguments, which is why empty ones will
  // do.
  RefreshLevelInfo(SendArgs::Empty());
  RefreshItem(SendArgs::Empty());
  RefreshItemSelectTips(SendArgs::Empty());
}

void MainWin_MainPanel::ClearMsg() {
  // Makes a repeated call harmless, such as the one from the destructor after the window has
  // already left.
  if (!joined_) return;
  joined_ = false;
  screens::RemoveClick(btnRotation, rotationClick_);
  screens::RemoveClick(btnRemove, removeClick_);
  screens::RemoveClick(btnRestart, restartClick_);
  screens::RemoveClick(btnHint, hintClick_);
  screens::RemoveClick(btnUndo, undoClick_);
  screens::RemoveClick(btnLevels, levelsClick_);
  // This listener keeps a reference to the undo button, so it is dropped with the others. The tip
  // sink captures nothing of the panel and stays set.
  HelpMgr::Instance().SetUndoListener(nullptr);
  screens::RemoveClick(btnSettings, settingsClick_);
  // Each removal names the same message, object and method as its registration in InitMsg; a
  // message added there needs its counterpart here.
  Send::UnregisterMsg(SendType::LevelStart, BroadcastCallBack::Of(this, &MainWin_MainPanel::RefreshLevelInfo));
  Send::UnregisterMsg(SendType::GameItemRefresh, BroadcastCallBack::Of(this, &MainWin_MainPanel::RefreshItem));
  Send::UnregisterMsg(SendType::MoveCountChange, BroadcastCallBack::Of(this, &MainWin_MainPanel::RefreshLevelInfo));
  Send::UnregisterMsg(SendType::ItemTipsRefresh,
                      BroadcastCallBack::Of(this, &MainWin_MainPanel::RefreshItemSelectTips));
  Send::UnregisterMsg(SendType::TryUnlockItem, BroadcastCallBack::Of(this, &MainWin_MainPanel::TryUnLockItem));
  Send::UnregisterMsg(SendType::SetItemButton, BroadcastCallBack::Of(this, &MainWin_MainPanel::TrySetItemButton));
}

int MainWin_MainPanel::CountOf(GameItemType type) const {
  if (!itemInfo) return 0;
  auto it = itemInfo->find(type);
  // A type that is not in the map and an entry without an item both count as 0, the same as an
  // item that has run out.
  return it != itemInfo->end() && it->second ? it->second->ItemCount() : 0;
}

void MainWin_MainPanel::RefreshLevelInfo(const SendArgs&) {
  auto& gm = GameMgr::Instance();
  // A replay shows the level it replays.
  Util::SetTextFormatArgs(txtLevel.get(), kLevelText, gm.IsReplay() ? gm.replayMap() : gm.Level_Total());
  // Shows the moves that are left, not the moves made.
  Util::SetTextFormatArgs(txtMoves.get(), kMovesText, gm.GetLeftMoveCount());
}

void MainWin_MainPanel::RefreshItem(const SendArgs&) {
  // Counts come through CountOf, so with no items both read 0 and both advertisement badges show.
  int rotate = CountOf(GameItemType::Rotate);
  int clear = CountOf(GameItemType::Clear);
  // An empty item is bought with an advertisement, which the badge announces.
  screens::SetActive(rotationAdsTips, rotate <= 0);
  screens::SetActive(removeAdsTips, clear <= 0);
  screens::SetText(txtRotationCountTips, std::to_string(rotate));
  screens::SetText(txtRemoveCountTips, std::to_string(clear));
  // The hint stock belongs to HelpMgr, not to the item proxy, but it is refreshed by the same
  // GameItemRefresh message.
  int hints = HelpMgr::Instance().HintStock();
  screens::SetActive(hintAdsTips, hints <= 0);
  screens::SetText(txtHintCountTips, std::to_string(hints));
}

void MainWin_MainPanel::RefreshItemSelectTips(const SendArgs&) {
  auto& gm = GameMgr::Instance();
  // The selection is read from the proxy each time, and no proxy counts as nothing selected.
  const GameItem* selected = gm.itemProxy ? gm.itemProxy->curSelectItem : nullptr;
  if (selected) {
    screens::SetActive(txtItemTips, true);
    screens::SetText(txtItemTips, kItemHint);
  } else {
    screens::SetActive(txtItemTips, false);
  }
  // Both marks are set on each refresh, so moving the selection from Rotate to Clear turns one off
  // and the other on; with nothing selected both go off.
  screens::SetActive(rotationSelectTips, selected && selected->itemType == GameItemType::Rotate);
  screens::SetActive(removeSelectTips, selected && selected->itemType == GameItemType::Clear);
}

void MainWin_MainPanel::OnClick_RotationItem() { OnClickItem(GameItemType::Rotate, kRotateAdName); }

void MainWin_MainPanel::OnClick_RemoveItem() { OnClickItem(GameItemType::Clear, kRemoveAdName); }

// Shared path of the two item buttons. With a count of 2 the tap selects the item at once; with 0
// it asks for the advertisement under adName, and GrantItem makes the count 1 and selects.
void MainWin_MainPanel::OnClickItem(GameItemType type, const char* adName) {
  auto& gm = GameMgr::Instance();
  if (!gm.itemProxy) return;
  // This branch returns before the tutorial step below, so a tap that leads to an advertisement
  // does not move the lesson's pointer.
  if (CountOf(type) <= 0) {
    // Bought with an advertisement; that is all this tap does.
    AdManager::ShowRewardAD(
        adName, [type] { GrantItem(type); }, nullptr);
    return;
  }
  // Whether the item ends up selected shows in curSelectItem, which RefreshItemSelectTips reads
  // when ItemTipsRefresh arrives.
  gm.itemProxy->TrySelectItem(type);
  auto& tutorial = TutorialMgr::Instance();
  // The button pointer is switched off first and the tile pointer set second; in the other order
  // the hide message would also take away the new pointer, since the main window has just one.
  if (tutorial.InTutorial) {
    // The lesson moves on from the button to the character the item is meant for.
    tutorial.TryShowItemTips(false, int(type));
    tutorial.PointAtTile(type == GameItemType::Rotate ? TutorialMgr::kRotateLessonTile
                                                      : TutorialMgr::kHammerLessonTile);
  }
}

// Loads the level again through the same call as the debug panel's first custom button.
void MainWin_MainPanel::OnClick_Restart() { GameMgr::Instance().LoadLevel(); }

void MainWin_MainPanel::OnClick_Hint() {
  auto& help = HelpMgr::Instance();
  // A stock of zero or less leads to the advertisement, and the tap does nothing else; the hint
  // then comes from the callback.
  if (help.HintStock() <= 0) {
    AdManager::ShowRewardAD(
        HelpMgr::kHintAdName,
        [] {
          auto& h = HelpMgr::Instance();
          // The stock is read again here instead of assumed to be 0, so a change made since the
          // tap is kept. From 0 it becomes 1 before ShowHint runs.
          h.SetHintStock(h.HintStock() + 1);
          h.ShowHint();
        },
        nullptr);
    return;
  }
  help.ShowHint();
}

void MainWin_MainPanel::OnClick_Undo() { HelpMgr::Instance().Undo(); }

void MainWin_MainPanel::OnClick_Levels() {
  // Not in the middle of a move or a lesson: the pick reloads the board.
  if (TutorialMgr::Instance().InTutorial || !LiveBoard::AtRest()) return;
  WindowMgr::Instance().OpenWindow(LevelSelectWindow::kName);
}

void MainWin_MainPanel::TryUnLockItem(const SendArgs& _objs) {
  if (_objs.Get<int>(0) == 0) {
    // The flag matters as much as the button: without it the next SetItemButton message with true
    // would hide the button again.
    itemStatus_1 = true;
    screens::SetActive(btnRotation, true);
  } else {
    itemStatus_2 = true;
    screens::SetActive(btnRemove, true);
  }
}

void MainWin_MainPanel::TrySetItemButton(const SendArgs& _objs) {
  bool show = _objs.Get<bool>(0);
  // The flags keep a locked button hidden even when the message says show. At level 4, true brings
  // back the rotate button but not the hammer, unless a reveal has unlocked it.
  screens::SetActive(btnRotation, show && itemStatus_1);
  screens::SetActive(btnRemove, show && itemStatus_2);
  // Hints and undo step aside while a tutorial step runs, like the items.
  screens::SetActive(btnHint, show);
  // Undo and hint have no unlock flag, so they simply follow the message.
  screens::SetActive(btnUndo, show);
}
