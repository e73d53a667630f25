/*
 * Checks the asset loaders and the object pool against a tiny resource tree written to a temporary
 * folder. The fixture writes the files, points the engine's resource root at them and captures the
 * log, so a test can compare what a loader returned with the error it logged. The pool tests build
 * on that fixture and follow objects from template to copy, back to the pool and out again. The
 * managers are singletons that outlive a test, so the registry is reset on both sides of each one,
 * and the files and root must be in place before the first load.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/LocalAssetMgr.h"
#include "core/ObjectPool.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/media.h"
#include "engine/resources.h"
#include "support/fault_watch.h"

namespace fs = std::filesystem;

namespace {

// A small resource root of its own, so these tests do not depend on the shipped assets.
class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetRegistry::ResetAll();
    root = fs::temp_directory_path() / ("hexodus_core_assets_" + std::to_string(::getpid()));
    fs::remove_all(root);
    Prefab("ui/Win_MainWindow", "MainWindow");
    Prefab("ui/Prefab/WindowClose", "WindowClose");
    Prefab("Prefab/FXHit", "FXHit");
    Prefab("Prefab/Level/01", "01");
    Write("ui/Win_Notes.txt", "just text");  // exists, but is not a template
    Write("refdata/shop.txt", "#\nid\n1\n");
    Write("Sound/click.clip.json", R"({"length": 0.25})");
    Write("Materials/char01.mat.json", R"({"material": {"shader": "Toon", "color": [1, 1, 1, 1]}})");
    e.Get<engine::Resources>().SetRoot(root);
  }
  void TearDown() override {
    engine::ResetRegistry::ResetAll();
    fs::remove_all(root);
  }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything loads it.
    std::ofstream(root / rel) << text;
  }
  // The pose is deliberately not zero: an object that comes back at the origin with no rotation
  // has really been reset, not just restored to its template.
  void Prefab(const std::string& rel, const std::string& name) {
    Write(rel + ".json", R"({"prefab": {"name": ")" + name + R"(", "position": [1, 2, 3], "rotation": [0, 90, 0]}})");
  }

  fs::path root;
  engine::Engine e;
  // Declared after the engine and therefore destroyed before it, as members go in reverse order.
  engine::ScopedLogCapture cap;
  static LocalAssetMgr& assets() { return LocalAssetMgr::Instance(); }
};

TEST_F(AssetsTest, LoadersBuildTheirPathsAndReportMisses) {
  // Between them, these two texts occur in every failure string of the table below.
  testsupport::ExpectError("Failed UIPrb_Local from");
  testsupport::ExpectError("Failed Load_");
  struct Case {
    const char* what;
    std::function<bool()> load;
    const char* failure;  // null: the load succeeds
  } cases[] = {
      {"window", [&] { return bool(assets().Load_UI("MainWindow")); }, nullptr},
      {"missing window", [&] { return bool(assets().Load_UI("ShopWindow")); }, "Failed UIPrb_Local from ui/Win_ShopWindow"},
      {"window of another kind", [&] { return bool(assets().Load_UI("Notes")); }, "Failed UIPrb_Local from ui/Win_Notes"},
      {"ui template", [&] { return bool(assets().Load_UIPrefab("WindowClose")); }, nullptr},
      {"missing ui template", [&] { return bool(assets().Load_UIPrefab("WindowMask")); },
       "Failed Load_UIPrefab from ui/Prefab/WindowMask"},
      {"pool template", [&] { return bool(assets().Load_Prefab("Level/01")); }, nullptr},
      {"missing pool template", [&] { return bool(assets().Load_Prefab("hammer")); }, "Failed Load_UIPrefab from Prefab/hammer"},
      {"avatar", [&] { return bool(assets().Load_Avatar("a")); }, "Failed Load_UIPrefab from Atlas/Avatar/a"},
      {"anim", [&] { return bool(assets().Load_Anim("b")); }, "Failed Load_Anim from Atlas/Anim/b"},
      {"clip", [&] { return bool(assets().Load_Music("click")); }, nullptr},
      {"missing clip", [&] { return bool(assets().Load_Music("bgm")); }, "Failed Load_Music from Sound/bgm"},
  };
  for (auto& c : cases) {
    // Clearing per row keeps an earlier row's error from satisfying this one, and lets a
    // successful load be held to an empty log.
    cap.sink().Clear();
    EXPECT_EQ(c.load(), c.failure == nullptr) << c.what;
    if (c.failure) {
      EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, c.failure)) << c.what;
    } else {
      EXPECT_TRUE(cap.lines().empty()) << c.what;
    }
  }
}

TEST_F(AssetsTest, TablesAlwaysReachTheCallback) {
  testsupport::ExpectError("Failed Load_RefData from refdata/sign");
  // The start value differs from both possible results, so a callback that never ran would show.
  // No frame is run before the checks, so the callback must come before the loader returns.
  std::string got = "unset";
  assets().Load_RefData("shop", [&](std::shared_ptr<engine::TextAsset> t) { got = t ? t->text : "none"; });
  EXPECT_EQ(got, "#\nid\n1\n");
  assets().Load_RefData("sign", [&](std::shared_ptr<engine::TextAsset> t) { got = t ? t->text : "none"; });
  EXPECT_EQ(got, "none");
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "Failed Load_RefData from refdata/sign"));
}

class PoolTest : public AssetsTest {
 protected:
  void SetUp() override {
    AssetsTest::SetUp();
    // Comes after the base set-up, which resets the singletons and sets the resource root; a pool
    // initialised earlier would be caught by that reset.
    pool().Init();
  }
  static ObjectPool& pool() { return ObjectPool::Instance(); }
};

TEST_F(PoolTest, CopiesAreMadeFromTheTemplateLoadedOnce) {
  auto a = pool().Get("FXHit");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name(), "FXHit(Clone)");
  EXPECT_EQ(a->transform().parent(), pool().PoolTrans());
  EXPECT_EQ(pool().PoolTrans()->gameObject()->name(), "Pool");
  EXPECT_TRUE(a->activeSelf());
  fs::remove_all(root / "Prefab");  // a second copy needs no second load
  // With the files and the engine's cache both gone, the template held by the pool is the only
  // source left for a second copy.
  e.Get<engine::Resources>().ClearCache();
  auto b = pool().Get("FXHit");
  EXPECT_TRUE(b);
  // The first copy was never recycled, so the pool has to make another instead of handing the same
  // one out twice.
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(cap.lines().empty());
}

TEST_F(PoolTest, RecycledObjectsComeBackWithOrWithoutTheirPose) {
  auto parent = engine::GameObject::Create("Level");
  for (bool reset : {false, true}) {
    auto fx = pool().Get("FXHit", &parent->transform());
    fx->transform().SetLocalPosition({4, 5, 6});
    pool().Recycle(fx, true);
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_EQ(fx->transform().parent(), pool().PoolTrans());
    // The flag decides the pose of a reused object. Without it the local position stays (4, 5, 6)
    // from before recycling; with it the position is zero and the template's 90 degree turn is
    // gone too.
    auto again = pool().Get("FXHit", &parent->transform(), reset);
    EXPECT_TRUE(again == fx);
    EXPECT_TRUE(again->activeSelf());
    EXPECT_EQ(again->transform().parent(), &parent->transform());
    if (reset) {
      EXPECT_EQ(again->transform().localPosition(), engine::Vector3::zero());
      EXPECT_NEAR(again->transform().localEulerAngles().y, 0, 1e-3);
    } else {
      EXPECT_EQ(again->transform().localPosition(), engine::Vector3(4, 5, 6));
    }
  }
  // A path puts the template in its folder.
  auto level = pool().Get("Level", "01", true);
  // The copy is named after the template itself, not after the folder and name it was requested
  // by.
  EXPECT_EQ(level->name(), "01(Clone)");
}

TEST_F(PoolTest, AMissingTemplateGivesAnEmptyNamedObject) {
  testsupport::ExpectError("Failed Load_UIPrefab from Prefab/hammer");
  auto hammer = pool().Get("hammer");
  ASSERT_TRUE(hammer);
  EXPECT_EQ(hammer->name(), "hammer(Clone)");
  EXPECT_TRUE(hammer->activeSelf());
  EXPECT_EQ(hammer->transform().parent(), pool().PoolTrans());
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "Failed Load_UIPrefab from Prefab/hammer"));
  engine::GameObject::Destroy(hammer);  // callers may destroy what they got
  // Destruction takes effect at the end of a frame, so one must pass before the name is requested
  // again.
  e.RunFrames(1);
  EXPECT_TRUE(pool().Get("hammer"));
}

TEST_F(PoolTest, EffectsGoBackToThePoolAfterTheirTime) {
  auto fx = pool().Get("FXHit", true);
  pool().RecycleAfter(fx, 0.5f);
  // At 60 frames a second 0.5 s is 30 frames: still active after 29, handed back on the next.
  e.RunFrames(29);
  EXPECT_TRUE(fx->activeSelf());
  e.RunFrames(1);
  EXPECT_FALSE(fx->activeSelf());
  EXPECT_TRUE(pool().Get("FXHit") == fx);

  // The effect above is in use again, so this is a fresh copy and the pool holds none.
  auto gone = pool().Get("FXHit");
  pool().RecycleAfter(gone, 0.1f);
  engine::GameObject::Destroy(gone);  // destroyed before its time: nothing to hand back
  e.RunFrames(10);
  // The pool files objects under their clone name. Ten frames exceed the 0.1 s delay, or 6 frames,
  // so the return came due and must have added nothing.
  EXPECT_TRUE(pool().poolDic["FXHit(Clone)"].empty());
}

TEST_F(PoolTest, AssetsAreKeptByNameInTheirGroup) {
  testsupport::ExpectError("Failed Load_Asset from Materials/Sky09");
  auto m = pool().GetObj<engine::Material>("Materials", "char01");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "char01(Clone)");
  // Unlike pooled game objects, an asset is shared: a second request returns the same one although
  // the first was not recycled.
  EXPECT_TRUE(pool().GetObj<engine::Material>("Materials", "char01") == m);  // kept after its load
  pool().RecycleObj(m);
  EXPECT_TRUE(pool().GetObj<engine::Material>("Materials", "char01") == m);
  EXPECT_TRUE(cap.lines().empty());
  EXPECT_FALSE(pool().GetObj<engine::Material>("Materials", "Sky09"));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "Materials/Sky09"));
}

}  // namespace
