/*
 * Reports the tutorial's flags and what the main window shows, reading texts and visibility from
 * the live controls. The tutorial and panel parts reach the window through one lookup that gives
 * null until it exists, and each leaves out the details it cannot read then. Snapshot joins the
 * two with the rate count, and Register offers the result to StateOut behind a check made at each
 * call.
 */
#include "driver/ScreensState.h"

#include "core/GameHost.h"
#include "gameflow/MapViewMgr.h"
#include "gameflow/TutorialMgr.h"
#include "progression/RateMgr.h"
#include "ui/WindowMgr.h"
#include "ui/screens/MainWindow.h"
#include "ui/screens/ScreenControls.h"

namespace ScreensState {

namespace {
// The main window when it has been created; never creates it.
MainWindow* ExistingMainWindow() {
  auto& all = WindowMgr::Instance().allList;
  auto it = all.find("MainWindow");
  // An entry can be present and hold null, so both cases count as not created.
  if (it == all.end() || !it->second) return nullptr;
  return dynamic_cast<MainWindow*>(it->second.get());
}

nlohmann::ordered_json PointerJson(const MainWindow* win) {
  nlohmann::ordered_json j;
  // Written before the early returns, so "shown" is there even without a window.
  j["shown"] = win && win->PointerShown();
  if (!win || !win->PointerShown()) return j;
  // A tipsItem of 0 or more means the pointer is on an item button: 0 gives btnRotation, a higher
  // value btnRemove. Only a negative one goes on to the target.
  if (win->tipsItem >= 0) {
    j["button"] = win->tipsItem == 0 ? "btnRotation" : "btnRemove";
    return j;
  }
  if (!win->tipsTarget) return j;
  // The target is compared by address with each tile's transform, and a match is reported by its
  // board position, such as [2, 3]. Without a match the object's name is used.
  if (auto& view = MapViewMgr::Instance().curLevelView)
    for (auto& [v2, tile] : view->tileViews)
      if (tile && tile->Trans && tile->Trans.get() == win->tipsTarget.get()) {
        j["tile"] = {v2.x, v2.y};
        return j;
      }
  j["object"] = win->tipsTarget->gameObject()->name();
  return j;
}

nlohmann::ordered_json ItemJson(bool unlocked, const engine::Ref<engine::Button>& btn,
                                const engine::Ref<engine::Text>& count, const engine::Ref<engine::GameObject>& ads,
                                const engine::Ref<engine::GameObject>& select) {
  // Pairs that begin with a string make this nested list a JSON object, not an array.
  return {{"unlocked", unlocked},
          {"visible", screens::IsActive(btn)},
          {"count_text", screens::TextOf(count)},
          {"ads_badge", screens::IsActive(ads)},
          {"selected", screens::IsActive(select)}};
}
}  // namespace

nlohmann::ordered_json TutorialJson() {
  auto& t = TutorialMgr::Instance();
  nlohmann::ordered_json j;
  j["isShowInSameLevel"] = t.isShowInSameLevel;
  j["isShow"] = t.isShow;
  j["isItem"] = t.isItem;
  j["InTutorial"] = t.InTutorial;
  j["pointer"] = PointerJson(ExistingMainWindow());
  return j;
}

nlohmann::ordered_json MainPanelJson() {
  nlohmann::ordered_json j;
  MainWindow* win = ExistingMainWindow();
  j["open"] = WindowMgr::Instance().IsOpen("MainWindow");
  // Without the window or its panel the result holds "open" alone, so a reader must expect the
  // other keys to be missing.
  if (!win || !win->mainPanel) return j;
  const MainWin_MainPanel& p = *win->mainPanel;
  j["level_text"] = screens::TextOf(p.txtLevel);
  j["moves_text"] = screens::TextOf(p.txtMoves);
  j["item_hint"] = screens::IsActive(p.txtItemTips) ? nlohmann::ordered_json(screens::TextOf(p.txtItemTips))
                                                    : nlohmann::ordered_json(nullptr);
  j["rotation"] =
      ItemJson(p.itemStatus_1, p.btnRotation, p.txtRotationCountTips, p.rotationAdsTips, p.rotationSelectTips);
  j["remove"] = ItemJson(p.itemStatus_2, p.btnRemove, p.txtRemoveCountTips, p.removeAdsTips, p.removeSelectTips);
  j["restart_visible"] = screens::IsActive(p.btnRestart);
  return j;
}

nlohmann::ordered_json Snapshot() {
  nlohmann::ordered_json j;
  j["tutorial"] = TutorialJson();
  j["main_panel"] = MainPanelJson();
  j["rate_count"] = RateMgr::Instance().RateCount();
  return j;
}

void Register() {
  // The contributor list lives for the process. The screens report once the main window exists.
  static const bool once = (StateOut::Register("", [] {
                              return WindowMgr::HasInstance() && ExistingMainWindow()
                                         ? Snapshot()
                                         : nlohmann::ordered_json::object();
                            }),
                            true);
  (void)once;
}

}  // namespace ScreensState
