// The level view: fresh models per play, the budget from the template, the tile registry, the
// camera on replayed levels, the field of view, the idle refresh and the sky.
#include "engine/camera.h"
#include "engine/media.h"
#include "engine/screen.h"
#include "gameflow/CameraViewMgr.h"
#include "boardscene/KelTools.h"
#include "core/LocalSave.h"
#include "driver/PlayState.h"
#include "ui/screens/RuleCaption.h"
#include "gameflow/play_fixture.h"

using engine::Quaternion;
using engine::Vector2Int;
using namespace playtest;

namespace {

class ViewTest : public PlayTest {
 protected:
  engine::Transform* Rig() { return engine::Camera::main()->transform().parent(); }
};

const char* kTwo = "budget 4\ntile 0 0\ntile 0 1\ntile 1 0 stop\nchar white 0 0 Upper\nchar white 1 0 Upper\n";

TEST_F(ViewTest, EveryShowingStartsFromTheFileWithFreshModelsAndTheBudgetReadOnce) {
  LoadLevel(kTwo);
  auto oldInfo = at({0, 0})->charInfo;
  Tap({0, 0});
  ASSERT_TRUE(driver.WaitIdle());
  ASSERT_EQ(oldInfo->charStatus, CharStatus::Hide);
  MapMgr::Instance().GetCurrentLevelInfo()->maxMoveCount = 7;  // kept: only the first showing reads it
  gm().LoadLevel();
  CharBase* again = at({0, 0});
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->charInfo, oldInfo);
  EXPECT_EQ(again->charInfo->charStatus, CharStatus::Idle);
  EXPECT_TRUE(again->charInfo->CanClick);
  EXPECT_TRUE(again->ItemGO->activeSelf());
  EXPECT_EQ(gm().leftMoveCount, 7);
  EXPECT_EQ(gm().moveCount, 0);
  EXPECT_EQ(gm().gameStatus, GameStatus::Playing);

  LoadLevel(kTwo, 2, -1, false);
  EXPECT_EQ(gm().leftMoveCount, 10);
}

TEST_F(ViewTest, UnregisteringAnEmptyTileAddsNothingAndUnknownTilesAreRefused) {
  LoadLevel(kTwo);
  LevelInfo* info = view().levelInfo;
  size_t before = info->charData.size();
  EXPECT_TRUE(view().SetCharPosition({0, 1}, nullptr));
  EXPECT_FALSE(info->charData.Contains({0, 1}));
  EXPECT_EQ(info->charData.size(), before);
  EXPECT_FALSE(view().SetCharPosition({5, 5}, at({0, 0})));
  // Beyond the edge positions come from tile (0,0) and the grid.
  engine::Vector3 beyond = view().Map_V2ToV3({0, 3});
  engine::Vector3 base = view().TryGetTileByV2({0, 0})->Trans->position();
  EXPECT_NEAR((beyond - base - KelTools::GetOffsetByV2({0, 3})).magnitude(), 0.0f, 1e-5f);
}

TEST_F(ViewTest, ReplayedLevelsTurnTheCameraRigAndStopTilesFollowIt) {
  struct Case {
    int levelTotal;
    float yaw;  // -1: no turn
  } cases[] = {{40, -1}, {41, 120}, {45, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.levelTotal));
    Rig()->SetRotation(Quaternion::identity());
    MapViewMgr::Instance().cameraQuat = Quaternion::identity();
    gm().MaxLevelCount = 40;
    LoadLevel(kTwo, 1, c.levelTotal);
    gm().MaxLevelCount = 40;
    gm().level_Total = c.levelTotal;
    gm().LoadLevel();
    Quaternion expected = c.yaw < 0 ? Quaternion::identity() : Quaternion::Euler(0, c.yaw, 0);
    EXPECT_TRUE(Rig()->rotation() == expected) << Rig()->eulerAngles().y;
    EXPECT_TRUE(MapViewMgr::Instance().cameraQuat == expected);
    EXPECT_TRUE(view().TryGetTileByV2({1, 0})->Trans->rotation() == expected);
    EXPECT_TRUE(view().TryGetTileByV2({0, 1})->Trans->rotation() == Quaternion::identity());
  }
}

TEST_F(ViewTest, TheFieldOfViewFollowsTheScreensShape) {
  struct Case {
    int w, h;
    float fov;
  } cases[] = {{1080, 2400, 40}, {1080, 1920, 30}, {1536, 2048, 30}, {1000, 2000, 40}};
  auto& screen = engine::engine().Get<engine::Screen>();
  for (const Case& c : cases) {
    screen.SetSize(c.w, c.h);
    CameraViewMgr::Instance().Init();
    EXPECT_EQ(engine::Camera::main()->fieldOfView, c.fov) << c.w << "x" << c.h;
  }
}

