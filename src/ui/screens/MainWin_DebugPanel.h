// The developer panel of the main screen: level jumps, instant results and item and move
// cheats. The main window builds it only when the SDK settings switch the frame-rate overlay on
// (`enableFPS`), which is how test builds are made; release builds never show it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui_events.h"

namespace Corvalt::Bundles::Internal {
struct SDKBundleSettings;
}

class MainWin_DebugPanel {
 public:
  // Buttons on the panel; the show button "btnHide" is the panel's sibling.
  explicit MainWin_DebugPanel(engine::GameObject* panel);
  ~MainWin_DebugPanel();
  MainWin_DebugPanel(const MainWin_DebugPanel&) = delete;
  MainWin_DebugPanel& operator=(const MainWin_DebugPanel&) = delete;

  engine::Ref<engine::GameObject> ItemGO;
  engine::Ref<engine::Transform> Trans;
  engine::Ref<engine::Button> btnNextLevel;
  engine::Ref<engine::Button> btnPreLevel;
  engine::Ref<engine::Button> btnVictory;
  engine::Ref<engine::Button> btnDefeat;
  // Every direct child whose name contains "Custom", in child order: restart, one more Rotate,
  // one more Clear, five more moves, five fewer moves.
  std::vector<engine::Ref<engine::Button>> btnCustomList;
  engine::Ref<engine::Button> btnShow;
  std::shared_ptr<const Corvalt::Bundles::Internal::SDKBundleSettings> _Settings;
  std::string errorMessage = "作弊组件启用，关闭fps显示的正式版会自动禁用";
  std::string tipsMessage = "作弊组件已加载，根据设置未启用";

  void InitMsg();
  void ClearMsg();

  void OnShowClick();
  void OnNextLevel();
  void OnPreLevel();
  void OnVictory();
  void OnDefeat();
  void OnCustom(int index);

 private:
  std::vector<std::pair<engine::Ref<engine::Button>, engine::ListenerId>> listeners_;
};
