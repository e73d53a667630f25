#include "preview.h"

namespace levels_tool {

bool RenderPreview(const std::string&, int, const std::string&, std::string& error) {
  error =
      "not available in this build: it needs the game's offscreen renderer (the hexodus_sdl library), "
      "which this build does not have";
  return false;
}

}  // namespace levels_tool
