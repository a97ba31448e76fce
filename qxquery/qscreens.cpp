// Widths, start columns, limits and scrolling of the query screens.
#include "qxquery/qscreens.h"

#include <algorithm>

#include "lib/isam/fcb.h"

namespace qx {

int print_field_width(int type, int length_byte, int capacity, size_t name_length) {
  int width;
  switch (type) {
    case FT_N: width = 2 * length_byte + 1; break;
    case FT_D: width = 10; break;
    case FT_T: case FT_B: width = capacity; break;
    default: width = length_byte; break;
  }
  // A negative width is raised to 0 before the cast, because as a size_t it would become huge and
  // win the comparison. A number field with length byte 4 and a 6-character name gives max(6, 9) +
  // 1 = 10.
  return int(std::max<size_t>(name_length, size_t(std::max(width, 0)))) + 1;
}

int32_t print_row_start(int row, bool new_line, int32_t previous_start, int32_t previous_width) {
  if (row == 0 || new_line) return 1;
  return previous_start + previous_width;
}

bool print_width_valid(int32_t width) { return width >= 1 && width <= 32767; }
bool line_width_valid(int32_t width) { return width >= 1 && width <= 32766; }

CRITERION_ENTRY_T criterion_entry(int type, int length_byte, int capacity) {
  switch (type) {
    case FT_A: return {0, length_byte};
    case FT_N: return {1, 2 * length_byte + 1};
    case FT_D: return {2, 10};
    default: return {0, capacity};  // O, T and B
  }
}

int32_t output_scroll_column(int32_t left, int32_t d, int32_t longest) {
  // The sum is formed in 64 bits so that left + d cannot overflow. With left 20, d 37 and longest
  // 100, column 57 would show past the end, so it falls back to 100 - 75 = 25.
  int64_t column = int64_t(left) + d;
  if (column + OUTPUT_COLUMNS >= longest) column = int64_t(longest) - OUTPUT_COLUMNS;
  return int32_t(std::clamp<int64_t>(column, 0, std::max<int64_t>(0, int64_t(longest) - OUTPUT_COLUMNS)));
}

}  // namespace qx
