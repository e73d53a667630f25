/*
 * Checks how Resources turns extensionless paths under a root folder into text, settings, prefabs
 * and registered types. Each test builds an Engine, points its Resources at a root, either the
 * checked-in fixtures or a temporary tree, and then loads; the last test instead reads the root
 * the engine picked by itself. Failed loads come back as null, so the captured log is what tells a
 * missing file, a file of the wrong kind and a refused path apart. Pointer equality between two
 * loads stands for a cache hit.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/engine.h"
#include "engine/resources.h"
#include "engine/fixtures/temp_dir.h"
#include "support/fault_watch.h"

using namespace engine;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {
const fs::path kResourceFixtures = fs::path(HEXODUS_SOURCE_DIR) / "tests/engine/fixtures/Resources";

// A type that Resources has no loader for until a test registers one.
struct Blob {
  std::string bytes;
};
}  // namespace

TEST(Resources, TextKindsByExtensionAndCache) {
  Engine e;
  auto& r = e.Get<Resources>();
  r.SetRoot(kResourceFixtures);
  struct Case {
    const char* path;
    const char* name;
    std::string text;
  } cases[] = {
      {"Text/hello", "hello", "hello world\n"},
      {"Text/data", "data", "{\"a\": 1}\n"},
      {"Text/both", "both", "from txt"},  // .txt is preferred over .json
      {"Text/blob", "blob", std::string("raw\001bytes")},
      {"Text//./hello", "hello", "hello world\n"},
  };
  for (auto& c : cases) {
    auto t = r.LoadText(c.path);
    ASSERT_TRUE(t) << c.path;
    EXPECT_EQ(t->name, c.name);
    EXPECT_EQ(t->text, c.text) << c.path;
  }
  auto a = r.LoadText("Text/hello");
  EXPECT_EQ(a, r.LoadText("Text/./hello"));  // one cache entry per file, however it is spelled
  // The old asset is still held by a, so the reload cannot land at the same address and unequal
  // pointers do prove a second read.
  r.ClearCache();
  EXPECT_NE(a, r.LoadText("Text/hello"));
  EXPECT_FALSE(r.LoadText("Text/missing"));
}

TEST(Resources, WrongKindCountsAsMissing) {
  testsupport::ExpectError("Prefab/Broken.json: malformed JSON");
  ScopedLogCapture logs;
  Engine e;
  auto& r = e.Get<Resources>();
  r.SetRoot(kResourceFixtures);
  auto s = r.LoadSettings("Config/Game");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "Game");
  EXPECT_EQ(s->data["speed"], 2);
  EXPECT_FALSE(r.LoadPrefab("Config/Game"));
  EXPECT_FALSE(r.LoadSettings("Prefab/Plain"));
  EXPECT_FALSE(r.LoadPrefab("Text/hello"));  // no .json at all
  EXPECT_TRUE(r.LoadPrefab("Prefab/Plain"));
  // A file of another kind reads as missing, with one warning saying why.
  for (auto& l : logs.lines()) {
    EXPECT_EQ(l.level, LogLevel::Warning) << l.text;
    EXPECT_NE(l.text.find("read as missing"), std::string::npos) << l.text;
  }
  // One warning each for the settings file asked for as a prefab and the prefab asked for as
  // settings. Text/hello has no .json file, so it adds none.
  EXPECT_EQ(logs.Count("read as missing"), 2);

  // Comes after the loop over the log, which accepts nothing but warnings; this load logs an
  // error.
  EXPECT_FALSE(r.LoadPrefab("Prefab/Broken"));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "Prefab/Broken.json: malformed JSON at byte"));
}

// A prefab read ahead loads as one read when asked; one that fails is read again and reported
// as if nothing had been read ahead, refusals included.
TEST(Resources, PrefabsReadAheadLoadAsWithout) {
  testsupport::ExpectError("Prefab/Broken.json: malformed JSON");
  testsupport::ExpectError("Resources: refused");
  ScopedLogCapture logs;
  Engine e;
  auto& r = e.Get<Resources>();
  r.SetRoot(kResourceFixtures);
  r.PreloadPrefab("Prefab/Plain");
  // Spelled differently from the path read ahead, so the two have to be matched by the file they
  // lead to.
  auto plain = r.LoadPrefab("Prefab/./Plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->name(), "Plain");
  ASSERT_EQ(plain->transform().childCount(), 1);
  EXPECT_EQ(plain->transform().GetChild(0)->gameObject()->name(), "Child");
  EXPECT_EQ(plain, r.LoadPrefab("Prefab/Plain"));
  r.PreloadPrefab("Prefab/Plain");  // already loaded: nothing read

  // Malformed, wrong kind and absent, in that order. Each has to fail in the load itself, whatever
  // the read ahead found.
  for (const char* path : {"Prefab/Broken", "Config/Game", "Prefab/Missing"}) {
    r.PreloadPrefab(path);
    EXPECT_FALSE(r.LoadPrefab(path)) << path;
  }
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "Prefab/Broken.json: malformed JSON at byte"));
  // Config/Game accounts for the one warning although it was both read ahead and loaded, so the
  // read ahead must not log its own.
  EXPECT_EQ(logs.Count("read as missing"), 1);

  TempDir tmp;
  tmp.Write("outside/Secret.json", R"({"prefab": {"name": "Secret"}})");
  tmp.Write("root/Prefab/Plain.json", R"({"prefab": {"name": "Plain"}})");
  fs::create_symlink(tmp / "outside/Secret.json", tmp / "root/Prefab/Secret.json");
  r.SetRoot(tmp / "root");
  r.PreloadPrefab("Prefab/Secret");
  // Drops whatever was logged so far, so the refusal checked below must come from the load and not
  // from the read ahead.
  logs.sink().Clear();
  EXPECT_FALSE(r.LoadPrefab("Prefab/Secret"));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "Resources: refused file"));
  // One read ahead at a time: a later one replaces the earlier, and a new root drops it.
  r.PreloadPrefab("Prefab/Plain");
  r.PreloadPrefab("Prefab/Secret");
  r.SetRoot(kResourceFixtures);
  // The temporary Plain has no children and the fixture has one, so a count of 1 shows that
  // nothing from the old root was served.
  EXPECT_EQ(r.LoadPrefab("Prefab/Plain")->transform().childCount(), 1);
}

TEST(Resources, PathsOutsideTheRootAreRefused) {
  testsupport::ExpectError("Resources: refused");
  ScopedLogCapture logs;
  TempDir tmp;
  tmp.Write("outside/secret.txt", "secret");
  tmp.Write("root/Inner/ok.txt", "ok");
  fs::create_directory_symlink(tmp / "outside", tmp / "root/Out");
  fs::create_symlink(tmp / "outside/secret.txt", tmp / "root/link.txt");
  fs::create_directory_symlink(tmp / "root/Inner", tmp / "root/Alias");  // stays inside: fine
  Engine e;
  auto& r = e.Get<Resources>();
  r.SetRoot(tmp / "root");
  // In order: a step above the root, an absolute path, a climb out through a real folder, a linked
  // folder and a linked file. The last two look harmless as text and are caught only by following
  // the link.
  for (const char* bad : {"../outside/secret", "/etc/hostname", "Inner/../../outside/secret", "Out/secret", "link"}) {
    logs.sink().Clear();
    EXPECT_FALSE(r.LoadText(bad)) << bad;
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Resources: refused")) << bad;
  }
  ASSERT_TRUE(r.LoadText("Alias/ok"));
  // There is no folder Inner/x, so the file system could not walk this path; x/.. has to be
  // cancelled in the path before the file is opened.
  EXPECT_EQ(r.LoadText("Inner/x/../ok")->text, "ok");
  logs.sink().Clear();
  // An empty path gives null without a log line, unlike a refused one.
  EXPECT_FALSE(r.LoadText(""));
  EXPECT_TRUE(logs.lines().empty());
}

TEST(Resources, TypedLoadersAreCachedAndUnknownTypesLogged) {
  testsupport::ExpectError("Resources: refused path \"../Blobs/one\"");
  testsupport::ExpectError("Resources: no loader for resources of type");
  ScopedLogCapture logs;
  TempDir tmp;
  tmp.Write("Blobs/one.blob", "1");
  Engine e;
  auto& r = e.Get<Resources>();
  r.SetRoot(tmp.path());
  int calls = 0;
  // The base path arrives without an extension, and the loader adds its own. Returning null
  // reports the resource as missing.
  r.RegisterLoader<Blob>([&](Resources& res, const fs::path& base, const std::string&) -> std::shared_ptr<Blob> {
    ++calls;
    fs::path f = base;
    // Appends to the file name itself; /= would add .blob as a further path element.
    f += ".blob";
    std::string bytes;
    if (!res.ReadFile(f, bytes)) return nullptr;
    return std::make_shared<Blob>(Blob{bytes});
  });
  auto b = r.Load<Blob>("Blobs/one");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->bytes, "1");
  EXPECT_EQ(b, r.Load<Blob>("Blobs/one"));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(r.Load<Blob>("Blobs/two"));
  EXPECT_FALSE(r.Load<Blob>("../Blobs/one"));
  // One call for Blobs/one, whose second load came from the cache, and one for the absent
  // Blobs/two.
  EXPECT_EQ(calls, 2);  // a refused path never reaches the loader
  EXPECT_FALSE(r.Load<TextAsset>("Blobs/one"));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "no loader"));
}

TEST(Resources, DefaultRootComesFromTheEnvironment) {
  TempDir tmp;
  fs::create_directories(tmp / "Resources");
  // setenv may invalidate the pointer getenv returned, so the value is copied first. Afterwards
  // old is used just to tell an unset variable from an empty one when restoring.
  const char* old = std::getenv("HEXODUS_ASSETS");
  std::string saved = old ? old : "";
  setenv("HEXODUS_ASSETS", tmp.path().c_str(), 1);
  {
    // Built after the variable is set and gone before it changes again, so each block sees its own
    // value.
    Engine e;
    EXPECT_EQ(e.Get<Resources>().root(), tmp / "Resources");
  }
  setenv("HEXODUS_ASSETS", (tmp / "nope").c_str(), 1);  // not there: the source tree's assets
  {
    Engine e;
    EXPECT_EQ(e.Get<Resources>().root(), fs::path(HEXODUS_SOURCE_ASSETS) / "Resources");
  }
  if (old)
    setenv("HEXODUS_ASSETS", saved.c_str(), 1);
  else
    unsetenv("HEXODUS_ASSETS");
}
