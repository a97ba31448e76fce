// The rules of the query screens that do not depend on objects: a print field's column
// width, a row's start column, the limits of widths, the criterion value's kind and length,
// and the output window's horizontal scrolling.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

// The column width of a print field: the width of its value by type (N 2 x length + 1, D 10,
// T and B their capacity in bytes, A and O the length byte), at least the name's length, and
// one blank that separates it from the next column.
int print_field_width(int type, int length_byte, int capacity, size_t name_length);

// The start column of a print-list row: 1 for the first row and for a row that starts a new
// line, else the previous row's start plus its width.
int32_t print_row_start(int row, bool new_line, int32_t previous_start, int32_t previous_width);

// A print width is valid from 1 to 32767, a line width from 1 to 32766.
bool print_width_valid(int32_t width);
bool line_width_valid(int32_t width);

// The criterion value's kind (0 text, 1 number, 2 date) and its entry limit by field type.
struct CRITERION_ENTRY_T {
  int kind = 0;
  int limit = 0;
};
CRITERION_ENTRY_T criterion_entry(int type, int length_byte, int capacity);

// The output window is this many columns wide; its buttons scroll by these steps.
constexpr int OUTPUT_COLUMNS = 75;
constexpr int OUTPUT_PAGE_STEP = 37;

// The left column after scrolling by d from `left` in output whose longest line is L: within
// 0 .. max(0, L - 75).
int32_t output_scroll_column(int32_t left, int32_t d, int32_t longest);

}  // namespace qx
