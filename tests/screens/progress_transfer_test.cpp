// Progress through the settings window: Export puts the code on the clipboard and shows it;
// Import reads the clipboard, shows what it holds, and only the player's yes replaces the
// progress, after which the game goes on at the imported level with the imported items. A bad
// code, an empty clipboard or a cancel leaves the store as it was.
#include "core/GameHost.h"
#include "core/Util.h"
#include "engine/clipboard.h"
#include "gameflow/HelpMgr.h"
#include "progression/ProgressTransfer.h"
#include "progression/SettingsMgr.h"
#include "screens_fixture.h"
#include "ui/screens/SettingWindow.h"

namespace screentest {
namespace {

class ProgressTransferTest : public ScreensTest {
 protected:
  std::shared_ptr<engine::MemoryPreferenceStore> store = std::make_shared<engine::MemoryPreferenceStore>();

  engine::Clipboard& clipboard() { return game->engine().Get<engine::Clipboard>(); }
  nlohmann::ordered_json Panel() { return StateOut::Collect()["progress_transfer"]; }
  std::string Body() {
    auto body = Util::GetChildControl<engine::Text>(SettingWindow::Instance()->gameObject(), "transfer/box/body");
    return body ? body->text() : "(no body)";
  }
  void OpenSettings() {
    ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnSettings"));
    LetOpen();
  }
  void Seed(int level, int rotate, int clear, int hints) {
    store->SetInt(SaveKeys::LEVEL_ID_TOTAL, level);
    store->SetInt(SaveKeys::LEVEL_ID_TOTAL_PRE, level);
    store->SetInt(SaveKeys::LEVEL_ID_MAP, level);
    store->SetInt(std::string(SaveKeys::GAME_ITEM_PREFIX) + "Rotate", rotate);
    store->SetInt(std::string(SaveKeys::GAME_ITEM_PREFIX) + "Clear", clear);
    store->SetInt("GameItem_Hint", hints);
  }
};

TEST_F(ProgressTransferTest, ExportedProgressImportedInAFreshGameGoesOnAtTheSameLevelWithTheSameItems) {
  Seed(14, 3, 2, 1);
  store->SetInt("LevelBestMoves5", 4);
  store->SetInt("OpenMusic", 0);
  store->SetInt("OpenSound", 0);
  Boot({}, store);
  OpenSettings();
  ASSERT_TRUE(TapUi("SettingWindow", "panel/progressRow/btnExport"));
  ASSERT_EQ(clipboard().written().size(), 1u);
  const std::string code = clipboard().written().back();
  EXPECT_EQ(Panel(), (nlohmann::ordered_json{{"step", "export"},
                                             {"message", "The code is copied. On the other device, copy it and tap Import progress."},
                                             {"code", code}}));
  EXPECT_NE(Body().find("HX1."), std::string::npos) << Body();  // shown too
  ASSERT_TRUE(TapUi("SettingWindow", "transfer/box/btnCancel"));
  EXPECT_EQ(Panel()["step"], nullptr);

  // A new install: a store with nothing in it, the code pasted from elsewhere.
  store = std::make_shared<engine::MemoryPreferenceStore>();
  Boot({}, store);
  ASSERT_EQ(gm().level_Total, 1);
  clipboard().SetText(code);
  OpenSettings();
  auto before = store->values();
  ASSERT_TRUE(TapUi("SettingWindow", "panel/progressRow/btnImport"));
  EXPECT_EQ(Panel()["step"], "confirm");
  EXPECT_NE(Body().find("Level 14"), std::string::npos) << Body();
  EXPECT_NE(Body().find("Hammers: 2"), std::string::npos) << Body();
  EXPECT_EQ(store->values(), before);  // nothing yet: the player has not said yes

  // Cancel first: still nothing; then the real thing.
  ASSERT_TRUE(TapUi("SettingWindow", "transfer/box/btnCancel"));
  EXPECT_EQ(store->values(), before);
  ASSERT_TRUE(TapUi("SettingWindow", "panel/progressRow/btnImport"));
  ASSERT_TRUE(TapUi("SettingWindow", "transfer/box/btnConfirm"));
  EXPECT_EQ(Panel()["step"], "done");
  EXPECT_EQ(store->GetInt(SaveKeys::LEVEL_ID_TOTAL), 14);
  EXPECT_EQ(store->GetInt("LevelBestMoves5"), 4);
  ASSERT_TRUE(TapUi("SettingWindow", "transfer/box/btnCancel"));
  ASSERT_TRUE(TapUi("SettingWindow", "panel/btnClose"));
  ASSERT_TRUE(driver->WaitForPlay());

  EXPECT_EQ(gm().level_Total, 14);
  EXPECT_EQ(gm().ShownMap(), 14);
  EXPECT_EQ(panel().txtLevel->text(), "Level 14");
  EXPECT_EQ(Count(GameItemType::Rotate), 3);
  EXPECT_EQ(Count(GameItemType::Clear), 2);
  EXPECT_EQ(HelpMgr::Instance().HintStock(), 1);
  EXPECT_FALSE(SettingsMgr::Instance().OpenMusic());  // the switches came along
  EXPECT_FALSE(SettingsMgr::Instance().OpenSound());
  // The game plays on from there: a relaunch on the same store is on level 14 too.
  Boot({}, store);
  EXPECT_EQ(gm().level_Total, 14);
  EXPECT_EQ(Count(GameItemType::Clear), 2);
}

TEST_F(ProgressTransferTest, ABadCodeOrAnEmptyClipboardSaysWhyAndChangesNothing) {
  Seed(9, 1, 1, 3);
  Boot({}, store);
  std::string good = ProgressTransfer::Code(ProgressTransfer::Collect(*store));
  std::string edited = good;
  edited[good.find("=9") + 1] = '8';  // a level changed by hand: the checksum no longer agrees
  struct Case {
    std::string clipboard, message;
  } cases[] = {
      {"", "Copy a progress code first, then tap Import progress."},
      {"hello there", "This is not a Hexodus progress code."},
      {std::string(100'000, 'x') + "\n" + good, "This is not a Hexodus progress code."},  // a huge paste
      {edited, "This progress code is damaged or incomplete. Copy it again in full."},
      {good.substr(0, good.size() - 3), "This progress code is damaged or incomplete. Copy it again in full."},
      {"HX7.0=3.00000000", "This progress comes from a newer version of Hexodus. Update the game to import it."},
  };
  OpenSettings();
  for (auto& c : cases) {
    SCOPED_TRACE(c.clipboard.substr(0, 80));
    clipboard().SetText(c.clipboard);
    auto before = store->values();
    ASSERT_TRUE(TapUi("SettingWindow", "panel/progressRow/btnImport"));
    EXPECT_EQ(Panel()["step"], "error");
    EXPECT_EQ(Panel()["message"], c.message);
    EXPECT_NE(Body().find("Nothing was changed."), std::string::npos) << Body();
    // Only a close: there is nothing to confirm.
    EXPECT_FALSE(Util::GetChildControl<engine::Button>(SettingWindow::Instance()->gameObject(), "transfer/box/btnConfirm")
                     ->gameObject()->activeSelf());
    ASSERT_TRUE(TapUi("SettingWindow", "transfer/box/btnCancel"));
    EXPECT_EQ(store->values(), before);
  }
  EXPECT_EQ(gm().level_Total, 9);

  // The code as the window shows it (spaces after the commas) reads back as it was.
  clipboard().SetText(good);
  ASSERT_TRUE(TapUi("SettingWindow", "panel/progressRow/btnImport"));
  EXPECT_EQ(Panel()["step"], "confirm");
  std::string spaced;
  for (char ch : good) spaced += ch == ',' ? std::string(", ") : std::string(1, ch);
  EXPECT_TRUE(ProgressTransfer::Read(spaced).ok);
}

}  // namespace
}  // namespace screentest
