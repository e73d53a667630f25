// Help for a stuck player: hints from the level solver and undo.
//
// Hints are a stock item like Rotate and Clear (stored under "GameItem_Hint", 3 for a new
// player). A hint shows the next step of a shortest winning line from the board as it stands
// (items in hand, moves left, the lessons' item rules) with the tutorial pointer; when the
// board cannot be won in the moves left a one-line tip says so. Every board at rest is searched
// in the background at once and the answer cached by board, so a tap finds it ready; the steps
// of a found line are cached too, so following hints costs no search.
//
// Undo keeps the board of every rest since the level started and puts the last one back.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/Simulator.h"
#include "core/Singleton.h"
#include "engine/math.h"
#include "gameflow/LiveBoard.h"

class HelpMgr : public Singleton<HelpMgr> {
 public:
  ~HelpMgr();
  static constexpr const char* kHintKey = "GameItem_Hint";
  static constexpr int kHintStart = 3;
  static constexpr const char* kHintAdName = "GetHintItem";
  // The pointer's item id for the restart button (0 and 1 are the item buttons).
  static constexpr int kRestartPointer = 10;
  static constexpr const char* kNoWayMoreMoves = "No win in the moves left. Play on for +5 moves, or restart.";
  static constexpr const char* kNoWayRestart = "This board cannot be won any more. Restart the level.";

  // ---- hint stock ----
  int HintStock() const;
  void SetHintStock(int value);  // stored at once; a change sends GameItemRefresh

  // ---- hints ----
  struct Step {
    board::ActionKind kind = board::ActionKind::Tap;
    engine::Vector2Int tile;
  };
  enum class HintResult { Shown, NoWay, NotNow, NoStock };
  // Shows the next step (one hint spent) or the "no way" tip (nothing spent). NotNow while the
  // board moves or the play is over.
  HintResult ShowHint();
  // What the last hint showed, until the next move, undo or level load.
  const std::optional<Step>& shownStep() const { return shownStep_; }
  bool noWayShown() const { return noWayShown_; }

  // What a search of one board found (the benchmark times it).
  struct Answer {
    bool win = false;
    bool winWithMore = false;  // five more moves would do
    std::vector<board::Action> line;
    // Later boards of the line with their own (remaining) line: following the hint costs nothing.
    std::vector<std::pair<std::string, std::vector<board::Action>>> along;
  };
  static std::string KeyOf(int map, const LiveBoard::Board& b);
  // `stop` cuts the search short (its answer is then of no use).
  static Answer Search(int map, LiveBoard::Board b, const std::atomic<bool>* stop = nullptr);

  // ---- undo ----
  bool CanUndo() const;
  bool Undo();
  int UndoDepth() const { return int(history_.size()); }

  // A character was tapped into a move or took an item: the board leaves its rest.
  void NoteAction();
  // Drops the history and the shown hint: a restart, a new level, a bought continue.
  void ClearHistory();

  // How the one-line tip reaches the screen (the main screen sets its tip window); until then
  // the text goes to the log.
  void SetTipSink(std::function<void(const std::string&)> fn) { tipSink_ = std::move(fn); }

  // Told whenever undo becomes available or unavailable (the main screen dims its button).
  void SetUndoListener(std::function<void(bool)> fn) {
    undoListener_ = std::move(fn);
    undoShown_.reset();
  }

  // Once per frame, after the frame's taps: takes the board at each new rest.
  void LateUpdate();

  // Whether each board at rest is searched ahead in the background (on by default). Autoplay
  // turns it off while it plays: nobody can ask for a hint then, and a hint asked for all the
  // same is searched when asked, with the same answer.
  void SetSearchAhead(bool on) { searchAhead_ = on; }
  bool searchAhead() const { return searchAhead_; }

  // {"hint": {"stock", "step", "no_way"}, "undo_depth"}; fits StateOut::Register("", ...).
  nlohmann::ordered_json StateJson() const;
  static void RegisterState();

 private:
  // The current board with the items the player can reach, and its key.
  static std::optional<std::pair<LiveBoard::Board, std::string>> Current();
  // Starts the search of `key` unless it is known or running; `ahead` (before anybody asks)
  // only while searching ahead is on.
  void Prefetch(const std::string& key, const LiveBoard::Board& b, bool ahead = true);
  const Answer& AnswerFor(const std::string& key, const LiveBoard::Board& b);
  void TakeRest();
  void HidePointer();
  void PointAt(const Step& s);

  // A search ahead whose board has left the screen (a newer rest came) is told to stop and its
  // answer forgotten: searches ahead run one at a time, never piling up on a big board.
  void AbandonAhead();

  std::map<std::string, std::shared_future<Answer>> answers_;
  struct Ahead {
    std::string key;
    std::shared_ptr<std::atomic<bool>> stop;
  };
  std::optional<Ahead> ahead_;  // the last search ahead
  std::vector<std::shared_future<Answer>> stopping_;  // told to stop, not yet ended
  // Searches started on a thread of their own, until their thread is joined.
  std::vector<std::string> searching_;
  void JoinFinishedSearches();
  std::optional<Step> shownStep_;
  bool noWayShown_ = false;
  bool pointerShown_ = false;
  bool pointerOnItem_ = false;  // on an item button, to move on to the character
  std::optional<LiveBoard::Snapshot> rest_;
  std::vector<LiveBoard::Snapshot> history_;
  bool moving_ = false;
  bool searchAhead_ = true;
  std::function<void(const std::string&)> tipSink_;
  std::function<void(bool)> undoListener_;
  std::optional<bool> undoShown_;
};
