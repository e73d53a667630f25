// Bad input from outside never brings the game down: a resource missing, garbage in a data
// file, an option value it does not know. Each run is the real executable on a copy of the
// assets ($HEXODUS_ASSETS), playing one level; none may end by a signal or a sanitizer report,
// each says what was wrong, and where the broken file is not needed to play, the level is won.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "engine/fixtures/temp_dir.h"
#include "hardening/game_process.h"

namespace fs = std::filesystem;
using namespace hardening;
using testing_support::ReadAll;
using testing_support::TempDir;

namespace {

std::string Problems(const Outcome& o) {
  std::string s;
  for (auto& l : ProblemLines(o.err)) s += l + "\n";
  return s;
}

// The level template's map number ("Prefab/Level/07.json" -> 7), or 0 for other files.
int TemplateMap(const std::string& rel) {
  const std::string prefix = "Resources/Prefab/Level/";
  if (rel.rfind(prefix, 0) != 0) return 0;
  return std::atoi(rel.c_str() + prefix.size());
}

// One file of the assets changed for one run.
struct Change {
  std::string rel;   // relative to the assets folder
  std::string name;  // for messages
  std::function<void(const fs::path& file)> apply;
  size_t tag = 0;    // the caller's
};

// One run on its own copy of the assets, with the change made to the copy.
struct Trial {
  const Change* change;
  std::string name, rel;
  fs::path assets, data, state;
};

Launch PlayOneLevel(const Trial& t) {
  Launch l;
  l.args = {"--headless", "--autoplay", "1", "--data-dir", t.data.string(), "--state-out", t.state.string(),
            "--seed", "1", "--today", "2024-03-01", "--verbose"};  // every line the game says
  // A level template matters on its own map: start there.
  if (int map = TemplateMap(t.rel))
    for (const char* key : {"LEVEL_ID_MAP", "LEVEL_ID_TOTAL"})
      l.args.insert(l.args.end(), {"--pref", fmt::format("{}={}", key, map)});
  l.env = {"HEXODUS_ASSETS=" + t.assets.string()};
  return l;
}

// Runs one session per change, four at a time, each on a copy of the assets made just before
// and removed after (so only a few copies are ever on disk); `check` sees each outcome.
void RunChanges(const std::vector<Change>& changes, const std::function<void(const Trial&, const Outcome&)>& check) {
  TempDir tmp;
  const size_t chunk = 8;
  for (size_t first = 0; first < changes.size(); first += chunk) {
    std::vector<Trial> trials;
    std::vector<Launch> launches;
    for (size_t i = first; i < std::min(changes.size(), first + chunk); ++i) {
      const Change& c = changes[i];
      Trial t{&c, c.name, c.rel, tmp / fmt::format("assets-{}", i), tmp / fmt::format("data-{}", i),
              tmp / fmt::format("state-{}.json", i)};
      fs::copy(kSourceAssets, t.assets, fs::copy_options::recursive);
      c.apply(t.assets / c.rel);
      launches.push_back(PlayOneLevel(t));
      trials.push_back(std::move(t));
    }
    auto outcomes = RunGames(launches);
    for (size_t k = 0; k < trials.size(); ++k) {
      check(trials[k], outcomes[k]);
      fs::remove_all(trials[k].assets);
    }
  }
}

// Replaces a file of a copy with other contents (a new file: the copy never shares the original's).
void Replace(const fs::path& file, const std::string& text) {
  fs::remove(file);
  std::ofstream(file, std::ios::binary) << text;
}

// The common checks: a normal end (0, or 1 when autoplay could not win), no fault report,
// a snapshot written at exit.
void ExpectNormalEnd(const Trial& t, const Outcome& o) {
  EXPECT_TRUE(o.exited && (o.code == 0 || o.code == 1)) << t.name << ": " << o.Describe() << "\n" << Problems(o);
  EXPECT_FALSE(ReportsFault(o.err)) << t.name << ":\n" << o.err;
  auto state = nlohmann::json::parse(ReadAll(t.state), nullptr, false);
  EXPECT_TRUE(state.is_object()) << t.name << ": no snapshot";
}

// Files the game cannot play without: it starts, says so, and autoplay may fail.
bool Essential(const std::string& rel) {
  return TemplateMap(rel) > 0 || rel == "Resources/MapData/combinedData.json" || rel == "Scenes/Main.json" ||
         rel == "Resources/Prefab/Char/Char_White.json" || rel == "Resources/Prefab/Tile/Tile_NormalWhite.json";
}

}  // namespace

