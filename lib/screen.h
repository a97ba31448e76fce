// The screen: six screen drivers of ten operations each (0 terminal codes of termlist.cfg,
// 1 BIOS, 2 direct video, 3 direct video with retrace, 4 graphics text, 5 text window), the
// wrappers through the current and the base driver, the screen state and size, loading the
// terminal record, print_screen, console prepare and restore, and the key poll and wait.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

// One driver's operations. Attribute numbers: 1 highlighted, 2 normal, 0x8001 enter,
// 0x8002 leave, others colour numbers. wait_key gives a driver character: 7 announces a
// second value (a scan code, or PREFIXED_CHAR + a character, lib/keytab.h).
struct SCREEN_DRIVER_T {
  void (*clear)();
  void (*cursor)(int row, int col);
  void (*clear_to_end)(int row, int col);
  int (*wait_key)();
  void (*new_line)();
  void (*put_char)(int c);
  void (*write)(const uint8_t* buffer, int n);
  void (*write_raw)(const uint8_t* buffer, int n);
  void (*init)();
  void (*set_attribute)(int n);
};

enum : int {
  DRV_TERMINAL = 0,
  DRV_BIOS = 1,
  DRV_VIDEO = 2,
  DRV_VIDEO_SYNCED = 3,
  DRV_GRAPHICS = 4,
  DRV_WINDOW = 5,
  SCREEN_DRIVERS = 6,
};

enum : int { ATTR_HIGHLIGHT = 1, ATTR_NORMAL = 2, ATTR_ENTER = 0x8001, ATTR_LEAVE = 0x8002 };

// The table, by driver. Writable: the graphics commands fill column 4 (until then it holds
// the direct-video operations) and the object system replaces the wait_key operations.
extern SCREEN_DRIVER_T screen_drivers[SCREEN_DRIVERS];

struct SCREEN_STATE_T {
  int current = DRV_TERMINAL;    // the current driver
  int base = DRV_TERMINAL;       // the driver current before driver 5 took over, else current
  int attribute = ATTR_NORMAL;   // current attribute number
  int clear_attribute = ATTR_NORMAL;
  int sent_attribute = -1;       // the terminal's attribute state: the last one sent
  int last_row = 24, last_col = 79;
  int last_row_start = 24 * 80;  // cell index where the last row starts
  int cells = 25 * 80;
  int cursor = 0;                // PC drivers: the logical cursor as a cell index
  uint8_t colour = 0x07;         // PC drivers: the colour byte
  int escape = 0;                // PC drivers: put-character escape state
  int attribute_escape = 0;      // 1 while terminal_set_attribute sends a colour
  int bios_row = 0, bios_col = 0;  // driver 1: the BIOS cursor
  int hardware_cursor_shown = 1;
  uint16_t hold_counter = 0;
};
extern SCREEN_STATE_T screen;

// ---- current-driver wrappers ----------------------------------------------------------

// Makes driver n (0..5) current and runs its initialise operation. Values outside 0..5 are
// ignored.
void select_screen_driver(int n);
// Clear attribute on, the operation, the current attribute back.
void screen_clear();
void screen_clear_to_end(int row, int col);
void screen_goto(int row, int col);
void screen_put_char(int c);
void screen_new_line();
void screen_write(const uint8_t* buffer, int n);
void screen_write_raw(const uint8_t* buffer, int n);
void screen_write_string(const char* text);
// The text and a new line.
void screen_write_line(const char* text);
int screen_read_key();
// 0x8001 and 0x8002 go to the base driver, other numbers to the current one; the number
// becomes the current attribute.
void screen_set_attribute(int n);

// The base driver's operations (the window manager reaches the real screen through them).
void base_put_char(int c);
void base_write(const uint8_t* buffer, int n);
void base_write_raw(const uint8_t* buffer, int n);
void base_goto(int row, int col);
void base_set_attribute(int n);

// Second names for the page display and the field editor; screen_flush does nothing.
void screen_goto_fwd(int row, int col);
void screen_put_char_fwd(int c);
void screen_write_fwd(const uint8_t* buffer, int n);
void screen_new_line_fwd();
void screen_set_attribute_fwd(int n);
void screen_flush();

// on: unless driver 5 is current, the current driver becomes the base, driver 5 is selected
// and its cursor put at 0,0, the hardware cursor hidden; off: when driver 5 is current the
// base driver comes back and the hardware cursor is shown at the logical cursor.
void switch_window_driver(int value, int on);
int window_driver_active();
int base_screen_driver();

// Screen size from the last row and column indexes (0..254 each); the cell buffer follows.
void set_screen_size(int last_row, int last_col);

// Flag 0 adds one to the hold counter, any other flag takes one off (16-bit, wrapping).
uint16_t screen_hold_counter(int flag);

// The base driver's set-attribute operation, then the border colour (the terminal has none).
void console_set_colours(int attribute);

