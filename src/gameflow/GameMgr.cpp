/*
 * Runs the course of a level: loading it, counting moves, judging win or loss, and moving the
 * stored progress on. Init reads the saved numbers and ends in LoadLevel, which resets the
 * per-play state; CheckWin then judges the board and hands over to Level_Win or Level_Lose.
 * isResultGames marks a play as decided and stops further judging until a load or a bonus clears
 * it. A non-zero replayMap_ puts an earlier map on the board without touching the stored level
 * numbers.
 */
#include "gameflow/GameMgr.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "boardscene/MapMgr.h"
#include "core/LocalSave.h"
#include "core/ObjectPool.h"
#include "core/ToolMgr.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/media.h"
#include "gameflow/HelpMgr.h"
#include "gameflow/MapViewMgr.h"
#include "gameflow/ResultWindows.h"
#include "gameflow/TutorialMgr.h"
#include "sdk/analytics/AnalyticsManager.h"

namespace {
// Seconds the blue characters flash before an only-blue loss is shown.
constexpr float kOnlyBlueLoseDelay = 1.2f;
constexpr int kSkyCount = 5;
// The hammer lesson's level: only blue characters left there is no loss while a Clear is in hand.
constexpr int kHammerLessonLevel = 5;
}  // namespace

GameMgr::GameMgr() { WireBoard(); }

// Runs from both the constructor and Init; the second run just assigns the same callbacks again.
// They look the manager up when called, so they hold no pointer to it.
void GameMgr::WireBoard() {
  auto& maps = MapMgr::Instance();
  // The board of a replay is the replayed map's.
  maps.mapLevelSource = [] { return GameMgr::Instance().ShownMap(); };
  maps.onMaxLevelCount = [](int n) { GameMgr::Instance().MaxLevelCount = n; };
}

void GameMgr::SetLevel_Total(int v) {
  level_Total = v;
  LocalSave::SetInt(SaveKeys::LEVEL_ID_TOTAL, v);
}

void GameMgr::SetLevel_Map(int v) {
  level_Map = v;
  LocalSave::SetInt(SaveKeys::LEVEL_ID_MAP, v);
}

void GameMgr::SetLevel_Total_Pre(int v) {
  level_Total_Pre = v;
  LocalSave::SetInt(SaveKeys::LEVEL_ID_TOTAL_PRE, v);
}

void GameMgr::Init() {
  InitMsg();
  WireBoard();
  // The level list was built before this manager existed.
  auto& maps = MapMgr::Instance();
  MaxLevelCount = maps.maxLevelCount;
  itemProxy = std::make_unique<GameItemProxy>();
  level_Total = LocalSave::GetIntInRange(SaveKeys::LEVEL_ID_TOTAL, 1, 1, kMaxStoredCount);
  level_Map = LocalSave::GetInt(SaveKeys::LEVEL_ID_MAP, 1);
  // With 30 maps a stored 31 reads as 1 and a stored 0 as 30: adding MaxLevelCount before the
  // second remainder keeps negatives in range. The 64-bit step keeps the subtraction from
  // overflowing at the smallest int.
  if (MaxLevelCount > 0 && (level_Map < 1 || level_Map > MaxLevelCount)) {
    // Beyond the last map play wraps round to the first, as after a win.
    int wrapped = int(((int64_t(level_Map) - 1) % MaxLevelCount + MaxLevelCount) % MaxLevelCount + 1);
    engine::Log::Warning(fmt::format("Stored \"{}\" is {}, not a map (1 to {}); it reads as {}", SaveKeys::LEVEL_ID_MAP,
                                     level_Map, MaxLevelCount, wrapped));
    // Only the field is corrected; storage keeps the old number until the next SetLevel_Map.
    level_Map = wrapped;
  }
  level_Total_Pre = LocalSave::GetIntInRange(SaveKeys::LEVEL_ID_TOTAL_PRE, 1, 1, kMaxStoredCount);
  SkyBoxMaterials.clear();
  // Materials are numbered from 1 but CurSkyBoxID from 0, so index 0 holds Sky01. The list must be
  // filled before RefreshRandomSky picks from it.
  for (int i = 1; i <= kSkyCount; ++i)
    SkyBoxMaterials.push_back(ObjectPool::Instance().GetObj<engine::Material>("Materials", "Sky0" + std::to_string(i)));
  HelpMgr::RegisterState();
  RefreshRandomSky();
  LoadLevel();
}

