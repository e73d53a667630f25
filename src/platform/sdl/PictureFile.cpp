/*
 * Turns PNG bytes or a file into an SDL surface, which the caller must free; both ways in share
 * the same check before decoding.
 */
#include "platform/sdl/PictureFile.h"

#include <SDL_image.h>

#include "engine/image_info.h"
#include "engine/resources.h"

namespace platform {

SDL_Surface* DecodePicture(std::string_view bytes) {
  std::string why;
  if (!engine::CheckPicture(bytes, &why)) {
    SDL_SetError("%s", why.c_str());
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!rw) return nullptr;
  SDL_Surface* s = IMG_LoadPNG_RW(rw);
  // IMG_LoadPNG_RW leaves its stream open, so it is closed here whether or not decoding worked.
  SDL_RWclose(rw);
  return s;
}

SDL_Surface* LoadPicture(const std::string& file) {
  std::string bytes;
  if (!engine::ReadWholeFile(file, bytes)) {
    SDL_SetError("cannot read the file");
    return nullptr;
  }
  return DecodePicture(bytes);
}

}  // namespace platform
