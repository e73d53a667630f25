/*
 * Hooks the request listener during static initialization and appends each announced window to one
 * process-wide list, which the query functions read.
 */
#include "support/ResultRequests.h"

#include "engine/engine.h"

namespace ResultWindows {

namespace {
std::vector<Request>& requests() {
  // Built on first use, so the initializers below can touch it at start-up.
  static std::vector<Request> r;
  return r;
}
const engine::AutoReset reset([] { requests().clear(); });
// Listens from start-up on, so the first request of any test is recorded.
const bool listening = [] {
  requestListener = [](const std::string& window) {
    auto* e = engine::Engine::CurrentOrNull();
    // Without a current engine the request is still kept, stamped frame 0 and time 0.
    requests().push_back({window, e ? e->time().frameCount : 0, e ? e->time().time : 0.0f});
  };
  return true;
}();
}  // namespace

const std::vector<Request>& Requests() { return requests(); }

int LastRequestFrame(const std::string& window) {
  auto& r = requests();
  // Newest first: requests in frames 3 and 9 give 9.
  for (auto it = r.rbegin(); it != r.rend(); ++it)
    if (it->window == window) return it->frame;
  return -1;
}

int RequestCount(const std::string& window) {
  int n = 0;
  for (auto& q : requests()) n += q.window == window;
  return n;
}

void ClearRequests() { requests().clear(); }

}  // namespace ResultWindows
