#include "ui/screens/SettingWindow.h"

#include "engine/registry.h"
#include "progression/SettingsMgr.h"
#include "refdata/LanguageMgr.h"
#include "sdk/ads/ConsentMgr.h"
#include "ui/screens/ScreenControls.h"

HEXODUS_COMPONENT(SettingWindow);

namespace {
constexpr const char* kOwner = "SettingWindow";

SettingWindow::Switch FindSwitch(engine::GameObject* root, const std::string& path) {
  SettingWindow::Switch s;
  s.button = screens::FindControl<engine::Button>(root, path, kOwner);
  s.image = Util::GetChildControl<engine::Image>(root, path);
  s.text = Util::GetChildControl<engine::Text>(root, path + "/Text");
  return s;
}

void ShowSwitch(SettingWindow::Switch& s, bool on) {
  if (s.image) Util::SetSprite(s.image.get(), on ? "btn_green" : "btn_gray");
  screens::SetText(s.text, on ? "On" : "Off");
}

void Wire(SettingWindow::Switch& s, std::function<void()> fn) { s.click = screens::AddClick(s.button, std::move(fn)); }
}  // namespace

void SettingWindow::InitCtrl() {
  auto* go = gameObject();
  music = FindSwitch(go, "panel/rowMusic/btnMusic");
  sound = FindSwitch(go, "panel/rowSound/btnSound");
  vibration = FindSwitch(go, "panel/rowVibration/btnVibration");
  for (const auto& [code, name] : LanguageMgr::Codes())
    languageButtons.emplace_back(code,
                                 screens::FindControl<engine::Button>(go, "panel/languages/lang_" + name, kOwner));
  btnPrivacy = screens::FindControl<engine::Button>(go, "panel/btnPrivacy", kOwner);
  btnClose = screens::FindControl<engine::Button>(go, "panel/btnClose", kOwner);
}

void SettingWindow::InitMsg() {
  auto& settings = SettingsMgr::Instance();
  Wire(music, [this, &settings] {
    settings.SetOpenMusic(!settings.OpenMusic());
    Refresh();
  });
  Wire(sound, [this, &settings] {
    settings.SetOpenSound(!settings.OpenSound());
    Refresh();
  });
  Wire(vibration, [this, &settings] {
    settings.SetOpenVirate(!settings.OpenVirate());
    Refresh();
  });
  languageClicks_.clear();
  for (auto& [code, button] : languageButtons) {
    int c = code;
    languageClicks_.push_back(screens::AddClick(button, [this, c] {
      // Every bound label re-renders in the new language at once.
      LanguageMgr::Instance().SwitchLanguage(c);
      Refresh();
    }));
  }
  privacyClick_ = screens::AddClick(btnPrivacy, [] { Corvalt::Bundles::Internal::GDPR::ConsentMgr::Instance().ShowPrivacyOptions(); });
  closeClick_ = screens::AddClick(btnClose, [this] { CloseWindow(); });
}

void SettingWindow::ClearMsg() {
  for (Switch* s : {&music, &sound, &vibration}) screens::RemoveClick(s->button, s->click);
  for (size_t i = 0; i < languageButtons.size() && i < languageClicks_.size(); ++i)
    screens::RemoveClick(languageButtons[i].second, languageClicks_[i]);
  languageClicks_.clear();
  screens::RemoveClick(btnPrivacy, privacyClick_);
  screens::RemoveClick(btnClose, closeClick_);
}

void SettingWindow::Refresh() {
  auto& settings = SettingsMgr::Instance();
  ShowSwitch(music, settings.OpenMusic());
  ShowSwitch(sound, settings.OpenSound());
  ShowSwitch(vibration, settings.OpenVirate());
  int cur = LanguageMgr::Instance().CurLang();
  for (auto& [code, button] : languageButtons)
    if (button)
      if (auto img = button->gameObject()->GetComponent<engine::Image>())
        Util::SetSprite(img.get(), code == cur ? "btn_green" : "btn_gray");
}
