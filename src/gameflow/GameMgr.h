// The play of levels: which level the player is on and which map it uses, loading a level, the
// move budget, win and loss after every move, the level numbers' advance and wrap-around, the
// result windows, the item tap state machine, the random sky and the level analytics.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Send.h"
#include "core/Singleton.h"
#include "gameflow/GameItem.h"
#include "gameflow/GameTypes.h"

namespace engine {
class Material;
}

class GameMgr : public Singleton<GameMgr> {
 public:
  // The largest level number or item count a store may hold: far from int's end, so counting on
  // never overflows.
  static constexpr int kMaxStoredCount = 1000000000;
  GameMgr();

  int leftMoveCount = 0;
  int moveCount = 0;
  int level_Total = 1;
  int level_Map = 1;
  int MaxLevelCount = 1;
  bool canClick = true;
  int CurPlayedCount = 1;
  int CurSkyBoxID = 0;
  std::vector<std::shared_ptr<engine::Material>> SkyBoxMaterials;
  int level_Total_Pre = 1;
  std::unique_ptr<GameItemProxy> itemProxy;
  ClickStatus clickStatus = ClickStatus::Normal;
  ClickedItemType clickType = ClickedItemType::None;
  bool lockOneFrame = false;
  bool isClick = false;
  bool isResultGames = false;
  GameStatus gameStatus = GameStatus::None;

  // ---- properties (setters store the level numbers) ----
  int Level_Total() const { return level_Total; }
  void SetLevel_Total(int v);
  int Level_Map() const { return level_Map; }
  void SetLevel_Map(int v);
  int Level_Total_Pre() const { return level_Total_Pre; }
  void SetLevel_Total_Pre(int v);
  bool CanClick() const { return canClick; }
  void SetCanClick(bool v) { canClick = v; }

  void Init();
  void Clear() { ClearMsg(); }
  void InitMsg();
  void ClearMsg();
  void Update();
  void LateUpdate();

  void LoadLevel();
  void OnSetClickStatus(const SendArgs& _objs);
  void ChangeClickCount(int countValue);
  int GetLeftMoveCount() const { return leftMoveCount; }
  ResultState CheckWin();
  void TryOpenWinWindow();
  void Level_Win();
  void Level_Lose();
  void Debug_Level_Pre();
  void ADaddMoves(int count);
  void ADaddItems(int count);
  void ResetData();
  void ChangeClickType(ClickedItemType type) { clickType = type; }
  void RefreshRandomSky();

  // ---- level select: replays and best results ----
  // Stored fewest moves a map was won in ("LevelBestMoves" + map number; 0: not won yet).
  static std::string BestMovesKey(int map);
  static int BestMoves(int map);
  // The first-pass levels the player has reached: 1 to this.
  int HighestReached() const;
  // Plays `map` again as a replay: the stored level numbers stay, no tutorial runs, the level
  // events carry a replay flag, and the victory's continue comes back to the current level.
  void StartReplay(int map);
  bool IsReplay() const { return replayMap_ > 0; }
  int replayMap() const { return replayMap_; }
  // The map on the board: the replayed one or the current level's.
  int ShownMap() const { return replayMap_ > 0 ? replayMap_ : level_Map; }

  // After the stored progress was replaced (an import from the settings window): reads the
  // level numbers and item counts again and starts the current level afresh.
  void ReloadStoredProgress();

  // The only-blue loss waiting for the blue characters' flash to end.
  bool LosePending() const { return losePending_; }
  // Events reported to analytics in this run, oldest first (name and level).
  struct Reported {
    std::string name;
    int level;
    bool replay = false;  // sent with the replay flag
  };
  const std::vector<Reported>& reportedEvents() const { return reported_; }

 private:
  void Report(const std::string& name, int level);
  void RecordBest(int map);
  int replayMap_ = 0;
  void WireBoard();
  int playId_ = 0;  // counts level loads, so a delayed loss never lands in a later play
  bool losePending_ = false;
  std::vector<Reported> reported_;
};
