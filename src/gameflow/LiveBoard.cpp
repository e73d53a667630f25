/*
 * Translates between the level on screen and the plain board the solver searches, and saves and
 * puts back whole positions. Read builds a Board from the current view and GameMgr's counts,
 * LimitToUsableItems trims its items, and PlanLine searches it. Capture and Restore work on the
 * view itself and match characters by their index in charViews. Neither Read nor Capture checks
 * that the figures stand still; callers ask AtRest first when that matters.
 */
#include "gameflow/LiveBoard.h"

#include "boardscene/DataProxies.h"
#include "boardscene/KelTools.h"
#include "board/LevelSource.h"
#include "characters/CharBase.h"
#include "characters/CharVariants.h"
#include "core/Send.h"
#include "gameflow/GameMgr.h"
#include "gameflow/MapViewMgr.h"
#include "ui/BaseWindow.h"
#include "ui/WindowMgr.h"

using engine::Vector2Int;

namespace LiveBoard {

namespace {
// Whether the main screen shows the control at `path` under its object (nullopt: no main screen).
std::optional<bool> MainControlShown(const char* path) {
  auto& windows = WindowMgr::Instance();
  // A closed window gives nullopt (nothing known), while an open one without its object or the
  // control gives false (hidden); LimitToUsableItems treats the two differently.
  if (!windows.IsOpen("MainWindow")) return std::nullopt;
  auto win = windows.GetWindow("MainWindow");
  if (!win || !win->gameObject()) return false;
  engine::Transform* t = win->gameObject()->transform().Find(path);
  return t && t->gameObject()->activeInHierarchy();
}

}  // namespace

std::optional<Board> Read() {
  auto& view = MapViewMgr::Instance().curLevelView;
  if (!view || !view->levelInfo) return std::nullopt;
  const LevelInfo& info = *view->levelInfo;
  std::vector<std::pair<Vector2Int, TileType>> tiles;
  for (auto& [v2, tile] : info.mapData) tiles.emplace_back(v2, tile ? tile->tileType : TileType::NormalWhite);
  Board b;
  b.map = board::SimMap(tiles);
  // Cells start at 0 and only characters still on the board overwrite theirs.
  b.state.cells.assign(size_t(b.map.TileCount()), 0);
  for (auto& c : view->charViews) {
    if (!c->charInfo || !c->charInfo->Visible()) continue;
    auto* entry = info.charData.Find(c->charInfo->v2);
    if (!entry || *entry != c->charInfo) continue;  // not on the board any more
    int i = b.map.IndexOf(c->charInfo->v2);
    if (i < 0) continue;
    auto* red = dynamic_cast<const Char_Red*>(c.get());
    // The ride flag is packed into the cell, so a red with a passenger and one without make
    // different boards, and different keys in HelpMgr::KeyOf.
    board::SimChar sc{c->charInfo->charType, c->charInfo->charDir, red && red->isRide};
    b.state.cells[size_t(i)] = sc.Pack();
  }
  auto& gm = GameMgr::Instance();
  b.state.movesLeft = gm.leftMoveCount;
  b.state.rotates = gm.itemProxy ? gm.itemProxy->CountOf(GameItemType::Rotate) : 0;
  b.state.clears = gm.itemProxy ? gm.itemProxy->CountOf(GameItemType::Clear) : 0;
  // The lesson maps keep their item rules on the first pass only (later passes skip them, and
  // replays run no lessons).
  if (!gm.IsReplay() && gm.level_Total == gm.level_Map) b.rules = board::RulesForMap(gm.level_Map);
  return b;
}

bool AtRest() {
  auto& gm = GameMgr::Instance();
  if (!gm.CanClick() || gm.LosePending()) return false;
  auto& view = MapViewMgr::Instance().curLevelView;
  if (!view) return true;
  for (auto& c : view->charViews) {
    if (c->IsAnimating()) return false;
    // Hidden characters are exempt from the CanClick test, but not from the animation test above.
    if (c->charInfo && c->charInfo->charStatus != CharStatus::Hide && !c->charInfo->CanClick) return false;
  }
  return true;
}

void LimitToUsableItems(Board& b) {
  auto rotate = MainControlShown("MainWindow/btnRotation");
  auto hammer = MainControlShown("MainWindow/btnRemove");
  // Both lookups ask the same window, so this one check also covers hammer. Without a main screen
  // the counts stay as read.
  if (!rotate) return;
  if (!*rotate) b.state.rotates = 0;
  // With both buttons hidden, 2 rotates and 1 clear become 0 and 1 under clearSavesOnlyBlue, and 0
  // and 0 without it.
  if (!*hammer && !(b.rules.clearSavesOnlyBlue && b.state.clears > 0)) b.state.clears = 0;
}

board::Solution PlanLine(const Board& b, size_t stateLimit, const std::atomic<bool>* stop) {
  board::SolveOptions opt;
  opt.rules = b.rules;
  opt.stateLimit = stateLimit;
  opt.stop = stop;
  board::Solution sol = board::Solve(b.map, b.state, opt);
  // A line without items is preferred, even if items would make a shorter one; the second search
  // runs only when the first found nothing and an item is in hand. Each search gets the full
  // stateLimit.
  if (sol.solved || (b.state.rotates <= 0 && b.state.clears <= 0)) return sol;
  opt.items = true;
  return board::Solve(b.map, b.state, opt);
}

std::optional<Snapshot> Capture() {
  auto& view = MapViewMgr::Instance().curLevelView;
  if (!view || !view->levelInfo) return std::nullopt;
  auto& gm = GameMgr::Instance();
  Snapshot s;
  s.map = view->levelInfo->levelIndex;
  for (auto& c : view->charViews) {
    // A view without charInfo still adds a default entry, keeping snapshot and charViews indices
    // equal.
    Snapshot::Char r;
    if (c->charInfo) {
      r.v2 = c->charInfo->v2;
      r.type = c->charInfo->charType;
      r.dir = c->charInfo->charDir;
      r.status = c->charInfo->charStatus;
      r.canClick = c->charInfo->CanClick;
    }
    s.chars.push_back(r);
  }
  // The passenger is kept as an index because Restore reloads the level and pointers to the old
  // infos would no longer fit. A red at 2 carrying the character at 5 stores passenger 5.
  for (size_t i = 0; i < view->charViews.size(); ++i) {
    auto* red = dynamic_cast<const Char_Red*>(view->charViews[i].get());
    if (!red || !red->isRide || !red->rideCharInfo) continue;
    for (size_t k = 0; k < view->charViews.size(); ++k)
      if (view->charViews[k]->charInfo == red->rideCharInfo) s.chars[i].passenger = int(k);
  }
  s.leftMoves = gm.leftMoveCount;
  s.moveCount = gm.moveCount;
  s.rotates = gm.itemProxy ? gm.itemProxy->CountOf(GameItemType::Rotate) : 0;
  s.clears = gm.itemProxy ? gm.itemProxy->CountOf(GameItemType::Clear) : 0;
  return s;
}

bool Restore(const Snapshot& s) {
  auto& maps = MapViewMgr::Instance();
  auto& gm = GameMgr::Instance();
  if (!maps.curLevelView || !maps.curLevelView->levelInfo || maps.curLevelView->levelInfo->levelIndex != s.map)
    return false;
  // A fresh view of the level: whatever the motions did to the figures (ragdolls, hidden
  // objects, ride models) is gone, and the controllers come back in the same order.
  maps.LoadLevel(s.map);
  auto& view = maps.curLevelView;
  // The reload has already happened here, so a false from this check does not leave the former
  // board in place.
  if (!view || !view->levelInfo || view->charViews.size() != s.chars.size()) return false;
  LevelInfo& info = *view->levelInfo;
  // The fresh level has its characters on their starting cells. All cells and tiles are emptied
  // first, or a character that had moved would stay registered at its start as well.
  for (auto& [v2, entry] : info.charData) {
    entry = nullptr;
    if (auto* tile = view->TryGetTileByV2(v2)) tile->SetCharView(nullptr);
  }
  for (size_t i = 0; i < s.chars.size(); ++i) {
    const Snapshot::Char& r = s.chars[i];
    CharBase& c = *view->charViews[i];
    if (!c.charInfo) continue;
    CharInfo& ci = *c.charInfo;
    ci.v2 = r.v2;
    ci.charType = r.type;
    ci.charDir = r.dir;
    ci.charStatus = r.status;
    ci.CanClick = r.canClick;
    // Controller and info each hold the position and direction, so both copies are set together.
    c.v2 = r.v2;
    c.charDir = r.dir;
    if (c.Trans) {
      c.Trans->SetPosition(view->Map_V2ToV3(r.v2));
      c.Trans->SetRotation(KelTools::DirToQuat(r.dir));
    }
    if (c.charDataProxy) c.charDataProxy->tileV2 = r.v2;
    // The controller's class stays Char_Blue whatever its charType says, so a blue saved with
    // another type is recognised by comparing the two.
    if (auto* blue = dynamic_cast<Char_Blue*>(&c); blue && r.type != CharType::Blue) blue->TurnWhite();
    // A hidden character keeps its coordinates but does not claim the cell, which another
    // character may occupy by now.
    if (r.status == CharStatus::Hide) {
      if (c.ItemGO) c.ItemGO->SetActive(false);
      continue;
    }
    view->SetCharPosition(r.v2, &c);
  }
  // Mounting waits for a second pass because a passenger may have a higher index than its red, and
  // its info must be restored first.
  for (size_t i = 0; i < s.chars.size(); ++i) {
    int p = s.chars[i].passenger;
    auto* red = dynamic_cast<Char_Red*>(view->charViews[i].get());
    if (red && p >= 0 && size_t(p) < s.chars.size()) red->Mount(view->charViews[size_t(p)]->charInfo);
  }
  gm.leftMoveCount = s.leftMoves;
  gm.moveCount = s.moveCount;
  if (gm.itemProxy) {
    // The counts are set exactly as the snapshot says; HelpMgr::Undo adjusts them beforehand so
    // that items bought since are kept.
    gm.itemProxy->GetItemByType(GameItemType::Rotate)->SetItemCount(s.rotates);
    gm.itemProxy->GetItemByType(GameItemType::Clear)->SetItemCount(s.clears);
  }
  // Sent last, so that whoever handles it reads the restored counts.
  Send::SendMsg(SendType::MoveCountChange);
  return true;
}

}  // namespace LiveBoard
