/*
 * Lets the shared board walks run on the game's LevelInfo. ModelBoard answers their questions
 * about tiles and characters, and Fill splits the WalkEnd into the returned result and the
 * MoveObjs payload.
 */
#include "boardscene/MoveRules.h"

#include "boardscene/KelTools.h"
#include "board/WalkRules.h"

namespace {

// The board model seen by the walk.
struct ModelBoard {
  using Occ = std::shared_ptr<CharInfo>;
  const LevelInfo& level;
  const RideQuery* rides = nullptr;

  bool Probe(engine::Vector2Int at, TileType& type, Occ& who) const {
    MapTileInfo* tile = level.TryGetTile(at, {0, 0});
    // False tells the walk that the model has no tile here; `type` and `who` are then left as they
    // were.
    if (!tile) return false;
    type = tile->tileType;
    // `who` is written only for a visible character, so a hidden one does not count as standing
    // there.
    if (tile->VisibleChar()) who = tile->charInfo;
    return true;
  }
  bool IsRed(const Occ& who) const { return who->charType == CharType::Red; }
  bool CarriesPassenger(const Occ& red) const { return rides && rides->CarriesPassenger(*red); }
};

MoveResult Fill(const board::WalkEnd<std::shared_ptr<CharInfo>>& end, MoveObjs& objs) {
  objs.tile = end.tile;
  objs.target = end.target;
  return end.result;
}

}  // namespace

namespace MoveRules {

MoveResult CheckPath(const LevelInfo& level, engine::Vector2Int initV2, CharDir dir, MoveObjs& objs) {
  // No RideQuery is passed, so CarriesPassenger would answer false on this board.
  return Fill(board::BaseWalk(ModelBoard{level}, initV2, KelTools::DirToV2I(dir)), objs);
}

MoveResult CheckPathRed(const LevelInfo& level, engine::Vector2Int initV2, CharDir dir, MoveObjs& objs,
                        std::shared_ptr<CharInfo>& rideCharInfo, const RideQuery& rides) {
  return Fill(board::RedWalk(ModelBoard{level, &rides}, initV2, KelTools::DirToV2I(dir), rideCharInfo), objs);
}

}  // namespace MoveRules
