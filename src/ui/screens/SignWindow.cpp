/*
 * Fills a grid with one row per day from the sign-in manager's list. Opening the window first has
 * the manager work out the states and then binds the rows, while a sign-day message only binds
 * them again. InitMsg and ClearMsg are a pair: what the first adds, the second takes away.
 */
#include "ui/screens/SignWindow.h"

#include <algorithm>

#include "core/Util.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "progression/SignMgr.h"
#include "ui/GridLayout.h"
#include "ui/WindowMgr.h"

HEXODUS_COMPONENT(SignWindow, [](SignWindow& w, engine::FieldReader& f) {
  // Keeps at least one cell per line, whatever the setting says.
  w.columns = std::max(1, f.Int("columns", w.columns));
  w.spacing = f.Vec2("spacing", w.spacing);
});

void SignWindow::InitCtrl() {
  engine::GameObject* root = gameObject();
  btnClose = Util::GetChildControl<engine::Button>(root, "btnClose");
  dayPrefab = Util::GetChildObject(root, "panelDay/dayPrefab");
  // Hidden because it lies in the same panel as the rows copied from it.
  Util::SetExpandActive(dayPrefab, false);
  transListParent = Util::GetChildObject(root, "panelDay");
  if (!dayPrefab || !transListParent) engine::Log::Error("SignWindow: no row template \"panelDay/dayPrefab\"");
}

void SignWindow::OnPreOpen() {
  // Only here: during a claim the count changes before the claim date does, and a full
  // refresh in between would offer the next day at once.
  SignMgr::Instance().RefreshList();
  RefreshList();
}

void SignWindow::InitMsg() {
  if (btnClose) closeListener_ = btnClose->onClick.AddListener([this] { OnCloseClick(); });
  Send::RegisterMsg(SendType::SignDayChange, BroadcastCallBack::Of(this, &SignWindow::OnSignDayChange));
}

void SignWindow::ClearMsg() {
  if (btnClose) btnClose->onClick.RemoveListener(closeListener_);
  closeListener_ = 0;
  Send::UnregisterMsg(SendType::SignDayChange, BroadcastCallBack::Of(this, &SignWindow::OnSignDayChange));
}

void SignWindow::RefreshList() {
  // A copy, so the length and order hold for the whole loop; its shared pointers still lead to the
  // manager's own entries.
  const auto list = SignMgr::Instance().signInfoList;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i >= signProxyList.size()) {
      // Rows that exist are bound even without a template; only making a new one needs it.
      if (!dayPrefab || !transListParent) break;
      auto row = engine::GameObject::Instantiate(*dayPrefab, &transListParent->transform(), false);
      signProxyList.push_back(std::make_unique<SignItemView>(row));
    }
    if (auto* row = signProxyList[i]->signGo.get()) PlaceRow(*row, int(i), int(list.size()));
    signProxyList[i]->SetData(list[i]);
  }
  // Rows left over from a longer list lose their day and are hidden.
  for (size_t i = list.size(); i < signProxyList.size(); ++i) signProxyList[i]->ClearData();
}

void SignWindow::PlaceRow(engine::GameObject& row, int index, int count) const {
  ui_layout::PlaceInGrid(row, dayPrefab.get(), index, count, columns, spacing);
}

void SignWindow::OnSignDayChange(const SendArgs&) { RefreshList(); }

void SignWindow::OnCloseClick() { WindowMgr::Instance().CloseWindow<SignWindow>(); }
