/*
 * Judges maps by solving and playing them in the simulator. CheckLevels loads the sources, runs
 * the built-files check it was given, reads the level-data file and then hands each level to
 * CheckMap. CheckMap solves a map twice, with taps alone and with the item stock, and stores both
 * solutions in the MapReport. The budget rule and the tutorial check read those two solutions, so
 * the solving has to come first. Problems travel as lines of text, and the failure count is
 * largely taken from how many there are.
 */
#include "board/LevelCheck.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <set>
#include <sstream>
#include <unordered_set>

#include "board/Generator.h"
#include "board/Lessons.h"
#include "board/Random.h"

using engine::Vector2Int;

namespace board {

namespace {

// "gave up" means the search hit its state limit and proved nothing, while "none" means it ended
// without finding a win.
std::string Optimum(const Solution& s) {
  if (s.solved) return std::to_string(s.moves);
  return s.gaveUp ? "gave up" : "none";
}

// The result points into the level's own list, so it holds only while that list is unchanged; null
// means nobody stands there.
const SourceChar* CharAt(const LevelSource& l, Vector2Int v) {
  for (auto& c : l.chars)
    if (c.v2 == v) return &c;
  return nullptr;
}

bool HasTile(const LevelSource& l, Vector2Int v) {
  return std::any_of(l.tiles.begin(), l.tiles.end(), [&](const SourceTile& t) { return t.v2 == v; });
}

SolveOptions Options(const CheckOptions& o, const SimRules& rules, bool items, const std::string& name) {
  SolveOptions s;
  s.rules = rules;
  s.items = items;
  s.stateLimit = o.stateLimit;
  // The solver reports only states and depth, so the map's name is added here. Callback and name
  // are captured by value because the options outlive this call.
  if (o.progress) s.progress = [p = o.progress, name](size_t states, int moves) { p(name, states, moves); };
  return s;
}

// The fewest moves a win needs, given the best solution within `budget`: its taps, or one
// more when it ends with an item (the flow judges the last move before the item can be used).
int Need(const SimMap& map, SimState start, const Solution& best, const SolveOptions& o) {
  // The -1 ends up in MapReport::need, where it switches the budget rule off instead of comparing
  // with a made-up number.
  if (!best.solved) return -1;
  // The win was found with a budget no larger than its own move count, so solving again with that
  // budget would tell nothing new.
  if (best.moves >= start.movesLeft) return best.moves;
  // Solves again with the budget cut to the best count. With 6 moves allowed and a best win of 4,
  // the second search gets 4: if it still wins the answer is 4, otherwise the closing item needs a
  // spare move and the answer is 5.
  start.movesLeft = best.moves;
  return Solve(map, start, o).solved ? best.moves : best.moves + 1;
}

// Every state that taps alone reach within the budget and that leaves only blue characters.
std::vector<SimState> OnlyBlueStates(const Simulator& sim, const SimState& start) {
  std::vector<SimState> found;
  // The key holds the cells but not the moves left. The queue runs in order of taps made, so a
  // board is first reached by the fewest taps and later arrivals at the same cells can be dropped.
  auto key = [](const SimState& s) { return std::string(s.cells.begin(), s.cells.end()); };
  std::unordered_set<std::string> seen{key(start)};
  std::deque<SimState> todo{start};
  std::vector<Action> actions;
  while (!todo.empty()) {
    SimState s = std::move(todo.front());
    todo.pop_front();
    sim.Actions(s, actions, false);
    for (Action a : actions) {
      SimState t = s;
      sim.Apply(t, a);
      if (!seen.insert(key(t)).second) continue;
      // An only-blue board is recorded even with no moves left and is not played on. An emptied
      // board is a win and is dropped; other boards are played on only while moves remain.
      if (t.CharCount() && t.OnlyBlue())
        found.push_back(t);
      else if (t.movesLeft > 0 && t.CharCount())
        todo.push_back(std::move(t));
    }
  }
  return found;
}

// Checks the tapping pointers, the Rotate lesson and the hammer lesson in turn; a map that none of
// them names gets no problem here.
void CheckTutorial(const LevelSource& level, const SimMap& map, const CheckOptions& options, MapReport& r) {
  const std::string name = "map " + TemplateName(level.number);
  auto problem = [&](const std::string& p) { r.problems.push_back(name + ": tutorial: " + p); };
  const SimRules rules = RulesForMap(level.number);
  const Simulator sim(map, rules);

  for (auto& p : kTutorialPointers) {
    if (p.map != level.number) continue;
    const std::string at = p.tile.ToString();
    if (!HasTile(level, p.tile)) {
      problem("the pointer needs a tile at " + at);
      // The remaining steps tap this tile, so they make no sense without it; the other pointers
      // are still checked.
      continue;
    }
    const SourceChar* c = CharAt(level, p.tile);
    if (!c || c->type == CharType::Blue) {
      problem(std::string("the pointer shows ") + (c ? "a blue character, which ignores taps," : "no character") +
              " at " + at);
      continue;
    }
    // The player does what the pointer shows: that must be a first move of a best win.
    SimState s = ToSimState(level, map);
    if (!sim.Apply(s, {ActionKind::Tap, uint16_t(map.IndexOf(p.tile))})) continue;
    Solution after;
    // A first tap that empties the board is already the win, so there is nothing left to solve.
    if (s.CharCount())
      after = Solve(map, s, Options(options, rules, false, name));
    else
      after.solved = true;
    // The pointer's tap counts as one move. If the best win takes 4 taps, 3 must be left after it
    // (3 + 1 = 4); a rest of 4 would make 5, so the pointer would teach a detour.
    if (!after.solved || !r.bare.solved || after.moves + 1 != r.bare.moves)
      problem("tapping the character on " + at + " first does not start a best win");
  }

  if (level.number == kRotateLessonMap) {
    const std::string at = kRotateLessonTile.ToString();
    if (!CharAt(level, kRotateLessonTile)) problem("the Rotate lesson needs a character on " + at);
    // This line and the next belong together: taps alone must fail and the item must make the win
    // possible, otherwise the lesson does not show what the item is for.
    if (r.bare.solved) problem("the Rotate lesson can be won without the item");
    if (!r.items.solved) problem("the Rotate lesson cannot be won by turning the character on " + at);
    // The pointer asks for the turn at once.
    SimState s = ToSimState(level, map, 1, 0);
    int i = map.IndexOf(kRotateLessonTile);
    // The index is tested before the cast, since a negative one would become a large tile number
    // in uint16_t. The search after the turn uses taps only, because the single Rotate is spent.
    if (i >= 0 && sim.Apply(s, {ActionKind::Rotate, uint16_t(i)}) &&
        !Solve(map, s, Options(options, rules, false, name)).solved)
      problem("turning the character on " + at + " first does not lead to a win");
  }

  if (level.number == kClearLessonMap) {
    const std::string at = kClearLessonTile.ToString();
    const SourceChar* c = CharAt(level, kClearLessonTile);
    if (!c || c->type != CharType::Blue) problem("the hammer lesson needs a blue character on " + at);
    if (r.bare.solved) problem("the hammer lesson can be won without the hammer");
    if (!r.items.solved) problem("the hammer lesson cannot be won by hammering the blue on " + at);
    // Only the blue on the lesson's tile takes the hammer, so any other set of blues left
    // would leave the player stuck with the pointer up.
    int lessonTile = map.IndexOf(kClearLessonTile);
    for (const SimState& s : OnlyBlueStates(sim, ToSimState(level, map))) {
      // The one ending the lesson can handle. The states listed hold nothing but blues, so a
      // single character on the lesson's tile is the blue to be hammered.
      if (s.CharCount() == 1 && lessonTile >= 0 && s.cells[size_t(lessonTile)]) continue;
      std::string left;
      for (int i = 0; i < map.TileCount(); ++i)
        if (s.cells[size_t(i)]) left += (left.empty() ? "" : ", ") + map.Coord(i).ToString();
      problem("a play can end with only blue on " + left + "; the lesson needs the single blue on " + at);
      // One bad ending is enough to fail the map, and a board can have a great many of them.
      break;
    }
  }
}

}  // namespace

int BudgetSlack(int map) {
  if (map <= 5) return 2;
  if (map <= 20) return 1;
  return 0;
}

// Plays on its own copy of the state and stops at the first action the simulator refuses, so the
// figures then cover only the part before it. Items are counted as such, without looking at what
// they caused.
PlayFigures FiguresOf(const SimMap& map, SimState s, const SimRules& rules, const std::vector<Action>& actions) {
  PlayFigures f;
  Simulator sim(map, rules);
  for (Action a : actions) {
    StepReport r;
    if (!sim.Apply(s, a, &r)) break;
    if (a.kind != ActionKind::Tap) {
      ++f.items;
      continue;
    }
    // Each comparison adds 0 or 1. The walk has one result, but the other flags count on top of
    // it: a fall with `mounted` set adds both a fall and a ride.
    f.falls += r.walk == MoveResult::Fall;
    f.bumps += r.walk == MoveResult::Hit_Normal || r.walk == MoveResult::Hit_Red;
    f.stops += r.walk == MoveResult::MoveStop;
    f.rides += r.mounted;
    f.turns += r.turnedYellow;
    f.wakes += r.wokeBlue;
  }
  return f;
}

// Zero counts are left out and the noun follows the number: 2 falls and 1 bump give "2 falls, 1
// bump".
std::string ToString(const PlayFigures& f) {
  std::string out;
  auto add = [&](int n, const char* one, const char* many) {
    if (!n) return;
    out += (out.empty() ? "" : ", ") + std::to_string(n) + " " + (n == 1 ? one : many);
  };
  add(f.falls, "fall", "falls");
  add(f.bumps, "bump", "bumps");
  add(f.stops, "stop", "stops");
  add(f.rides, "ride", "rides");
  add(f.turns, "yellow turn", "yellow turns");
  add(f.wakes, "blue woken", "blues woken");
  add(f.items, "item", "items");
  return out.empty() ? "nothing" : out;
}

double RandomPlayWins(const SimMap& map, const SimState& start, const SimRules& rules, int plays, uint64_t seed,
                      size_t stateLimit) {
  if (plays <= 0) return 0;
  size_t states = 0;
  int played = 0;
  Simulator sim(map, rules);
  Rng rng(seed);
  std::vector<Action> actions;
  int wins = 0;
  std::vector<Action> useful;
  SimState s, t;
  for (int k = 0; k < plays && states < stateLimit; ++k) {
    s = start;
    // The start is judged before any move, so a board that is already decided is not played on.
    Verdict v = sim.Judge(s);
    while (v == Verdict::None && states < stateLimit) {
      sim.Actions(s, actions, s.rotates > 0 || s.clears > 0);
      // The player soon learns that bumping a white changes nothing: only moves that change
      // the board are picked.
      useful.clear();
      for (Action a : actions) {
        t = s;
        sim.Apply(t, a);
        // Every move tried out counts towards the limit, not just the one picked, since the trials
        // are where the time goes.
        ++states;
        if (t.cells != s.cells) useful.push_back(a);
      }
      // No move changes the board, so the play ends without a verdict and cannot count as a win.
      if (useful.empty()) break;
      StepReport r;
      // The trial states were thrown away, so the picked move is made again on the real state,
      // this time with a report to get the verdict.
      sim.Apply(s, useful[size_t(rng.Below(int(useful.size())))], &r);
      v = r.verdict;
    }
    wins += v == Verdict::Win;
    // A play without a verdict counts as lost only if the limit was not reached; otherwise it was
    // cut short and is left out. With one win in two finished plays and a third cut off, the share
    // is 1/2, not 1/3.
    played += v != Verdict::None || states < stateLimit;
  }
  return played ? double(wins) / played : 0.0;
}

bool WalkOffsWin(const SimMap& map, const SimState& start) {
  Simulator sim(map);
  SimState s = start;
  s.rotates = s.clears = 0;
  // Each pass makes one walk-off and then scans again from tile 0, because a character that leaves
  // may clear the way for one tried earlier. A pass that finds none ends the search.
  for (bool moved = true; moved && s.CharCount();) {
    moved = false;
    for (int i = 0; i < map.TileCount() && !moved; ++i) {
      SimState t = s;
      StepReport r;
      // The tap is tried on a copy, so a bump, stop or ride that is turned down costs no move and
      // leaves the board as it was.
      if (!sim.Apply(t, {ActionKind::Tap, uint16_t(i)}, &r) || r.walk != MoveResult::Fall || r.mounted) continue;
      s = std::move(t);
      moved = true;
    }
  }
  // The loop does not look at the budget itself; it is judged here, once nobody else can walk off.
  return s.CharCount() == 0 && s.movesLeft >= 0;
}

std::string MapReport::Line() const {
  std::ostringstream o;
  o << "map " << TemplateName(number);
  if (!title.empty()) o << " \"" << title << "\"";
  o << ": " << tiles << " tiles";
  if (stops) o << " (" << stops << " stop)";
  int chars = 0;
  std::string byColour;
  for (CharType t : {CharType::White, CharType::Yellow, CharType::Blue, CharType::Red}) {
    int n = colours[size_t(t)];
    chars += n;
    if (n) byColour += (byColour.empty() ? "" : ", ") + std::to_string(n) + " " + ColourWord(t);
  }
  o << ", " << chars << " characters (" << byColour << "), budget " << budget;
  if (need >= 0) o << " (" << need << " + " << budget - need << ")";
  o << ", optimal " << Optimum(bare) << ", with items " << Optimum(items);
  if (items.solved && items.itemUses) o << " (" << items.itemUses << (items.itemUses == 1 ? " item)" : " items)");
  char share[32];
  // The share runs from 0 to 1, so 0.1234 prints as "12.3%"; the longest text, "100.0%", fits the
  // buffer easily.
  std::snprintf(share, sizeof share, "%.1f%%", randomWins * 100);
  o << ", random play wins " << share << ", states " << bare.states << "/" << items.states;
  o << (ok() ? ": ok" : ": FAILED");
  return o.str();
}

MapReport CheckMap(const LevelSource& level, const CheckOptions& options) {
  MapReport r;
  r.number = level.number;
  r.title = level.title;
  r.budget = level.budget;
  r.tiles = int(level.tiles.size());
  for (auto& t : level.tiles) r.stops += t.type == TileType::StopRed;
  for (auto& c : level.chars)
    if (int(c.type) >= 0 && int(c.type) < 5) ++r.colours[size_t(c.type)];
  const std::string name = "map " + TemplateName(level.number);

  const SimMap map = ToSimMap(level);
  const SimRules rules = RulesForMap(level.number);
  const ItemStock stock = CheckItems(level.number);
  const SimState bare = ToSimState(level, map);
  const SimState withItems = ToSimState(level, map, stock.rotates, stock.clears);
  const SolveOptions plain = Options(options, rules, false, name);
  SolveOptions items = Options(options, rules, true, name);
  items.deepen = true;
  r.bare = Solve(map, bare, plain);
  r.items = Solve(map, withItems, items);
  const bool lesson = IsLessonMap(level.number);
  // A lesson is meant to be won with its item, so its budget is measured on the item search; other
  // maps are measured on taps alone.
  r.need = lesson ? Need(map, withItems, r.items, items) : Need(map, bare, r.bare, plain);
  // Seeding with the map number gives the same figure on every run, so a changed share means a
  // changed map or changed rules.
  r.randomWins = RandomPlayWins(map, lesson ? withItems : bare, rules, kRandomPlays, uint64_t(level.number),
                                options.stateLimit);
  r.walkOffs = WalkOffsWin(map, bare);

  if (r.bare.gaveUp || r.items.gaveUp)
    r.problems.push_back(name + ": the solver gave up after " + std::to_string(options.stateLimit) + " states");
  // Later passes skip the lessons, and a player may have no item left: the other maps must be
  // won with taps alone.
  if (lesson ? !r.items.solved : !r.bare.solved)
    r.problems.push_back(name + ": not solvable within its budget of " + std::to_string(level.budget) +
                         (lesson ? " with the lesson's item" : " without items"));
  // The budget must match exactly. Map 12 has a slack of 1, so with a need of 5 only 6 passes; 5
  // is too tight and 7 too generous. An unknown need (-1) is skipped.
  if (r.need >= 0 && level.budget != r.need + BudgetSlack(level.number))
    r.problems.push_back(name + ": budget " + std::to_string(level.budget) + " should be " +
                         std::to_string(r.need + BudgetSlack(level.number)) + ": the fewest moves " +
                         std::to_string(r.need) + " plus a slack of " + std::to_string(BudgetSlack(level.number)));
  if (level.number > kFirstEasyMaps && r.walkOffs)
    r.problems.push_back(name + ": every character can just walk off; from map " + std::to_string(kFirstEasyMaps + 1) +
                         " on a win needs a bump, a stop or a ride");
  for (auto& t : level.tiles)
    if (!InPlayArea(t.v2))
      r.problems.push_back(level.file + ":" + std::to_string(t.line) + ": tile: " + t.v2.ToString() +
                           " lies outside the area the camera shows in all its turns (the hexagon of "
                           "radius 3 around (0, 0) without its corners)");
  CheckTutorial(level, map, options, r);
  return r;
}

std::vector<std::string> IntroductionProblems(const std::vector<LevelSource>& levels) {
  std::vector<std::string> problems;
  // White counts as known from the start, so the first map may use it together with one new thing.
  std::set<std::string> known{"white"};
  for (auto& l : levels) {
    std::set<std::string> here;
    for (auto& c : l.chars) here.insert(ColourWord(c.type));
    for (auto& t : l.tiles)
      if (t.type == TileType::StopRed) here.insert("stop tiles");
    std::vector<std::string> fresh;
    for (auto& f : here)
      if (!known.count(f)) fresh.push_back(f);
    if (fresh.size() > 1) {
      std::string list;
      // Joins the names as "a, b and c": " and " goes before the last one, commas before the
      // others.
      for (size_t i = 0; i < fresh.size(); ++i) list += (i ? (i + 1 == fresh.size() ? " and " : ", ") : "") + fresh[i];
      problems.push_back("map " + TemplateName(l.number) + ": brings in " + list +
                         " at once; introduce them one map at a time");
    }
    // Names become known even when they came in together, so a later map is not blamed for them
    // again. This makes the order of `levels` matter.
    known.insert(here.begin(), here.end());
  }
  return problems;
}

int CheckLevels(const std::filesystem::path& levelsDir, const std::filesystem::path& assetsDir,
                const CheckOptions& options, std::ostream& out, const BuiltFilesCheck& builtFiles) {
  int failures = 0;
  std::vector<std::string> problems;
  std::vector<LevelSource> levels;
  // A failed load counts as one failure however many lines it adds; the levels that did load are
  // still checked below.
  if (!LoadLevelSources(levelsDir, levels, problems)) ++failures;

  if (builtFiles) failures += builtFiles(levels, assetsDir, problems);

  // The level-data file as the game will read it.
  std::filesystem::path dataFile = assetsDir / "Resources" / "MapData" / "combinedData.json";
  std::string dataText;
  if (!ReadWholeFile(dataFile, dataText)) {
    problems.push_back(dataFile.string() + ": missing");
    ++failures;
  } else {
    CombinedDataWrapper data;
    // Failures here are counted by how much the list grows: from 2 problems to 5 adds 3.
    // Validation runs only on data that could be parsed.
    size_t before = problems.size();
    if (ParseCombinedData(dataText, dataFile.string(), data, problems)) ValidateCombinedData(data, problems);
    failures += int(problems.size() - before);
  }
  for (auto& p : IntroductionProblems(levels)) {
    problems.push_back(p);
    ++failures;
  }
  for (auto& p : problems) out << p << "\n";

  for (auto& level : levels) {
    MapReport r = CheckMap(level, options);
    out << r.Line() << "\n";
    for (auto& p : r.problems) out << "  " << p << "\n";
    failures += int(r.problems.size());
  }
  return failures;
}

}  // namespace board
