// One engine frame with a busy board: 200 objects, each pulsing through a tween sequence
// (re-made whenever it completes) while a routine of its own waits and counts.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"
#include "engine/routine.h"
#include "engine/tween.h"

using namespace engine;

namespace {

struct Pulser : ComponentT<Pulser, RoutineBehaviour> {
  SequencePtr seq;
  int pulses = 0;
  int beats = 0;
  float phase = 0;

  void Start() override {
    Pulse();
    StartCoroutine(Beat(this), "Beat");
  }

  void Pulse() {
    Transform& t = transform();
    seq = NewSequence();
    seq->AppendInterval(phase)
        ->Append(DoScale(t, 1.2f, 0.15f))
        ->Join(DoLocalMoveY(t, 0.2f, 0.15f)->SetEase(Ease::OutSine))
        ->Append(DoScale(t, 1.0f, 0.15f))
        ->Join(DoLocalMoveY(t, 0.0f, 0.15f)->SetEase(Ease::InSine))
        ->InsertCallback(0.2f, [this] { ++beats; })
        ->AppendCallback([this] {
          ++pulses;
          Pulse();
        });
  }

  static Routine Beat(Pulser* self) {
    for (;;) {
      co_await WaitForSeconds{0.1f};
      ++self->beats;
      co_await NextFrame{};
    }
  }
};

void BM_EngineTick(benchmark::State& state) {
  Engine e;
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto go = GameObject::Create("piece_" + std::to_string(i));
    go->transform().SetPosition({float(i % 20), 0, float(i / 20)});
    auto p = go->AddComponent<Pulser>();
    p->phase = float(i % 7) * 0.05f;  // spread the completions over the frames
  }
  e.RunFrames(60);  // everything started and cycling
  for (auto _ : state) e.Tick(1.0f / 60.0f);
  state.counters["tweens"] = double(e.Get<Tweens>().Count());
  state.counters["routines"] = double(e.Get<Coroutines>().Count());
}

}  // namespace

BENCHMARK(BM_EngineTick)->Arg(200)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
