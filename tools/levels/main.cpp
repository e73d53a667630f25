// hexodus-levels: builds the level templates and the level-data file from the sources in
// levels/, checks every map (invariants, freshness of the generated files, the tutorial's
// needs, solvable within its budget), prints optimal solutions, makes random maps for
// designers and pictures of maps.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/option_checks.h"
#include "board/Generator.h"
#include "board/LevelCheck.h"
#include "board/Lessons.h"
#include "board/LevelBuild.h"
#include "board/LevelSource.h"
#include "board/Simulator.h"
#include "board/Solver.h"
#include "preview.h"

namespace fs = std::filesystem;
using namespace board;

namespace {

// Every subcommand has one function that does its work and returns the exit code, and main only
// parses options and picks the function. Build, solve and preview go through LoadSources first and
// stop if it fails; check hands the folders to CheckLevels, and generate uses neither folder.
// Reports go to stdout, mostly gathered in memory first, while progress goes to stderr, so output
// can be piped. Exit code 0 means success, 1 that the work failed or a map was missing, and 2 that
// generate was given bad options.
struct Paths {
  // The sources sit beside the assets folder: a/assets gives a/levels. The macro must not end in a
  // slash, since parent_path would then drop just the slash.
  std::string levels = fs::path(HEXODUS_SOURCE_ASSETS).parent_path().append("levels").string();
  std::string assets = HEXODUS_SOURCE_ASSETS;
};

void PrintProblems(const std::vector<std::string>& problems) {
  for (auto& p : problems) std::cout << p << "\n";
}

// Problems are printed whether or not loading succeeded; the result alone tells the caller whether
// to go on.
bool LoadSources(const Paths& paths, std::vector<LevelSource>& levels) {
  std::vector<std::string> problems;
  bool ok = LoadLevelSources(paths.levels, levels, problems);
  PrintProblems(problems);
  return ok;
}

// Progress of long searches on stderr, so the report on stdout stays clean.
std::function<void(size_t, int)> Progress(const std::string& what) {
  // `what` is captured by value because callers pass a temporary string and the callback is used
  // after this function has returned.
  return [what](size_t states, int moves) {
    // The carriage return redraws one line in place and leaves it unfinished, so whoever ran the
    // search has to end it with a newline.
    std::fprintf(stderr, "\r%s: %zu states, %d moves deep...", what.c_str(), states, moves);
    std::fflush(stderr);
  };
}

void EndProgress(const Solution& s) {
  // Goes by the size of the search: from 1,048,576 states up it assumes a progress line was drawn
  // and ends it. This has to agree with how often Solve reports.
  if (s.states >= (size_t(1) << 20)) std::fprintf(stderr, "\n");
}

int Build(const Paths& paths) {
  std::vector<LevelSource> levels;
  if (!LoadSources(paths, levels)) return 1;
  std::vector<std::string> problems;
  BuiltLevels built;
  // Everything is built in memory first, so an error in any map returns before WriteBuiltLevels is
  // reached.
  if (!BuildLevels(levels, built, problems, paths.assets)) {
    PrintProblems(problems);
    return 1;
  }
  // Counted before writing; afterwards the files would match and the count would be zero.
  const std::size_t changed = StaleFiles(built, paths.assets).size();
  if (!WriteBuiltLevels(built, paths.assets, problems)) {
    PrintProblems(problems);
    return 1;
  }
  std::cout << "built " << levels.size() << " maps into " << paths.assets << " (" << changed << " files changed)\n";
  return 0;
}

int Check(const Paths& paths, size_t stateLimit) {
  // A steady clock, so a change of the system time during a long check cannot distort the
  // duration.
  auto t0 = std::chrono::steady_clock::now();
  CheckOptions options;
  options.stateLimit = stateLimit;
  bool reported = false;
  // The map name changes during the run, so the printer is made anew for each report. The flag
  // records whether a line was drawn and so needs ending.
  options.progress = [&](const std::string& map, size_t states, int moves) {
    Progress(map)(states, moves);
    reported = true;
  };
  // Held back until the search is over, so the report does not interleave with the progress line.
  std::ostringstream report;
  int failures = CheckLevels(paths.levels, paths.assets, options, report, CheckBuiltFiles);
  if (reported) std::fprintf(stderr, "\n");
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  char took[32];
  std::snprintf(took, sizeof took, "%.2f s", secs);
  std::cout << report.str() << (failures ? "FAILED: " + std::to_string(failures) + " problems" : std::string("all maps ok"))
            << " (" << took << ")\n";
  // The count itself is not returned: an exit status keeps only its low 8 bits, so 256 failures
  // would look like success.
  return failures ? 1 : 0;
}

int SolveMap(const Paths& paths, int number, bool useItems, int budget, size_t stateLimit) {
  std::vector<LevelSource> levels;
  // A source with errors is not solved as if it were sound: its problems were just printed.
  if (!LoadSources(paths, levels)) return 1;
  const LevelSource* level = nullptr;
  // Matches the map's own number, not its place in the list. `level` points into `levels`, so the
  // vector must not change from here on.
  for (auto& l : levels)
    if (l.number == number) level = &l;
  if (!level) {
    std::cout << "map " << number << ": no such map in " << paths.levels << "\n";
    return 1;
  }
  SimMap map = ToSimMap(*level);
  // The same stock the check command allows for this map, so both commands judge a map under equal
  // conditions.
  const ItemStock stock = useItems ? CheckItems(number) : ItemStock{};
  SimState state = ToSimState(*level, map, stock.rotates, stock.clears);
  // 0 stands for an option not given, and the option itself accepts nothing below 1. The override
  // also shows up in the budget printed below.
  if (budget > 0) state.movesLeft = budget;
  SolveOptions opt;
  opt.rules = RulesForMap(number);
  opt.items = useItems;
  opt.stateLimit = stateLimit;
  opt.progress = Progress("map " + TemplateName(number));
  Solution sol = Solve(map, state, opt);
  EndProgress(sol);
  std::cout << "map " << TemplateName(number) << (level->title.empty() ? "" : " \"" + level->title + "\"") << ": budget "
            << state.movesLeft << ", ";
  // Giving up means the state limit was reached and says nothing about the map; otherwise the
  // search was exhausted and no win exists within the budget.
  if (!sol.solved) {
    std::cout << (sol.gaveUp ? "gave up" : "no solution within the budget") << ", " << sol.states << " states explored\n";
    return 1;
  }
  std::cout << sol.moves << " moves";
  if (sol.itemUses) std::cout << " and " << sol.itemUses << (sol.itemUses == 1 ? " item" : " items");
  // The figures need the starting position, so they are worked out before the replay below moves
  // `state` on.
  std::cout << " (" << ToString(FiguresOf(map, state, opt.rules, sol.actions)) << "), " << sol.states
            << " states explored\n"
            << Simulator::Legend() << "\n\nstart\n";
  // Must use the rules the search used, or the replay could drift away from the solution found.
  Simulator sim(map, opt.rules);
  std::cout << sim.Render(state);
  int step = 0;
  for (Action a : sol.actions) {
    StepReport r;
    engine::Vector2Int at = map.Coord(a.tile);
    // Advances `state` in place and fills `r`, so each board printed shows the position after that
    // step.
    sim.Apply(state, a, &r);
    std::cout << "\n" << ++step << ". " << ActionName(a.kind) << " " << at.ToString();
    // Only a tap makes a character walk; for an item the name and the tile are all there is to
    // print.
    if (a.kind == ActionKind::Tap) {
      std::cout << ": " << ToString(r.walk) << " at " << r.end.ToString();
      if (r.mounted) std::cout << ", mounts";
      if (r.turnedYellow) std::cout << ", the yellow turns";
      if (r.wokeBlue) std::cout << ", the blue wakes";
    }
    std::cout << "\n" << sim.Render(state);
  }
  return 0;
}

// "white,yellow" or a count: the first N colours in the order the game brings them in.
bool ParseColours(const std::string& text, std::vector<CharType>& out, std::string& error) {
  out.clear();
  // The test for empty text is needed because all_of holds for an empty range and stoi would then
  // throw. The cast is needed because isdigit is undefined for negative char values.
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    // Two digits are enough for the range check and keep stoi from overflowing: 99999999999 is
    // read as 99 and refused.
    int n = std::stoi(text.substr(0, 2));
    if (n < 1 || n > 4) {
      error = "--colours: a count must be from 1 to 4";
      return false;
    }
    // A count of 3 gives white, yellow and blue; red comes only with 4.
    const CharType order[] = {CharType::White, CharType::Yellow, CharType::Blue, CharType::Red};
    out.assign(order, order + n);
    return true;
  }
  std::stringstream ss(text);
  for (std::string word; std::getline(ss, word, ',');) {
    CharType t;
    // None can be parsed as a word but is no colour to play with, so it is refused like an unknown
    // one.
    if (!TryParse(word, t) || t == CharType::None) {
      error = "--colours: unknown colour \"" + word + "\" (white, red, yellow, blue, or a count 1-4)";
      return false;
    }
    // Repeats are dropped and the first place is kept: "white,red,white" gives white, red.
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  }
  // Reached with empty text, for which the loop above sees no word at all.
  if (out.empty()) error = "--colours: none given";
  return !out.empty();
}

