// Small text helpers of DIALCONV: case-insensitive comparison (ASCII letters, as DOS compares)
// and bounded copies into NUL-terminated fields.
#pragma once
#include <cstddef>

namespace qx::dc {

// True when `a` and `b` are equal apart from the case of ASCII letters.
inline bool equal_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

// Copies at most `limit` characters of `from` into `to` and ends it with a NUL.
// REQUIRES: `to` holds limit + 1 bytes.
inline void copy_cut(char* to, const char* from, size_t limit) {
  size_t i = 0;
  for (; i < limit && from[i]; ++i) to[i] = from[i];
  to[i] = 0;
}

}  // namespace qx::dc
