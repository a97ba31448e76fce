// Screen drivers 1 to 3 over the platform's cell buffer, which stands for the PC's text video
// memory: the logical cursor, the colour byte, the escape handling of put-character
// (ESC 255 clears, ESC 254 places the hardware cursor, ESC n sets the colour), scrolling,
// and driver 1's BIOS cursor. Every write stays inside the screen's cells.
#include <cstring>

#include "lib/screen.h"
#include "platform/console.h"

namespace qx {

namespace {

int cols() { return screen.last_col + 1; }

// The cell buffer, resized first when it does not match the screen size.
uint8_t* video() {
  if (plat::console_video_rows() != screen.last_row + 1 ||
      plat::console_video_cols() != screen.last_col + 1)
    plat::console_set_video_size(screen.last_row + 1, screen.last_col + 1);
  return plat::console_video();
}

void put_cell(int index, uint8_t ch, uint8_t colour) {
  if (index < 0 || index >= screen.cells) return;
  uint8_t* v = video();
  v[index * 2] = ch;
  v[index * 2 + 1] = colour;
}

void blank_cells(int from, int count, uint8_t colour) {
  if (from < 0) count += from, from = 0;
  if (from + count > screen.cells) count = screen.cells - from;
  uint8_t* v = video();
  for (int i = from; i < from + count; ++i) v[i * 2] = ' ', v[i * 2 + 1] = colour;
}

// The whole screen one line up, the last row blanked in `colour`.
void scroll_up(uint8_t colour) {
  uint8_t* v = video();
  size_t row_bytes = size_t(cols()) * 2;
  std::memmove(v, v + row_bytes, size_t(screen.cells) * 2 - row_bytes);
  blank_cells(screen.last_row_start, cols(), colour);
}

// The terminal's cursor follows driver 1's BIOS cursor.
void place_bios_cursor(int row, int col) {
  screen.bios_row = row;
  screen.bios_col = col;
  screen.cursor = row * cols() + col;
  plat::console_set_cursor(row, col);
  plat::console_show_cursor(1);
}

// The escape step shared by drivers 1 to 3: 1 when `c` was taken by it.
bool escape_step(int c, bool bios) {
  if (screen.escape) {
    screen.escape = 0;
    if (!screen.attribute_escape && c == 255) {
      console_clear();
    } else if (!screen.attribute_escape && c == 254) {
      if (bios) {
        screen.cursor = screen.bios_row * cols() + screen.bios_col;
      } else {
        plat::console_set_cursor(screen.cursor / cols(), screen.cursor % cols());
        plat::console_show_cursor(1);
      }
    } else {
      screen.colour = uint8_t(c);
      if (!bios) screen.sent_attribute = c & 0xFF;
    }
    return true;
  }
  if (c == 27) {
    screen.escape = 1;
    return true;
  }
  return false;
}

void bios_next_row() {
  if (screen.bios_row >= screen.last_row) {
    // The BIOS scrolls in the attribute found at the cursor.
    const uint8_t* v = plat::console_video_peek();
    int at = screen.bios_row * cols() + screen.bios_col;
    uint8_t colour = at >= 0 && at < screen.cells ? v[at * 2 + 1] : screen.colour;
    scroll_up(colour);
    place_bios_cursor(screen.last_row, 0);
  } else {
    place_bios_cursor(screen.bios_row + 1, 0);
  }
}

}  // namespace

void console_init() {
  if (plat::console_video_rows() != screen.last_row + 1 ||
      plat::console_video_cols() != screen.last_col + 1)
    plat::console_set_video_size(screen.last_row + 1, screen.last_col + 1);
  screen.escape = 0;
}

void console_clear() {
  screen_drivers[screen.base].clear_to_end(0, 0);
}

void console_goto(int row, int col) { screen.cursor = row * cols() + col; }

void console_goto_bios(int row, int col) {
  if (row < 0) row = 0;
  if (row > screen.last_row) row = screen.last_row;
  if (col < 0) col = 0;
  if (col > screen.last_col) col = screen.last_col;
  place_bios_cursor(row, col);
}

void console_clear_to_end(int row, int col) {
  console_goto(row, col);
  blank_cells(screen.cursor, screen.cells - screen.cursor, screen.colour);
}

void console_clear_to_end_bios(int row, int col) {
  int from = row * cols() + col;
  blank_cells(from, screen.cells - from, screen.colour);
  screen.cursor = from;
}

void console_new_line() {
  base_put_char('\r');
  base_put_char('\n');
}

void console_put_char(int c) {
  if (escape_step(c, false)) return;
  switch (c) {
    case 7: plat::console_beep(); return;
    case 8:
      if (screen.cursor > 0) --screen.cursor;
      return;
    case 13: screen.cursor -= screen.cursor % cols(); return;
    case 10:
      if (screen.cursor >= screen.last_row_start) {
        scroll_up(screen.colour);
        screen.cursor = screen.last_row_start;
      } else {
        screen.cursor += cols() - screen.cursor % cols();
      }
      return;
    default: break;
  }
  put_cell(screen.cursor, uint8_t(c), screen.colour);
  if (++screen.cursor >= screen.cells) {
    screen.cursor = screen.last_row_start;
    scroll_up(screen.colour);
  }
}

void console_put_char_bios(int c) {
  if (escape_step(c, true)) return;
  switch (c) {
    case 7: plat::console_beep(); return;
    case 8:
      if (screen.bios_col > 0) place_bios_cursor(screen.bios_row, screen.bios_col - 1);
      return;
    case 13: place_bios_cursor(screen.bios_row, 0); return;
    case 10: {
      int col = screen.bios_col;
      bios_next_row();
      place_bios_cursor(screen.bios_row, col);
      return;
    }
    default: break;
  }
  put_cell(screen.bios_row * cols() + screen.bios_col, uint8_t(c), screen.colour);
  if (screen.bios_col >= screen.last_col)
    bios_next_row();
  else
    place_bios_cursor(screen.bios_row, screen.bios_col + 1);
}

void console_write(const uint8_t* buffer, int n) {
  for (int i = 0; i < n; ++i) base_put_char(buffer[i]);
}

void console_write_cells(const uint8_t* buffer, int n) {
  for (int i = 0; i < n; ++i) put_cell(screen.cursor + i, buffer[i], screen.colour);
  screen.cursor += n > 0 ? n : 0;
}

void console_write_cells_synced(const uint8_t* buffer, int n) { console_write_cells(buffer, n); }

void console_write_cells_bios(const uint8_t* buffer, int n) {
  int start = screen.cursor;
  for (int i = 0; i < n; ++i) {
    put_cell(screen.bios_row * cols() + screen.bios_col, buffer[i], screen.colour);
    if (screen.bios_col < screen.last_col)
      place_bios_cursor(screen.bios_row, screen.bios_col + 1);
    else if (screen.bios_row < screen.last_row)
      place_bios_cursor(screen.bios_row + 1, 0);
  }
  screen.cursor = start + (n > 0 ? n : 0);
}

}  // namespace qx
