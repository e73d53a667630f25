/*
 * Fills a grid with one cell per reached level by copying a hidden template, and starts a replay
 * of the level whose cell is tapped. The cells and their click listeners are made in Rebuild,
 * which runs before each opening, so new levels and better results show up then; the close button
 * is wired separately in InitMsg. entries_ and clicks_ belong together: both are emptied before
 * new cells are made. The JSON snapshot is built from GameMgr and WindowMgr alone, so it needs no
 * window instance.
 */
#include "ui/screens/LevelSelectWindow.h"

#include <string>

#include "core/GameHost.h"
#include "engine/registry.h"
#include "gameflow/GameMgr.h"
#include "ui/WindowMgr.h"
#include "ui/screens/ScreenControls.h"

HEXODUS_COMPONENT(LevelSelectWindow);

namespace {
constexpr const char* kLevelSelectOwner = "LevelSelectWindow";
// The grid's cells, in the template's units.
constexpr float kCellWidth = 150.0f;
constexpr float kCellHeight = 130.0f;
}  // namespace

void LevelSelectWindow::InitCtrl() {
  engine::GameObject* go = gameObject();
  txtTitle = screens::FindControl<engine::Text>(go, "Root/bg/bg_box/title", kLevelSelectOwner);
  btnClose = screens::FindControl<engine::Button>(go, "Root/bg/bg_box/btnClose", kLevelSelectOwner);
  grid = screens::FindObject(go, "Root/bg/bg_box/grid", kLevelSelectOwner);
  itemTemplate = screens::FindObject(go, "Root/bg/bg_box/grid/item", kLevelSelectOwner);
  // The template sits inside the grid it fills, so it is hidden here and each copy is switched on
  // by itself.
  screens::SetActive(itemTemplate, false);
}

void LevelSelectWindow::OnPreOpen() { Rebuild(); }

void LevelSelectWindow::InitMsg() {
  closeClick_ = screens::AddClick(btnClose, [this] { CloseWindow(); });
}

void LevelSelectWindow::ClearMsg() {
  screens::RemoveClick(btnClose, closeClick_);
  // Cell listeners go too, and only Rebuild adds them again, not InitMsg.
  for (auto& [button, id] : clicks_) screens::RemoveClick(button, id);
  clicks_.clear();
}

void LevelSelectWindow::Rebuild() {
  for (auto& [button, id] : clicks_) screens::RemoveClick(button, id);
  clicks_.clear();
  // Old cells go only after their listeners are removed; without this step a second opening would
  // stack new cells on the old ones.
  for (auto& e : entries_)
    if (e) engine::GameObject::Destroy(e);
  entries_.clear();
  // With the grid or the template missing the window stays empty, but the old cells are already
  // gone.
  if (!grid || !itemTemplate) return;
  screens::SetText(txtTitle, kTitle);
  auto& gm = GameMgr::Instance();
  const int highest = gm.HighestReached();
  for (int level = 1; level <= highest; ++level) {
    auto item = engine::GameObject::Instantiate(*itemTemplate, &grid->transform());
    item->SetName("Level_" + std::to_string(level));
    item->SetActive(true);
    if (auto* rect = dynamic_cast<engine::RectTransform*>(&item->transform())) {
      int col = (level - 1) % kColumns, row = (level - 1) / kColumns;
      // Columns are centred on the grid's anchor and rows grow downwards. Level 7 gives col 1 and
      // row 1, so x = (1 - 2) * 150 = -150 and y = -130; level 3 lands in the middle of the top
      // row at (0, 0).
      rect->SetAnchoredPosition({(float(col) - (kColumns - 1) * 0.5f) * kCellWidth, -float(row) * kCellHeight});
    }
    screens::SetText(Util::GetChildControl<engine::Text>(item.get(), "number"), std::to_string(level));
    int best = GameMgr::BestMoves(level);
    auto bestText = Util::GetChildControl<engine::Text>(item.get(), "best");
    // A best of zero or less counts as no recorded result and shows a dash.
    if (best > 0)
      Util::SetTextFormatArgs(bestText.get(), "{0} Moves", best);
    else
      screens::SetText(bestText, "-");
    auto button = item->GetComponent<engine::Button>();
    clicks_.emplace_back(button, screens::AddClick(button, [this, level] { OnPick(level); }));
    entries_.push_back(item);
  }
}

void LevelSelectWindow::OnPick(int level) {
  // After closing, only the by-value level and the GameMgr singleton are used, so nothing here
  // relies on the cells or their listeners still existing.
  CloseWindow();
  GameMgr::Instance().StartReplay(level);
}

nlohmann::ordered_json LevelSelectWindow::StateJson() {
  auto& gm = GameMgr::Instance();
  nlohmann::ordered_json ls;
  ls["open"] = WindowMgr::Instance().IsOpen(kName);
  ls["replay"] = gm.IsReplay() ? nlohmann::ordered_json(gm.replayMap()) : nlohmann::ordered_json(nullptr);
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (int level = 1; level <= gm.HighestReached(); ++level) {
    int best = GameMgr::BestMoves(level);
    // A level without a recorded result gets null rather than 0.
    entries.push_back({{"level", level}, {"best", best > 0 ? nlohmann::ordered_json(best) : nullptr}});
  }
  ls["entries"] = entries;
  nlohmann::ordered_json j;
  j["level_select"] = ls;
  return j;
}

void LevelSelectWindow::RegisterState() {
  // The static's initialiser runs once per process, so the main panel can call this each time it
  // joins without registering twice.
  static const bool once = (StateOut::Register("", StateJson), true);
  (void)once;
}