// The options are taken by value, so the colours, share and progress callback set here stay local
// to the call.
int GenerateMaps(GenerateOptions o, const std::string& colours, double maxRandomPercent, const std::string& outDir) {
  std::string error;
  if (!ParseColours(colours, o.colours, error)) {
    std::cerr << error << "\n";
    return 2;
  }
  // The option is in percent and the generator wants a share: 5 becomes 0.05. Colours and share
  // are filled in before the validation below, which looks at the finished options.
  o.maxRandomWins = maxRandomPercent / 100.0;
  auto problems = GenerateOptionProblems(o);
  if (!problems.empty()) {
    for (auto& p : problems) std::cerr << p << "\n";
    return 2;
  }
  // The bar on stderr, redrawn at most every few hundred candidates (on a terminal in place,
  // elsewhere a line per map).
  const bool tty = isatty(fileno(stderr));
  // No real count equals -1, so the first call draws the empty bar.
  int shownMap = -1;
  auto draw = [&](int done, int wanted, const std::string& tail) {
    const int width = 30;
    // Integer cells out of 30: 7 of 20 maps gives 210 / 20, so 10 filled and 20 dashes. With
    // nothing wanted the bar is full, which also avoids dividing by zero.
    int filled = wanted ? done * width / wanted : width;
    // On a terminal the line is redrawn in place, and the closing sequence erases what a longer
    // earlier line left behind. Elsewhere each draw ends in a newline.
    std::fprintf(stderr, "%s[%s%s] %d/%d maps%s%s", tty ? "\r" : "", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(width - filled), '-').c_str(), done, wanted, tail.c_str(), tty ? "\033[K" : "\n");
    std::fflush(stderr);
  };
  auto bar = [&](int done, int wanted, int attempt) {
    // Draws when the number of finished maps changes, and on a terminal also at every 250th
    // candidate, so that a log file gets no line per candidate.
    if (done == shownMap && (!tty || attempt % 250 != 0)) return;
    shownMap = done;
    draw(done, wanted, ", map " + std::to_string(done + 1) + ": candidate " + std::to_string(attempt + 1));
  };
  o.progress = bar;
  if (!outDir.empty()) {
    // The error_code form does not throw, and a folder that already exists is no error.
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
      std::cerr << outDir << ": cannot be made: " << ec.message() << "\n";
      return 1;
    }
  }
  int made = 0;
  std::ostringstream report;
  for (int i = 0; i < o.count; ++i) {
    // `i` is the stream number written into the header, so seed and stream together identify the
    // map.
    GeneratedMap m = GenerateMap(o, i);
    // A map that was not found leaves a gap: its number is reported and not given to the next one.
    if (!m.solution.solved) {
      report << "map " << (o.firstNumber + i) << ": none found in " << m.attempts << " candidates\n";
      continue;
    }
    ++made;
    SimMap map = ToSimMap(m.level);
    char share[32];
    std::snprintf(share, sizeof share, "%.1f%%", m.randomWins * 100);
    // A comment line at the top of the source that records how to make the map again. The pair of
    // state counts is the plain search followed by the search with items.
    std::string head = "# generated: seed " + std::to_string(o.seed) + ", stream " + std::to_string(i) + "; optimal " +
                       std::to_string(m.solution.moves) + " moves (" +
                       ToString(FiguresOf(map, ToSimState(m.level, map), {}, m.solution.actions)) +
                       "), random play wins " + share + ", states " + std::to_string(m.solution.states) + "/" +
                       std::to_string(m.withItems.states) + "\n";
    std::string text = head + FormatLevelSource(m.level);
    if (outDir.empty()) {
      report << text << "\n";
    } else {
      fs::path file = fs::path(outDir) / (TemplateName(m.level.number) + ".txt");
      // Binary mode keeps the line ends the same on every platform; an existing file of that name
      // is replaced.
      std::ofstream f(file, std::ios::binary | std::ios::trunc);
      f << text;
      // Closed before the test, because buffered text may fail to reach the disk only at this
      // point.
      f.close();
      if (!f) {
        std::cerr << file.string() << ": cannot be written\n";
        return 1;
      }
      report << file.string() << ": optimal " << m.solution.moves << ", random play wins " << share << ", after "
             << m.attempts << " candidates\n";
    }
  }
  // Fills the bar because all maps have been tried, even if some were not found; the summary gives
  // the number made.
  draw(o.count, o.count, "");
  if (tty) std::fprintf(stderr, "\n");
  std::cout << report.str() << made << " of " << o.count << " maps made\n";
  return made == o.count ? 0 : 1;
}

