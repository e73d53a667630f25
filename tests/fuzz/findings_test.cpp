// Faults the fuzz targets found, pinned in the ordinary build, where undefined behaviour would
// otherwise pass unseen.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "../../fuzz/prefab_fuzz.h"
#include "../../fuzz/scene_fuzz.h"
#include "core/LocalSave.h"
#include "core/Serialization.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "support/harness.h"

namespace {

// A stored number that does not fit the element type used to be cast anyway (undefined; on
// x86 a float read as INT_MIN). The list now reads as damaged, like any other bad text.
TEST(FuzzFindings, StoredIntegersOutOfRangeMakeTheListDamaged) {
  testsupport::ExpectError("is out of range");
  struct Case {
    const char* text;
    std::vector<int> want;
    bool clean;
  };
  const Case cases[] = {
      {R"({"target":[1.9,-2147483648,2147483647,-0.5]})", {1, INT_MIN, INT_MAX, 0}, true},
      {R"({"target":[1,3.4e38]})", {}, false},
      {R"({"target":[2147483648]})", {}, false},
      {R"({"target":[-2147483649.0]})", {}, false},
      {R"({"target":[18446744073709551615]})", {}, false},
  };
  engine::ScopedLogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Serialization<int> s;
    EXPECT_EQ(s.FromJson(c.text), c.clean);
    EXPECT_EQ(s.target, c.want);
  }
  EXPECT_TRUE(log.Contains("is out of range"));

  Serialization<std::string, int> map;
  EXPECT_FALSE(map.FromJson(R"({"keys":["a"],"values":[1e10]})"));
  EXPECT_TRUE(map.target.empty());
}

// `wait 1e30` in an --input script (or --seconds 1e30) asked for more frames than an int holds;
// the count was converted anyway (undefined; in practice no frame ran at all). Now it runs
// until something stops it.
TEST(FuzzFindings, AWaitTooLongToCountStillRuns) {
  harness::TestGame game;
  auto& e = game.engine();
  int frames = 0;
  e.AddHook(engine::Phase::Input, [&] {
    if (++frames == 3) e.RequestQuit();
  });
  game.host().RunSeconds(1e30f);
  EXPECT_EQ(frames, 3);
}

// A value nested a hundred thousand levels deep (a 200 KB file of brackets) in a scene's name or
// a component field overflowed the stack when its warning dumped it. Documents nested deeper than
// any of ours are now refused as malformed.
TEST(FuzzFindings, DeeplyNestedJsonIsRefusedNotDumped) {
  testsupport::ExpectError("nested deeper than 1000 levels");
  const int depth = 100000;
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  const std::string scene = R"({"scene": )" + deep + R"(, "objects": []})";
  const std::string prefab =
      R"({"prefab": {"components": [{"type": "TileDataProxy", "tileType": )" + deep + "}]}}";
  engine::ScopedLogCapture log;
  FuzzScene(reinterpret_cast<const uint8_t*>(scene.data()), scene.size());
  FuzzPrefab(reinterpret_cast<const uint8_t*>(prefab.data()), prefab.size());
  EXPECT_EQ(log.Count("nested deeper than 1000 levels"), 2);
}

}  // namespace
