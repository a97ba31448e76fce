// For fuzz targets of compiled-program readers: whether a program's pages would name a window
// past the window count before a loader could stop at an error of its own (the loaders end
// the process there on purpose, so such inputs are passed over).
#pragma once
#include <cstddef>
#include <cstdint>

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
      if (text + length > size) return false;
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

}  // namespace qx::test