// ---- counted code strings -------------------------------------------------------------

// Sends the codes of a counted string (length byte and codes) through the base driver: as
// they are under the terminal driver, through the escape handling of the PC drivers.
void send_counted_codes(const uint8_t* counted);
// The same for a field of `width` bytes: at most width - 1 codes are sent.
void send_counted_codes(const uint8_t* counted, size_t width);
// 1 when the counted string holds exactly `text`.
int counted_equals(const uint8_t* counted, const char* text);
// The codes as a NUL-terminated text into `buffer` (at least count + 1 bytes); returns it.
char* counted_to_text(const uint8_t* counted, char* buffer);
// Fills a counted field of `width` bytes from `text`, cut to width - 1 codes.
void text_to_counted(const char* text, uint8_t* counted, size_t width);

// ---- the terminal record --------------------------------------------------------------

// Loads terminal entry n into `terminal` (lib/termlist.h). `name` null or empty: first
// HOME + "/termlist.cfg" (HOME "/" counts as empty), then "termlist.cfg" along the search
// path; a name is opened along the search path. Names longer than 81 characters are refused.
// For n > 0 bytes 0-91 of the record in memory are kept. Then the screen size is set from
// the record and the driver of its screen mode becomes the base (window mode re-entered).
// Result: 0, or 255 when the file cannot be opened or read or the record is invalid (the
// record in memory is then unchanged).
int load_terminal(const char* name, int n);

// ---- console --------------------------------------------------------------------------

// Takes the console (raw tty), the keyboard mode on (QXKBD, the mouse) and the hardware
// cursor hidden under drivers 2 and 3. The start-up calls it before the first screen work.
void console_prepare();
// The keyboard mode off, the hardware cursor shown at the logical cursor (drivers 2 and 3),
// and the tty given back as it was. Every exit path calls it; calling it twice is harmless.
void console_restore();
// The hardware cursor off and on: under drivers 2 and 3 the terminal's cursor, under driver 4
// through the graphics cursor hooks.
void hide_hardware_cursor();
void show_hardware_cursor();

// The text cursor on the graphics screen (driver 4): QXRUN fills these when graphics start;
// until then (and in the tools) they are null and nothing happens.
struct GRAPHICS_CURSOR_HOOKS_T {
  void (*hide)();
  void (*show)();
};
extern GRAPHICS_CURSOR_HOOKS_T graphics_cursor_hooks;

// One key without waiting: under base drivers 2 and 3 the BIOS keyboard layer, otherwise the
// terminal's bytes (a 0 byte, Ctrl+@, gives 7 and its scan code 3; a Ctrl+G gives 7 and
// PREFIXED_CHAR + 7, so that neither takes the next key as its scan code). 0 when no key
// waits.
int poll_key();
// 1 when poll_key or console_wait_key has a key (or the value a returned prefix announced)
// to give at once; reads what has arrived, never waits.
int console_key_waiting();
// Waits (blocking in poll(), no CPU used) for a key; characters come masked with the
// character mask, the value after a 7 prefix is never masked.
int console_wait_key();

// Writes the characters of every screen row but the last, read from the cell buffer, one
// line per row, to a channel opened for output on `name` ("LST:" when null or empty).
// Under drivers 0 and 1 the cell buffer is what the PC drivers last drew there.
void print_screen(const char* name);

// Where print_screen writes: by default a channel opened for output on the name (a name that
// cannot be opened leaves it on NUL, whose first write gives error 32). Tests replace them.
struct PRINT_CHANNEL_HOOKS_T {
  void* (*open_output)(const char* name);   // null when it cannot be opened
  void (*write_line)(void* channel, const char* text);
  void (*close)(void* channel);
};
extern PRINT_CHANNEL_HOOKS_T print_screen_channel;

// ---- the drivers' own operations (the table's entries) ---------------------------------

void terminal_clear();
void terminal_cursor(int row, int col);
void terminal_clear_to_end(int row, int col);
void terminal_padding();
void terminal_set_attribute(int n);
void term_new_line();
void term_put_char(int c);
void term_write(const uint8_t* buffer, int n);
void term_write_cells(const uint8_t* buffer, int n);

void console_init();
void console_clear();
void console_goto(int row, int col);
void console_goto_bios(int row, int col);
void console_clear_to_end(int row, int col);
void console_clear_to_end_bios(int row, int col);
void console_new_line();
void console_put_char(int c);
void console_put_char_bios(int c);
void console_write(const uint8_t* buffer, int n);
void console_write_cells(const uint8_t* buffer, int n);
void console_write_cells_synced(const uint8_t* buffer, int n);
void console_write_cells_bios(const uint8_t* buffer, int n);

// Resets the screen state, the drivers' table, the graphics cursor hooks and the hold counter
// (tests).
void screen_reset();

}  // namespace qx
