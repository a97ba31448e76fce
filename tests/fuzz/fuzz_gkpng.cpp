// Fuzz target of the PNG reader of the graphics screen: the bytes as they are, or (when the
// first byte is odd) as a well-formed PNG around them: a header whose size, depth and colour
// type come from the first bytes and image data compressed from the rest, so that the pixel
// decoding is reached. Every image's size is checked before its pixels are allocated.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gkernel/gkpng.h"

namespace {

void put32(std::string* s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s->push_back(char(v >> (8 * i)));
}

void chunk(std::string* png, const char* type, const std::string& body) {
  put32(png, uint32_t(body.size()));
  std::string typed = std::string(type, 4) + body;
  png->append(typed);
  put32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

std::string wrapped(const uint8_t* data, size_t size) {
  static const uint8_t depths[] = {1, 2, 4, 8, 16};
  static const uint8_t types[] = {0, 2, 3, 4, 6};
  std::string ihdr;
  put32(&ihdr, 1 + data[1] % 64);
  put32(&ihdr, 1 + data[2] % 64);
  ihdr.push_back(char(depths[data[3] % 5]));
  ihdr.push_back(char(types[data[3] / 5 % 5]));
  ihdr += std::string("\0\0", 2);
  ihdr.push_back(char(data[3] & 0x80 ? 1 : 0));  // interlaced
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(&png, "IHDR", ihdr);
  chunk(&png, "PLTE", std::string(48, '\x40'));
  uLongf n = compressBound(uLong(size - 4));
  std::vector<Bytef> z(n);
  if (compress(z.data(), &n, data + 4, uLong(size - 4)) == Z_OK)
    chunk(&png, "IDAT", std::string(reinterpret_cast<char*>(z.data()), n));
  chunk(&png, "IEND", "");
  return png;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input = size >= 4 && (data[0] & 1) ? wrapped(data, size)
                                                  : std::string(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> copy(input.begin(), input.end());
  uint8_t* rgb = nullptr;
  int width = 0, height = 0;
  if (gk_png_decode_rgb(copy.data(), copy.size(), 512, 512, &rgb, &width, &height) == 0) {
    if (width < 1 || width > 512 || height < 1 || height > 512) __builtin_trap();
    volatile uint8_t last = rgb[size_t(width) * size_t(height) * 3 - 1];
    (void)last;
    free(rgb);
  }
  return 0;
}
