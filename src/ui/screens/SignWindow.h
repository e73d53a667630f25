// The daily sign-in calendar: one row per day in a grid, each showing its reward and whether it
// is claimed, claimable today or still locked. Tapping the claim button of today's row pays it.
//
//   WindowMgr::Instance().OpenWindow<SignWindow>();
#pragma once

#include <memory>
#include <vector>

#include "core/Send.h"
#include "engine/math.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "ui/screens/SignItemView.h"
#include "ui/BaseWindow.h"

class SignWindow : public BaseWindowWrapper<SignWindow> {
 public:
  SignWindow() = default;
  // A copy takes the layout settings only; rows and controls belong to each window.
  SignWindow(const SignWindow& o) : BaseWindowWrapper<SignWindow>(o), columns(o.columns), spacing(o.spacing) {}

  // Row views in day order; rows beyond the calendar are kept hidden.
  std::vector<std::unique_ptr<SignItemView>> signProxyList;
  engine::Ref<engine::GameObject> dayPrefab;        // "panelDay/dayPrefab", hidden template row
  engine::Ref<engine::GameObject> transListParent;  // "panelDay"
  engine::Ref<engine::Button> btnClose;             // "btnClose"

  // Grid of the rows: cells per line, and the gap between cells in canvas units. The template
  // row's own place is the first cell.
  int columns = 4;
  engine::Vector2 spacing{24, 24};

  void InitCtrl() override;
  // Brings the days up to today's date first, so a calendar opened on a later day than the
  // last check offers that day's claim.
  void OnPreOpen() override;
  void OnOpen() override {}
  void InitMsg() override;
  void ClearMsg() override;

  // Binds row i to day i of the calendar, making rows as needed; the states are shown as
  // they stand.
  void RefreshList();
  void OnSignDayChange(const SendArgs& objs);
  void OnCloseClick();

 private:
  void PlaceRow(engine::GameObject& row, int index, int count) const;
  engine::ListenerId closeListener_ = 0;
};
