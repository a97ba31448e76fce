// DOS console services of the word-processor tools on top of their console: character input
// without echo (extended keys as 0 and then the scan code) and buffered line input with its
// line editing.
#pragma once
#include <string>

namespace qx::zep {

// The next character from the keyboard, without echo; an extended key gives 0 and, at the
// next call, its scan code. -1 when the input has ended.
int dos_read_char();

// Buffered input of at most `max` characters, with echo: Backspace takes back the last
// character, Esc the whole line, a character beyond the limit rings the bell, Enter ends
// (echoed as CR). Returns 0 with the line in *out, or -1 for Ctrl-C or the end of the input.
int dos_read_line(std::string* out, int max);

}  // namespace qx::zep
