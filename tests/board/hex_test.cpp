/*
 * Fixes the conventions of the hex grid: how a direction maps to a coordinate offset, a world step
 * and a yaw, and how a yaw maps back to a direction. Further tests cover the scan tolerance, the
 * world position of a coordinate, and the colour and facing that a character takes from its
 * object's name and yaw. The grid helpers are called as static functions, so these tests set up no
 * level.
 */
#include <gtest/gtest.h>

#include "boardscene/DataProxies.h"
#include "boardscene/KelTools.h"
#include "engine/log.h"
#include "support/fault_watch.h"

using engine::Vector2Int;
using engine::Vector3;

namespace {

// Compares axis by axis, so a failure names the axis that is off.
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-6f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(HexGrid, DirectionsOffsetsAnglesAndOpposites) {
  struct Row {
    CharDir dir;
    Vector2Int offset;
    float angle;
    Vector3 worldStep;
  };
  // The world step of (x, y) is x * (0.758, 0.44) + y * (0, 0.88) in the x-z plane; for (1, -1)
  // that gives 0.758 and 0.44 - 0.88 = -0.44.
  const Row rows[] = {
      {CharDir::UpperRight, {1, 0}, 60, {0.758f, 0, 0.44f}},  {CharDir::DownRight, {1, -1}, 120, {0.758f, 0, -0.44f}},
      {CharDir::Down, {0, -1}, 180, {0, 0, -0.88f}},           {CharDir::DownLeft, {-1, 0}, 240, {-0.758f, 0, -0.44f}},
      {CharDir::UpperLeft, {-1, 1}, 300, {-0.758f, 0, 0.44f}}, {CharDir::Upper, {0, 1}, 0, {0, 0, 0.88f}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(ToString(r.dir));
    EXPECT_EQ(KelTools::DirToV2I(r.dir), r.offset);
    ExpectNear(KelTools::GetOffsetByV2(r.offset), r.worldStep);
    // The rotation turns the forward axis to the world step's direction (the grid's pitches
    // make it very nearly, not exactly, regular).
    ExpectNear(KelTools::DirToQuat(r.dir) * Vector3::forward(), r.worldStep.normalized(), 0.01f);
    EXPECT_NEAR(KelTools::DirToQuat(r.dir).eulerAngles().y, r.angle, 1e-3f);
    CharDir back = KelTools::Opposite(r.dir);
    // A step and its opposite have to cancel out, and turning round twice has to give the first
    // direction back.
    EXPECT_EQ(KelTools::DirToV2I(r.dir) + KelTools::DirToV2I(back), Vector2Int(0, 0));
    EXPECT_EQ(KelTools::Opposite(back), r.dir);
  }
  EXPECT_EQ(KelTools::GetOffsetByV2({0, 0}), Vector3::zero());
  EXPECT_EQ(KelTools::Clockwise(CharDir::Upper), CharDir::UpperRight);
}

TEST(HexGrid, BadDirectionIsReportedAndNeutral) {
  testsupport::ExpectError("错误的方向！");
  engine::ScopedLogCapture log;
  EXPECT_EQ(KelTools::DirToV2I(CharDir(6)), Vector2Int(0, 0));
  EXPECT_EQ(KelTools::DirToQuat(CharDir(-1)), engine::Quaternion::identity());
  // One line for each bad call: 6 is just past the last direction and -1 just before the first.
  EXPECT_EQ(log.Count("错误的方向！"), 2);
}

TEST(HexGrid, DirectionFromYaw) {
  // Each direction owns 60 degrees centred on its own angle, lower edge included: 29.9 is still
  // Upper and 30 is UpperRight. Yaws outside the circle wrap, so -60 counts as 300 and 420 as 60.
  const std::pair<float, CharDir> rows[] = {
      {0, CharDir::Upper},       {359, CharDir::Upper},      {29.9f, CharDir::Upper},   {10, CharDir::Upper},
      {30, CharDir::UpperRight}, {60, CharDir::UpperRight},  {89.9f, CharDir::UpperRight},
      {90, CharDir::DownRight},  {180, CharDir::Down},       {240, CharDir::DownLeft},  {300, CharDir::UpperLeft},
      {329.9f, CharDir::UpperLeft}, {330, CharDir::Upper},   {-60, CharDir::UpperLeft}, {420, CharDir::UpperRight},
  };
  for (auto [yaw, dir] : rows) EXPECT_EQ(KelTools::DirFromYaw(yaw), dir) << "yaw " << yaw;
}

TEST(HexGrid, ScanToleranceIsInclusive) {
  // The band is 0.15 to either side with its edges included, so 1.15 passes and 1.16 does not.
  EXPECT_TRUE(KelTools::IsValueInRange(1.15f, 1.0f));
  EXPECT_TRUE(KelTools::IsValueInRange(0.85f, 1.0f));
  EXPECT_FALSE(KelTools::IsValueInRange(1.16f, 1.0f));
  EXPECT_FALSE(KelTools::IsValueInRange(0.84f, 1.0f));
}

TEST(HexGrid, MapV2ToV3UsesTilesAndExtrapolatesFromTheBaseTile) {
  // Tiles placed slightly off the nominal grid: known tiles answer their own position, other
  // coordinates are measured from tile (0, 0).
  const Vector3 base{10.0f, 0.5f, -3.0f};
  const Vector3 nudged{10.8f, 0.5f, -2.5f};
  auto lookup = [&](Vector2Int v) -> std::optional<Vector3> {
    if (v == Vector2Int{0, 0}) return base;
    if (v == Vector2Int{1, 0}) return nudged;
    return std::nullopt;
  };
  // The nominal place would be x = 10.758; the tile's own 10.8 has to win.
  EXPECT_EQ(KelTools::Map_V2ToV3({1, 0}, lookup), nudged);
  // Two steps of 0.88 up from the base: z goes from -3 to -1.24.
  ExpectNear(KelTools::Map_V2ToV3({0, 2}, lookup), base + Vector3{0, 0, 1.76f});
  // Measured from the base alone; the nudged tile at (1, 0) on the way must not shift the result.
  ExpectNear(KelTools::Map_V2ToV3({3, 0}, lookup), base + KelTools::GetOffsetByV2({3, 0}));
}

TEST(CharDataProxy, ColourFromNameAndFacingFromYaw) {
  struct Row {
    const char* name;
    float yaw;
    CharType type;
    CharDir dir;
  };
  // Yaw 130 lies between 90 and 150, so it reads as DownRight although it is not a direction's
  // exact angle.
  const Row rows[] = {
      {"white_1", 0, CharType::White, CharDir::Upper},      {"red_2", 60, CharType::Red, CharDir::UpperRight},
      {"yellow", 130, CharType::Yellow, CharDir::DownRight}, {"Char_blue", 240, CharType::Blue, CharDir::DownLeft},
      {"whitered", 300, CharType::White, CharDir::UpperLeft},  // tested in order: white first
  };
  for (const Row& r : rows) {
    CharDataProxy p;
    p.DeriveFrom(r.name, r.yaw);
    EXPECT_EQ(p.charType, r.type) << r.name;
    EXPECT_EQ(p.charDir, r.dir) << r.name;
  }
  engine::ScopedLogCapture log;
  CharDataProxy p;
  // Set beforehand to show that a name without a colour leaves the type alone, while the facing is
  // still taken from the yaw.
  p.charType = CharType::Yellow;
  p.DeriveFrom("Red_1", 180);  // case-sensitive: no colour word
  EXPECT_EQ(p.charType, CharType::Yellow);
  EXPECT_EQ(p.charDir, CharDir::Down);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "人物Red_1 类型数据导入错误！请在名称中保留人物的颜色字符"));
}
