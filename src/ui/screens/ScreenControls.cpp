/*
 * Routes the ad manager's no-ad message to the tip window, when Instance() yields one.
 */
#include "ui/screens/ScreenControls.h"

#include "sdk/ads/AdManager.h"
#include "ui/CVMsgTipWindow.h"

namespace screens {

void InstallAdTip() {
  AdManager::SetShowNoAdTip([](const std::string& text) {
    if (auto tip = CVMsgTipWindow::Instance()) tip->ShowTip(text);
  });
}

}  // namespace screens
