// The console: the tty seam (a table of functions with a Linux implementation and a fake for
// tests), the cell buffer that stands for the PC's video memory, the renderer that sends only
// the cells that changed, the text path for terminal-code output and the input wait. The tty
// is given back (modes, cursor, mouse reporting, alternate screen) on every exit path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gkabi.h"

namespace qx::plat {

// ---- the tty seam -----------------------------------------------------------------------

struct CONSOLE_OPS_T {
  // Puts the tty into raw mode (no ICANON, ECHO, ISIG, IXON, ICRNL, OPOST), saving its modes
  // first. 0, or -errno when input or output is not a tty (output still goes out).
  int (*prepare)();

  // Writes `leave` (n bytes) and puts the saved tty modes back. Idempotent, and uses only
  // async-signal-safe calls, so that a signal handler may call it.
  void (*restore)(const char* leave, size_t n);

  // Writes all n bytes to the terminal (retrying short writes).
  void (*write)(const void* bytes, size_t n);

  // Reads up to n bytes of input, waiting at most timeout_ms (-1 without limit). Returns the
  // count, 0 when the time ran out, -1 at the end of input (the terminal is gone).
  int (*read)(uint8_t* buffer, size_t n, int timeout_ms);

  // The terminal's size. 0, or -1 when it is not known (the caller keeps its own).
  int (*size)(int* rows, int* cols);

  // 1 once after the terminal changed its size (SIGWINCH), else 0.
  int (*resized)();

  // A monotonic clock in milliseconds.
  int64_t (*now_ms)();
};

// The table in use (the Linux one unless a test installed another).
const CONSOLE_OPS_T& console_ops();
// Installs `ops`; null puts the Linux table back. Tests only.
void set_console_ops(const CONSOLE_OPS_T* ops);
const CONSOLE_OPS_T& linux_console_ops();

// A terminal in memory for tests: collects what is written, hands out queued input, has a
// settable size and a clock that only moves when the test moves it (or a read times out).
class FakeConsole {
 public:
  FakeConsole(int rows = 25, int cols = 80);
  ~FakeConsole();
  FakeConsole(const FakeConsole&) = delete;
  FakeConsole& operator=(const FakeConsole&) = delete;

  void install();    // also resets the console state (console_reset)
  void uninstall();

  std::string output;           // every byte written so far
  std::string input;            // bytes not yet read
  size_t read_chunk = 4096;     // at most this many bytes per read (to split sequences)
  bool at_end = false;          // input ended: reads give -1 once `input` is empty (so
                                // does a wait without limit on empty input)
  int rows, cols;
  int64_t clock_ms = 0;
  bool resize_pending = false;
  int prepared = 0, restored = 0;

