/*
 * Boots the whole game in a test harness and checks what start-up, focus changes, quitting and a
 * second boot leave behind. Constructing the harness game loads the scene and wakes the start-up
 * object, but the game state moves only when a frame runs, so tests that need a started game run
 * one first. The preference store can be passed in from outside, which lets two boots share saved
 * values and nothing else.
 */
#include <gtest/gtest.h>

#include "core/CoDelegator.h"
#include "core/GameStateMgr.h"
#include "gameflow/Launch.h"
#include "core/LocalSave.h"
#include "core/ObjectPool.h"
#include "core/Platform.h"
#include "core/SoundMgr.h"
#include "engine/camera.h"
#include "engine/screen.h"
#include "engine/ui.h"
#include "support/harness.h"

namespace {

TEST(Boot, AnEmptyStoreReachesMainThroughLoading) {
  harness::TestGame game;
  EXPECT_EQ(GameStateMgr::Instance().curState, GameState::None);  // the scene is in, nothing started
  EXPECT_TRUE(game.log().Contains(engine::LogLevel::Info, " Launch Awake Begin......"));
  EXPECT_TRUE(game.log().Contains(engine::LogLevel::Info, " CVFrameWork Version:0.3.2"));
  game.RunFrames(1);
  EXPECT_EQ(GameStateMgr::Instance().curState, GameState::Main);
  // Loading begins and ends within that single frame, so the previous state is the only trace of
  // it left to check.
  EXPECT_EQ(GameStateMgr::Instance().preState, GameState::Loading);
  EXPECT_TRUE(game.log().Contains(engine::LogLevel::Warning, "测试错误位置Launch-InitBasic()"));
  EXPECT_TRUE(game.log().Contains(engine::LogLevel::Warning, "测试错误位置Launch-InitLogic()"));

  // The start-up object carries the runner and the sound and survives scene changes.
  auto& launch = Launch::Instance();
  EXPECT_EQ(launch.gameObject()->name(), "Launch");
  EXPECT_EQ(CoDelegator::Instance().gameObject(), launch.gameObject());
  EXPECT_EQ(SoundMgr::Instance().gameObject(), launch.gameObject());
  EXPECT_EQ(launch.gameObject()->scene(), &game.engine().dontDestroyScene());
  EXPECT_EQ(Platform::Culture(), "en-US");
  EXPECT_EQ(game.engine().Get<engine::Screen>().sleepTimeout, engine::Screen::kNeverSleep);
  ASSERT_NE(ObjectPool::Instance().PoolTrans(), nullptr);

  // The main scene: main camera, UI root with its four layer canvases drawn in order.
  EXPECT_TRUE(engine::Camera::main());
  const char* panels[] = {"NormalPanel", "ModalPanel", "TipsPanel", "SystemPanel"};
  // Lower than any layer's order, so the first comparison passes. The array runs from back to
  // front, and each canvas must sort strictly above the one before.
  int last = -1000000;
  for (const char* p : panels) {
    auto go = engine::GameObject::Find(std::string("UIRootTwoD/") + p);
    ASSERT_TRUE(go) << p;
    auto canvas = go->GetComponent<engine::Canvas>();
    ASSERT_TRUE(canvas) << p;
    EXPECT_GT(canvas->sortingOrder, last) << p;
    last = canvas->sortingOrder;
    EXPECT_TRUE(canvas->worldCamera()) << p;
  }
}

TEST(Boot, FocusLossAndQuitFlushTheStore) {
  harness::TestGame game;
  game.RunFrames(1);
  // Taken after the first frame, so any saves made during start-up do not count. The expected
  // numbers then add up: none for gaining focus, one for losing it, one more for quitting.
  int before = game.store().saves;
  game.engine().SendFocus(true);
  EXPECT_EQ(game.store().saves, before);
  game.engine().SendFocus(false);
  EXPECT_EQ(game.store().saves, before + 1);
  game.engine().SendQuit();
  EXPECT_EQ(game.store().saves, before + 2);
}

TEST(Boot, EachBootStartsFromFreshClassWideState) {
  auto store = std::make_shared<engine::MemoryPreferenceStore>();
  {
    // The inner block destroys the first game before the second is built, since both use the same
    // singletons. The store survives because the test holds a pointer to it.
    harness::TestGame first({.store = store});
    first.RunFrames(1);
    LocalSave::SetInt("RateCount", 3);
  }
  harness::TestGame second({.store = store});
  EXPECT_EQ(GameStateMgr::Instance().curState, GameState::None);
  second.RunFrames(1);
  EXPECT_EQ(GameStateMgr::Instance().preState, GameState::Loading);
  EXPECT_EQ(LocalSave::GetInt("RateCount"), 3);  // the store is what carries over
  EXPECT_EQ(second.log().Count(" Launch Awake Begin......"), 1);
}

}  // namespace
