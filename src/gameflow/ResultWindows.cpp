/*
 * Opens the victory and defeat windows through the window manager and records each request with
 * its frame and time, so callers can ask when or how often a window was requested. The defeat
 * offer is stored beside that log and passed to the handler, if one is installed.
 */
#include "gameflow/ResultWindows.h"
#include "progression/GameSound.h"

#include "engine/engine.h"
#include "ui/WindowMgr.h"

namespace ResultWindows {

namespace {
struct State {
  std::vector<Request> requests;
  DefeatState defeatState = DefeatState::OnlyBlue;
};
State& state() {
  static State s;
  return s;
}
const engine::AutoReset reset([] {
  state() = {};
  defeatStateHandler = nullptr;
});

void Open(const char* name) {
  auto* e = engine::Engine::CurrentOrNull();
  // Recorded before the window opens; without a running engine, frame and time are 0.
  state().requests.push_back({name, e ? e->time().frameCount : 0, e ? e->time().time : 0.0f});
  WindowMgr::Instance().OpenWindow(name);
}
}  // namespace

void OpenVictory() {
  GameSound::Play(GameSound::Victory);
  Open(kVictory);
}

void OpenDefeat() {
  // Every opening of the defeat window starts from its only-blue offer.
  state().defeatState = DefeatState::OnlyBlue;
  GameSound::Play(GameSound::Defeat);
  Open(kDefeat);
}

void SetDefeatState(DefeatState s) {
  state().defeatState = s;
  if (defeatStateHandler) defeatStateHandler(s);
}

DefeatState LastDefeatState() { return state().defeatState; }

const std::vector<Request>& Requests() { return state().requests; }

// Searches from the newest request back; -1 means the window was never requested since the last
// clearing.
int LastRequestFrame(const std::string& window) {
  auto& r = state().requests;
  for (auto it = r.rbegin(); it != r.rend(); ++it)
    if (it->window == window) return it->frame;
  return -1;
}

int RequestCount(const std::string& window) {
  int n = 0;
  for (auto& q : state().requests) n += q.window == window;
  return n;
}

void ClearRequests() { state().requests.clear(); }

}  // namespace ResultWindows
