// Reads the pixel size of an image from its header, without decoding it. The engine only needs
// the size (native size of sprites, layout); the front end decodes the pixels itself.
#pragma once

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

}  // namespace engine