int Preview(const Paths& paths, int number, const std::string& out) {
  std::vector<LevelSource> levels;
  if (!LoadSources(paths, levels)) return 1;
  // Takes every number from 1 to the count as valid, so it relies on maps numbered without gaps.
  if (number < 1 || number > int(levels.size())) {
    std::cout << "map " << number << ": no such map in " << paths.levels << "\n";
    return 1;
  }
  std::string error;
  // Draws from the assets folder; the sources loaded above serve only to check the number. A
  // changed source shows up after a build.
  if (!levels_tool::RenderPreview(paths.assets, number, out, error)) {
    std::cout << "preview: " << error << "\n";
    return 1;
  }
  std::cout << "map " << TemplateName(number) << " drawn into " << out << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"hexodus-levels: build, check, solve, generate and preview the maps in levels/"};
  // Exactly one subcommand must be given, which is why the last line of main can take solve for
  // granted.
  app.require_subcommand(1);
  Paths paths;
  size_t stateLimit = 5'000'000;
  // The three options on the app itself are shared by the subcommands and go before the
  // subcommand's name on the command line.
  app.add_option("--levels", paths.levels, "folder of the map sources (NN.txt)")->capture_default_str();
  app.add_option("--assets", paths.assets, "assets folder the generated files go to")->capture_default_str();
  app.add_option("--max-states", stateLimit, "give up a search beyond this many states")->capture_default_str();

  auto* build = app.add_subcommand("build", "sources -> level templates Prefab/Level/NN.json -> MapData/combinedData.json");
  auto* check = app.add_subcommand(
      "check", "check every map: invariants, generated files up to date, tutorial, budget, solvable within it");
  auto* solve = app.add_subcommand("solve", "print an optimal tap sequence for one map, with the board after each tap");
  // Filled by solve or by preview; they can share it because one subcommand runs at a time.
  int number = 0;
  bool items = false;
  int budget = 0;
  solve->add_option("N", number, "map number")->required();
  solve->add_flag("--items", items, "allow the items the check allows (a new player's one Rotate and one Clear; a lesson's own item)");
  solve->add_option("--budget", budget, "search within this many moves instead of the map's budget")
      ->check(options::WholeAtLeast(1));

  auto* generate = app.add_subcommand("generate", "random maps of a given size and difficulty, each proven solvable");
  // The options write straight into this struct, so its initial values are the defaults that the
  // help shows.
  GenerateOptions gen;
  std::string colours = "white";
  // Turned into percent for the command line; GenerateMaps divides by 100 again.
  double maxRandom = gen.maxRandomWins * 100;
  std::string outDir;
  generate->add_option("--tiles", gen.tiles, "board size in tiles")->capture_default_str();
  generate->add_option("--moves", gen.moves, "optimal number of moves")->capture_default_str();
  generate->add_option("--colours", colours, "colours used, e.g. white,yellow,red, or a count 1-4 (white, yellow, blue, red)")
      ->capture_default_str();
  generate->add_option("--stops", gen.stops, "stop tiles")->capture_default_str();
  generate->add_option("--chars", gen.chars, "characters (0: a number that suits the moves)")->capture_default_str();
  generate->add_option("--slack", gen.slack, "budget beyond the optimal moves")->capture_default_str();
  generate->add_option("--count", gen.count, "maps to make")->capture_default_str();
  generate->add_option("--seed", gen.seed, "random seed; the same seed gives the same maps")->capture_default_str();
  generate->add_option("--first", gen.firstNumber, "map number of the first map (names the files)")->capture_default_str();
  generate->add_option("--max-random-wins", maxRandom, "refuse maps that random play wins more often (percent)")
      ->capture_default_str();
  generate->add_option("--attempts", gen.attempts, "candidates tried per map before giving up")->capture_default_str();
  generate->add_option("--max-check-states", gen.maxCheckStates,
                       "refuse maps whose search with items explores more states (keeps `check` quick)")
      ->capture_default_str();
  generate->add_option("--out", outDir, "write NN.txt sources into this folder instead of printing them");
  std::vector<int> pointer;
  // Takes exactly two values, so after parsing the vector is either empty or a full X Y pair.
  generate->add_option("--pointer", pointer, "X Y: a character there whose tap starts a best win (a tutorial pointer)")
      ->expected(2);

  auto* preview = app.add_subcommand("preview", "draw map N as the game shows it into a PNG file");
  std::string previewOut;
  preview->add_option("N", number, "map number")->required();
  preview->add_option("OUT", previewOut, "PNG file to write")->required();
  // Returns from main on a parse error and after printing help, so the code below sees valid
  // options.
  CLI11_PARSE(app, argc, argv);

  if (*build) return Build(paths);
  if (*check) return Check(paths, stateLimit);
  if (*generate) {
    // For generate the global limit can only lower the generator's own, never raise it.
    gen.stateLimit = std::min(gen.stateLimit, stateLimit);
    // An empty vector means no pointer was asked for. The flag is needed because 0 0 could be a
    // real position.
    if (pointer.size() == 2) {
      gen.hasPointer = true;
      gen.pointer = {pointer[0], pointer[1]};
    }
    return GenerateMaps(gen, colours, maxRandom, outDir);
  }
  if (*preview) return Preview(paths, number, previewOut);
  return SolveMap(paths, number, items, budget, stateLimit);
}
