// The walk rules on the game's board model: what CharBase::CheckPath and Char_Red::CheckPath
// answer when a character is tapped.
#pragma once

#include <memory>

#include "board/BoardTypes.h"
#include "boardscene/LevelInfo.h"

// The payload of a walk: objs[0] is `tile`, objs[1] (bumps only) is `target`.
struct MoveObjs {
  engine::Vector2Int tile;
  std::shared_ptr<CharInfo> target;
};

// The question the red walk asks of a red character it meets. The game answers from its
// controllers (Char_Red.rideCharInfo); the simulator answers from its state.
class RideQuery {
 public:
  virtual ~RideQuery() = default;
  virtual bool CarriesPassenger(const CharInfo& red) const = 0;
};

namespace MoveRules {

// The plain walk of a character on `initV2` facing `dir`.
MoveResult CheckPath(const LevelInfo& level, engine::Vector2Int initV2, CharDir dir, MoveObjs& objs);

// The red walk. `rideCharInfo` is the walker's passenger: when set, the plain walk applies;
// otherwise it receives the provisional passenger met on the way (left untouched when none).
MoveResult CheckPathRed(const LevelInfo& level, engine::Vector2Int initV2, CharDir dir, MoveObjs& objs,
                        std::shared_ptr<CharInfo>& rideCharInfo, const RideQuery& rides);

}  // namespace MoveRules
