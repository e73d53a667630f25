#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

#include "boardscene/KelTools.h"
#include "boardscene/MoveRules.h"
#include "engine/log.h"
#include "support/fault_watch.h"

using engine::Vector2Int;

namespace {

// A straight line of tiles from (0, 0) along `dir`; token k stands on k steps. Tokens:
// "." empty tile, "*" empty stop tile, W R Y B a character (the walker is token 0), a trailing
// "*" puts it on a stop tile, "R+" is a red that carries a passenger, "h" a character that has
// left the board but is still referenced by its tile.
struct LineBoard : RideQuery {
  std::unique_ptr<LevelInfo> level;
  std::vector<std::shared_ptr<CharInfo>> chars;  // per token, null when none
  std::set<const CharInfo*> carrying;
  Vector2Int step;

  LineBoard(const std::string& line, CharDir dir) : step(KelTools::DirToV2I(dir)) {
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    CoordMap<std::string> tiles, people;
    for (size_t k = 0; k < tokens.size(); ++k) {
      tiles[At(int(k))] = "t" + std::to_string(k);
      if (tokens[k][0] != '.' && tokens[k][0] != '*') people[At(int(k))] = tokens[k];
    }
    level = std::make_unique<LevelInfo>(1, tiles, people);
    for (size_t k = 0; k < tokens.size(); ++k) {
      const std::string& t = tokens[k];
      MapTileInfo* tile = level->TryGetTile(At(int(k)), {0, 0});
      tile->tileType = t.back() == '*' ? TileType::StopRed : TileType::NormalWhite;
      chars.push_back(tile->charInfo);
      if (!tile->charInfo) continue;
      CharInfo& c = *tile->charInfo;
      switch (t[0]) {
        case 'W': c.charType = CharType::White; break;
        case 'R': c.charType = CharType::Red; break;
        case 'Y': c.charType = CharType::Yellow; break;
        case 'B': c.charType = CharType::Blue; break;
        case 'h': c.charType = CharType::White; c.charStatus = CharStatus::Hide; break;
      }
      if (t.find('+') != std::string::npos) carrying.insert(&c);
    }
    chars[0]->charDir = dir;
  }
  Vector2Int At(int k) const { return step * k; }
  bool CarriesPassenger(const CharInfo& red) const override { return carrying.count(&red) != 0; }
};

struct WalkCase {
  const char* line;
  MoveResult result;
  int tile;       // steps from the walker to objs[0]
  int target;     // token bumped into, -1 none
  int passenger;  // token taken as passenger (red rule), -1 none
  CharDir dir = CharDir::Upper;
};

}  // namespace

TEST(MoveRules, BaseWalk) {
  const WalkCase cases[] = {
      {"W", MoveResult::Fall, 1, -1, -1},                  // at the edge facing out
      {"W Y", MoveResult::Hit_Normal, 0, 1, -1},           // neighbour: the walker's own tile
      {"W . . .", MoveResult::Fall, 4, -1, -1},            // three empty tiles, then the edge
      {"W . * . .", MoveResult::MoveStop, 2, -1, -1},      // stops on an empty stop tile
      {"W * *", MoveResult::MoveStop, 1, -1, -1},          // the first of two
      {"W . Y*", MoveResult::Hit_Normal, 1, 2, -1},        // an occupied stop tile is a bump
      {"W* .", MoveResult::Fall, 2, -1, -1},               // walks off its own stop tile
      {"W h .", MoveResult::Fall, 3, -1, -1},              // a hidden character is not there
      {"W h*", MoveResult::MoveStop, 1, -1, -1},
      {"B R+ .", MoveResult::Hit_Normal, 0, 1, -1},        // any colour walks the same way
      {"W . B", MoveResult::Hit_Normal, 1, 2, -1, CharDir::DownLeft},
      {"W . .", MoveResult::Fall, 3, -1, -1, CharDir::DownRight},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " facing " + ToString(c.dir));
    LineBoard b(c.line, c.dir);
    MoveObjs objs;
    EXPECT_EQ(MoveRules::CheckPath(*b.level, {0, 0}, c.dir, objs), c.result);
    EXPECT_EQ(objs.tile, b.At(c.tile));
    EXPECT_EQ(objs.target, c.target < 0 ? nullptr : b.chars[size_t(c.target)]);
  }
}