void GameMgr::InitMsg() { Send::RegisterMsg(SendType::SetClickStatus, BroadcastCallBack::Of(this, &GameMgr::OnSetClickStatus)); }

void GameMgr::ClearMsg() {
  Send::UnregisterMsg(SendType::SetClickStatus, BroadcastCallBack::Of(this, &GameMgr::OnSetClickStatus));
}

// Only latches the release; LateUpdate consumes it, after the frame's Update calls have had the
// chance to set clickType.
void GameMgr::Update() {
  if (engine::Input::Current().GetMouseButtonUp(0)) isClick = true;
}

void GameMgr::LateUpdate() {
  // Returning here leaves isClick set, so a tap made in normal play can still be latched when an
  // item is selected. The lockOneFrame step below clears it.
  if (clickStatus == ClickStatus::Normal) return;
  if (lockOneFrame) {
    // The tap that selected the item is not the one that applies it.
    lockOneFrame = false;
    isClick = false;
    return;
  }
  if (!isClick) return;
  // A tap on a character or on nothing ends the selection; another clickType keeps the item in
  // hand.
  if ((clickType == ClickedItemType::Character || clickType == ClickedItemType::None) && itemProxy)
    itemProxy->TryClearSelect();
  clickType = ClickedItemType::None;
  isClick = false;
}

void GameMgr::LoadLevel() {
  // A new id makes a delayed loss from the previous play recognise itself as stale.
  ++playId_;
  losePending_ = false;
  MapViewMgr::Instance().LoadLevel(ShownMap());
  Send::SendMsg(SendType::LevelStart);
  LevelInfo* info = MapMgr::Instance().GetCurrentLevelInfo();
  leftMoveCount = info ? info->maxMoveCount : 0;
  moveCount = 0;
  lockOneFrame = false;
  isClick = false;
  isResultGames = false;
  auto& tutorial = TutorialMgr::Instance();
  tutorial.EndItemLesson();
  tutorial.TryHideTips();
  if (IsReplay())
    Send::SendMsg(SendType::SetItemButton, {true});  // a replay has no lesson
  else
    ToolMgr::Instance().DelayCallBack([] { TutorialMgr::Instance().TryShowTips(GameMgr::Instance().level_Total); });
  Send::SendMsg(SendType::MoveCountChange);
  gameStatus = GameStatus::Playing;
  HelpMgr::Instance().ClearHistory();
  // Wins raise CurPlayedCount, and at 4 the sky changes. The count restarts at a low random number
  // rather than zero, so the number of wins between changes varies.
  if (CurPlayedCount >= 4) {
    CurPlayedCount = engine::engine().RandomRange(1, 3);
    RefreshRandomSky();
  }
  if (IsReplay()) {
    Report("Level_Started", replayMap_);
    return;
  }
  // Level_Progress goes out once for each new total: after a win takes it from 7 to 8, the first
  // load stores 8 and reports it, and a restart of the same level finds the two equal.
  if (level_Total_Pre != level_Total) {
    SetLevel_Total_Pre(level_Total);
    Report("Level_Progress", level_Total);
  }
  Report("Level_Started", level_Total);
}

void GameMgr::OnSetClickStatus(const SendArgs& _objs) { canClick = _objs.Get<bool>(0); }

// Exactly -1 counts as a move played. Other values, such as a bonus of 5, alter only the moves
// left, so they don't affect the best-moves record.
void GameMgr::ChangeClickCount(int countValue) {
  leftMoveCount += countValue;
  if (countValue == -1) moveCount += 1;
  Send::SendMsg(SendType::MoveCountChange);
}

