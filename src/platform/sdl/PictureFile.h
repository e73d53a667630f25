// Pictures from files (sprites, the window icon): the header is read first and a picture that is
// not a PNG or is larger than the game decodes is refused before the decoder sees it.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

namespace platform {

// The picture in `bytes`, decoded; null with the reason in SDL_GetError() otherwise.
SDL_Surface* DecodePicture(std::string_view bytes);
// The picture in the file; null with the reason in SDL_GetError() when the file cannot be read
// or its picture is refused or cannot be decoded.
SDL_Surface* LoadPicture(const std::string& file);

}  // namespace platform
