// Plays the game from outside, the way a player would: taps at screen points through the real
// pointer path (press, release, camera ray, collider, tap relay), waits for the board to come to
// rest, runs a scripted session, and plays whole levels with the level tool's solver. The
// `hexodus` executable's --input and --autoplay use it, and so do the scenario tests.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "board/Simulator.h"
#include "gameflow/LiveBoard.h"
#include "engine/math.h"

class GameHost;

class PlayDriver {
 public:
  explicit PlayDriver(GameHost& host) : host_(host) {}

  // Longest wait for the board to come to rest, in game seconds.
  float idleTimeout = 120.0f;

  // ---- where things are on the screen (nullopt with the reason in `why`) ----
  static std::optional<engine::Vector2> CharScreenPoint(engine::Vector2Int tile, std::string* why = nullptr);
  static std::optional<engine::Vector2> TileScreenPoint(engine::Vector2Int tile, std::string* why = nullptr);
  static std::optional<engine::Vector2> UiScreenPoint(const std::string& path, std::string* why = nullptr);

  // ---- taps: a press and a release at the point, then the frame that delivers them ----
  void TapScreen(engine::Vector2 point);
  bool TapChar(engine::Vector2Int tile, std::string* why = nullptr);
  bool TapTile(engine::Vector2Int tile, std::string* why = nullptr);
  bool TapUi(const std::string& path, std::string* why = nullptr);

  // Whether the user interface takes a press at `point` (the world would not see it).
  static bool PointOverUi(engine::Vector2 point);
  // Runs frames until the user interface no longer covers `point` (a window closing, the
  // loading screen fading); false when it still does after `maxSeconds`.
  bool WaitUiClear(engine::Vector2 point, float maxSeconds = 5.0f);
  // Until start-up has shown a level and the screen's centre is free of windows.
  bool WaitForPlay(float maxSeconds = 10.0f);

  // Runs whole frames until `seconds` of game time have passed.
  void Wait(float seconds);
  // Runs frames until the board is at rest; false when it was not within idleTimeout.
  bool WaitIdle();
  // No character moving or locked, no motion or flash of the board playing, taps allowed, no
  // loss waiting to be shown.
  static bool BoardIdle();

  // One command a line: wait SECONDS, wait-idle, tap-char X Y, tap-tile X Y, tap-screen X Y,
  // tap-ui PATH, quit. Blank lines and lines starting with # are skipped. Stops at the first
  // line that cannot be done, with "line N: reason" in `error`. `quit` is set when the script
  // asked to quit.
  bool RunScript(const std::string& text, std::string& error, bool* quit = nullptr);
  // A script command added from outside (the front end's "screenshot PATH"): gets the rest of
  // the line after the command word; false with the reason stops the script. An empty function
  // removes the command.
  using ScriptCommand = std::function<bool(const std::string& rest, std::string& why)>;
  static void SetScriptCommand(const std::string& name, ScriptCommand fn);

  // The board on screen as the level tool's simulator sees it.
  using SimBoard = LiveBoard::Board;
  static std::optional<SimBoard> CurrentBoard();

  struct AutoplayReport {
    int asked = 0;
    int won = 0;
    std::string failure;  // why the first level that was not won failed
  };
  // A screen point of a window's control (`window` as WindowMgr names it, `path` under the
  // window's object), when the window is open and the control active.
  static std::optional<engine::Vector2> WindowControlPoint(const std::string& window, const std::string& path);
  // Whether the user interface element a press at `point` lands on is that control (or inside it).
  static bool UiTopIs(engine::Vector2 point, const std::string& window, const std::string& path);
  // Answers the pop-ups a player meets on the way (the rating prompt) the way a player who
  // does not want them would; true when one was answered.
  bool DismissPopups();

  // Plays `levels` levels from the current one: the solver's moves, each through the pointer
  // path with a wait for rest after it, and the victory window's continue after each win.
  AutoplayReport Autoplay(int levels);
  // Plays the current level to its end with the solver's moves; false with the reason.
  bool PlayCurrentLevel(std::string* why = nullptr);
  // The victory window's continue: its button when the window is on screen, else the same
  // action (close it, load the next level).
  void ContinueVictory();

 private:
  bool UseItem(board::ActionKind kind, engine::Vector2Int tile, std::string* why);
  // After a level load: its first frames, and the screen's centre free of windows.
  void Settle();
  // Waits for `tile`'s character to be free of windows, answering pop-ups on the way; the
  // point a tap on it takes then.
  std::optional<engine::Vector2> ClearWayTo(engine::Vector2Int tile, std::string* why);
  GameHost& host_;
};