// Every file the game may load, removed in turn. The line each one gives where a one-level
// session loads it; files the session never asks for (windows it does not open, art of other
// maps, tables start-up does not read) have nothing to say, and must not matter.
TEST(BadInput, EveryResourceMissingInTurn) {
  // The messages of the files whose absence the session must report (the rest name their path
  // when they speak at all).
  const std::map<std::string, std::string> says{
      {"Resources/MapData/combinedData.json", "Failed to load JSON file from Resources."},
      {"Scenes/Main.json", "The scene Main could not be loaded"},
      {"Resources/refdata/shop.txt", "Failed Load_RefData from refdata/shop"},
      {"Resources/SDKBundle/Settings.json", "Can't find CVSDKBundle Settings file."},
      {"Resources/ui/Win_MainWindow.json", "无法获得窗口MainWindow资源！"},
      {"Resources/ui/Win_LoadingWindow.json", "无法获得窗口LoadingWindow资源！"},
      {"Resources/ui/Win_VictoryWindow.json", "无法获得窗口VictoryWindow资源！"},
      {"Resources/ui/Prefab/WindowMask.json", "Failed Load_UIPrefab from ui/Prefab/WindowMask"},
      {"Resources/Prefab/Char/Char_White.json", "\"Prefab/Char/Char_White\" under \"Char\" could not be loaded"},
      {"Resources/Prefab/Tile/Tile_NormalWhite.json", "\"Prefab/Tile/Tile_NormalWhite\" under \"MapTile\""},
      {"Resources/Materials/Sky01.mat.json", "Failed Load_Asset from Materials/Sky01"},
      {"Resources/Materials/char01.mat.json", "material \"Materials/char01\" could not be loaded"},
      {"Resources/Materials/tile_white.mat.json", "material \"Materials/tile_white\" could not be loaded"},
  };
  std::vector<Change> changes;
  for (auto& e : fs::recursive_directory_iterator(kSourceAssets)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), kSourceAssets).generic_string();
    if (rel.rfind("Resources/", 0) != 0 && rel.rfind("Scenes/", 0) != 0) continue;  // installer files
    changes.push_back({rel, rel + " missing", [](const fs::path& f) { fs::remove(f); }});
  }
  ASSERT_GT(changes.size(), 50u);
  RunChanges(changes, [&](const Trial& t, const Outcome& o) {
    ExpectNormalEnd(t, o);
    std::string said = Problems(o);
    if (!Essential(t.rel)) {
      EXPECT_EQ(o.code, 0) << t.name << ": the level is still played\n" << said;
    }
    std::string expected = says.count(t.rel) ? says.at(t.rel) : "";
    if (int map = TemplateMap(t.rel)) expected = fmt::format("Failed Load_UIPrefab from Prefab/Level/{:02}", map);
    if (!expected.empty()) {
      EXPECT_NE(said.find(expected), std::string::npos) << t.name << ":\n" << said;
    }
  });
}

