/*
 * Builds the snapshot from the window manager's lists: the open names give the windows and their
 * order, and `allList` gives the objects whose active labels are read. The level and moves come
 * from the main window's panel.
 */
#include "ui/VisibleTexts.h"

#include "engine/ui.h"
#include "ui/BaseWindow.h"
#include "ui/WindowMgr.h"
#include "ui/screens/MainWindow.h"
#include "ui/screens/MainWin_MainPanel.h"

namespace VisibleTexts {

nlohmann::ordered_json Snapshot() {
  // Level and moves start as null and stay so while the main window is closed or lacks its panel
  // or label.
  nlohmann::ordered_json j{{"level", nullptr}, {"moves", nullptr}, {"windows", nlohmann::ordered_json::object()}};
  auto& wm = WindowMgr::Instance();
  for (const std::string& name : wm.OpenWindowNames()) {
    auto it = wm.allList.find(name);
    if (it == wm.allList.end() || !it->second) continue;
    auto texts = nlohmann::ordered_json::array();
    for (auto& t : it->second->gameObject()->GetComponentsInChildren<engine::Text>())
      if (t && t->isActiveAndEnabled() && !t->text().empty()) texts.push_back(t->text());
    j["windows"][name] = texts;
  }
  if (wm.IsOpen("MainWindow"))
    if (auto main = wm.allList["MainWindow"]; main)
      if (auto* mw = dynamic_cast<MainWindow*>(main.get()); mw && mw->mainPanel) {
        if (mw->mainPanel->txtLevel) j["level"] = mw->mainPanel->txtLevel->text();
        if (mw->mainPanel->txtMoves) j["moves"] = mw->mainPanel->txtMoves->text();
      }
  return j;
}

}  // namespace VisibleTexts
