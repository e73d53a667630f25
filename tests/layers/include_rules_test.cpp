// The layering the build declares (each layer's folders and the layers it uses, written by CMake
// into layers.tsv), held against every #include under src/ and tools/. On top of the declared
// uses, the walls that matter most: the engine includes nothing of the game, the board's rules
// include nothing of the engine but its math header, the level tool nothing but the rules, and
// only the front end and the executable include SDL. The built level tool is held to its link
// set as well: nothing of the engine, the store or the front end reaches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_game.h"

namespace fs = std::filesystem;

namespace {

struct Layer {
  std::string name;
  std::vector<std::string> dirs;      // under src/; a file belongs to the longest match
  std::vector<std::string> excludes;  // parts of those folders that belong elsewhere
  std::vector<std::string> deps;      // layers and packages it uses
};

// Repository-relative path ("src/ui/WindowMgr.cpp") to the file's text.
using Files = std::map<std::string, std::string>;

std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

std::vector<Layer> ReadLayers(const fs::path& file) {
  std::vector<Layer> layers;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::stringstream ls(line);
    for (std::string field; std::getline(ls, field, '\t');) f.push_back(field);
    if (f.empty() || f[0].empty()) continue;
    f.resize(4);
    layers.push_back({f[0], SplitCommas(f[1]), SplitCommas(f[2]), SplitCommas(f[3])});
  }
  return layers;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The layer a path under src/ belongs to, or "" when none declares it (the executable's main).
std::string LayerOf(const std::vector<Layer>& layers, const std::string& srcRel) {
  std::string best;
  size_t bestLen = 0;
  for (auto& l : layers)
    for (auto& d : l.dirs) {
      if (!StartsWith(srcRel, d) || d.size() <= bestLen) continue;
      bool excluded = false;
      for (auto& x : l.excludes) excluded = excluded || StartsWith(srcRel, x);
      if (excluded) continue;
      best = l.name;
      bestLen = d.size();
    }
  return best;
}

// Every layer `name` may use: its declared uses and theirs.
std::set<std::string> Reach(const std::vector<Layer>& layers, const std::string& name) {
  std::map<std::string, const Layer*> byName;
  for (auto& l : layers) byName[l.name] = &l;
  std::set<std::string> seen;
  std::vector<std::string> todo{name};
  while (!todo.empty()) {
    std::string n = todo.back();
    todo.pop_back();
    auto it = byName.find(n);
    if (it == byName.end() || !seen.insert(n).second) continue;
    for (auto& d : it->second->deps) todo.push_back(d);
  }
  return seen;
}

std::vector<std::string> Violations(const std::vector<Layer>& layers, const Files& files) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
  std::vector<std::string> out;
  for (auto& [path, text] : files) {
    const bool inSrc = StartsWith(path, "src/");
    const std::string from = inSrc ? LayerOf(layers, path.substr(4)) : "";
    const std::set<std::string> reach = from.empty() ? std::set<std::string>{} : Reach(layers, from);
    const bool levelTool = StartsWith(path, "tools/levels/");
    std::stringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string target = m[2];
      const std::string where = path + ":" + std::to_string(n) + ": includes " + target + ": ";
      if (m[1] == "<") {
        if (StartsWith(target, "SDL") && !StartsWith(path, "src/platform/sdl/") && !StartsWith(path, "src/app/"))
          out.push_back(where + "only platform/sdl and app use SDL");
        continue;
      }
      if (!files.count("src/" + target)) continue;  // a file beside it, or a test's support
      const std::string to = LayerOf(layers, target);
      if ((from == "hexodus_engine" || from == "hexodus_math") && !StartsWith(target, "engine/"))
        out.push_back(where + "the engine knows nothing of the game");
      else if (from == "hexodus_board" && !StartsWith(target, "board/") && target != "engine/math.h")
        out.push_back(where + "the board's rules use nothing of the engine but its math header");
      else if (levelTool && !StartsWith(target, "board/") && !StartsWith(target, "cli/"))
        out.push_back(where + "the level tool uses only the board's rules and the command-line checks");
      else if (!from.empty() && !to.empty() && !reach.count(to))
        out.push_back(where + from + " does not declare a use of " + to);
    }
  }
  return out;
}

Files ReadTree(const fs::path& root, const std::vector<std::string>& folders) {
  Files files;
  for (auto& folder : folders)
    for (auto& e : fs::recursive_directory_iterator(root / folder)) {
      auto ext = e.path().extension();
      if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      files[fs::relative(e.path(), root).generic_string()] = text.str();
    }
  return files;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += l + "\n";
  return s;
}

TEST(Layers, EveryIncludeKeepsToTheDeclaredLayers) {
  auto layers = ReadLayers(HEXODUS_LAYERS_FILE);
  ASSERT_FALSE(layers.empty()) << HEXODUS_LAYERS_FILE;
  auto files = ReadTree(HEXODUS_SOURCE_DIR, {"src", "tools"});
  // Every game file belongs to a layer: a new folder must be declared before it is used.
  for (auto& [path, text] : files) {
    if (StartsWith(path, "src/") && !StartsWith(path, "src/app/")) {
      EXPECT_NE(LayerOf(layers, path.substr(4)), "") << path << " is in no layer";
    }
  }
  auto v = Violations(layers, files);
  EXPECT_TRUE(v.empty()) << Join(v);
}

