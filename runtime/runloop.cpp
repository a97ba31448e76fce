// The run loop over the programs of the command line, the end of each program, and the
// command-line words.
#include "runtime/runloop.h"

#include "lib/dmdsetup.h"
#include "runtime/interp.h"

namespace qx {

void next_command_line_word(char* buffer, size_t size) {
  size_t i = 0;
  auto separator = [](char c) { return c == ' ' || c == ','; };
  while (i < COMMAND_LINE_SIZE && command_line[i] && separator(command_line[i])) ++i;
  size_t n = 0;
  while (i < COMMAND_LINE_SIZE && command_line[i] && !separator(command_line[i])) {
    if (n + 1 < size) buffer[n++] = command_line[i];
    command_line[i++] = ' ';
  }
  buffer[n] = '\0';
}

void set_stop_flag() { interp.stop = 1; }

void cut_valstr_255() {
  if (valstr_length <= 255) return;
  valstr[255] = '\0';
  valstr_length = 255;
}

}  // namespace qx
