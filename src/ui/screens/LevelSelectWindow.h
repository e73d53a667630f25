// The level select: every first-pass level the player has reached, each with the fewest moves
// it was won in. Picking one replays it (the current level is simply played again).
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "ui/BaseWindow.h"

class LevelSelectWindow : public BaseWindowWrapper<LevelSelectWindow> {
 public:
  static constexpr const char* kName = "LevelSelectWindow";
  static constexpr const char* kTitle = "Choose a level";
  static constexpr int kColumns = 5;

  engine::Ref<engine::Text> txtTitle;          // "Root/bg/bg_box/title"
  engine::Ref<engine::Button> btnClose;        // "Root/bg/bg_box/btnClose"
  engine::Ref<engine::GameObject> grid;        // "Root/bg/bg_box/grid"
  engine::Ref<engine::GameObject> itemTemplate;  // "Root/bg/bg_box/grid/item", hidden; copied per level

  void InitCtrl() override;
  void OnPreOpen() override;
  void OnOpen() override {}
  void InitMsg() override;
  void ClearMsg() override;

  // Replays `level` (closing the window first).
  void OnPick(int level);

  // {"level_select": {"open", "entries": [{"level", "best"}]}} for the exit snapshot.
  static nlohmann::ordered_json StateJson();
  static void RegisterState();

 private:
  void Rebuild();
  std::vector<engine::Ref<engine::GameObject>> entries_;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::ListenerId>> clicks_;
  engine::ListenerId closeClick_ = 0;
};
