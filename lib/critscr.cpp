// The critical-error prompt's screen and keyboard helpers over the PC screen's cell buffer:
// the bottom row is saved, written and restored directly, never through the screen drivers.
#include <cstring>
#include <vector>

#include "lib/critprmt.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "platform/console.h"

namespace qx {

namespace {

// Implements the prompt's helper table directly on the cell buffer, two bytes per cell: character,
// then attribute. critical_error_setup installs the table, and usable limits it to the PC drivers
// outside graphics mode. save_row has to run before show_text, since restore_row copies back what
// it kept.
std::vector<uint8_t> saved_row;
int saved_cursor = 0;

bool pc_driver() {
  int b = base_screen_driver();
  return (b == DRV_BIOS || b == DRV_VIDEO || b == DRV_VIDEO_SYNCED) && screen.current != DRV_GRAPHICS;
}

uint8_t* bottom_row(int* cols) {
  uint8_t* v = plat::console_video();
  int rows = plat::console_video_rows();
  *cols = plat::console_video_cols();
  if (!v || rows <= 0 || *cols <= 0) return nullptr;
  // With 25 rows of 80 columns the last row starts at byte 24 * 80 * 2 = 3840.
  return v + size_t(rows - 1) * size_t(*cols) * 2;
}

void save_row() {
  int cols = 0;
  uint8_t* row = bottom_row(&cols);
  // Without a buffer the saved row becomes empty.
  saved_row.assign(row, row ? row + cols * 2 : row);
}

void restore_row() {
  int cols = 0;
  uint8_t* row = bottom_row(&cols);
  // A row saved at another width is not copied back, which keeps the copy inside the buffer.
  if (row && saved_row.size() == size_t(cols) * 2) std::memcpy(row, saved_row.data(), saved_row.size());
  plat::console_flush();
}

void show_text(const char* text) {
  int cols = 0;
  uint8_t* row = bottom_row(&cols);
  if (!row) return;
  uint8_t normal = terminal.normal_codes[2] ? terminal.normal_codes[2] : 0x07;
  size_t n = std::strlen(text);
  for (int c = 0; c < cols; ++c) {
    row[c * 2] = size_t(c) < n ? uint8_t(text[c]) : ' ';
    row[c * 2 + 1] = normal;
  }
  plat::console_flush();
}

void get_cursor(int* column, int* row) {
  saved_cursor = screen.cursor;
  int cols = screen.last_col + 1;
  *column = cols > 0 ? screen.cursor % cols : 0;
  *row = cols > 0 ? screen.cursor / cols : 0;
}

// Reverses get_cursor: at 80 columns, position 170 is column 10 of row 2, and 2 * 80 + 10 gives
// 170.
void set_cursor(int column, int row) { screen.cursor = row * (screen.last_col + 1) + column; }

void flush_keys() {
  // The limit of 256 ends the loop even when keys keep arriving.
  for (int i = 0; i < 256 && poll_key() != 0; ++i) {
  }
}

int read_key() {
  int k = poll_key();
  if (k == 0) return -1;
  if (k == 7) {  // a scan code or a prefixed character follows: no answer key
    // The second code is consumed here so that it cannot pass for an answer on the next poll.
    poll_key();
    return 0x100;
  }
  return k;
}

void beep() { plat::console_beep(); }

int usable() { return pc_driver() && plat::console_video() != nullptr; }

const CRIT_SCREEN_T console_screen = {save_row, restore_row, show_text, get_cursor, set_cursor,
                                      flush_keys, read_key, beep, usable};

}  // namespace

void critical_error_setup() { crit_screen = &console_screen; }

}  // namespace qx