// The win is tested before the move limit, so clearing the board with the last move still wins.
// Once a result stands, further calls return None.
ResultState GameMgr::CheckWin() {
  if (isResultGames) return ResultState::None;
  auto& maps = MapMgr::Instance();
  if (maps.CheckWin()) {
    isResultGames = true;
    gameStatus = GameStatus::Win;
    Level_Win();
    return ResultState::Win;
  }
  if (leftMoveCount <= 0) {
    Level_Lose();
    ResultWindows::SetDefeatState(DefeatState::MoveCount);
    return ResultState::Lose;
  }
  if (!maps.CheckBlue()) return ResultState::None;

  int clears = itemProxy ? itemProxy->CountOf(GameItemType::Clear) : 0;
  if (clears != 0) {
    engine::Log::Warning("只存在蓝色人物，但还有清理道具");
    // Returning None with isResultGames still false lets play go on so the hammer can be used. On
    // other levels, and in replays, a held Clear does not hold off the loss.
    if (level_Total == kHammerLessonLevel && !IsReplay()) {
      TutorialMgr::Instance().TryShowItemTips(true, 1);
      Send::SendMsg(SendType::TryUnlockItem, {1});
      return ResultState::None;
    }
  }
  // Set before the delay starts, so a CheckWin call while the characters flash cannot judge the
  // board again.
  isResultGames = true;
  MapViewMgr::Instance().FlashAllBule();
  losePending_ = true;
  // Copied by value so the callback can compare the play it belongs to with the one running when
  // it fires.
  int play = playId_;
  ToolMgr::Instance().DelayCallBack(
      [play] {
        auto& gm = GameMgr::Instance();
        if (gm.playId_ != play) return;  // the level was restarted meanwhile
        gm.losePending_ = false;
        gm.Level_Lose();
      },
      kOnlyBlueLoseDelay);
  return ResultState::Lose;
}

void GameMgr::TryOpenWinWindow() {
  if (gameStatus == GameStatus::Win) ResultWindows::OpenVictory();
}

void GameMgr::Level_Win() {
  // Must come before replayMap_ is cleared below, since the record belongs to the map that was on
  // the board.
  RecordBest(ShownMap());
  if (IsReplay()) {
    // The stored level numbers stay; the victory's continue loads the current level.
    int map = replayMap_;
    isResultGames = true;
    CurPlayedCount += 1;
    // Reported while replayMap_ is still set, because Report reads IsReplay to tag the event.
    Report("Level_Win", map);
    replayMap_ = 0;
    return;
  }
  SetLevel_Total(level_Total + 1);
  SetLevel_Map(level_Map + 1);
  // The total has already been raised: with 30 maps, winning level 30 makes it 31 and the second
  // pass begins. From then on map 1 leads to 3, and map 4 to 6.
  if (level_Total > MaxLevelCount) {
    // From the second pass on the two tutorial maps are skipped.
    if (level_Map == 5)
      level_Map = 6;
    else if (level_Map == 2)
      SetLevel_Map(3);
  }
  // Wraps after the skip: of 30 maps, 30 stays 30 and 31 becomes 1. This call also stores the 6
  // that was assigned straight to the field above.
  if (MaxLevelCount > 0)
    SetLevel_Map(((level_Map - 1) % MaxLevelCount) + 1);
  else
    engine::Log::Error("GameMgr.Level_Win: there are no levels to go on to");
  isResultGames = true;
  CurPlayedCount += 1;
  TutorialMgr::Instance().isShowInSameLevel = false;
  // Carries the raised total, so winning level 7 reports 8, while a replay reports the map played.
  Report("Level_Win", level_Total);
}

void GameMgr::Level_Lose() {
  ResultWindows::OpenDefeat();
  isResultGames = true;
}

// Moves the stored numbers only; the board stays as it is until the next LoadLevel. Stepping back
// from map 1 goes to the last map.
void GameMgr::Debug_Level_Pre() {
  SetLevel_Total(level_Total - 1);
  SetLevel_Map(level_Map - 1);
  if (level_Map == 0) SetLevel_Map(MaxLevelCount);
  isResultGames = true;
  TutorialMgr::Instance().isShowInSameLevel = false;
}

