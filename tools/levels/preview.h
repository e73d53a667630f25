// Pictures of maps for designers, drawn by the game itself, offscreen.
#pragma once

#include <string>

namespace levels_tool {

// Draws map `number` (its built template under `assetsDir`) as the game shows it and writes it
// to `pngPath`. False with the reason in `error`.
bool RenderPreview(const std::string& assetsDir, int number, const std::string& pngPath, std::string& error);

}  // namespace levels_tool
