#include "board/Generator.h"

#include <algorithm>
#include <map>
#include <set>

#include "board/Hex.h"
#include "board/LevelCheck.h"
#include "board/Random.h"

using engine::Vector2Int;

namespace board {

namespace {

constexpr int kGeneratorPlays = 500;

bool Has(const std::vector<Vector2Int>& v, Vector2Int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

int HexDistance(Vector2Int a, Vector2Int b) {
  int dx = a.x - b.x, dy = a.y - b.y;
  return (std::abs(dx) + std::abs(dy) + std::abs(dx + dy)) / 2;
}

// A compact blob grown from (0, 0), through `via` when given: a free spot is the likelier the
// more tiles it touches.
std::vector<Vector2Int> GrowBoard(Rng& rng, int tiles, const Vector2Int* via) {
  std::vector<Vector2Int> board{{0, 0}};
  if (via)  // a shortest path out to it first, picking among the steps that close in
    for (Vector2Int cur{0, 0}; cur != *via && int(board.size()) < tiles;) {
      std::vector<Vector2Int> steps;
      for (Vector2Int off : hex::kNeighbours)
        if (HexDistance(cur + off, *via) < HexDistance(cur, *via) && InPlayArea(cur + off)) steps.push_back(cur + off);
      if (steps.empty()) break;
      cur = steps[size_t(rng.Below(int(steps.size())))];
      board.push_back(cur);
    }
  while (int(board.size()) < tiles) {
    std::vector<std::pair<Vector2Int, int>> spots;
    int total = 0;
    for (Vector2Int t : board)
      for (Vector2Int off : hex::kNeighbours) {
        Vector2Int v = t + off;
        if (!InPlayArea(v) || Has(board, v) ||
            std::any_of(spots.begin(), spots.end(), [&](auto& s) { return s.first == v; }))
          continue;
        int touching = 0;
        for (Vector2Int o : hex::kNeighbours) touching += Has(board, v + o);
        int weight = 1 << (3 * touching);
        spots.emplace_back(v, weight);
        total += weight;
      }
    if (spots.empty()) break;
    int pick = rng.Below(total);
    for (auto& [v, w] : spots) {
      if (pick < w) {
        board.push_back(v);
        break;
      }
      pick -= w;
    }
  }
  return board;
}

LevelSource Candidate(Rng& rng, const GenerateOptions& o, int number) {
  LevelSource l;
  l.number = number;
  l.file = TemplateName(number) + ".txt";
  l.budget = o.moves + o.slack;
  std::vector<Vector2Int> board = GrowBoard(rng, o.tiles, o.hasPointer ? &o.pointer : nullptr);
  auto shuffle = [&](std::vector<Vector2Int> v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[size_t(rng.Below(int(i)))]);
    return v;
  };
  std::set<Vector2Int> stopTiles;
  std::vector<Vector2Int> spots = shuffle(board);
  for (int k = 0; k < o.stops && k < int(spots.size()); ++k) stopTiles.insert(spots[size_t(k)]);
  // Tile (0, 0) first, as the authoring scan starts there; the rest column by column.
  std::sort(board.begin() + 1, board.end(),
            [](Vector2Int a, Vector2Int b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  for (Vector2Int v : board) l.tiles.push_back({v, stopTiles.count(v) ? TileType::StopRed : TileType::NormalWhite, 0});

  int chars = o.chars;
  // Wins mostly need a move or two beyond one per character; a crowded board mostly just
  // walks off, so fewer characters than moves make the better puzzles.
  if (chars <= 0) chars = rng.Between(std::max(2, (o.moves + 1) / 2), std::max(2, o.moves * 3 / 4));
  chars = std::min(chars, int(board.size()));
  std::vector<Vector2Int> places = shuffle(board);
  if (o.hasPointer)  // the pointed-at character comes first and is never blue
    if (auto it = std::find(places.begin(), places.end(), o.pointer); it != places.end())
      std::iter_swap(places.begin(), it);
  const bool white = std::count(o.colours.begin(), o.colours.end(), CharType::White) > 0;
  std::vector<CharType> firsts = o.colours;  // one of each colour first
  if (o.hasPointer) std::stable_partition(firsts.begin(), firsts.end(), [](CharType t) { return t != CharType::Blue; });
  std::map<CharType, int> counts;
  for (int k = 0; k < chars; ++k) {
    CharType t;
    if (k < int(firsts.size())) {
      t = firsts[size_t(k)];
    } else if (white && rng.Below(2) == 0) {
      t = CharType::White;  // white is the common colour
    } else {
      t = o.colours[size_t(rng.Below(int(o.colours.size())))];
    }
    SourceChar c;
    c.type = t;
    c.dir = CharDir(rng.Below(6));
    c.v2 = places[size_t(k)];
    l.chars.push_back(c);
  }
  std::sort(l.chars.begin(), l.chars.end(), [](const SourceChar& a, const SourceChar& b) {
    return a.v2.x != b.v2.x ? a.v2.x < b.v2.x : a.v2.y < b.v2.y;
  });
  for (auto& c : l.chars) {
    static const char* words[] = {"", "white", "red", "yellow", "blue"};
    c.name = std::string(words[int(c.type)]) + "_" + std::to_string(++counts[c.type]);
  }
  return l;
}

// A win that grinds: the same character bumping three times running (turning a yellow round
// and round) is busywork, not a puzzle; nor is a yellow turned more than twice on average.
bool Grinds(const SimMap& map, SimState s, const std::vector<Action>& actions) {
  Simulator sim(map);
  int yellows = 0;
  for (uint8_t c : s.cells) yellows += c && SimChar::Unpack(c).type == CharType::Yellow;
  int run = 0, turns = 0;
  Action last{ActionKind::Clear, 0};
  for (Action a : actions) {
    StepReport r;
    sim.Apply(s, a, &r);
    bool bump = r.walk == MoveResult::Hit_Normal;
    run = bump ? (a == last ? run + 1 : 1) : 0;
    last = bump ? a : Action{ActionKind::Clear, 0};
    turns += r.turnedYellow;
    if (run >= 3) return true;
  }
  return turns > 2 * yellows;
}

// Tapping the character on `tile` first still wins in `best` moves.
bool StartsABestWin(const SimMap& map, SimState s, Vector2Int tile, int best, size_t stateLimit) {
  int i = map.IndexOf(tile);
  if (i < 0 || !Simulator(map).Apply(s, {ActionKind::Tap, uint16_t(i)})) return false;
  if (!s.CharCount()) return best == 1;
  s.movesLeft = best - 1;
  SolveOptions so;
  so.stateLimit = stateLimit;
  return Solve(map, s, so).solved;
}

// Every colour asked for and the stop tiles play their part in the best win.
bool UsesEverything(const GenerateOptions& o, const PlayFigures& f) {
  for (CharType t : o.colours) {
    if (t == CharType::Yellow && !f.turns) return false;
    if (t == CharType::Red && !f.rides) return false;
    if (t == CharType::Blue && !f.wakes) return false;
  }
  return o.stops == 0 || f.stops > 0;
}

}  // namespace

// Tile centres within 2.35 world units of tile (0, 0): the hexagon of radius 2 and the twelve
// tiles of the next ring that are not its corners. The game turns the camera about (0, 0) on
// replays, so the area must fit the view in every direction, clear of the level texts and the
// item buttons.
bool InPlayArea(Vector2Int v) {
  const float x = hex::kColumnPitch * float(v.x);
  const float z = hex::kRowPitch * (float(v.y) + 0.5f * float(v.x));
  return x * x + z * z <= 2.35f * 2.35f;
}

int PlayAreaSize() {
  int n = 0;
  for (int x = -4; x <= 4; ++x)
    for (int y = -4; y <= 4; ++y) n += InPlayArea({x, y});
  return n;
}

std::vector<std::string> GenerateOptionProblems(const GenerateOptions& o) {
  std::vector<std::string> p;
  if (o.tiles < 2 || o.tiles > PlayAreaSize())
    p.emplace_back("tiles: " + std::to_string(o.tiles) + " is not between 2 and " + std::to_string(PlayAreaSize()) +
                   " (the area the camera shows)");
  if (o.moves < 1) p.emplace_back("moves: must be at least 1");
  if (o.colours.empty()) p.emplace_back("colours: at least one");
  for (CharType t : o.colours)
    if (int(t) < 1 || int(t) > 4) p.emplace_back("colours: unknown colour " + std::to_string(int(t)));
  if (o.colours.size() == 1 && o.colours[0] == CharType::Blue) p.emplace_back("colours: blue alone can never move");
  if (o.stops < 0 || o.stops >= o.tiles) p.emplace_back("stops: must be from 0 to tiles - 1");
  if (o.chars < 0 || o.chars > o.tiles) p.emplace_back("chars: must be from 0 (any) to the number of tiles");
  if (o.chars > 0 && o.chars < int(o.colours.size())) p.emplace_back("chars: fewer than the colours asked for");
  if (o.slack < 0) p.emplace_back("slack: must not be negative");
  if (o.count < 1) p.emplace_back("count: must be at least 1");
  if (o.firstNumber < 1) p.emplace_back("first: map numbers start at 1");
  if (o.hasPointer && !InPlayArea(o.pointer))
    p.emplace_back("pointer: " + o.pointer.ToString() + " is outside the play area");
  else if (o.hasPointer && HexDistance({0, 0}, o.pointer) >= o.tiles)
    p.emplace_back("pointer: " + o.pointer.ToString() + " is too far from (0, 0) for a board of " +
                   std::to_string(o.tiles) + " tiles");
  if (o.hasPointer && o.colours.size() == 1 && o.colours[0] == CharType::Blue)
    p.emplace_back("pointer: needs a colour that can be tapped");
  return p;
}

GeneratedMap GenerateMap(const GenerateOptions& o, int index) {
  GeneratedMap out;
  Rng rng(Rng::Mix(o.seed, uint64_t(index)));
  const int number = o.firstNumber + index;
  for (int attempt = 0; attempt < o.attempts; ++attempt) {
    if (o.progress) o.progress(index, o.count, attempt);
    LevelSource l = Candidate(rng, o, number);
    SimMap map = ToSimMap(l);
    // Search exactly to the requested length: a shorter win is too easy, none is no map.
    SimState start = ToSimState(l, map);
    start.movesLeft = o.moves;
    SolveOptions so;
    so.stateLimit = o.stateLimit;
    Solution sol = Solve(map, start, so);
    if (!sol.solved || sol.moves != o.moves) continue;
    if (WalkOffsWin(map, start) || Grinds(map, start, sol.actions)) continue;
    if (!UsesEverything(o, FiguresOf(map, start, {}, sol.actions))) continue;
    if (o.hasPointer && !StartsABestWin(map, start, o.pointer, sol.moves, o.stateLimit)) continue;
    SimState play = ToSimState(l, map);
    double wins = RandomPlayWins(map, play, {}, kGeneratorPlays, rng.Next());
    if (wins > o.maxRandomWins) continue;
    SolveOptions items;
    items.items = true;
    items.deepen = true;
    items.stateLimit = o.maxCheckStates;
    Solution withItems = Solve(map, ToSimState(l, map, kStartRotates, kStartClears), items);
    if (!withItems.solved) continue;
    l.title = "Generated " + std::to_string(o.seed) + "/" + std::to_string(index);
    out.withItems = std::move(withItems);
    out.level = std::move(l);
    out.solution = std::move(sol);
    out.randomWins = wins;
    out.attempts = attempt + 1;
    return out;
  }
  out.attempts = o.attempts;
  return out;
}

std::vector<GeneratedMap> Generate(const GenerateOptions& o) {
  std::vector<GeneratedMap> maps;
  for (int i = 0; i < o.count; ++i) {
    GeneratedMap m = GenerateMap(o, i);
    if (m.solution.solved) maps.push_back(std::move(m));
  }
  return maps;
}

}  // namespace board
