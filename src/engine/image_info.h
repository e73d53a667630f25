// Reads the pixel size of an image from its header, without decoding it. The engine only needs
// the size (native size of sprites, layout); the front end decodes the pixels itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace engine {

struct ImageSize {
  int width = 0;
  int height = 0;
};

// Size from the first bytes of a PNG file (signature and IHDR chunk); nullopt when the bytes
// are not a PNG or are cut short.
std::optional<ImageSize> ReadPngSize(std::string_view bytes);
// Same, reading only the header of the file.
std::optional<ImageSize> ReadPngSizeFile(const std::filesystem::path& file);

// The largest picture the game decodes: a decoder handed a forged header of 30000x30000 (a few
// MB on disk) needs gigabytes, or crashes.
inline constexpr int kMaxPictureSide = 8192;
inline constexpr int64_t kMaxPicturePixels = int64_t(64) << 20;

// The size of the PNG picture whose file starts with `bytes` when it may be decoded; nullopt
// with the reason in `why` ("not a PNG picture", "30000x30000 pixels is too large ...").
std::optional<ImageSize> CheckPicture(std::string_view bytes, std::string* why);

}  // namespace engine
