// The pending error of every database program: one number (the first failure wins), the
// program line it happened on and a detail text; the fatal list; the error-text files and
// their lookup; the status-line display and the internal-error stop.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

constexpr size_t ERROR_DETAIL_SIZE = 130;

struct ERROR_STATE_T {
  uint8_t pending = 0;         // 1 while an error is pending
  int16_t number = 0;          // the pending error's number
  int16_t line = 0;            // program line current when it was recorded, 0 = none
  int16_t current_line = 0;    // line of the instruction being run (kept by the interpreter)
  char detail[ERROR_DETAIL_SIZE] = {};  // shown with the error, NUL-terminated
  uint16_t critical_code = 0;  // critical-error code + 1 of the last critical error, 0 = none
  uint16_t dos_ext_error = 0;  // extended error code of that critical error
  uint8_t display_mode = 1;    // 1: bottom line and stays; 0: at the cursor, new line, pause
  uint8_t line_marked = 0;     // 1 while an error message stays on the bottom line
  uint8_t text_layout = 0;     // byte 29 of the open error-text file's header
  int16_t open_group = -1;     // group whose error-text file is open, -1 = none
};

extern ERROR_STATE_T err_state;

// Records `number` when no error is pending (error line = current line, detail emptied);
// does nothing while one is pending: the first error wins.
void set_error(int number);

// Copies `text` into the detail buffer, cut to `limit` characters (at most 129). Callers call
// it after set_error, also when that set_error did nothing.
void set_error_detail(const char* text, size_t limit = ERROR_DETAIL_SIZE - 1);

inline bool error_pending() { return err_state.pending != 0; }
inline int error_number() { return err_state.pending ? err_state.number : 0; }

// Forgets the pending error (the caller has handled it): detail, number and flag cleared.
void clear_error();

// 1 when `number` is in the fatal list.
int error_is_fatal(int number);

// Writes the error-text file name of `group` (0..7) into `buffer` (at least 13 bytes) and
// returns it; a null buffer gives null.
char* error_text_file_name(int group, char* buffer);

// Makes the group's error-text file the open one; 1 on success.
int open_error_text_file(int group);

// Closes the open error-text file; 1 when the close worked (or none was open).
int close_error_text_file();

// The error's text, or a fall-back text, into `buffer` of `size` bytes (cut to fit; 41 bytes
// hold every text, 54 also the "Can't open" fall-back with its file name), trailing blanks
// cut; 1 when the text came from the file.
int get_error_text(int number, char* buffer, size_t size);

// Where show_error and clear_error_line write: the screen, or the standard output before a
// screen exists. Each entry may be null.
struct ERROR_DISPLAY_T {
  // Remembers the attribute and the current text window, makes the base window current with
  // the normal attribute; end() puts both back.
  void (*begin)();
  void (*end)();
  // Cursor to the first column of the base window's last row (the screen's without one).
  void (*goto_last_row)();
  // Writes text (the bell is character 7) through the screen driver at the cursor.
  void (*write)(const char* text);
  // Clears from the first column of the last row to the end of the screen.
  void (*clear_last_row)();
  // A new line at the cursor.
  void (*new_line)();
  // Columns of the last row: the status line is cut so that it never writes the last cell,
  // which would scroll the screen.
  int (*width)();
};
// Installs the display; null puts the standard-output display back.
void set_error_display(const ERROR_DISPLAY_T* display);
// Installs the screen's display: the base window's last row through the screen driver.
void use_screen_for_errors();

// The fall-back texts (replaceable through QXINI.CFG).
constexpr size_t ERROR_FALLBACK_RANGE_SIZE = 41;
constexpr size_t ERROR_FALLBACK_OPEN_SIZE = 29;
constexpr size_t ERROR_FALLBACK_NONE_SIZE = 41;
extern char error_fallback_range[ERROR_FALLBACK_RANGE_SIZE];  // "Error number out of range"
extern char error_fallback_open[ERROR_FALLBACK_OPEN_SIZE];    // "No error text: Can't open "
extern char error_fallback_none[ERROR_FALLBACK_NONE_SIZE];    // "No error text available"

// Composes the status line of the pending error into `out` (at least 260 bytes) exactly as
// show_error writes it (without the bell); used by show_error.
void compose_error_line(char* out, size_t out_size);

// Shows the pending error and clears the error state; nothing when none is pending.
void show_error();

// Blanks the bottom line when an error message is marked there, and unmarks it (the message
// is no longer one to repeat at the end).
void clear_error_line();

// Remembers `text` as the message the program showed last on its status or message line
// (show_error does it for every error it shows).
void remember_shown_message(const char* text);

// The program ends by a fatal stop, a failed save or an internal error: the remembered
// message is written again on the normal screen once the console is given back, so that the
// user can still read it after the program has gone.
void keep_last_message_at_end();

// The check text of an internal error: module " : " line " ( " pointer " != 0L )".
// Writes at most `size` - 1 characters into `out`.
void internal_check_text(char* out, size_t size, const char* module, int line,
                         const char* pointer);

// The internal-error stop: closes every pooled file, gives the console back, writes the
// check text to the standard error stream and ends with exit code 1.
[[noreturn]] void internal_error(const char* check_text);

}  // namespace qx
