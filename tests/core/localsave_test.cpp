/*
 * Checks how typed values survive being kept as preferences: booleans as integers, lists as JSON
 * text, enumerators under their names. Values go in through LocalSave and often come back out as
 * another type, which pins down the stored form as well as the round trip. The fixture installs an
 * in-memory store before each test, so a test starts with no keys and can count the saves. The map
 * wrapper is tested on its JSON text alone, without the store.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/LocalSave.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "support/fault_watch.h"

namespace {

enum class Counter { BestScore, SignInDay };
// This name becomes the preference key, so renaming an enumerator's text would orphan the values
// already stored under it.
const char* ToString(Counter c) { return c == Counter::BestScore ? "BestScore" : "SignInDay"; }

class LocalSaveTest : public ::testing::Test {
 protected:
  // The engine is a member and so already exists when the store is installed.
  void SetUp() override {
    store = std::make_shared<engine::MemoryPreferenceStore>();
    engine::Prefs::Install(store);
  }
  engine::Engine e;
  std::shared_ptr<engine::MemoryPreferenceStore> store;
};

TEST_F(LocalSaveTest, BooleansAreExactlyOne) {
  struct Case {
    int stored;
    bool want;
  };
  // The default passed below is true, so the false results for 0, 2 and -1 come from the stored
  // number. The default counts only when the key is missing.
  for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
    LocalSave::SetInt("flag", c.stored);
    EXPECT_EQ(LocalSave::GetBool("flag", true), c.want) << c.stored;
  }
  EXPECT_TRUE(LocalSave::GetBool("missing", true));
  EXPECT_FALSE(LocalSave::GetBool("missing"));
  LocalSave::SetBool("flag", true);
  EXPECT_EQ(LocalSave::GetInt("flag"), 1);
  LocalSave::SetBool("flag", false);
  // The default 7 tells a stored 0 from a missing key.
  EXPECT_EQ(LocalSave::GetInt("flag", 7), 0);
}

TEST_F(LocalSaveTest, EnumValuesAreKeyedByName) {
  LocalSave::SetInt(Counter::SignInDay, 3);
  EXPECT_EQ(LocalSave::GetInt("SignInDay"), 3);
  // Reading with a default returns 9 but stores nothing, as the HasKey check after it shows.
  EXPECT_EQ(LocalSave::GetInt(Counter::BestScore, 9), 9);
  EXPECT_FALSE(LocalSave::HasKey("BestScore"));
}

TEST_F(LocalSaveTest, ListsRoundTripAndEmptyOrMissingReadEmpty) {
  LocalSave::SetList<int>("ids", {});
  EXPECT_TRUE(LocalSave::GetList<int>("ids").empty());
  EXPECT_TRUE(LocalSave::GetList<int>("never").empty());
  LocalSave::SetList<std::string>("names", {"a", "b"});
  EXPECT_EQ(LocalSave::GetString("names"), R"({"target":["a","b"]})");
  EXPECT_EQ(LocalSave::GetList<std::string>("names"), (std::vector<std::string>{"a", "b"}));
  LocalSave::SetString("blank", "");
  EXPECT_TRUE(LocalSave::GetList<int>("blank").empty());
}

TEST_F(LocalSaveTest, DamagedStoredListsAreLoggedAndReadEmpty) {
  testsupport::ExpectError("Stored list \"ids\" is not a valid list");
  engine::ScopedLogCapture cap;
  // The four kinds of damage are broken syntax, a target that is no array, a top level that is no
  // object, and one element of the wrong type. The last must not yield a partial list holding just
  // the 1.
  for (const char* bad : {"{not json", R"({"target":"x"})", R"([1,2])", R"({"target":[1,"two"]})"}) {
    // Cleared for each case, so that the error of an earlier one cannot satisfy the check.
    cap.sink().Clear();
    LocalSave::SetString("ids", bad);
    EXPECT_TRUE(LocalSave::GetList<int>("ids").empty()) << bad;
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "ids")) << bad;
  }
}

TEST_F(LocalSaveTest, MapWrapperKeepsFirstOfRepeatedKeysAndShorterLength) {
  testsupport::ExpectError("Stored map is not a valid map");
  Serialization<std::string, int> out(std::map<std::string, int>{{"a", 1}, {"b", 2}});
  std::string text = out.ToJson();
  EXPECT_EQ(text, R"({"keys":["a","b"],"values":[1,2]})");
  Serialization<std::string, int> in;
  EXPECT_TRUE(in.FromJson(text));
  EXPECT_EQ(in.ToDictionary(), (std::map<std::string, int>{{"a", 1}, {"b", 2}}));

  engine::ScopedLogCapture cap;
  // Three values limit the pairs to a=1, b=2, a=3; the second a is dropped and c has no value. The
  // result is false, yet the usable pairs are kept.
  EXPECT_FALSE(in.FromJson(R"({"keys":["a","b","a","c"],"values":[1,2,3]})"));
  EXPECT_EQ(in.ToDictionary(), (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(cap.Count("repeats a key"), 1);
  // Unreadable text also empties the map, so the pairs of the previous load do not linger.
  EXPECT_FALSE(in.FromJson("garbage"));
  EXPECT_TRUE(in.ToDictionary().empty());
}

TEST_F(LocalSaveTest, DeleteAllThenSaveAllLeavesOnlyDefaults) {
  LocalSave::SetInt(SaveKeys::LEVEL_ID_TOTAL, 12);
  LocalSave::SetString(SaveKeys::LAST_SIGNED_TIME, "1/1/2024 12:00:00 AM");
  LocalSave::SetFloat("volume", 0.5f);
  LocalSave::SetBool(SaveKeys::OPEN_MUSIC, false);
  LocalSave::DeleteAll();
  LocalSave::SaveAll();
  // One save in total: neither the setters nor DeleteAll saved anything themselves.
  EXPECT_EQ(store->saves, 1);
  EXPECT_TRUE(store->values().empty());
  // The defaults from here on differ from the values set above, so a surviving key would show.
  EXPECT_EQ(LocalSave::GetInt(SaveKeys::LEVEL_ID_TOTAL, 1), 1);
  EXPECT_EQ(LocalSave::GetString(SaveKeys::LAST_SIGNED_TIME, "none"), "none");
  EXPECT_FLOAT_EQ(LocalSave::GetFloat("volume", 1.0f), 1.0f);
  EXPECT_TRUE(LocalSave::GetBool(SaveKeys::OPEN_MUSIC, true));
}

}  // namespace