TEST(MoveRules, RedWalk) {
  const WalkCase cases[] = {
      {"R W", MoveResult::Fall, 2, -1, 1},              // takes X, falls beyond X's tile
      {"R Y*", MoveResult::MoveStop, 1, -1, 1},         // X on a stop tile: stops there
      {"R W . Y", MoveResult::Hit_Normal, 2, 3, 1},     // X, then a bump on Y
      {"R W Y", MoveResult::Hit_Normal, 1, 2, 1},       // the tile before Y is X's own
      {"R R*", MoveResult::Fall, 2, -1, 1},             // a red X does not stop on its stop tile
      {"R R* .", MoveResult::Fall, 3, -1, 1},
      {"R R+", MoveResult::Hit_Normal, 0, 1, -1},       // a red X that carries: a bump, no passenger
      {"R . R+ W", MoveResult::Hit_Normal, 1, 2, -1},
      {"R R . W", MoveResult::Hit_Normal, 2, 3, 1},     // an empty red is taken, then a bump
      {"R * W", MoveResult::MoveStop, 1, -1, -1},       // stop tile before anyone
      {"R W * .", MoveResult::MoveStop, 2, -1, 1},      // stop tile after the passenger
      {"R . W* .", MoveResult::MoveStop, 2, -1, 2},
      {"R h W", MoveResult::Fall, 3, -1, 2},            // hidden ones are skipped
      {"R B", MoveResult::Fall, 2, -1, 1},              // any colour rides
      {"R* .", MoveResult::Fall, 2, -1, -1},
      {"R . W", MoveResult::Fall, 3, -1, 2, CharDir::UpperLeft},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " facing " + ToString(c.dir));
    LineBoard b(c.line, c.dir);
    MoveObjs objs;
    std::shared_ptr<CharInfo> ride;
    EXPECT_EQ(MoveRules::CheckPathRed(*b.level, {0, 0}, c.dir, objs, ride, b), c.result);
    EXPECT_EQ(objs.tile, b.At(c.tile));
    EXPECT_EQ(objs.target, c.target < 0 ? nullptr : b.chars[size_t(c.target)]);
    EXPECT_EQ(ride, c.passenger < 0 ? nullptr : b.chars[size_t(c.passenger)]);
  }
}

TEST(MoveRules, RedWalkerThatCarriesFollowsTheBaseWalk) {
  const char* lines[] = {"R W", "R . W", "R *", "R . * W", "R .", "R R", "R h W", "R W*"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    LineBoard b(line, CharDir::Upper);
    auto passenger = std::make_shared<CharInfo>("white_9", Vector2Int{9, 9}, b.level.get());
    std::shared_ptr<CharInfo> ride = passenger;
    MoveObjs base, red;
    MoveResult want = MoveRules::CheckPath(*b.level, {0, 0}, CharDir::Upper, base);
    EXPECT_EQ(MoveRules::CheckPathRed(*b.level, {0, 0}, CharDir::Upper, red, ride, b), want);
    EXPECT_EQ(red.tile, base.tile);
    EXPECT_EQ(red.target, base.target);
    EXPECT_EQ(ride, passenger);  // kept, never replaced
  }
}

TEST(MoveRules, NoDirectionNoWalk) {
  testsupport::ExpectError("错误的方向！");
  engine::ScopedLogCapture log;
  LineBoard b("W .", CharDir::Upper);
  MoveObjs objs;
  EXPECT_EQ(MoveRules::CheckPath(*b.level, {0, 0}, CharDir(9), objs), MoveResult::None);
  EXPECT_EQ(objs.target, nullptr);
  EXPECT_TRUE(log.Contains("错误的方向！"));
}
