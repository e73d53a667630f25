#include "gameflow/HelpMgr.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "characters/CharBase.h"
#include "core/GameHost.h"
#include "core/LocalSave.h"
#include "core/Send.h"
#include "engine/log.h"
#include "engine/memory.h"
#include "gameflow/GameMgr.h"
#include "gameflow/MapViewMgr.h"
#include "gameflow/TutorialMgr.h"

namespace {
// The "no way" answer also asks whether five more moves would win: a bounded search, since
// a bigger budget lets the state space grow; past the bound the tip says restart.
constexpr size_t kMoreMovesStateLimit = 2'000'000;
constexpr int kMoreMoves = 5;
// Answers kept across levels before the old ones are dropped.
constexpr size_t kKeptAnswers = 4096;

bool Playing() {
  auto& gm = GameMgr::Instance();
  return gm.gameStatus == GameStatus::Playing && !gm.isResultGames;
}

GameItemType ItemOf(board::ActionKind k) {
  return k == board::ActionKind::Rotate ? GameItemType::Rotate : GameItemType::Clear;
}
}  // namespace

// ---------------------------------------------------------------- stock

int HelpMgr::HintStock() const { return LocalSave::GetInt(kHintKey, kHintStart); }

void HelpMgr::SetHintStock(int value) {
  int old = HintStock();
  LocalSave::SetInt(kHintKey, value);
  if (value != old) Send::SendMsg(SendType::GameItemRefresh);
}

// ---------------------------------------------------------------- search

std::string HelpMgr::KeyOf(int map, const LiveBoard::Board& b) {
  std::string k = fmt::format("{}|{}{}{}{},{}|{},{},{}|", map, int(b.rules.clearSavesOnlyBlue),
                              int(b.rules.limitItemTile), int(b.rules.clearOnlyWhenOnlyBlue), b.rules.itemTile.x,
                              b.rules.itemTile.y, b.state.rotates, b.state.clears, b.state.movesLeft);
  k.append(b.state.cells.begin(), b.state.cells.end());
  return k;
}

HelpMgr::Answer HelpMgr::Search(int map, LiveBoard::Board b, const std::atomic<bool>* stop) {
  Answer a;
  board::Solution sol = LiveBoard::PlanLine(b, board::SolveOptions{}.stateLimit, stop);
  if (sol.solved) {
    a.win = true;
    a.line = sol.actions;
    board::Simulator sim(b.map, b.rules);
    LiveBoard::Board at = b;
    for (size_t i = 0; i + 1 < a.line.size(); ++i) {
      if (!sim.Apply(at.state, a.line[i])) break;
      a.along.emplace_back(KeyOf(map, at), std::vector<board::Action>(a.line.begin() + long(i) + 1, a.line.end()));
    }
    return a;
  }
  LiveBoard::Board more = b;
  more.state.movesLeft += kMoreMoves;
  a.winWithMore = LiveBoard::PlanLine(more, kMoreMovesStateLimit, stop).solved;
  return a;
}

std::optional<std::pair<LiveBoard::Board, std::string>> HelpMgr::Current() {
  auto b = LiveBoard::Read();
  if (!b) return std::nullopt;
  LiveBoard::LimitToUsableItems(*b);
  std::string key = KeyOf(GameMgr::Instance().ShownMap(), *b);
  return std::pair{std::move(*b), std::move(key)};
}

void HelpMgr::Prefetch(const std::string& key, const LiveBoard::Board& b, bool ahead) {
  if ((ahead && !searchAhead_) || answers_.count(key)) return;
  if (answers_.size() > kKeptAnswers) {
    for (auto it = answers_.begin(); it != answers_.end();)
      it = it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? answers_.erase(it) : ++it;
  }
  int map = GameMgr::Instance().ShownMap();
  std::shared_ptr<std::atomic<bool>> stop;
  if (ahead) {
    AbandonAhead();
    stop = std::make_shared<std::atomic<bool>>(false);
    ahead_ = Ahead{key, stop};
  }
  auto search = [map, b, stop] {
    Answer a = Search(map, b, stop.get());
    // The search's tables are gone; the pages they left in the heap go back to the system
    // rather than waiting, counted against the game, for the next search.
    engine::ReturnFreeMemory();
    return a;
  };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // A browser build without threads searches when the hint is asked for.
  answers_[key] = std::async(std::launch::deferred, search).share();
#else
  try {
    answers_[key] = std::async(std::launch::async, search).share();
    searching_.push_back(key);
  } catch (const std::system_error&) {
    answers_[key] = std::async(std::launch::deferred, search).share();  // no thread to be had
  }
#endif
}