// Reopens a decided play: with isResultGames cleared, CheckWin judges the board again. The move
// history from before the bonus is dropped.
void GameMgr::ADaddMoves(int count) {
  ChangeClickCount(count);
  isResultGames = false;
  HelpMgr::Instance().ClearHistory();
}

void GameMgr::ADaddItems(int count) {
  if (itemProxy) itemProxy->ChangeItemCount(GameItemType::Clear, count);
  isResultGames = false;
  HelpMgr::Instance().ClearHistory();
}

// Clears the per-play counters and flags without reloading the board or restoring leftMoveCount.
void GameMgr::ResetData() {
  moveCount = 0;
  lockOneFrame = false;
  isClick = false;
  isResultGames = false;
}

// Leaves the current sky out of the draw, so a change always shows a different one: with sky 2
// showing, the choice is among 0, 1, 3 and 4.
void GameMgr::RefreshRandomSky() {
  std::vector<int> ids;
  for (int i = 0; i < kSkyCount; ++i)
    if (i != CurSkyBoxID) ids.push_back(i);
  CurSkyBoxID = ids[size_t(engine::engine().RandomRange(0, int(ids.size())))];
  if (size_t(CurSkyBoxID) < SkyBoxMaterials.size() && SkyBoxMaterials[size_t(CurSkyBoxID)])
    engine::RenderSettings::Current().SetSkybox(SkyBoxMaterials[size_t(CurSkyBoxID)]);
}

void GameMgr::Report(const std::string& name, int level) {
  reported_.push_back({name, level, IsReplay()});
  Corvalt::Bundles::Internal::EventValues values{level};
  // A replay's events are told apart from the first play's.
  if (IsReplay()) values.emplace_back(std::string("replay"));
  MyEventManager::Instance().TrackCustomEvent(name, values);
}

std::string GameMgr::BestMovesKey(int map) { return "LevelBestMoves" + std::to_string(map); }

// 0 means no record yet, which is why RecordBest accepts any result over it.
int GameMgr::BestMoves(int map) { return LocalSave::GetInt(BestMovesKey(map), 0); }

// Capped because the total keeps growing on later passes: 35 with 30 maps gives 30. The floor of 1
// also covers an empty level list.
int GameMgr::HighestReached() const { return std::max(1, std::min(level_Total, MaxLevelCount)); }

// Fewer moves are better: a best of 12 gives way to 10, while another 12 writes nothing.
void GameMgr::RecordBest(int map) {
  int best = BestMoves(map);
  if (best <= 0 || moveCount < best) LocalSave::SetInt(BestMovesKey(map), moveCount);
}

void GameMgr::ReloadStoredProgress() {
  level_Total = LocalSave::GetInt(SaveKeys::LEVEL_ID_TOTAL, 1);
  level_Map = LocalSave::GetInt(SaveKeys::LEVEL_ID_MAP, 1);
  level_Total_Pre = LocalSave::GetInt(SaveKeys::LEVEL_ID_TOTAL_PRE, 1);
  // Has to be cleared before LoadLevel, or the replayed map would load instead of the stored
  // level.
  replayMap_ = 0;
  if (itemProxy)
    for (auto& [type, item] : itemProxy->items) item->SetItemCount(LocalSave::GetInt(GameItem::SaveKey(type), 1));
  TutorialMgr::Instance().isShowInSameLevel = false;
  // SetItemCount announces only counts that changed, so this refreshes the display even when none
  // did.
  Send::SendMsg(SendType::GameItemRefresh);
  LoadLevel();
}

// With 30 maps and both level numbers at 8, map 8 loads as normal play and map 3 as a replay. Once
// the total passes 30, even the current map counts as a replay and winning it leaves progress
// alone.
void GameMgr::StartReplay(int map) {
  if (map < 1 || map > MaxLevelCount) return;
  // The current level itself is simply played again.
  replayMap_ = (map == level_Map && level_Total <= MaxLevelCount) ? 0 : map;
  LoadLevel();
}