// Garbage of several kinds in each file the Parts read from outside.
TEST(BadInput, GarbageInEachDataFile) {
  auto header = [](const std::string& rel) {
    std::string text = ReadAll(kSourceAssets / rel);
    size_t a = text.find('\n') + 1;
    return text.substr(a, text.find('\n', a) - a);
  };
  auto table = [&](const std::string& rel) {
    // The file's own columns, with cells of the wrong kind, an unknown enumeration value, a row
    // without a key, a short row, a repeated key.
    std::string h = header(rel);
    size_t cols = size_t(std::count(h.begin(), h.end(), '\t')) + 1;
    std::string junk;
    for (size_t i = 0; i < cols; ++i) junk += (i ? "\t" : "") + std::string(i % 2 ? "NoSuchValue" : "x");
    return "note\n" + h + "\n" + junk + "\n\t\t\n7\n1\tx\n1\ty\n";
  };
  const std::string badPrefab =
      R"({"prefab": {"name": 5, "transform": "Nope", "children": "x",
          "components": [1, {"type": 7}, {"type": "NoSuchComponent"}, {"type": "Canvas", "sortingOrder": "top"}]}})";
  struct Target {
    std::string rel;
    std::string wrongMembers;                       // right shape at the top, wrong inside
    std::function<bool(const std::string&)> clear;  // whether the problem lines say what is wrong
    bool essential = false;
  };
  auto names = [](std::vector<std::string> marks) {
    return [marks](const std::string& said) {
      for (auto& m : marks)
        if (said.find(m) != std::string::npos) return true;
      return false;
    };
  };
  // Start-up reads the shop and language tables; the others must merely do no harm, and so must
  // a damaged language table (half a table is a shorter one: the rest shows in English).
  auto unread = [](const std::string&) { return true; };
  std::vector<Target> targets{
      {"Resources/refdata/shop.txt", table("Resources/refdata/shop.txt"), nullptr},
      {"Resources/refdata/sign.txt", table("Resources/refdata/sign.txt"), unread},
      {"Resources/refdata/task.txt", table("Resources/refdata/task.txt"), unread},
      {"Resources/refdata/language.txt", table("Resources/refdata/language.txt"), unread},
      {"Resources/MapData/combinedData.json",
       R"({"mapsData": [{"levelIndex": "one", "data": 5}, {"levelIndex": 1, "data": [{"key": {"x": "a"}, "value": 7}]}],
           "charsData": {"a": 1}})",
       names({"MapData/combinedData", "Failed to load JSON file from Resources."}), true},
      {"Resources/Prefab/Level/03.json", badPrefab, names({"Prefab/Level/03"}), true},
      {"Resources/ui/Win_MainWindow.json", badPrefab, names({"ui/Win_MainWindow", "MainWindow资源"})},
      {"Resources/SDKBundle/Settings.json",
       R"({"settings": {"type": 5, "enableFPS": "yes", "firstOpenInterstitialIntervalTime": "soon",
           "CVLogLevel": "LOUD", "interstitialIntervalTime": -1, "androidRewardAdUnitID": [1]}})",
       names({"SDKBundle/Settings", "CVSDKBundle Settings file"})},
  };
  // The shop table speaks through its own lines: a row error, or fewer entries than it has.
  size_t shopRows = 0;
  {
    std::istringstream lines(ReadAll(kSourceAssets / "Resources/refdata/shop.txt"));
    int n = 0;
    for (std::string line; std::getline(lines, line);)
      if (++n > 2 && !line.empty()) ++shopRows;
  }
  const std::string fullShop = fmt::format("LoadTable:<shop> end !!! cnt:{}", shopRows);
  auto shopClear = [&](const std::string& said, const std::string& err) {
    return said.find("shop") != std::string::npos || (err.find("LoadTable:<shop> end") != std::string::npos &&
                                                        err.find(fullShop) == std::string::npos);
  };

  std::mt19937 rng(7);
  std::vector<Change> changes;
  for (size_t n = 0; n < targets.size(); ++n) {
    const Target& target = targets[n];
    std::string good = ReadAll(kSourceAssets / target.rel);
    std::string bytes(3000, '\0');
    for (char& c : bytes) c = char(rng());
    std::vector<std::pair<std::string, std::string>> kinds{
        {"random bytes", bytes},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"another shape", "[1, 2, 3]\n"},
        {"wrong members", target.wrongMembers},
    };
    for (auto& [kind, text] : kinds)
      changes.push_back({target.rel, target.rel + ": " + kind, [text](const fs::path& f) { Replace(f, text); }, n});
  }
  RunChanges(changes, [&](const Trial& t, const Outcome& o) {
    const Target& target = targets[t.change->tag];
    ExpectNormalEnd(t, o);
    std::string said = Problems(o);
    if (!target.essential) {
      EXPECT_EQ(o.code, 0) << t.name << ": the level is still played\n" << said;
    }
    bool clear = target.clear ? target.clear(said) : shopClear(said, o.err);
    EXPECT_TRUE(clear) << t.name << ": no line says what is wrong:\n" << said;
  });
}

// Option values the game does not know: a usage error (2) or a data error (3) naming the
// option or the file, never a crash and never a silent start.
TEST(BadInput, UnknownCommandLineValues) {
  TempDir tmp;
  const std::string nowhere = (tmp / "no-such-folder").string();
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  const std::vector<Case> cases{
      {{"--ads", "fill=2"}, 2, "\"fill\" is out of range"},
      {{"--ads", "nonsense"}, 2, "\"nonsense\" has no value"},
      {{"--consent", "maybe"}, 2, "not \"maybe\""},
      {{"--window-size", "0x0"}, 2, "--window-size: must be WIDTHxHEIGHT"},
      {{"--autoplay", "-1"}, 2, "--autoplay"},
      {{"--frames", "99999999999"}, 2, "--frames"},
      {{"--seconds", "inf"}, 2, "--seconds"},
      {{"--fixed-dt", "nan"}, 2, "--fixed-dt"},
      {{"--today", "2024-1-1"}, 2, "--today must be a date"},
      {{"--pref"}, 2, "--pref"},
      {{"--pref", "=5"}, 2, "--pref"},
      {{"--input", nowhere + "/script.txt"}, 2, "cannot read the file"},
      {{"--log-file", nowhere + "/x.log"}, 3, "cannot write the log file"},
      {{"--state-out", nowhere + "/s.json"}, 3, "cannot write " + nowhere},
      {{"--write-log", nowhere + "/w.log"}, 3, "cannot write the log of writes"},
  };
  std::vector<Launch> launches;
  for (auto& c : cases) {
    Launch l;
    l.args = {"--headless", "--frames", "5", "--data-dir", (tmp / "data").string()};
    l.args.insert(l.args.end(), c.args.begin(), c.args.end());
    launches.push_back(l);
  }
  auto outcomes = RunGames(launches);
  for (size_t i = 0; i < cases.size(); ++i) {
    auto& c = cases[i];
    auto& o = outcomes[i];
    std::string what = fmt::format("{}", fmt::join(c.args, " "));
    EXPECT_TRUE(o.exited) << what << ": " << o.Describe();
    EXPECT_EQ(o.code, c.code) << what << "\n" << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << what << ":\n" << o.err;
    EXPECT_FALSE(ReportsFault(o.err)) << what;
  }
}