TEST_F(ViewTest, IdleAnimationsAreRefreshedAtMostOncePerSecond) {
  LoadLevel(kTwo);
  std::vector<int> at;
  float last = view().refreshTime;
  for (int i = 1; i <= Frames(3.0); ++i) {
    game->RunFrames(1);
    if (view().refreshTime < last) at.push_back(i);
    last = view().refreshTime;
  }
  // The frame times add up past 1 s (it must be exceeded, not reached) on the 61st frame, and
  // the count starts again from 0 there.
  EXPECT_EQ(at, (std::vector<int>{61, 122}));
}

TEST_F(ViewTest, TheSkyChangesToAnotherOfTheFiveEveryTime) {
  auto& sky = gm().SkyBoxMaterials;
  ASSERT_EQ(sky.size(), 5u);
  for (auto& m : sky) ASSERT_TRUE(m);
  EXPECT_NE(gm().CurSkyBoxID, 0);
  for (int i = 0; i < 40; ++i) {
    int before = gm().CurSkyBoxID;
    gm().RefreshRandomSky();
    EXPECT_NE(gm().CurSkyBoxID, before);
    EXPECT_EQ(engine::RenderSettings::Current().skybox(), sky[size_t(gm().CurSkyBoxID)]);
  }
}

}  // namespace

TEST_F(ViewTest, ATapThatCannotMoveAnyoneShakesTheCharacterAtOnceAndSpendsNothing) {
  // A blue (taps do nothing) and two whites; while one walks off nobody else may move.
  LoadLevel(
      "budget 5\ntile 0 0\ntile 0 1\ntile 1 0\nchar blue 0 0 Upper\nchar white 1 0 DownRight\n"
      "char white 0 1 Upper\n");
  auto reacting = [](const nlohmann::ordered_json& j, const std::string& name) {
    for (auto& c : j["characters"])
      if (c["name"] == name) return c["reacting"].get<bool>();
    ADD_FAILURE() << name << " missing";
    return false;
  };
  CharBase* blue = at({0, 0});
  ASSERT_TRUE(blue);
  engine::Transform* body = blue->ItemGO->transform().Find("CharacterRoot");
  ASSERT_TRUE(body);
  EXPECT_FALSE(reacting(PlayState::Snapshot(), "blue_1"));

  Tap({0, 0});
  game->RunFrames(1);
  auto j = PlayState::Snapshot();
  EXPECT_TRUE(reacting(j, "blue_1"));
  EXPECT_EQ(j["left_moves"], 5);
  EXPECT_EQ(j["move_count"], 0);
  EXPECT_FALSE(j["characters"][0]["locked"].get<bool>());
  game->RunFrames(3);  // turned away from its facing, visibly
  EXPECT_GT(Quaternion::Angle(body->localRotation(), Quaternion::identity()), 3.0f);
  game->RunFrames(Frames(CharBase::kRefuseSeconds));
  EXPECT_FALSE(reacting(PlayState::Snapshot(), "blue_1"));
  EXPECT_LT(Quaternion::Angle(body->localRotation(), Quaternion::identity()), 0.01f);

  // Taps wait while a white walks: the other white shakes instead and nothing more is spent.
  Tap({1, 0});
  game->RunFrames(2);
  ASSERT_EQ(gm().leftMoveCount, 4);
  ASSERT_FALSE(gm().CanClick());
  Tap({0, 1});
  game->RunFrames(1);
  EXPECT_TRUE(reacting(PlayState::Snapshot(), "white_2"));
  EXPECT_EQ(gm().leftMoveCount, 4);
  EXPECT_EQ(at({0, 1})->charInfo->charStatus, CharStatus::Idle);
}

TEST_F(ViewTest, EachNewRuleIsToldOnceInACaptionThatATapSendsAwayAndThatNeverTakesTheTap) {
  const char* kStopAndYellow = "budget 5\ntile 0 0\ntile 0 1\ntile 1 0 stop\nchar yellow 0 0 Upper\nchar white 1 0 Upper\n";
  auto& captions = RuleCaption::Instance();
  LoadLevel(kStopAndYellow);
  ASSERT_EQ(captions.Shown(), std::optional<std::string>(RuleCaption::kStopText));
  EXPECT_TRUE(LocalSave::GetBool(RuleCaption::SeenKey(RuleKind::Stop)));
  EXPECT_FALSE(LocalSave::GetBool(RuleCaption::SeenKey(RuleKind::Yellow)));

  // The first tap goes to the character under it as ever, and takes the caption with it.
  Tap({0, 0});
  game->RunFrames(1);
  EXPECT_EQ(gm().leftMoveCount, 4);
  EXPECT_FALSE(captions.Shown());

  // The next showing tells the next rule; once all are told, nothing.
  LoadLevel(kStopAndYellow);
  EXPECT_EQ(captions.Shown(), std::optional<std::string>(RuleCaption::kYellowText));
  LoadLevel(kStopAndYellow);
  EXPECT_FALSE(captions.Shown());
  // Nor does a level with nothing new (whites and a stop tile).
  LoadLevel(kTwo);
  EXPECT_FALSE(captions.Shown());
}
