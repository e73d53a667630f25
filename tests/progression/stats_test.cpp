/*
 * Pins down how gold, grade, experience, score and settings start, change, get announced and
 * survive a restart. Each test changes values through the manager singletons, then checks three
 * places: the getters, the messages a Bus recorded and the keys in LocalSave. Restart() followed
 * by Init calls plays a new game start on the same save, so whatever is still there afterwards was
 * stored.
 */
#include "core/LocalSave.h"
#include "progression/CurrencyMgr.h"
#include "progression/GradeMgr.h"
#include "progression/ScoreMgr.h"
#include "progression/SettingsMgr.h"
#include "progression_fixture.h"

namespace {

using Stats = ProgressionTest;

// TaskMgr is not started here, so a TaskValueChange from the score can be watched on the bus with
// no task reacting to it.
void InitAll() {
  GradeMgr::Instance().Init();
  CurrencyMgr::Instance().Init();
  ScoreMgr::Instance().Init();
  SettingsMgr::Instance().Init();
}

TEST_F(Stats, FirstStartDefaultsAndWhatARestartKeeps) {
  InitAll();
  auto& grade = GradeMgr::Instance();
  EXPECT_EQ(CurrencyMgr::Instance().Gold(), 0);
  EXPECT_EQ(grade.CurGrade(), 1);
  EXPECT_EQ(grade.MaxExp(), 200);
  EXPECT_EQ(grade.CurExp(), 0);
  EXPECT_EQ(ScoreMgr::Instance().BestScore(), 0);
  EXPECT_TRUE(SettingsMgr::Instance().OpenMusic());
  EXPECT_TRUE(SettingsMgr::Instance().OpenVirate());

  CurrencyMgr::Instance().SetGold(-5);  // no lower bound
  grade.SetCurGrade(3);
  grade.SetCurExp(40);
  ScoreMgr::Instance().SetScore(70);
  SettingsMgr::Instance().SetOpenVirate(false);
  // The default of 9 tells a stored 0 from a missing key.
  EXPECT_EQ(LocalSave::GetInt("OpenVirate", 9), 0);

  Restart();
  InitAll();
  EXPECT_EQ(CurrencyMgr::Instance().Gold(), -5);
  EXPECT_EQ(GradeMgr::Instance().CurGrade(), 3);
  // The maximum follows from the restored grade: grades 1, 2 and 3 give 200, 300 and 400.
  EXPECT_EQ(GradeMgr::Instance().MaxExp(), 400);
  // Experience within a grade is not kept: the 40 set above is gone, while the grade survives. The
  // current score below behaves the same way beside its best.
  EXPECT_EQ(GradeMgr::Instance().CurExp(), 0);
  EXPECT_EQ(ScoreMgr::Instance().Score(), 0);
  EXPECT_EQ(ScoreMgr::Instance().BestScore(), 70);
  EXPECT_EQ(LocalSave::GetInt("BestScore"), 70);
  EXPECT_TRUE(SettingsMgr::Instance().OpenMusic());
  EXPECT_FALSE(SettingsMgr::Instance().OpenVirate());
}

TEST_F(Stats, ExperienceCarriesOneGradePerChange) {
  struct Case {
    const char* name;
    int exp;         // experience before, at grade 1
    bool add;        // OnExpAdd (else set CurExp)
    int value;
    int wantExp, wantGrade, wantMax;
    std::vector<std::string> messages;
  };
  // In the second case 150 + 100 = 250 passes the maximum of 200, so 50 is carried into grade 2.
  // ExpChange then gives the change before the carry (100), what remains and the new maximum. In
  // the last case 500 - 200 leaves 300, which already equals grade 2's maximum, yet no second
  // grade is given.
  const Case cases[] = {
      {"add within the grade", 20, true, 30, 50, 1, 200, {"ExpChange[30,50,200]"}},
      {"add past the maximum", 150, true, 100, 50, 2, 300, {"GradeChange[1,2]", "ExpChange[100,50,300]"}},
      {"exactly the maximum", 0, false, 200, 0, 2, 300, {"GradeChange[1,2]", "ExpChange[200,0,300]"}},
      {"far past: one grade only", 0, false, 500, 300, 2, 300, {"GradeChange[1,2]", "ExpChange[500,300,300]"}},
  };
  for (const auto& c : cases) {
    Restart();
    // The grade reached by the previous case is in the save and would outlive Restart(); each case
    // has to begin at grade 1.
    store->DeleteAll();
    auto& g = GradeMgr::Instance();
    g.Init();
    // Set through the field, so no carry runs; the Bus is created only afterwards and records just
    // the change under test.
    g.m_curExp = c.exp;
    Bus bus({SendType::GradeChange, SendType::ExpChange});
    if (c.add)
      g.OnExpAdd({c.value});
    else
      g.SetCurExp(c.value);
    EXPECT_EQ(g.CurExp(), c.wantExp) << c.name;
    EXPECT_EQ(g.CurGrade(), c.wantGrade) << c.name;
    EXPECT_EQ(g.MaxExp(), c.wantMax) << c.name;
    EXPECT_EQ(bus.messages, c.messages) << c.name;
    EXPECT_EQ(LocalSave::GetInt("Grade", 1), c.wantGrade) << c.name;
  }
}

TEST_F(Stats, GoldAndScoreMessages) {
  InitAll();
  Bus bus({SendType::GoldChange, SendType::ScoreChange, SendType::TaskValueChange});
  CurrencyMgr::Instance().SetGold(30);
  CurrencyMgr::Instance().SetGold(10);
  auto& score = ScoreMgr::Instance();
  score.SetScore(50);  // a new best: stored and announced to the tasks first
  score.SetScore(50);  // equal to the best: only the score changes
  score.SetScore(20);
  // Gold and score messages carry the difference first and the new total second: from 30 to 10 is
  // sent as [-20,10].
  EXPECT_EQ(bus.messages, (std::vector<std::string>{"GoldChange[30,30]", "GoldChange[-20,10]", "TaskValueChange[3]",
                                                    "ScoreChange[50,50]", "ScoreChange[0,50]", "ScoreChange[-30,20]"}));
  EXPECT_EQ(LocalSave::GetInt("Gold"), 10);
  EXPECT_EQ(score.BestScore(), 50);
  EXPECT_EQ(LocalSave::GetInt("BestScore"), 50);
}

}  // namespace