  // Changes the size and signals it, as SIGWINCH does.
  void resize(int new_rows, int new_cols);
  std::string take_output();    // the output since the last take, then forgets it
};

// ---- code page 850 ----------------------------------------------------------------------

// The Unicode character a CP850 byte shows; bytes 0-31 and 127 give their PC glyphs
// (0 a blank).
uint32_t cp850_to_unicode(uint8_t c);
// The CP850 byte for a Unicode character, or -1 when the code page lacks it.
int unicode_to_cp850(uint32_t u);
// Appends the UTF-8 form of the CP850 byte (its glyph for control bytes).
void append_cp850_utf8(std::string* out, uint8_t c);

// ---- the cell buffer and its renderer ---------------------------------------------------

// The cell buffer: rows x cols cells of two bytes each, character then attribute byte, row by
// row, as in the PC's text video memory. The pointer stays valid until the size changes.
uint8_t* console_video();
int console_video_rows();
// The cell buffer for reading only: does not put the PC screen on the terminal.
const uint8_t* console_video_peek();
int console_video_cols();

// Gives the cell buffer a new size (1..255 each); the cells are blanked (attribute 7) and the
// next flush paints everything.
void console_set_video_size(int rows, int cols);

// Where the renderer leaves the terminal's cursor, and whether it is shown.
void console_set_cursor(int row, int col);
void console_show_cursor(int visible);

// Sends the cells that changed since the last flush and the cursor. The first flush enters
// the alternate screen. After a change of the terminal's size the screen is cleared and
// painted again; a terminal smaller than the cell buffer shows its top-left part.
void console_flush();

// Forgets what the terminal shows, so that the next flush paints every cell.
void console_invalidate();

// Writes a terminal's code strings as they are (pending cell changes go out first).
void console_write_codes(const void* bytes, size_t n);

// Writes text given in CP850: UTF-8 out, control bytes drawn as their PC glyphs.
void console_write_text(const uint8_t* text, size_t n);

// Sounds the terminal's bell.
void console_beep();

// Takes the console: raw mode, and the restore registered with the exit handlers. Returns
// the prepare status (0, or -errno without a tty). Calling it again does nothing.
int console_take();

// Gives the console back: pending cells out, then attributes reset, cursor shown, mouse
// reporting off, alternate screen left, tty modes restored. Safe to call at any time, also
// from the exit handlers; the next console_take takes it again.
void console_give_back();

// Codes that give the terminal back from the program's own screen state (the terminal
// driver's leave codes): sent first when the exit handlers give the console back, forgotten
// once sent. At most 31 bytes; a longer string is cut.
void console_set_leave_codes(const uint8_t* codes, size_t n);

// Remembers `text` (n bytes of CP850; trailing blanks and bells dropped, cut at 255
// characters) as the message the program showed last on its status or message line; a later
// message replaces it.
void console_remember_message(const uint8_t* text, size_t n);

// Forgets the remembered message (its line was cleared).
void console_forget_message();

// The program is ending by a fatal stop, a failed save or an internal error: when the
// console is given back (also by the exit handlers), the remembered message is written again
// as plain text on the normal screen, followed by a line end. Nothing else of the screen is
// repeated; a terminal that never left its normal screen (no alternate screen, no leave
// codes) still shows the message where it was written and gets no copy.
void console_repeat_message_at_end();

// Turns xterm SGR mouse reporting on or off (off again in console_give_back).
void console_mouse_reporting(int on);

// ---- the graphics screen -----------------------------------------------------------------

// While a graphics kernel's picture stands for the screen the text cells are not sent. The
// picture is shown when it changed, before each blocking wait for input and each sleep:
// as a sixel image from the top-left cell when the terminal's device attributes name sixel
// graphics (4), else written to a PNG file (console_picture_file).
using CONSOLE_PICTURE_FN = void (*)(GK_PICTURE_T* out, int take);

// Makes `picture` the screen. The first time, the terminal is asked for its device
// attributes (a short wait; keys typed meanwhile stay queued).
void console_graphics_begin(CONSOLE_PICTURE_FN picture);
// The text screen again: every cell is painted at the next flush.
void console_graphics_end();
// Shows the picture when it changed since it was last shown.
void console_show_graphics();
int console_graphics_active();
// 1 when the terminal draws sixel images, 0 when not, -1 before it was asked.
int console_sixel_capable();

// Where the picture goes without sixel: the display driver's picture file when it names an
// absolute one, else graphics-<session>.png in the user's private directory ("" when that
// cannot be had). Written as a new private file (mode 0600), then renamed into place.
std::string console_picture_file(const GK_PICTURE_T& p);
int write_picture_file(const GK_PICTURE_T& p);
// Appends the picture as sixel data (DCS ... ST) with the PC palette. 0, or -1.
int append_sixel(std::string* out, const GK_PICTURE_T& p);

// Resets all console state (cell buffer 25 x 80, nothing taken). Tests use it between cases.
void console_reset();

// Renders `cells` (rows x cols, two bytes each) against `shadow` (what the terminal shows;
// updated) for a terminal of term_rows x term_cols, appending the bytes to `out`. `attr` is
// the attribute the terminal has (-1 unknown; updated); `row`/`col` the terminal's cursor
// (-1 unknown; updated). Used by console_flush; exposed for tests and the benchmark.
void render_cells(const uint8_t* cells, uint8_t* shadow, int rows, int cols, int term_rows,
                  int term_cols, int* attr, int* row, int* col, std::string* out);

// Appends the SGR sequence for a PC attribute byte: colours 0-7 in the low three bits,
// bright foreground bit 3, background bits 4-6, bit 7 bright background.
void append_sgr(std::string* out, uint8_t attr);

}  // namespace qx::plat
