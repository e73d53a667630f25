// The settings window, opened from the gear on the main screen: switches for music, sound and
// vibration, the language list, and the privacy choices (the consent form again). The board
// underneath is not touched; closing the window leaves the game exactly as it was.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "ui/BaseWindow.h"

class SettingWindow : public BaseWindowWrapper<SettingWindow> {
 public:
  struct Switch {
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> image;
    engine::Ref<engine::Text> text;
    engine::ListenerId click = 0;
  };
  Switch music, sound, vibration;
  // One button per language, in the order the language manager lists them: (code, button).
  std::vector<std::pair<int, engine::Ref<engine::Button>>> languageButtons;
  engine::Ref<engine::Button> btnPrivacy, btnClose;

  void InitCtrl() override;
  void OnPreOpen() override { Refresh(); }
  void OnOpen() override {}
  void OnClose() override { BaseWindow::OnClose(); }
  void InitMsg() override;
  void ClearMsg() override;

  // Shows the stored switches and the current language.
  void Refresh();

 private:
  std::vector<engine::ListenerId> languageClicks_;
  engine::ListenerId privacyClick_ = 0, closeClick_ = 0;
};
