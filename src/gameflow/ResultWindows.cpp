#include "gameflow/ResultWindows.h"
#include "progression/GameSound.h"

#include "engine/engine.h"
#include "ui/WindowMgr.h"

namespace ResultWindows {

namespace {
struct State {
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
  if (requestListener) requestListener(name);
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

}  // namespace ResultWindows
