/*
 * Wires a panel of cheat buttons to the game flow: level jumps, forced results, extra items and
 * moves. The constructor finds the buttons and hides the panel, InitMsg attaches the handlers, and
 * the show button then toggles the panel. Listeners are kept as pairs of button and id, so
 * ClearMsg can undo exactly what InitMsg added, and the destructor calls it because the handlers
 * capture this.
 */
#include "ui/screens/MainWin_DebugPanel.h"

#include "engine/log.h"
#include "gameflow/GameMgr.h"
#include "sdk/SDKBundleSettings.h"
#include "ui/WindowMgr.h"
#include "ui/screens/ScreenControls.h"

namespace {
constexpr const char* kMainWinDebugPanelOwner = "MainWin_DebugPanel";
}

MainWin_DebugPanel::MainWin_DebugPanel(engine::GameObject* panel) {
  // Without a panel the button references and the list stay empty, and InitMsg then adds nothing.
  if (!panel) return;
  ItemGO = panel->ref();
  Trans = engine::Ref<engine::Transform>(&panel->transform());
  btnNextLevel = screens::FindControl<engine::Button>(panel, "btnNextLevel", kMainWinDebugPanelOwner);
  btnPreLevel = screens::FindControl<engine::Button>(panel, "btnPreLevel", kMainWinDebugPanelOwner);
  btnVictory = screens::FindControl<engine::Button>(panel, "btnVictory", kMainWinDebugPanelOwner);
  btnDefeat = screens::FindControl<engine::Button>(panel, "btnDefeat", kMainWinDebugPanelOwner);
  // A matching child without a Button is skipped and takes no index, so OnCustom's numbers count
  // buttons, not children.
  for (auto& child : panel->transform().children())
    if (child->name().find("Custom") != std::string::npos)
      if (auto b = child->GetComponent<engine::Button>()) btnCustomList.push_back(b);
  // The show button lives beside the panel, not in it, so it stays reachable while the panel is
  // hidden.
  if (engine::Transform* parent = panel->transform().parent())
    btnShow = screens::FindControl<engine::Button>(parent->gameObject(), "btnHide", kMainWinDebugPanelOwner);
  _Settings = Corvalt::Bundles::Internal::SDKBundle::SDKSettings();

  panel->SetActive(false);
  // Without the frame-rate switch the panel cannot even be opened.
  screens::SetActive(btnShow, !(_Settings && !_Settings->enableFPS));
}

MainWin_DebugPanel::~MainWin_DebugPanel() { ClearMsg(); }

void MainWin_DebugPanel::InitMsg() {
  // A filled list means the handlers are already attached; a second call would make each tap act
  // twice.
  if (!listeners_.empty()) return;
  auto add = [this](const engine::Ref<engine::Button>& b, std::function<void()> fn) {
    if (b) listeners_.emplace_back(b, b->onClick.AddListener(std::move(fn)));
  };
  add(btnShow, [this] { OnShowClick(); });
  add(btnNextLevel, [this] { OnNextLevel(); });
  add(btnPreLevel, [this] { OnPreLevel(); });
  add(btnVictory, [this] { OnVictory(); });
  add(btnDefeat, [this] { OnDefeat(); });
  // The index is captured by value, since the loop variable is gone by the time a button is
  // tapped.
  for (size_t i = 0; i < btnCustomList.size(); ++i) add(btnCustomList[i], [this, i] { OnCustom(int(i)); });
}

void MainWin_DebugPanel::ClearMsg() {
  for (auto& [b, id] : listeners_)
    if (b) b->onClick.RemoveListener(id);
  listeners_.clear();
}

void MainWin_DebugPanel::OnShowClick() {
  if (ItemGO) ItemGO->SetActive(!ItemGO->activeSelf());
}

void MainWin_DebugPanel::OnNextLevel() {
  engine::Log::Info("尝试进入下一关");
  auto& gm = GameMgr::Instance();
  gm.Level_Win();
  // Loading comes last, so the board is loaded from the state that Level_Win left.
  gm.LoadLevel();
}

void MainWin_DebugPanel::OnPreLevel() {
  engine::Log::Info("尝试进入上一关");
  auto& gm = GameMgr::Instance();
  gm.Debug_Level_Pre();
  gm.LoadLevel();
}

void MainWin_DebugPanel::OnVictory() {
  engine::Log::Info("尝试直接胜利");
  WindowMgr::Instance().OpenWindow("VictoryWindow");
  // Unlike OnNextLevel, this does not load a level itself.
  GameMgr::Instance().Level_Win();
}

void MainWin_DebugPanel::OnDefeat() {
  engine::Log::Info("尝试直接失败");
  WindowMgr::Instance().OpenWindow("DefeatWindow");
}

void MainWin_DebugPanel::OnCustom(int index) {
  auto& gm = GameMgr::Instance();
  // The cheat depends on the button's place in the template: swapping the first two custom buttons
  // would swap restart and the extra Rotate.
  switch (index) {
    case 0:
      gm.LoadLevel();
      break;
    case 1:
      if (gm.itemProxy) gm.itemProxy->ChangeItemCount(GameItemType::Rotate, 1);
      break;
    case 2:
      if (gm.itemProxy) gm.itemProxy->ChangeItemCount(GameItemType::Clear, 1);
      break;
    case 3:
      gm.ChangeClickCount(5);
      break;
    case 4:
      gm.ChangeClickCount(-5);
      break;
    default:
      break;  // more custom buttons than cheats: the extra ones do nothing
  }
}
