// One fuzz input as a picture file: the header check every picture passes before it is decoded,
// and (in builds with the front end) the decode itself. Promises: only a PNG within the size
// limits is accepted, and a picture that decodes has the size its header gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/image_info.h"
#include "fuzz_support.h"
#ifdef HEXODUS_HAVE_SDL
#include "platform/sdl/PictureFile.h"
#endif

inline int FuzzPicture(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Text(data, size);
  std::string why;
  auto accepted = engine::CheckPicture(bytes, &why);
  FUZZ_CHECK(accepted.has_value() == why.empty());
  if (!accepted) return 0;
  FUZZ_CHECK(accepted->width > 0 && accepted->height > 0);
  FUZZ_CHECK(accepted->width <= engine::kMaxPictureSide && accepted->height <= engine::kMaxPictureSide);
  FUZZ_CHECK(int64_t(accepted->width) * accepted->height <= engine::kMaxPicturePixels);
#ifdef HEXODUS_HAVE_SDL
  if (SDL_Surface* s = platform::DecodePicture(bytes)) {
    FUZZ_CHECK(s->w == accepted->width && s->h == accepted->height);
    SDL_FreeSurface(s);
  }
#endif
  return 0;
}