TEST(Layers, EachWallStopsTheIncludeThatCrossesIt) {
  const std::vector<Layer> layers = {{"hexodus_math", {"engine/math"}, {}, {}},
                                     {"hexodus_engine", {"engine"}, {"engine/math"}, {"hexodus_math"}},
                                     {"hexodus_board", {"board"}, {}, {"hexodus_math"}},
                                     {"hexodus_ui", {"ui"}, {}, {"hexodus_engine"}},
                                     {"hexodus_play", {"gameflow"}, {}, {"hexodus_ui"}}};
  const Files headers = {{"src/engine/math.h", ""}, {"src/engine/object.h", ""}, {"src/board/Hex.h", ""},
                         {"src/ui/Window.h", ""}, {"src/gameflow/Game.h", ""}};
  struct Case {
    std::string file, line, fault;  // fault: "" when the include is allowed
  };
  const Case cases[] = {
      {"src/engine/object.cpp", "#include \"gameflow/Game.h\"", "the engine knows nothing of the game"},
      {"src/engine/math.cpp", "#include \"ui/Window.h\"", "the engine knows nothing of the game"},
      {"src/board/Solver.cpp", "#include \"engine/object.h\"", "nothing of the engine but its math header"},
      {"src/ui/Window.cpp", "  #  include <SDL.h>", "only platform/sdl and app use SDL"},
      {"src/engine/audio.cpp", "#include <SDL2/SDL_mixer.h>", "only platform/sdl and app use SDL"},
      {"src/ui/Window.cpp", "#include \"gameflow/Game.h\"", "hexodus_ui does not declare a use of hexodus_play"},
      {"tools/levels/main.cpp", "#include \"ui/Window.h\"", "the level tool uses only the board's rules"},
      {"tools/levels/scene/build.cpp", "#include \"engine/object.h\"", "the level tool uses only the board's rules"},
      // Allowed: a declared use, one through a use, the rules' math, SDL in the front end.
      {"src/gameflow/Game.cpp", "#include \"ui/Window.h\"", ""},
      {"src/gameflow/Game.cpp", "#include \"engine/object.h\"", ""},
      {"src/board/Solver.cpp", "#include \"engine/math.h\"", ""},
      {"src/platform/sdl/Draw.cpp", "#include <SDL.h>", ""},
      {"tools/levels/preview.cpp", "#include \"board/LevelSource.h\"", ""},
  };
  for (auto& c : cases) {
    Files files = headers;
    files[c.file] = "// a file\n" + c.line + "\n";
    auto v = Violations(layers, files);
    if (c.fault.empty()) {
      EXPECT_TRUE(v.empty()) << c.file << ": " << Join(v);
    } else {
      ASSERT_EQ(v.size(), 1u) << c.file << " " << c.line << ":\n" << Join(v);
      EXPECT_NE(v[0].find(c.file + ":2: "), std::string::npos) << v[0];
      EXPECT_NE(v[0].find(c.fault), std::string::npos) << v[0];
    }
  }
}

// What the level tool is linked from, as CMake declares it and as the executable shows it: the
// rules library and what it uses, the command-line checks and header packages; no engine
// symbol beyond the math types, nothing of SQLite or SDL, and neither among its shared libraries.
TEST(Layers, TheLevelToolLinksOnlyTheRules) {
  auto layers = ReadLayers(HEXODUS_LAYERS_FILE);
  std::set<std::string> allowed = Reach(layers, "hexodus_board");
  allowed.insert({"hexodus_cli", "nlohmann_json::nlohmann_json", "fmt::fmt", "CLI11::CLI11"});
  ASSERT_TRUE(allowed.count("hexodus_math")) << HEXODUS_LAYERS_FILE;
  std::ifstream links(HEXODUS_LEVEL_TOOL_LINKS_FILE);
  ASSERT_TRUE(links) << HEXODUS_LEVEL_TOOL_LINKS_FILE;
  int declared = 0;
  for (std::string lib; std::getline(links, lib);) {
    if (lib.empty()) continue;
    ++declared;
    EXPECT_TRUE(allowed.count(lib)) << "hexodus-levels links " << lib;
  }
  EXPECT_GT(declared, 0);

  auto run = [](std::string program, std::vector<std::string> args) {
    testsupport::Launch l;
    l.program = std::move(program);
    l.args = std::move(args);
    auto o = testsupport::RunGame(l, 120);
    EXPECT_TRUE(o.exited && o.code == 0) << l.program << ": " << o.Describe() << "\n" << o.err;
    return o.out;
  };
  // Every symbol it defines or takes from elsewhere, demangled.
  const std::string symbols = run("/usr/bin/nm", {"-C", testsupport::kLevelsTool});
  ASSERT_NE(symbols.find("board::Solve("), std::string::npos) << "no symbol table to read";
  const std::set<std::string> mathTypes = {"Mathf", "Vector2", "Vector2Int", "Vector3", "Quaternion", "Color", "Rect"};
  static const std::regex engineName(R"(engine::([A-Za-z_]\w*))");
  std::set<std::string> faults;
  std::istringstream lines(symbols);
  for (std::string line; std::getline(lines, line);) {
    for (std::sregex_iterator m(line.begin(), line.end(), engineName), end; m != end; ++m)
      if (!mathTypes.count((*m)[1])) faults.insert("engine::" + (*m)[1].str());
    if (line.find("sqlite3") != std::string::npos) faults.insert("SQLite");
    if (line.find("SDL_") != std::string::npos) faults.insert("SDL");
  }
  std::vector<std::string> shown(faults.begin(), faults.end());
  if (shown.size() > 12) {
    const size_t more = shown.size() - 12;
    shown.resize(12);
    shown.push_back("and " + std::to_string(more) + " more");
  }
  EXPECT_TRUE(faults.empty()) << "hexodus-levels carries:\n" << Join(shown);
  const std::string dynamic = run("/usr/bin/readelf", {"-d", testsupport::kLevelsTool});
  ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
  for (const char* lib : {"libsqlite3", "libSDL2"})
    EXPECT_EQ(dynamic.find(lib), std::string::npos) << "hexodus-levels needs " << lib << ":\n" << dynamic;
}

}  // namespace
