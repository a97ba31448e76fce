// For fuzz targets of compiled-program readers: the program file an input stands for, and
// whether its pages would name a window past the window count before a loader could stop at
// an error of its own (the loaders end the process there on purpose, so such inputs are
// passed over).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/bytes.h"

namespace qx::test {

inline uint32_t le16_at(const uint8_t* d, size_t size, size_t at) { return at + 2 <= size ? qx::get_le16(d + at) : 0; }
inline int64_t le32_at(const uint8_t* d, size_t size, size_t at) {
  return at + 4 <= size ? int64_t(qx::get_le32s(d + at)) : -1;
}

// Walks the pages as the loader places their windows: true when a page would name a window
// past the window count before the loader could stop at an error of its own.
inline bool names_window_past_count(const uint8_t* d, size_t size) {
  int64_t pages = le32_at(d, size, 0x70), windows = le32_at(d, size, 0x74);
  if (pages < 0 || windows < 0) return false;
  size_t page_table = size_t(le16_at(d, size, 0xA6)) * 128;
  size_t window_table = size_t(le16_at(d, size, 0xA4)) * 128;
  if (page_table + size_t(pages + 1) * 16 > size || window_table + size_t(windows + 1) * 16 > size)
    return false;
  auto window_length = [&](int64_t w) { return d[window_table + size_t(w) * 16 + 13]; };
  for (int64_t p = 0; p < pages; ++p) {
    const uint8_t* r = d + page_table + size_t(p) * 16;
    int64_t first = qx::get_le16(r + 6), last = qx::get_le16(r + 8), w = first;
    if (r[10] & 1) {
      size_t text = size_t(qx::get_le16(r)) * 128, length = qx::get_le16(r + 2);
      if (length && text + length > size) return false;  // an empty text is never read
      for (size_t at = 0; at < length;) {
        if (d[text + at] != '_') { ++at; continue; }
        if (w > windows) return true;
        size_t n = window_length(w);
        if (at + n > length) return false;
        at += n;
        ++w;
      }
    } else {
      for (; w <= last; ++w)
        if (w > windows) return true;
    }
  }
  return false;
}

// The program file of a fuzz input: the input itself after an odd first byte, else `base` with
// the input's changes (three bytes each: an offset and a byte) made to it.
inline std::string fuzz_program_file(const uint8_t* data, size_t size, const std::string& base) {
  if (size > 0 && (data[0] & 1)) return std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string file = base;
  for (size_t i = 1; i + 3 <= size; i += 3) {
    size_t at = qx::get_le16(data + i) % (file.size() + 16);
    if (at >= file.size()) file.resize(at + 1, '\0');
    file[at] = char(data[i + 2]);
  }
  return file;
}

}  // namespace qx::test
