/*
 * Keeps callbacks with a real-time due moment and runs the due ones from an engine hook. They are
 * moved out of items_ before any runs, so a callback can post without disturbing the loop.
 */
#include "sdk/services/MainThreadQueue.h"

#include <algorithm>

#include "engine/engine.h"

namespace sdk_services {

MainThreadQueue::MainThreadQueue(engine::Engine& e) : engine_(e) {
  hook_ = e.AddHook(kPhase, [this] { Drain(); });
}

MainThreadQueue::~MainThreadQueue() = default;  // the engine drops its hooks with itself

void MainThreadQueue::Post(std::function<void()> fn, double delaySeconds) {
  if (!fn) return;
  // Negated so that NaN also becomes 0.
  if (!(delaySeconds > 0)) delaySeconds = 0;
  items_.push_back({engine_.time().realtimeSinceStartup + delaySeconds, ++seq_, std::move(fn)});
}

void MainThreadQueue::Drain() {
  if (items_.empty()) return;  // nearly every frame: nothing more than this is read
  const double now = engine_.time().realtimeSinceStartup + 1e-9;
  const uint64_t lastSeq = seq_;
  std::vector<Item> due;
  for (auto it = items_.begin(); it != items_.end();) {
    if (it->seq <= lastSeq && it->due <= now) {
      due.push_back(std::move(*it));
      it = items_.erase(it);
    } else {
      ++it;
    }
  }
  // A 0.5 s post made at 1.0 (due 1.5) runs before an immediate one made at 1.6.
  std::stable_sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  for (auto& item : due) engine::Guard("sdk callback", [&] { item.fn(); });
}

MainThreadQueue& MainThread() { return engine::Engine::Current().Get<MainThreadQueue>(); }

}  // namespace sdk_services
