// The game flow: the move budget, win before loss, the only-blue ending, the level numbers'
// wrap-around, the analytics of a level, the item tap state machine and the item counts.
#include <algorithm>

#include "core/LocalSave.h"
#include "core/Send.h"
#include "gameflow/play_fixture.h"
#include "support/fault_watch.h"

using engine::Vector2Int;
using namespace playtest;

namespace {

// Messages seen by the test's listeners.
std::vector<std::pair<SendType, int>> g_seen;
void Note(SendType t, const SendArgs& a) { g_seen.emplace_back(t, a.empty() ? -1 : a.Get<int>(0)); }
void OnRefresh(const SendArgs& a) { Note(SendType::GameItemRefresh, a); }
void OnUnlock(const SendArgs& a) { Note(SendType::TryUnlockItem, a); }
int Seen(SendType t) { return int(std::count_if(g_seen.begin(), g_seen.end(), [&](auto& p) { return p.first == t; })); }

class FlowTest : public PlayTest {
 protected:
  FlowTest() {
    g_seen.clear();
    Send::RegisterMsg(SendType::GameItemRefresh, BroadcastCallBack::Of(&OnRefresh));
    Send::RegisterMsg(SendType::TryUnlockItem, BroadcastCallBack::Of(&OnUnlock));
  }
  void Rest() { ASSERT_TRUE(driver.WaitIdle()); }
  void SetClears(int n) { gm().itemProxy->GetItemByType(GameItemType::Clear)->SetItemCount(n); }
  std::vector<std::string> EventsFrom(size_t from) {
    std::vector<std::string> out;
    auto& e = gm().reportedEvents();
    for (size_t i = from; i < e.size(); ++i) out.push_back(e[i].name + ":" + std::to_string(e[i].level));
    return out;
  }
};

// Two characters that bump each other forever: every tap is a move that leaves both on board.
const char* kBumpers = "budget 3\ntile 0 0\ntile 0 1\nchar white 0 0 Upper\nchar white 0 1 Down\n";

TEST_F(FlowTest, ABudgetOfThreeRunsOutAtTheThirdTap) {
  LoadLevel(kBumpers);
  for (int k = 1; k <= 2; ++k) {
    Rest();
    Tap({0, 0});
    EXPECT_EQ(gm().leftMoveCount, 3 - k);
  }
  Rest();
  EXPECT_EQ(ResultWindows::RequestCount(ResultWindows::kDefeat), 0);
  int tap = TapAt({0, 1});
  EXPECT_EQ(gm().leftMoveCount, 0);
  EXPECT_EQ(ResultWindows::LastRequestFrame(ResultWindows::kDefeat), tap);
  EXPECT_EQ(ResultWindows::LastDefeatState(), DefeatState::MoveCount);
  EXPECT_TRUE(gm().isResultGames);
  // One play, one result: later checks change nothing.
  EXPECT_EQ(gm().CheckWin(), ResultState::None);
  Rest();
  EXPECT_EQ(ResultWindows::RequestCount(ResultWindows::kDefeat), 1);
  // A paid continue closes the window and gives five more moves on the same board.
  WindowMgr::Instance().CloseWindow(ResultWindows::kDefeat);
  gm().ADaddMoves(5);
  ASSERT_TRUE(driver.WaitForPlay());
  Tap({0, 0});
  EXPECT_EQ(gm().leftMoveCount, 4);
  EXPECT_FALSE(gm().isResultGames);
}

TEST_F(FlowTest, EmptyingTheBoardWithTheLastMoveIsAWin) {
  LoadLevel("budget 1\ntile 0 0\ntile 0 1\nchar white 0 0 Upper\n");
  Tap({0, 0});
  EXPECT_EQ(gm().leftMoveCount, 0);
  EXPECT_EQ(gm().gameStatus, GameStatus::Win);
  Rest();
  EXPECT_EQ(ResultWindows::RequestCount(ResultWindows::kDefeat), 0);
  EXPECT_EQ(ResultWindows::RequestCount(ResultWindows::kVictory), 1);
}

TEST_F(FlowTest, OnlyBlueLeftLosesAfterTheFlashUnlessTheHammerLessonNeedsIt) {
  // The white one walks off; the blue one on (1,0) cannot be tapped.
  const char* level = "budget 9\ntile 0 0\ntile 0 1\ntile 1 0\nchar white 0 0 Upper\nchar blue 1 0 Upper\n";
  struct Case {
    int level, clears;
    bool lost;
  } cases[] = {{7, 0, true}, {5, 1, false}, {9, 1, true}, {5, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", clears " + std::to_string(c.clears));
    LoadLevel(level, c.level, c.level);
    SetClears(c.clears);
    game->log().sink().Clear();
    g_seen.clear();
    int tap = TapAt({0, 0});
    EXPECT_EQ(game->log().Contains(engine::LogLevel::Warning, "只存在蓝色人物，但还有清理道具"), c.clears != 0);
    if (c.lost) {
      EXPECT_TRUE(at({1, 0})->charMoveProxy->IsFlashing());
      EXPECT_EQ(FrameWhen([&] { return ResultWindows::RequestCount(ResultWindows::kDefeat) > 0; }), tap + Frames(1.2));
      EXPECT_EQ(ResultWindows::LastDefeatState(), DefeatState::OnlyBlue);
    } else {
      EXPECT_FALSE(gm().isResultGames);
      EXPECT_EQ(Seen(SendType::TryUnlockItem), 1);
      game->RunSeconds(3.0f);
      EXPECT_EQ(ResultWindows::RequestCount(ResultWindows::kDefeat), 0);
    }
  }
}

TEST_F(FlowTest, ARestartDuringTheBlueFlashDropsTheWaitingLoss) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\ntile 1 0\nchar white 0 0 Upper\nchar blue 1 0 Upper\n", 7, 7);
  SetClears(0);
  Tap({0, 0});
  ASSERT_TRUE(gm().LosePending());
  game->RunFrames(30);
  gm().LoadLevel();  // the main screen's restart, 0.5 s into the flash
  game->RunSeconds(2.0f);
  EXPECT_EQ(ResultWindows::RequestCount(ResultWindows::kDefeat), 0);
  EXPECT_FALSE(gm().isResultGames);
  EXPECT_TRUE(PlayDriver::BoardIdle());
}

