// Callbacks of the outside services (ad network, consent platform, social network) are handed
// to the game here and run on the main thread between frames, in the order they became due.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {
class Engine;
}

namespace sdk_services {

class MainThreadQueue {
 public:
  // Runs before input, so a callback never lands in the middle of the game's own frame work.
  static constexpr int kPhase = 50;

  explicit MainThreadQueue(engine::Engine& e);
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Queues fn to run at the first drain at least delaySeconds of real time from now.
  void Post(std::function<void()> fn, double delaySeconds = 0);
  // Runs what is due. Callbacks posted while draining wait for the next drain, so a callback
  // that posts again can never spin inside one frame.
  void Drain();
  size_t pending() const { return items_.size(); }

 private:
  struct Item {
    double due;
    uint64_t seq;
    std::function<void()> fn;
  };
  engine::Engine& engine_;
  std::vector<Item> items_;
  uint64_t seq_ = 0;
  int hook_ = 0;
};

// The queue of the current engine.
MainThreadQueue& MainThread();

}  // namespace sdk_services
