// The progression part of start-up, in the order the game runs it, and the state report.
#include "core/GameHost.h"
#include "core/LocalSave.h"
#include "engine/screen.h"
#include "progression/CurrencyMgr.h"
#include "progression/GradeMgr.h"
#include "progression/ProgressionState.h"
#include "progression/ScoreMgr.h"
#include "progression/SettingsMgr.h"
#include "progression/SignMgr.h"
#include "progression/TaskMgr.h"
#include "progression_fixture.h"
#include "refdata/LanguageMgr.h"
#include "refdata/RefDataMgr.h"
#include "refdata/RefLanguage.h"

namespace {

using Startup = ProgressionTest;

// Everything here acts on singletons and the save, so a second call after Restart() shows what the
// save alone carries from one start to the next.
void StartUp() {
  RefDataMgr::Instance().InitBasic();
  LanguageMgr::Instance().Init();
  GradeMgr::Instance().Init();
  CurrencyMgr::Instance().Init();
  ScoreMgr::Instance().Init();
  TaskMgr::Instance().Init();
  SignMgr::Instance().Init();
  SettingsMgr::Instance().Init();
}

TEST_F(Startup, FirstAndSecondStartReport) {
  // Must be set before StartUp(), because LanguageMgr's Init picks the language from the device;
  // unspecified Chinese gives code 40.
  e.Get<engine::Device>().SetLanguage(engine::SystemLanguage::Chinese);
  StartUp();
  // The shop and language tables are loaded: no tasks, no calendar.
  EXPECT_EQ(ProgressionStateJson(), (nlohmann::ordered_json{{"gold", 0},
                                                    {"grade", 1},
                                                    {"best_score", 0},
                                                    {"sign_in_day", 0},
                                                    {"language", 40},
                                                    {"shop_records", 8},
                                                    {"sign_records", 0},
                                                    {"task_records", 0},
                                                    {"language_records", RefLanguage::cacheMap.size()}}));
  EXPECT_GT(RefLanguage::cacheMap.size(), 30u);
  // Registered twice to show that a repeat does no harm: the snapshot still holds plain values
  // under its keys, 40 and 8.
  RegisterProgressionStateOut();
  RegisterProgressionStateOut();
  auto snapshot = StateOut::Collect();
  EXPECT_EQ(snapshot["language"], 40);
  EXPECT_EQ(snapshot["shop_records"], 8);
  EXPECT_TRUE(TaskMgr::Instance().taskInfoList.empty());
  EXPECT_FALSE(SignMgr::Instance().HasCanSign());

  CurrencyMgr::Instance().SetGold(25);
  ScoreMgr::Instance().SetScore(300);
  // Written straight to the save instead of through SignMgr; the second start has to report it as
  // sign_in_day 2.
  LocalSave::SetInt("SignInDay", 2);
  Restart();
  // On an empty save German would give 15, so the 40 expected below can come only from the stored
  // choice.
  e.Get<engine::Device>().SetLanguage(engine::SystemLanguage::German);
  StartUp();
  ProgressionState s = CaptureProgressionState();
  EXPECT_EQ(s.gold, 25);
  EXPECT_EQ(s.best_score, 300);
  EXPECT_EQ(s.sign_in_day, 2);
  EXPECT_EQ(s.language, 40);  // the first start's choice is kept
  // Eight again and not 16: loading the shop table on a second start leaves no doubled rows.
  EXPECT_EQ(s.shop_records, 8u);
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