HelpMgr::~HelpMgr() {
  // Searches still running are waited for as the answers go: the one ahead need not finish.
  if (ahead_) ahead_->stop->store(true, std::memory_order_relaxed);
}

// A search that has ended, or a deferred one (no thread to be had), which runs only when asked:
// either way nothing to stop or wait for.
static bool SearchEnded(const std::shared_future<HelpMgr::Answer>& f) {
  return f.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
}

void HelpMgr::AbandonAhead() {
  std::erase_if(stopping_, SearchEnded);
  if (!ahead_) return;
  auto it = answers_.find(ahead_->key);
  if (it != answers_.end() && !SearchEnded(it->second)) {
    ahead_->stop->store(true, std::memory_order_relaxed);
    stopping_.push_back(std::move(it->second));
    answers_.erase(it);
  }
  ahead_.reset();
}

const HelpMgr::Answer& HelpMgr::AnswerFor(const std::string& key, const LiveBoard::Board& b) {
  Prefetch(key, b, false);
  const Answer& a = answers_[key].get();
  // The rest of a found line answers the boards along it.
  for (auto& [k, rest] : a.along) {
    if (answers_.count(k)) continue;
    std::promise<Answer> p;
    Answer next;
    next.win = true;
    next.line = rest;
    p.set_value(std::move(next));
    answers_[k] = p.get_future().share();
  }
  return a;
}

// ---------------------------------------------------------------- hints

void HelpMgr::HidePointer() {
  if (!pointerShown_) return;
  pointerShown_ = false;
  pointerOnItem_ = false;
  Send::SendMsg(SendType::SetTutorialTips, {false});
}

void HelpMgr::PointAt(const Step& s) {
  auto& gm = GameMgr::Instance();
  const GameItem* selected = gm.itemProxy ? gm.itemProxy->curSelectItem : nullptr;
  pointerShown_ = true;
  if (s.kind != board::ActionKind::Tap && !(selected && selected->itemType == ItemOf(s.kind))) {
    // The item's button first; the pointer moves on to the character once it is selected.
    pointerOnItem_ = true;
    Send::SendMsg(SendType::SetItemTutorialTips, {true, int(ItemOf(s.kind))});
    return;
  }
  pointerOnItem_ = false;
  auto& view = MapViewMgr::Instance().curLevelView;
  CharBase* c = view ? view->TryGetCharByV2(s.tile) : nullptr;
  engine::Ref<engine::Transform> target;
  if (c && c->Trans) target = c->Trans;
  Send::SendMsg(SendType::SetTutorialTips, {true, SendValue::Any(target)});
}

HelpMgr::HintResult HelpMgr::ShowHint() {
  if (!Playing() || moving_ || !LiveBoard::AtRest()) return HintResult::NotNow;
  auto cur = Current();
  if (!cur) return HintResult::NotNow;
  const Answer& a = AnswerFor(cur->second, cur->first);
  if (!a.win || a.line.empty()) {
    shownStep_.reset();
    noWayShown_ = true;
    const char* text = a.winWithMore ? kNoWayMoreMoves : kNoWayRestart;
    if (tipSink_)
      tipSink_(text);
    else
      engine::Log::Info(text);
    HidePointer();
    if (!a.winWithMore) {
      pointerShown_ = true;
      Send::SendMsg(SendType::SetItemTutorialTips, {true, kRestartPointer});
    }
    return HintResult::NoWay;
  }
  int stock = HintStock();
  if (stock <= 0) return HintResult::NoStock;
  SetHintStock(stock - 1);
  // A tap step with an item still selected would apply the item: the selection goes.
  auto& gm = GameMgr::Instance();
  if (a.line.front().kind == board::ActionKind::Tap && gm.itemProxy) gm.itemProxy->TryClearSelect();
  noWayShown_ = false;
  Step s{a.line.front().kind, cur->first.map.Coord(a.line.front().tile)};
  shownStep_ = s;
  PointAt(s);
  return HintResult::Shown;
}

// ---------------------------------------------------------------- undo

bool HelpMgr::CanUndo() const {
  auto& gm = GameMgr::Instance();
  return !history_.empty() && rest_ && !moving_ && Playing() && !TutorialMgr::Instance().InTutorial &&
         gm.clickStatus == ClickStatus::Normal && LiveBoard::AtRest();
}

