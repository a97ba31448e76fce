// The screen-driver table and its wrappers, the screen state and size, counted code strings,
// print_screen, console prepare and restore, and the key poll and wait of the drivers.
#include "lib/screen.h"

#include <cstring>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/keyboard.h"
#include "lib/keytab.h"
#include "lib/textwin.h"
#include "platform/console.h"
#include "lib/seqdev.h"
#include "platform/keydec.h"

namespace qx {

namespace {

// Routes screen output and key input through a table of six drivers and keeps the state they share
// in screen. The screen_ wrappers use the driver numbered screen.current, the base_ wrappers the
// one in screen.base; the two differ while the text window driver is selected, which keeps the
// real screen reachable underneath. Choosing a driver also sets how the keyboard is read. Keys
// pass through poll_key, which splits some into a prefix 7 and a second value, to
// console_wait_key, which masks characters but not those second values. print_screen reads the
// cell buffer and sends it to a channel.
void no_init() {}

// The constant copy of the table: screen_drivers starts from it and screen_reset copies it back,
// which undoes replaced entries. The entries follow the member order of SCREEN_DRIVER_T; swapping
// two of the same signature, such as write and write_raw, would still compile.
constexpr SCREEN_DRIVER_T default_drivers[SCREEN_DRIVERS] = {
    // 0: the terminal codes of termlist.cfg
    {terminal_clear, terminal_cursor, terminal_clear_to_end, console_wait_key, term_new_line,
     term_put_char, term_write, term_write_cells, no_init, terminal_set_attribute},
    // 1: the BIOS
    {console_clear, console_goto_bios, console_clear_to_end_bios, console_wait_key,
     console_new_line, console_put_char_bios, console_write, console_write_cells_bios,
     console_init, terminal_set_attribute},
    // 2: direct video memory
    {console_clear, console_goto, console_clear_to_end, console_wait_key, console_new_line,
     console_put_char, console_write, console_write_cells, console_init, terminal_set_attribute},
    // 3: direct video memory, synchronised with the retrace
    {console_clear, console_goto, console_clear_to_end_bios, console_wait_key, console_new_line,
     console_put_char, console_write, console_write_cells_synced, console_init,
     terminal_set_attribute},
    // 4: text on the graphics screen; the graphics commands fill it in, until then it writes
    // as driver 2 does
    {console_clear, console_goto, console_clear_to_end, console_wait_key, console_new_line,
     console_put_char, console_write, console_write_cells, console_init, terminal_set_attribute},
    // 5: the current text window
    {winscr_clear, winscr_cursor, winscr_clear_to_end, console_wait_key, winscr_new_line,
     winscr_put_char, winscr_write, winscr_write_raw, winscr_init, winscr_set_attribute},
};

const SCREEN_DRIVER_T& cur() { return screen_drivers[screen.current]; }
// The code here never stores DRV_WINDOW in screen.base, so this reaches a driver of the real
// screen while the window driver is current.
const SCREEN_DRIVER_T& base() { return screen_drivers[screen.base]; }

// The keyboard follows the base driver: the BIOS keyboard under drivers 2 and 3, the
// terminal's own bytes otherwise.
void sync_input_mode() {
  plat::input_set_mode(screen.base == DRV_VIDEO || screen.base == DRV_VIDEO_SYNCED ? plat::KD_BIOS
                                                                                    : plat::KD_RAW);
}

// -1 means that nothing is kept; the readers test for >= 0.
int dos_kept = -1;   // the value that follows a prefix 7 of the terminal path
int wait_kept = -1;  // the same for console_wait_key's own prefix
// 1 from the return of a prefix 7 by console_wait_key until its next return, whose value must stay
// unmasked.
int after_prefix = 0;

// ---- print_screen's default channel: a channel of the channel layer ----

CHANNEL_T print_channel;

// There is one static channel, so one print can be open at a time. The result is never null, so
// the null check in print_screen matters for replaced hooks.
void* channel_open_output(const char* name) {
  open_channel(&print_channel, name, 1);
  return &print_channel;  // a failed open is on NUL: its first write gives error 32
}
void channel_line(void* channel, const char* text) {
  channel_write_line(static_cast<CHANNEL_T*>(channel), text);
}
void channel_close(void* channel) { close_channel(static_cast<CHANNEL_T*>(channel)); }

}  // namespace

SCREEN_DRIVER_T screen_drivers[SCREEN_DRIVERS] = {
    default_drivers[0], default_drivers[1], default_drivers[2],
    default_drivers[3], default_drivers[4], default_drivers[5]};
SCREEN_STATE_T screen;
GRAPHICS_CURSOR_HOOKS_T graphics_cursor_hooks = {nullptr, nullptr};
PRINT_CHANNEL_HOOKS_T print_screen_channel = {channel_open_output, channel_line, channel_close};

// ---- current-driver wrappers ----

void select_screen_driver(int n) {
  // An index outside the table is dropped before any state changes, since init would be called
  // through memory beyond the table.
  if (n < 0 || n >= SCREEN_DRIVERS) return;
  screen.current = n;
  // The window driver leaves the base alone, so that switching windows off can find the driver
  // beneath it.
  if (n != DRV_WINDOW) screen.base = n;
  // Must follow the change of screen.base, which decides the input mode.
  sync_input_mode();
  screen_drivers[n].init();
}

void screen_clear() {
  int current = screen.attribute;  // driver 5's set-attribute changes it
  cur().set_attribute(screen.clear_attribute);
  cur().clear();
  cur().set_attribute(current);
  screen.attribute = current;
}

void screen_clear_to_end(int row, int col) {
  int current = screen.attribute;
  cur().set_attribute(screen.clear_attribute);
  cur().clear_to_end(row, col);
  cur().set_attribute(current);
  screen.attribute = current;
}

void screen_goto(int row, int col) { cur().cursor(row, col); }
void screen_put_char(int c) { cur().put_char(c); }
void screen_new_line() { cur().new_line(); }
void screen_write(const uint8_t* buffer, int n) { cur().write(buffer, n); }
void screen_write_raw(const uint8_t* buffer, int n) { cur().write_raw(buffer, n); }
void screen_write_string(const char* text) {
  screen_write(reinterpret_cast<const uint8_t*>(text), int(std::strlen(text)));
}
void screen_write_line(const char* text) {
  screen_write_string(text);
  screen_new_line();
}
int screen_read_key() { return cur().wait_key(); }

void screen_set_attribute(int n) {
  if (n == ATTR_ENTER || n == ATTR_LEAVE)
    base().set_attribute(n);
  else
    cur().set_attribute(n);
  screen.attribute = n;
}

void base_put_char(int c) { base().put_char(c); }
void base_write(const uint8_t* buffer, int n) { base().write(buffer, n); }
void base_write_raw(const uint8_t* buffer, int n) { base().write_raw(buffer, n); }
void base_goto(int row, int col) { base().cursor(row, col); }
void base_set_attribute(int n) { base().set_attribute(n); }

void screen_goto_fwd(int row, int col) { screen_goto(row, col); }
void screen_put_char_fwd(int c) { screen_put_char(c); }
void screen_write_fwd(const uint8_t* buffer, int n) { screen_write(buffer, n); }
void screen_new_line_fwd() { screen_new_line(); }
void screen_set_attribute_fwd(int n) { screen_set_attribute(n); }
void screen_flush() {}

void switch_window_driver(int value, int on) {
  (void)value;
  if (on) {
    // A second call with on set must stop here, or driver 5 would be stored as its own base and
    // the real screen lost.
    if (screen.current == DRV_WINDOW) return;
    screen.base = screen.current;
    screen.current = DRV_WINDOW;
    screen_drivers[DRV_WINDOW].init();
    screen_drivers[DRV_WINDOW].cursor(0, 0);
    // screen.base is set by now, so base_screen_driver picks the real screen's cursor to hide.
    hide_hardware_cursor();
  } else {
    if (screen.current != DRV_WINDOW) return;
    // This also runs the init operation of the base driver again and sets the input mode anew.
    select_screen_driver(screen.base);
    show_hardware_cursor();
  }
}

int window_driver_active() { return screen.current == DRV_WINDOW ? 1 : 0; }
int base_screen_driver() { return screen.current == DRV_WINDOW ? screen.base : screen.current; }

// The clamping allows at most 255 columns, so a full row and its NUL fit the 256-byte line of
// print_screen. For 24 and 79 the last row starts at cell 24 * 80 = 1920 and there are 25 * 80 =
// 2000 cells.
void set_screen_size(int last_row, int last_col) {
  if (last_row < 0) last_row = 0;
  if (last_row > 254) last_row = 254;
  if (last_col < 0) last_col = 0;
  if (last_col > 254) last_col = 254;
  screen.last_row = last_row;
  screen.last_col = last_col;
  screen.last_row_start = last_row * (last_col + 1);
  screen.cells = (last_row + 1) * (last_col + 1);
  // A cursor outside a smaller screen goes to the top left: going from 25 to 20 rows of 80, index
  // 1700 lies past the 1600 cells and becomes 0.
  if (screen.cursor >= screen.cells) screen.cursor = 0;
  if (plat::console_video_rows() != last_row + 1 || plat::console_video_cols() != last_col + 1)
    plat::console_set_video_size(last_row + 1, last_col + 1);
}

uint16_t screen_hold_counter(int flag) {
  if (flag == 0)
    ++screen.hold_counter;
  else
    --screen.hold_counter;
  return screen.hold_counter;
}

void console_set_colours(int attribute) { base().set_attribute(attribute); }

// ---- counted code strings ----

void send_counted_codes(const uint8_t* counted) { send_counted_codes(counted, 256); }

// A length byte too large for the field is cut: with width 10 and a count of 200, the 9 bytes
// after it are sent. Width 256 never cuts, as a count is at most 255.
void send_counted_codes(const uint8_t* counted, size_t width) {
  if (width == 0) return;
  int n = counted[0];
  if (size_t(n) > width - 1) n = int(width - 1);
  if (n == 0) return;
  // The base is tested, not the current driver, so the codes reach the real screen while the
  // window driver is current.
  if (screen.base == DRV_TERMINAL)
    plat::console_write_codes(counted + 1, size_t(n));
  else
    base().write(counted + 1, n);
}

// The lengths are compared first, so memcmp stays within the counted bytes and a text of more than
// 255 characters never matches.
int counted_equals(const uint8_t* counted, const char* text) {
  size_t n = std::strlen(text);
  return n == counted[0] && std::memcmp(counted + 1, text, n) == 0 ? 1 : 0;
}

// A buffer of 256 bytes is enough for the largest count. A 0 among the codes is copied as it is
// and ends the text early for string functions.
char* counted_to_text(const uint8_t* counted, char* buffer) {
  std::memcpy(buffer, counted + 1, counted[0]);
  buffer[counted[0]] = '\0';
  return buffer;
}

void text_to_counted(const char* text, uint8_t* counted, size_t width) {
  size_t n = std::strlen(text);
  if (width == 0) return;
  if (n > width - 1) n = width - 1;
  // The count must fit one byte: with width 300 and a text of 280 characters, 255 are stored.
  // Field bytes after the last code keep their old contents.
  if (n > 255) n = 255;
  counted[0] = uint8_t(n);
  std::memcpy(counted + 1, text, n);
}

// ---- console ----

void hide_hardware_cursor() {
  // The base driver decides, so this works while the window driver is current too. Under drivers 0
  // and 1 nothing happens and the shown flag keeps its value.
  int b = base_screen_driver();
  if (b == DRV_GRAPHICS) {
    if (graphics_cursor_hooks.hide) graphics_cursor_hooks.hide();
    screen.hardware_cursor_shown = 0;
  } else if (b == DRV_VIDEO || b == DRV_VIDEO_SYNCED) {
    plat::console_show_cursor(0);
    screen.hardware_cursor_shown = 0;
  }
}

void show_hardware_cursor() {
  int b = base_screen_driver();
  if (b == DRV_GRAPHICS) {
    if (graphics_cursor_hooks.show) graphics_cursor_hooks.show();
    screen.hardware_cursor_shown = 1;
  } else if (b == DRV_VIDEO || b == DRV_VIDEO_SYNCED) {
    int cols = screen.last_col + 1;
    // The cursor is a cell index: with 80 columns, 165 is row 2, column 5. The cursor is placed
    // before it is made visible.
    plat::console_set_cursor(screen.cursor / cols, screen.cursor % cols);
    plat::console_show_cursor(1);
    screen.hardware_cursor_shown = 1;
  }
}

void console_prepare() {
  // The console is taken first and console_restore gives it back last, so the keyboard mode and
  // the cursor change while it is held.
  plat::console_take();
  sync_input_mode();
  kbd_mode_on();
  hide_hardware_cursor();
}

void console_restore() {
  kbd_mode_off();
  show_hardware_cursor();
  plat::console_give_back();
}

int poll_key() {
  int b = base_screen_driver();
  if (b == DRV_VIDEO || b == DRV_VIDEO_SYNCED) return kbd_read_key();
  // The second value of a split key goes out before any new input is read, so that it directly
  // follows its prefix 7.
  if (dos_kept >= 0) {
    int v = dos_kept;
    dos_kept = -1;
    return v;
  }
  uint16_t k;
  if (!plat::input_key_waiting() && !plat::input_pump(0)) return 0;
  if (!plat::input_take_key(&k)) return 0;
  if (k == 0) {  // a terminal's NUL is Ctrl+@ (scan code 3), never a prefix of a next byte
    dos_kept = 3;
    return 7;
  }
  if (k == 7) {  // Ctrl+G: the prefix announces the character itself
    dos_kept = PREFIXED_CHAR + 7;
    return 7;
  }
  return k;
}

int console_key_waiting() {
  // Both kept values count as waiting input; otherwise a caller that checks first could miss the
  // value its last 7 announced.
  if (dos_kept >= 0 || wait_kept >= 0) return 1;
  int b = base_screen_driver();
  if (b == DRV_VIDEO || b == DRV_VIDEO_SYNCED) return kbd_key_waiting();
  return plat::input_key_waiting() || plat::input_pump(0) ? 1 : 0;
}

// Takes its own kept value first, else polls, and blocks in input_pump when poll_key gives 0.
// Returning a 7 sets after_prefix, so the next value skips the mask, which could strip bits from
// it.
int console_wait_key() {
  for (;;) {
    int k;
    if (wait_kept >= 0) {
      k = wait_kept;
      wait_kept = -1;
    } else {
      k = poll_key();
    }
    if (k == 0) {
      plat::input_pump(-1);
      continue;
    }
    if (after_prefix) {  // a scan code or a prefixed character: never masked
      after_prefix = 0;
      return k;
    }
    int masked = k & char_mask;
    // A character left with no bits is dropped, because 0 stands for no key; with a mask of 0x7F
    // that happens to 0x80.
    if (masked == 0) continue;
    if (masked == 7) {
      after_prefix = 1;
      if (k != 7) wait_kept = PREFIXED_CHAR + 7;  // a masked 0x87 is a Ctrl+G, not a prefix
    }
    return masked;
  }
}

void print_screen(const char* name) {
  if (!name || !*name) name = "LST:";
  void* ch = print_screen_channel.open_output(name);
  if (!ch) {
    set_error(32);
    return;
  }
  const uint8_t* v = plat::console_video_peek();
  int rows = plat::console_video_rows(), cols = plat::console_video_cols();
  char line[256];
  // A pending error ends the loop, so a name that could not be opened stops after the first
  // failing write; the channel is still closed below.
  for (int r = 0; r < rows - 1 && !error_pending(); ++r) {
    for (int c = 0; c < cols; ++c) {
      // A cell takes two bytes, the character first: with 80 columns, row 1, column 3 is at (80 +
      // 3) * 2 = 166. A 0 becomes a blank, since it would end the line early.
      uint8_t ch8 = v[(r * cols + c) * 2];
      line[c] = char(ch8 ? ch8 : ' ');
    }
    line[cols] = '\0';
    print_screen_channel.write_line(ch, line);
  }
  print_screen_channel.close(ch);
}

void screen_reset() {
  std::memcpy(screen_drivers, default_drivers, sizeof screen_drivers);
  screen = SCREEN_STATE_T{};
  graphics_cursor_hooks = {nullptr, nullptr};
  dos_kept = wait_kept = -1;
  after_prefix = 0;
  // Comes after the state is reset because it reads screen.base. print_screen_channel is not
  // touched, so replaced print hooks stay in place.
  sync_input_mode();
}

}  // namespace qx