TEST_F(FlowTest, FortyMapsWrapAroundSkippingTheTwoLessonMaps) {
  testsupport::ExpectError("GameMgr.Level_Win: there are no levels to go on to");
  gm().MaxLevelCount = 40;
  gm().SetLevel_Total(40);
  gm().SetLevel_Map(40);
  std::vector<int> maps;
  for (int i = 0; i < 42; ++i) {
    gm().Level_Win();
    maps.push_back(gm().level_Map);
  }
  std::vector<int> expected{1};
  for (int m = 3; m <= 40; ++m)
    if (m != 5) expected.push_back(m);
  for (int m : {1, 3, 4, 6}) expected.push_back(m);
  ASSERT_EQ(expected.size(), maps.size());
  EXPECT_EQ(maps, expected);
  EXPECT_EQ(gm().level_Total, 82);
  EXPECT_EQ(LocalSave::GetInt("LEVEL_ID_TOTAL"), 82);
  EXPECT_EQ(LocalSave::GetInt("LEVEL_ID_MAP"), maps.back());
  EXPECT_EQ(gm().reportedEvents().back().name, "Level_Win");
  EXPECT_EQ(gm().reportedEvents().back().level, 82);
  // The developer's previous-level button from map 1 goes to the last map.
  gm().SetLevel_Map(1);
  gm().Debug_Level_Pre();
  EXPECT_EQ(gm().level_Map, 40);
  EXPECT_EQ(gm().level_Total, 81);
  // A level file without levels leaves nothing to wrap around to: reported, no division by 0.
  gm().MaxLevelCount = 0;
  gm().Level_Win();
  EXPECT_TRUE(game->log().Contains(engine::LogLevel::Error, "there are no levels to go on to"));
}

TEST_F(FlowTest, LevelEventsReportStartsProgressAndWins) {
  // The first start on an empty store: level 1, map 1, started but no progress.
  ASSERT_FALSE(gm().reportedEvents().empty());
  EXPECT_EQ(EventsFrom(0), (std::vector<std::string>{"Level_Started:1"}));
  size_t n = gm().reportedEvents().size();
  LoadLevel("budget 3\ntile 0 0\ntile 0 1\nchar white 0 0 Upper\n", 1, 1);
  Tap({0, 0});
  EXPECT_EQ(EventsFrom(n), (std::vector<std::string>{"Level_Started:1", "Level_Win:2"}));
  n = gm().reportedEvents().size();
  gm().LoadLevel();  // the victory window's continue
  EXPECT_EQ(EventsFrom(n), (std::vector<std::string>{"Level_Progress:2", "Level_Started:2"}));
  n = gm().reportedEvents().size();
  gm().LoadLevel();  // a restart
  EXPECT_EQ(EventsFrom(n), (std::vector<std::string>{"Level_Started:2"}));
}

TEST_F(FlowTest, ASelectedItemEndsWithTheNextTapWhereverItLands) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\nchar white 0 0 Upper\n");
  auto& items = *gm().itemProxy;
  // The selecting tap itself (a release in the same frame) does not end the selection.
  ASSERT_TRUE(items.TrySelectItem(GameItemType::Rotate));
  driver.TapScreen({5, 5});
  EXPECT_EQ(gm().clickStatus, ClickStatus::ItemUse);
  // The next one, on empty space, does; nothing is spent.
  driver.TapScreen({5, 5});
  EXPECT_EQ(gm().clickStatus, ClickStatus::Normal);
  EXPECT_EQ(items.curSelectItem, nullptr);
  EXPECT_EQ(items.CountOf(GameItemType::Rotate), 1);
  EXPECT_EQ(at({0, 0})->charInfo->charDir, CharDir::Upper);
}

TEST_F(FlowTest, ItemCountsAreStoredAndAnnouncedOnlyWhenTheyChange) {
  auto& items = *gm().itemProxy;
  EXPECT_EQ(items.CountOf(GameItemType::Rotate), 1);
  EXPECT_EQ(items.CountOf(GameItemType::Clear), 1);
  EXPECT_EQ(items.GetItemByType(GameItemType(7)), nullptr);
  EXPECT_FALSE(items.ChangeItemCount(GameItemType(7), 1));

  items.ChangeItemCount(GameItemType::Rotate, 1);
  items.ChangeItemCount(GameItemType::Rotate, 1);
  EXPECT_EQ(items.CountOf(GameItemType::Rotate), 3);
  EXPECT_EQ(Seen(SendType::GameItemRefresh), 2);
  items.GetItemByType(GameItemType::Rotate)->SetItemCount(3);
  EXPECT_EQ(Seen(SendType::GameItemRefresh), 2);
  EXPECT_EQ(LocalSave::GetInt("GameItem_Rotate"), 3);

  SetClears(0);
  EXPECT_FALSE(items.TrySelectItem(GameItemType::Clear));
  EXPECT_EQ(gm().clickStatus, ClickStatus::Normal);
  EXPECT_FALSE(items.TryClearSelect());
  // A fresh item reads what was stored.
  EXPECT_EQ(RotateItem().ItemCount(), 3);
  EXPECT_EQ(ClearItem().ItemCount(), 0);
}

}  // namespace