bool HelpMgr::Undo() {
  if (!CanUndo()) return false;
  LiveBoard::Snapshot prev = history_.back();
  history_.pop_back();
  // The items the move spent come back; items bought since stay.
  auto& gm = GameMgr::Instance();
  int rotates = gm.itemProxy ? gm.itemProxy->CountOf(GameItemType::Rotate) : 0;
  int clears = gm.itemProxy ? gm.itemProxy->CountOf(GameItemType::Clear) : 0;
  prev.rotates = rotates + std::max(0, prev.rotates - rest_->rotates);
  prev.clears = clears + std::max(0, prev.clears - rest_->clears);
  HidePointer();
  shownStep_.reset();
  noWayShown_ = false;
  if (!LiveBoard::Restore(prev)) {
    engine::Log::Warning("Undo: the board could not be put back");
    ClearHistory();
    return false;
  }
  rest_ = LiveBoard::Capture();
  if (auto c = Current()) Prefetch(c->second, c->first);
  return true;
}

void HelpMgr::NoteAction() {
  moving_ = true;
  shownStep_.reset();
  noWayShown_ = false;
  HidePointer();
}

void HelpMgr::ClearHistory() {
  history_.clear();
  rest_.reset();
  moving_ = false;
  shownStep_.reset();
  noWayShown_ = false;
  HidePointer();
  // The board as it is now starts the new history, when it is at rest.
  if (Playing() && LiveBoard::AtRest()) rest_ = LiveBoard::Capture();
}

void HelpMgr::JoinFinishedSearches() {
  // A finished search's thread is only joined when someone waits on its answer, and until then
  // it keeps its stack: with an answer kept for every rest, that is a stack per rest.
  std::erase_if(searching_, [&](const std::string& key) {
    auto it = answers_.find(key);
    if (it == answers_.end()) return true;
    if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    it->second.wait();  // done already: this only joins the thread
    return true;
  });
  // Searches told to stop are joined as they end, the same way (dropping the last handle of a
  // finished one joins its thread).
  std::erase_if(stopping_, SearchEnded);
}

void HelpMgr::LateUpdate() {
  JoinFinishedSearches();
  TakeRest();
  if (undoListener_) {
    bool can = CanUndo();
    if (undoShown_ != can) {
      undoShown_ = can;
      undoListener_(can);
    }
  }
}

void HelpMgr::TakeRest() {
  auto& gm = GameMgr::Instance();
  if (pointerOnItem_ && shownStep_ && gm.itemProxy && gm.itemProxy->curSelectItem &&
      gm.itemProxy->curSelectItem->itemType == ItemOf(shownStep_->kind))
    PointAt(*shownStep_);
  if (!Playing() || !LiveBoard::AtRest()) return;
  if (!rest_ || moving_) {
    auto snap = LiveBoard::Capture();
    if (!snap) return;
    if (rest_ && moving_) history_.push_back(*rest_);
    rest_ = std::move(snap);
    moving_ = false;
  } else if (gm.itemProxy && (rest_->rotates != gm.itemProxy->CountOf(GameItemType::Rotate) ||
                               rest_->clears != gm.itemProxy->CountOf(GameItemType::Clear))) {
    // Items bought at rest belong to this rest.
    rest_->rotates = gm.itemProxy->CountOf(GameItemType::Rotate);
    rest_->clears = gm.itemProxy->CountOf(GameItemType::Clear);
  } else {
    return;
  }
  if (!searchAhead_) return;  // reading and keying the board is for the search alone
  if (auto c = Current()) Prefetch(c->second, c->first);
}

// ---------------------------------------------------------------- snapshot

nlohmann::ordered_json HelpMgr::StateJson() const {
  nlohmann::ordered_json hint;
  hint["stock"] = HintStock();
  if (shownStep_) {
    nlohmann::ordered_json step;
    step["action"] = board::ActionName(shownStep_->kind);
    step["tile"] = {shownStep_->tile.x, shownStep_->tile.y};
    hint["step"] = step;
  } else {
    hint["step"] = nullptr;
  }
  hint["no_way"] = noWayShown_;
  nlohmann::ordered_json j;
  j["hint"] = hint;
  j["undo_depth"] = UndoDepth();
  return j;
}

void HelpMgr::RegisterState() {
  static const bool once = (StateOut::Register("", [] { return HelpMgr::Instance().StateJson(); }), true);
  (void)once;
}
