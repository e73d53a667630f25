/*
 * Reads a PNG's width and height from its first 29 bytes and decides whether the picture is small
 * enough to decode. The file reader and the limit check share one header parser, so a bad header
 * gives nullopt from both.
 */
#include "engine/image_info.h"

#include <cstdint>
#include <fstream>
#include <string>

#include <fmt/format.h>

namespace engine {

namespace {
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr size_t kHeaderBytes = 8 + 8 + 13;  // signature, IHDR length and type, IHDR data

uint32_t BigEndian32(const unsigned char* p) {
  // Each byte is widened before the shift: a plain int would overflow for a top byte of 0x80 or
  // more. The bytes 00 00 01 00 give 256.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
}  // namespace

std::optional<ImageSize> ReadPngSize(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  for (int i = 0; i < 8; ++i)
    if (b[i] != kPngSignature[i]) return std::nullopt;
  // The first chunk must be IHDR with 13 bytes of data.
  if (BigEndian32(b + 8) != 13 || std::string_view(bytes.data() + 12, 4) != "IHDR") return std::nullopt;
  uint32_t w = BigEndian32(b + 16), h = BigEndian32(b + 20);
  // The format allows up to 2^31-1; zero is invalid.
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return std::nullopt;
  return ImageSize{int(w), int(h)};
}

std::optional<ImageSize> CheckPicture(std::string_view bytes, std::string* why) {
  auto size = ReadPngSize(bytes);
  if (!size) {
    if (why) *why = "not a PNG picture";
    return std::nullopt;
  }
  // Both tests are strict: 8192x8192 is 67108864 pixels, exactly the limit, and passes.
  if (size->width > kMaxPictureSide || size->height > kMaxPictureSide ||
      int64_t(size->width) * size->height > kMaxPicturePixels) {
    if (why)
      *why = fmt::format("{}x{} pixels is too large (at most {} on a side and {} pixels in all)", size->width,
                         size->height, kMaxPictureSide, kMaxPicturePixels);
    return std::nullopt;
  }
  return size;
}

std::optional<ImageSize> ReadPngSizeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string buf(kHeaderBytes, '\0');
  in.read(buf.data(), std::streamsize(buf.size()));
  // A short file leaves zero padding in the buffer; cutting to what was read lets the parser's
  // length check reject it.
  buf.resize(size_t(in.gcount()));
  return ReadPngSize(buf);
}

}  // namespace engine
