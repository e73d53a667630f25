// The settings window: opened from the gear, its switches stored under the settings keys, the
// language list re-rendering the screen, the privacy choices reopening the consent form, and a
// board left exactly as it was.
#include "core/GameHost.h"
#include "core/Util.h"
#include "progression/ProgressionState.h"
#include "progression/SettingsMgr.h"
#include "refdata/LanguageMgr.h"
#include "screens_fixture.h"
#include "sdk/services/SdkServices.h"
#include "ui/screens/SettingWindow.h"

namespace screentest {
namespace {

class SettingWindowTest : public ScreensTest {
 protected:
  nlohmann::ordered_json Board() {
    auto s = StateOut::Collect();
    return {s["characters"], s["left_moves"], s["level_total"], s["items"]};
  }
};

TEST_F(SettingWindowTest, SwitchesAndLanguageAreStoredAndTheBoardIsUntouched) {
  RegisterProgressionStateOut();  // the executable's "settings" report
  Boot({.level = 3});
  auto before = Board();
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnSettings"));
  EXPECT_TRUE(IsOpen("SettingWindow"));
  LetOpen();

  struct Case {
    const char* button;
    std::string key;
  } cases[] = {{"panel/rowMusic/btnMusic", "OpenMusic"},
               {"panel/rowSound/btnSound", "OpenSound"},
               {"panel/rowVibration/btnVibration", "OpenVirate"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(TapUi("SettingWindow", c.button));
    EXPECT_EQ(game->store().GetInt(c.key, -1), 0);
    auto label = Util::GetChildControl<engine::Text>(SettingWindow::Instance()->gameObject(), std::string(c.button) + "/Text");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Off");
  }
  ASSERT_TRUE(TapUi("SettingWindow", "panel/languages/lang_de"));
  EXPECT_EQ(game->store().GetInt(LanguageMgr::CUR_LANGUAGE_KEY, 0), 15);
  EXPECT_EQ(panel().txtLevel->text(), "Level 3");  // German keeps the word; the moves are Züge
  EXPECT_NE(panel().txtMoves->text().find("Züge"), std::string::npos) << panel().txtMoves->text();
  auto label = Util::GetChildControl<engine::Text>(SettingWindow::Instance()->gameObject(), "panel/rowMusic/btnMusic/Text");
  EXPECT_EQ(label->text(), "Aus");

  ASSERT_TRUE(TapUi("SettingWindow", "panel/btnClose"));
  RunFor(0.5);
  EXPECT_FALSE(IsOpen("SettingWindow"));
  EXPECT_EQ(Board(), before);
  auto settings = StateOut::Collect()["settings"];
  EXPECT_EQ(settings, (nlohmann::ordered_json{{"music", false}, {"sound", false}, {"vibration", false}, {"language", "de"}}));

  // A restart keeps all of it.
  Boot({}, game->storePtr());
  EXPECT_EQ(StateOut::Collect()["settings"], settings);
  EXPECT_NE(panel().txtMoves->text().find("Züge"), std::string::npos);
}

TEST_F(SettingWindowTest, PrivacyChoicesShowTheConsentFormAgain) {
  Boot({.level = 3});
  auto* consent = sdk_services::LocalConsent();
  ASSERT_NE(consent, nullptr);
  EXPECT_FALSE(consent->form().visible);
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnSettings"));
  LetOpen();
  ASSERT_TRUE(TapUi("SettingWindow", "panel/btnPrivacy"));
  EXPECT_TRUE(consent->form().visible);
  consent->Decline();
  RunFor(0.1);
  EXPECT_FALSE(consent->form().visible);
  EXPECT_EQ(game->store().GetInt(sdk_services::LocalConsentPlatform::kChoiceKey, -1), 0);
  // The region asks for no consent: it stays that way, and ads may still be requested.
  EXPECT_EQ(consent->GetConsentStatus(), sdk_services::ConsentStatus::NotRequired);
}

}  // namespace
}  // namespace screentest
