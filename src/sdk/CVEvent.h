// A multicast callback list: subscribers are added and removed by the id Add returns; raising
// calls every subscriber present when the raise began, in the order they were added.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace Corvalt::Bundles::Internal {

template <class... Args>
class CVEvent {
 public:
  using Fn = std::function<void(Args...)>;
  int Add(Fn fn) {
    if (!fn) return 0;
    subs_.push_back({++next_, std::move(fn)});
    return next_;
  }
  void Remove(int id) {
    std::erase_if(subs_, [id](const Sub& s) { return s.id == id; });
  }
  void Clear() { subs_.clear(); }
  size_t size() const { return subs_.size(); }
  // A subscriber that throws is logged and the others still run.
  void Invoke(Args... args) const {
    auto copy = subs_;
    for (auto& s : copy) engine::Guard("event subscriber", [&] { s.fn(args...); });
  }

 private:
  struct Sub {
    int id;
    Fn fn;
  };
  std::vector<Sub> subs_;
  int next_ = 0;
};

}  // namespace Corvalt::Bundles::Internal
