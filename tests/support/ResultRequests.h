// Every result-window request of the process, as the game flow announces them; cleared with the
// game's class-wide state.
#pragma once

#include <string>
#include <vector>

#include "gameflow/ResultWindows.h"

namespace ResultWindows {

struct Request {
  std::string window;
  int frame = 0;   // the frame the request was made in
  float time = 0;  // game time then
};

const std::vector<Request>& Requests();
// Frame of the last request for `window`, -1 when none.
int LastRequestFrame(const std::string& window);
int RequestCount(const std::string& window);
void ClearRequests();

}  // namespace ResultWindows
