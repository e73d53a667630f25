/*
 * Plays the running game from outside by simulated pointer input, either from a text script or by
 * itself with the solver. Lookups turn a tile or a control path into a screen point, TapScreen
 * sends the tap there, and the waits run frames on the host until the board rests or the interface
 * is out of the way. Autoplay repeats one cycle: wait for rest, plan a line, carry out each action
 * with a wait after it, then leave the victory window. Most steps report failure by returning
 * false or none, with the reason in an optional string.
 */
#include "driver/PlayDriver.h"

#include "board/LevelSource.h"

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "board/Solver.h"
#include "characters/CharBase.h"
#include "characters/CharVariants.h"
#include "core/GameHost.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/screen.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "gameflow/GameMgr.h"
#include "gameflow/HelpMgr.h"
#include "gameflow/LiveBoard.h"
#include "gameflow/MapViewMgr.h"
#include "gameflow/ResultWindows.h"
#include "ui/BaseWindow.h"
#include "ui/WindowMgr.h"

using engine::Vector2;
using engine::Vector2Int;
using engine::Vector3;

namespace {

// Controls of the windows autoplay answers, under each window's object.
constexpr const char* kVictoryContinue = "VictoryWindow/bg/btncontinue";
// These paths are resolved from the window's own object by WindowControlPoint, not from the scene
// root as UiScreenPoint does.
constexpr const char* kRotateButton = "MainWindow/btnRotation";
constexpr const char* kHammerButton = "MainWindow/btnRemove";
constexpr const char* kRateNo = "Root/bg/bg_box/Btn_No";
// The level whose only-blue ending a Clear item in hand turns into the hammer lesson.

void SetWhy(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

// A point behind the camera can still project to ordinary x and y values, so z must be positive.
// The upper bounds are exclusive: on a screen 1080 wide, x = 1079.5 passes and 1080 does not.
bool OnScreen(Vector3 p) {
  auto& s = engine::engine().Get<engine::Screen>();
  return p.z > 0 && p.x >= 0 && p.y >= 0 && p.x < float(s.width()) && p.y < float(s.height());
}

// The screen point of `world` when the pointer path there hits a collider of `owner` (the object
// or one of its descendants).
std::optional<Vector2> PointHitting(Vector3 world, const engine::GameObject& owner) {
  auto cam = engine::Camera::main();
  if (!cam) return std::nullopt;
  Vector3 sp = cam->WorldToScreenPoint(world);
  if (!OnScreen(sp)) return std::nullopt;
  Vector2 p{sp.x, sp.y};
  auto hit = engine::Input::Current().RaycastWorld(p);
  if (!hit || !hit->transform) return std::nullopt;
  // The collider may sit on a child of the figure, so the walk goes up from the hit object. A hit
  // on something standing in front never reaches the owner and gives none.
  for (const engine::Transform* t = hit->transform; t; t = t->parent())
    if (t == &owner.transform()) return p;
  return std::nullopt;
}

// The whole text must be used up, so "1.5s" fails because parsing stops before the end. from_chars
// also reads "inf" and "nan", which the finite test rejects.
bool ParseFloat(const std::string& s, float& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e && std::isfinite(out);
}

bool ParseInt(const std::string& s, int& out) {
  const char* b = s.data();
  // from_chars takes no leading plus sign, so one is skipped to let "+3" read as 3.
  if (!s.empty() && s[0] == '+') ++b;
  const char* e = s.data() + s.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e;
}

// Carriage returns are trimmed too, so a script with Windows line ends parses the same way.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

}  // namespace

// ---------------------------------------------------------------- screen points

std::optional<Vector2> PlayDriver::CharScreenPoint(Vector2Int tile, std::string* why) {
  auto& view = MapViewMgr::Instance().curLevelView;
  CharBase* c = view ? view->TryGetCharByV2(tile) : nullptr;
  if (!c || !c->Exists() || !c->ItemGO->activeInHierarchy()) {
    SetWhy(why, "no character stands on tile " + tile.ToString());
    return std::nullopt;
  }
  engine::GameObject& go = *c->ItemGO;
  // The collider's centre first, then higher points of the figure, which rise above whatever
  // stands in front of it.
  Vector3 base = go.transform().position();
  if (auto col = go.GetComponent<engine::Collider>()) base = col->worldCenter();
  // The offsets are world units along the up axis. The first one whose ray lands on the figure
  // wins; the point 0.3 below the centre comes last, for a figure whose upper part is hidden.
  for (float up : {0.0f, 0.3f, 0.5f, -0.3f})
    if (auto p = PointHitting(base + Vector3::up() * up, go)) return p;
  SetWhy(why, "the character on tile " + tile.ToString() + " cannot be reached by a tap (off screen or covered)");
  return std::nullopt;
}

// Only projects the tile's position. Unlike CharScreenPoint it casts no ray, so a tile hidden
// behind something still gets a point, and the tap goes to whatever receives input there.
std::optional<Vector2> PlayDriver::TileScreenPoint(Vector2Int tile, std::string* why) {
  auto& view = MapViewMgr::Instance().curLevelView;
  MapTileView* t = view ? view->TryGetTileByV2(tile) : nullptr;
  if (!t || !t->Trans) {
    SetWhy(why, "there is no tile " + tile.ToString());
    return std::nullopt;
  }
  auto cam = engine::Camera::main();
  if (!cam) {
    SetWhy(why, "the scene has no main camera");
    return std::nullopt;
  }
  Vector3 sp = cam->WorldToScreenPoint(t->Trans->position());
  if (!OnScreen(sp)) {
    SetWhy(why, "tile " + tile.ToString() + " is off the screen");
    return std::nullopt;
  }
  return Vector2{sp.x, sp.y};
}

std::optional<Vector2> PlayDriver::UiScreenPoint(const std::string& path, std::string* why) {
  auto go = engine::GameObject::Find(path);
  if (!go) {
    SetWhy(why, "no active object at \"" + path + "\"");
    return std::nullopt;
  }
  if (auto* rect = dynamic_cast<engine::RectTransform*>(&go->transform())) {
    Vector2 c[4];
    rect->GetScreenCorners(c);
    // Corners 0 and 2 are taken as diagonal opposites, so their average is the centre: (100, 200)
    // and (300, 260) give (200, 230).
    return Vector2{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
  }
  auto cam = engine::Camera::main();
  if (!cam) {
    SetWhy(why, "\"" + path + "\" is not a user-interface object and there is no main camera");
    return std::nullopt;
  }
  Vector3 sp = cam->WorldToScreenPoint(go->transform().position());
  return Vector2{sp.x, sp.y};
}

// ---------------------------------------------------------------- taps and waits

void PlayDriver::TapScreen(Vector2 point) {
  auto& input = engine::Input::Current();
  input.PointerMove(point);
  input.PointerDown(point);
  input.PointerUp(point);
  host_.RunFrames(1);
}

// True means that the tap was sent, not that the game accepted it.
bool PlayDriver::TapChar(Vector2Int tile, std::string* why) {
  auto p = CharScreenPoint(tile, why);
  if (!p) return false;
  TapScreen(*p);
  return true;
}

bool PlayDriver::TapTile(Vector2Int tile, std::string* why) {
  auto p = TileScreenPoint(tile, why);
  if (!p) return false;
  TapScreen(*p);
  return true;
}

bool PlayDriver::TapUi(const std::string& path, std::string* why) {
  auto p = UiScreenPoint(path, why);
  if (!p) return false;
  TapScreen(*p);
  return true;
}

bool PlayDriver::PointOverUi(Vector2 point) {
  auto* sink = engine::Input::Current().uiSink();
  // With no interface sink installed, no point counts as covered.
  return sink && sink->IsPointerOverUI(point);
}

// The time limit is turned into a number of frames, as if each lasted one fixed step: 0.05 s at a
// step of 0.02 gives 2.5, rounded up to 3 frames. A step of zero falls back to 1/60 s, which
// avoids dividing by zero. A point that is already clear costs no frame.
bool PlayDriver::WaitUiClear(Vector2 point, float maxSeconds) {
  auto& e = engine::engine();
  const float dt = e.time().fixedDeltaTime > 0 ? e.time().fixedDeltaTime : 1.0f / 60.0f;
  for (int i = 0, n = int(std::ceil(maxSeconds / dt)); i < n && PointOverUi(point); ++i) host_.RunFrames(1);
  return !PointOverUi(point);
}

bool PlayDriver::WaitForPlay(float maxSeconds) {
  auto& e = engine::engine();
  const float dt = e.time().fixedDeltaTime > 0 ? e.time().fixedDeltaTime : 1.0f / 60.0f;
  const int n = int(std::ceil(maxSeconds / dt));
  // Both loops share this counter, so waiting for the level view and then for the interface
  // together stay within the one limit.
  int i = 0;
  for (; i < n && !MapViewMgr::Instance().curLevelView; ++i) host_.RunFrames(1);
  auto& s = e.Get<engine::Screen>();
  // The screen centre stands for the whole play area: a window or fade over it means that play has
  // not begun.
  Vector2 centre{float(s.width()) * 0.5f, float(s.height()) * 0.5f};
  for (; i < n && PointOverUi(centre); ++i) host_.RunFrames(1);
  return MapViewMgr::Instance().curLevelView && !PointOverUi(centre);
}

void PlayDriver::Wait(float seconds) {
  if (seconds > 0) host_.RunSeconds(seconds);
}

bool PlayDriver::BoardIdle() { return LiveBoard::AtRest(); }

// The board is tested before each frame, so one already at rest returns without advancing the
// game. A requested quit ends the wait with false, and the test after the loop counts a board that
// came to rest on the last frame.
bool PlayDriver::WaitIdle() {
  auto& e = engine::engine();
  const float dt = e.time().fixedDeltaTime > 0 ? e.time().fixedDeltaTime : 1.0f / 60.0f;
  const int limit = int(std::ceil(idleTimeout / dt));
  for (int i = 0; i < limit; ++i) {
    if (BoardIdle()) return true;
    if (e.quitRequested()) return false;
    host_.RunFrames(1);
  }
  return BoardIdle();
}

// ---------------------------------------------------------------- scripts

namespace {
// One table serves every PlayDriver in the process, and it is built on first use so that
// registration does not depend on initialisation order.
std::map<std::string, PlayDriver::ScriptCommand>& ScriptCommands() {
  static std::map<std::string, PlayDriver::ScriptCommand> commands;
  return commands;
}
}  // namespace

// An empty function removes the command. RunScript compares the built-in names first, so a command
// registered under one of those names is never reached.
void PlayDriver::SetScriptCommand(const std::string& name, ScriptCommand fn) {
  if (fn)
    ScriptCommands()[name] = std::move(fn);
  else
    ScriptCommands().erase(name);
}

// Runs the commands in order and stops at the first failure; what earlier lines did to the game
// stays done. The error text is written only on failure, and the quit flag is cleared at the
// start.
bool PlayDriver::RunScript(const std::string& text, std::string& error, bool* quit) {
  if (quit) *quit = false;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  // Returns false so that a failing branch can report and leave in one statement.
  auto fail = [&](const std::string& why) {
    error = fmt::format("line {}: {}", lineNo, why);
    return false;
  };
  while (std::getline(in, raw)) {
    // Blank and comment lines are counted too, so the number in an error matches the line in the
    // script text.
    ++lineNo;
    // A stop (Ctrl-C, SIGTERM) ends the script as a "quit" would; a command it cut short is no error.
    if (host_.stopped()) {
      if (quit) *quit = true;
      return true;
    }
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string cmd;
    words >> cmd;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    // Checks the argument count and fills in the error itself, so callers only have to return
    // false.
    auto want = [&](size_t n, const char* form) {
      if (args.size() == n) return true;
      fail(fmt::format("\"{}\" takes {} (\"{}\")", cmd, n == 1 ? "one value" : fmt::format("{} values", n), form));
      return false;
    };
    std::string why;
    if (cmd == "wait") {
      float s = 0;
      if (!want(1, "wait SECONDS")) return false;
      if (!ParseFloat(args[0], s) || s < 0) return fail("\"" + args[0] + "\" is not a number of seconds");
      Wait(s);
    } else if (cmd == "wait-idle") {
      if (!want(0, "wait-idle")) return false;
      if (!WaitIdle()) return fail(fmt::format("the board did not come to rest within {} s", idleTimeout));
    } else if (cmd == "tap-char" || cmd == "tap-tile") {
      Vector2Int v;
      if (!want(2, (cmd + " X Y").c_str())) return false;
      if (!ParseInt(args[0], v.x) || !ParseInt(args[1], v.y))
        return fail("\"" + args[0] + " " + args[1] + "\" is not a tile coordinate (two whole numbers)");
      bool ok = cmd == "tap-char" ? TapChar(v, &why) : TapTile(v, &why);
      if (!ok) return fail(why);
    } else if (cmd == "tap-screen") {
      Vector2 p;
      if (!want(2, "tap-screen X Y")) return false;
      if (!ParseFloat(args[0], p.x) || !ParseFloat(args[1], p.y))
        return fail("\"" + args[0] + " " + args[1] + "\" is not a screen point (two numbers)");
      TapScreen(p);
    } else if (cmd == "tap-ui") {
      // The path is the rest of the line rather than one word, because object names may contain
      // spaces: "tap-ui Canvas/Big Button" keeps both words.
      std::string path = Trim(line.substr(cmd.size()));
      if (path.empty()) return fail("\"tap-ui\" needs the path of a user-interface object");
      if (!TapUi(path, &why)) return fail(why);
    } else if (cmd == "quit") {
      if (!want(0, "quit")) return false;
      if (quit) *quit = true;
      return true;
    } else if (auto extra = ScriptCommands().find(cmd); extra != ScriptCommands().end()) {
      // A registered command receives the unsplit rest of its line and does its own parsing; the
      // reason it leaves becomes the script error.
      if (!extra->second(Trim(line.substr(cmd.size())), why)) return fail(why);
    } else {
      return fail("unknown command \"" + cmd +
                  "\" (wait, wait-idle, tap-char, tap-tile, tap-screen, tap-ui or quit)");
    }
  }
  return true;
}

// ---------------------------------------------------------------- autoplay

std::optional<PlayDriver::SimBoard> PlayDriver::CurrentBoard() { return LiveBoard::Read(); }

// Gives the centre of a control inside an open window, or none when the window is closed or the
// control is missing or inactive. It does not tell whether a tap would reach the control; UiTopIs
// answers that.
std::optional<Vector2> PlayDriver::WindowControlPoint(const std::string& window, const std::string& path) {
  auto& windows = WindowMgr::Instance();
  if (!windows.IsOpen(window)) return std::nullopt;
  auto win = windows.GetWindow(window);
  if (!win || !win->gameObject()) return std::nullopt;
  engine::Transform* t = win->gameObject()->transform().Find(path);
  if (!t || !t->gameObject()->activeInHierarchy()) return std::nullopt;
  auto* rect = dynamic_cast<engine::RectTransform*>(t);
  if (!rect) return std::nullopt;
  Vector2 c[4];
  rect->GetScreenCorners(c);
  return Vector2{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
}

// Compares the first raycast hit with the control. That hit is often a label or icon inside the
// button, so its parents are searched as well. A missing control leaves a null pointer that no
// step of the walk can equal, so the answer is false.
bool PlayDriver::UiTopIs(Vector2 point, const std::string& window, const std::string& path) {
  auto* es = engine::EventSystem::current();
  if (!es) return false;
  auto hits = es->RaycastAll(point);
  if (hits.empty() || !hits.front().gameObject) return false;
  auto win = WindowMgr::Instance().GetWindow(window);
  engine::Transform* control = win && win->gameObject() ? win->gameObject()->transform().Find(path) : nullptr;
  for (engine::Transform* t = &hits.front().gameObject->transform(); t; t = t->parent())
    if (t == control) return true;
  return false;
}

// Answers the rating window with its "no" button, and returns true only if that button was there
// to tap.
bool PlayDriver::DismissPopups() {
  if (auto no = WindowControlPoint("RateWindow", kRateNo)) {
    TapScreen(*no);
    return true;
  }
  return false;
}

// Finds a point on the character that the interface does not cover. Each try waits first, since a
// closing window may go away by itself, and only then dismisses a popup. The waits are 1, 3 and 3
// seconds, so about 7 seconds pass at most before it gives up.
std::optional<Vector2> PlayDriver::ClearWayTo(Vector2Int tile, std::string* why) {
  for (int tries = 0; tries < 3; ++tries) {
    auto p = CharScreenPoint(tile, why);
    if (!p) return std::nullopt;
    // Nothing in the way and no frame gone by: the point is the one a tap would look for now.
    if (!PointOverUi(*p)) return p;
    // Frames have passed during the wait and the figure or camera may have moved, so the point is
    // looked up again instead of reusing the old one.
    if (WaitUiClear(*p, tries == 0 ? 1.0f : 3.0f)) return CharScreenPoint(tile, why);
    DismissPopups();
  }
  SetWhy(why, "the user interface covers the character on " + tile.ToString());
  return std::nullopt;
}

// Selects the item, confirms the selection, then taps the target tile. True means that both steps
// were sent; the caller still has to wait for the board to see the effect.
bool PlayDriver::UseItem(board::ActionKind kind, Vector2Int tile, std::string* why) {
  auto& gm = GameMgr::Instance();
  GameItemType type = kind == board::ActionKind::Rotate ? GameItemType::Rotate : GameItemType::Clear;
  // The item button when the main screen shows it, else what that button does.
  const char* path = type == GameItemType::Rotate ? kRotateButton : kHammerButton;
  auto button = WindowControlPoint("MainWindow", path);
  // A window still closing may lie over the button for a moment.
  auto& e = engine::engine();
  // The button is looked up again after each frame because it can move or vanish during an
  // animation. The limit of 300 frames keeps a permanent cover from hanging autoplay.
  for (int i = 0; button && i < 300 && !UiTopIs(*button, "MainWindow", path); ++i) {
    host_.RunFrames(1);
    button = WindowControlPoint("MainWindow", path);
    if (e.quitRequested()) return false;
  }
  // A button still covered is treated as absent, which leads to the direct selection below.
  if (button && !UiTopIs(*button, "MainWindow", path)) button.reset();
  // The button is tapped only while the player owns the item; with a count of zero the proxy is
  // asked to select it instead.
  if (button && gm.itemProxy->CountOf(type) > 0) {
    TapScreen(*button);
  } else if (!gm.itemProxy || !gm.itemProxy->TrySelectItem(type)) {
    SetWhy(why, "the " + ToString(type) + " item cannot be selected");
    return false;
  }
  // A tap returns no result, so the click status is the proof that the item is in hand. Going on
  // without it would make the next tap an ordinary tap on the character.
  if (gm.clickStatus != ClickStatus::ItemUse) {
    SetWhy(why, "the " + ToString(type) + " button did not select the item");
    return false;
  }
  // The frame after the selection lets the selecting tap go by.
  host_.RunFrames(1);
  auto p = ClearWayTo(tile, why);
  if (!p) return false;
  TapScreen(*p);
  return true;
}

// Plays one level to its end and returns true only on a win. The board must be at rest before it
// is read, because the plan is made once from that reading and is not renewed between moves.
bool PlayDriver::PlayCurrentLevel(std::string* why) {
  auto& gm = GameMgr::Instance();
  if (!WaitIdle()) {
    SetWhy(why, "the board did not come to rest");
    return false;
  }
  auto b = CurrentBoard();
  if (!b) {
    SetWhy(why, "no level is shown");
    return false;
  }
  LiveBoard::LimitToUsableItems(*b);
  // A Rotate may be added if one is already held, if the main window is not open, or if its button
  // is visible. With none held, the window open and the button hidden, the player could not get
  // one, so no plan may count on it.
  bool canRotate = b->state.rotates > 0 || !WindowMgr::Instance().IsOpen("MainWindow") ||
                   WindowControlPoint("MainWindow", kRotateButton).has_value();
  bool canClear = b->state.clears > 0 || !WindowMgr::Instance().IsOpen("MainWindow") ||
                  WindowControlPoint("MainWindow", kHammerButton).has_value();
  // These options serve only the retries below; the first plan takes everything it needs from the
  // board.
  board::SolveOptions opt;
  opt.rules = b->rules;
  opt.items = true;
  board::Solution sol = LiveBoard::PlanLine(*b);
  if (!sol.solved) {
    // A player without the items a level needs watches a rewarded advertisement for each one
    // (the item buttons' offer); autoplay takes the reward straight away.
    for (auto [r, c] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
      // The pairs go from one Rotate, to one Clear, to one of each, so a single extra item is
      // preferred over two. Pairs with an unavailable item are skipped.
      if ((r && !canRotate) || (c && !canClear)) continue;
      // Works on a copy, so an attempt that fails does not add its items to the next one.
      board::SimState more = b->state;
      more.rotates += r;
      more.clears += c;
      sol = board::Solve(b->map, more, opt);
      if (!sol.solved) continue;
      // The real inventory grows only after a solution is found, so it holds what the plan will
      // spend and failed attempts give nothing away.
      if (r) gm.itemProxy->ChangeItemCount(GameItemType::Rotate, r);
      if (c) gm.itemProxy->ChangeItemCount(GameItemType::Clear, c);
      engine::Log::Info(fmt::format("autoplay: took {} Rotate and {} Clear item(s) as rewarded advertisements give them",
                                    r, c));
      break;
    }
  }
  if (!sol.solved) {
    SetWhy(why, fmt::format("the solver finds no win within {} moves{}", b->state.movesLeft,
                            sol.gaveUp ? " (it gave up)" : ""));
    return false;
  }
  for (const board::Action& a : sol.actions) {
    // The solver names tiles by index; Coord turns that into the grid position which the tap
    // helpers expect.
    Vector2Int tile = b->map.Coord(a.tile);
    std::string step;
    bool ok = false;
    if (a.kind != board::ActionKind::Tap) {
      ok = UseItem(a.kind, tile, &step);
    } else if (auto p = ClearWayTo(tile, &step)) {
      TapScreen(*p);
      ok = true;
    }
    if (!ok) {
      SetWhy(why, fmt::format("{} on {}: {}", board::ActionName(a.kind), tile.ToString(), step));
      return false;
    }
    // The next action was planned for the settled board, so tapping while pieces still move could
    // hit a different situation.
    if (!WaitIdle()) {
      SetWhy(why, "the board did not come to rest after " + std::string(board::ActionName(a.kind)) + " on " +
                      tile.ToString());
      return false;
    }
    // A win may come before the planned line is used up, and the remaining actions are then
    // dropped. It is tested before the result flag, so a won level is not reported as lost.
    if (gm.gameStatus == GameStatus::Win) break;
    if (gm.isResultGames) {
      SetWhy(why, fmt::format("lost after {} on {}", board::ActionName(a.kind), tile.ToString()));
      return false;
    }
  }
  if (gm.gameStatus != GameStatus::Win) {
    SetWhy(why, "the solver's moves did not win");
    return false;
  }
  return true;
}

// Leaves the victory window and brings up the next level. It prefers the player's way, tapping the
// continue button; if the window is not open, the button stays unreachable or the tap starts
// nothing, it closes the window and loads the level directly.
void PlayDriver::ContinueVictory() {
  auto& windows = WindowMgr::Instance();
  auto& gm = GameMgr::Instance();
  if (windows.IsOpen(ResultWindows::kVictory)) {
    // The window's continue button, once its opening animation lets a tap reach it.
    auto& e = engine::engine();
    for (int i = 0; i < 300 && !e.quitRequested(); ++i) {
      auto p = WindowControlPoint(ResultWindows::kVictory, kVictoryContinue);
      if (p && UiTopIs(*p, ResultWindows::kVictory, kVictoryContinue)) {
        // The number of reported events is noted before the tap, and growth afterwards is taken as
        // the sign that a level has started. Loading again in that case would start it twice.
        int plays = int(gm.reportedEvents().size());
        TapScreen(*p);
        if (int(gm.reportedEvents().size()) > plays) return Settle();  // the next level has started
        break;
      }
      host_.RunFrames(1);
    }
  }
  windows.CloseWindow(ResultWindows::kVictory);
  gm.LoadLevel();
  Settle();
}

void PlayDriver::Settle() {
  // The level's tutorial step comes one frame after the load; closing windows fade out.
  host_.RunFrames(2);
  // The result is not used here: PlayCurrentLevel makes its own checks for a resting board and a
  // shown level.
  WaitForPlay();
}

// Plays up to the given number of levels and stops at the first failure or when the host is
// stopped. If 5 are asked and the third fails, the report has won = 2 and a failure text; after a
// stop the text stays empty.
PlayDriver::AutoplayReport PlayDriver::Autoplay(int levels) {
  AutoplayReport r;
  r.asked = levels;
  // Autoplay plans its own lines and never asks for a hint: no search of each rest ahead.
  auto& help = HelpMgr::Instance();
  // The destructor puts the old search setting back however the function is left. The old value
  // must be captured before the setting is switched off, or false would be restored.
  struct Ahead {
    HelpMgr& help;
    bool was;
    ~Ahead() { help.SetSearchAhead(was); }
  } restore{help, help.searchAhead()};
  help.SetSearchAhead(false);
  for (int k = 0; k < levels && !host_.stopped(); ++k) {
    // Level and map are read before playing, so a failure message names the level that was
    // attempted.
    int level = GameMgr::Instance().level_Total;
    int map = GameMgr::Instance().level_Map;
    std::string why;
    if (!PlayCurrentLevel(&why)) {
      if (host_.stopped()) break;  // stopped mid-level: not a failure of the level
      r.failure = fmt::format("level {} (map {}): {}", level, map, why);
      break;
    }
    // The win is counted before moving on, so trouble while the next level loads does not take it
    // away.
    ++r.won;
    ContinueVictory();
  }
  return r;
}
