// The channel readers of commands 264 and 265: one comma-separated field, plain or quoted,
// read character by character from a channel; and a block of n characters.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/seqdev.h"

namespace qx {

// The field reader's state while it reads one field.
struct FIELD_READER_T {
  CHANNEL_T* channel = nullptr;
  int current = 0;        // the character last read
  int delimiter = ' ';    // what ends the field: blank while skipping, then "," or a quote
  uint8_t at_end = 0;     // the line or the input has ended
  uint8_t stop = 0;       // at the end, or the current character is the delimiter
};

// One read step: at the end, the current character becomes the delimiter and nothing is
// read; otherwise one character (a carriage return is replaced by the character after it);
// a line feed or a set channel status is the end.
void read_field_char(FIELD_READER_T* reader);

// Reads one field from `channel`: blanks and control characters before it skipped; a field
// that begins with a double quote or an apostrophe runs to the same quote (commas inside
// kept, text after it up to the next comma dropped), any other to the next comma. At most
// `limit` characters go into `field` (room for limit + 1 bytes), the rest of the field is
// read and dropped. `at_end` (indicator 121) on entry means the line has already ended: the
// field is empty. Returns the length; *at_end tells whether the line or input has ended.
size_t read_field(CHANNEL_T* channel, uint8_t* at_end, char* field, size_t limit);

// Reads up to `count` characters from `channel` one by one, stopping at the end of the
// input; the first `limit` of them go into `block` (room for limit + 1 bytes, terminated).
// A negative count reads nothing. Returns the characters kept.
size_t read_block_chars(CHANNEL_T* channel, int64_t count, char* block, size_t limit);

}  // namespace qx
