// The error-text files (VORNERRS.DAT for group 0, QXERR001.DAT .. QXERR007.DAT for the others),
// the lookup of an error's text with its fall-backs, and the status-line display.
#include <cstdio>
#include <cstring>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace qx {

// Builds and shows a one-line message for the pending error. show_error has compose_error_line
// make the line, which fetches the text through get_error_text; that opens the file of the error's
// group and reads one fixed-size record by offset. One group file is open at a time and stays open
// between lookups, with err_state.open_group naming it. Output goes through the table in display,
// which is standard output until set_error_display sets another. Showing an error also clears it,
// so a second show_error does nothing until a new one is pending.
char error_fallback_range[ERROR_FALLBACK_RANGE_SIZE] = "Error number out of range";
char error_fallback_open[ERROR_FALLBACK_OPEN_SIZE] = "No error text: Can't open ";
char error_fallback_none[ERROR_FALLBACK_NONE_SIZE] = "No error text available";

namespace {

constexpr int TEXT_LENGTH = 40;
constexpr int RECORD_LENGTH = 64;
POOLED_FILE_T open_file_record;  // the open error-text file
bool file_is_open = false;

// Before a screen exists the status line goes to the standard output.
void stdout_goto_last_row() { std::fputs("\r", stdout); }
void stdout_write(const char* text) { std::fputs(text, stdout); }
void stdout_new_line() { std::fputs("\n", stdout); }
int stdout_width() { return 80; }
// Null entries are allowed, because the callers test each pointer before using it.
const ERROR_DISPLAY_T stdout_display = {nullptr,       nullptr,         stdout_goto_last_row,
                                        stdout_write,  nullptr,         stdout_new_line,
                                        stdout_width};
const ERROR_DISPLAY_T* display = &stdout_display;

void cut_trailing_blanks(char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') s[--n] = '\0';
}

// out must already hold a terminated string. size counts the NUL, so text that does not fit is
// cut.
void append(char* out, size_t size, const char* text) {
  size_t n = std::strlen(out);
  while (*text && n + 1 < size) out[n++] = *text++;
  out[n] = '\0';
}

int open_group_file(int group) {
  char name[16];
  error_text_file_name(group, name);
  // A status that open_file leaves alone counts as a failure.
  uint8_t status = 255;
  bool was_pending = err_state.pending != 0;
  open_file(&open_file_record, name, &status);
  if (status) {
    // A missing text file is no error of the program; the error being shown stays.
    if (!was_pending) clear_error();
    return 0;
  }
  unsigned char layout = 0;
  // The byte at offset 29 selects the header length that get_error_text skips. A file too short to
  // hold it is closed and refused.
  if (file_read_at(&open_file_record, &layout, &status, 1, 29) != 1 || status) {
    file_close(&open_file_record, &status);
    return 0;
  }
  file_is_open = true;
  err_state.text_layout = layout;
  err_state.open_group = int16_t(group);
  return 1;
}

}  // namespace

// The table is kept by pointer, so it has to outlive its use here.
void set_error_display(const ERROR_DISPLAY_T* d) { display = d ? d : &stdout_display; }

// The buffer needs 13 bytes, as both forms of the name have 12 characters and a NUL. The mask
// keeps the group to one digit.
char* error_text_file_name(int group, char* buffer) {
  if (!buffer) return nullptr;
  if (group <= 0)
    std::strcpy(buffer, "VORNERRS.DAT");
  else
    std::snprintf(buffer, 13, "QXERR%03d.DAT", group & 7);
  return buffer;
}

// When the new group's file cannot be opened, the previous one is opened again, but the result is
// still 0, so the caller does not read a record of the wrong group.
int open_error_text_file(int group) {
  if (err_state.open_group == group && file_is_open) return 1;
  int previous = err_state.open_group;
  if (previous >= 0 && !close_error_text_file()) return 0;
  if (open_group_file(group)) return 1;
  if (previous >= 0) open_group_file(previous);
  return 0;
}

// After a failed close the file still counts as open and its group stays recorded.
int close_error_text_file() {
  if (!file_is_open) {
    err_state.open_group = -1;
    return 1;
  }
  uint8_t status = 0;
  file_close(&open_file_record, &status);
  if (status) return 0;
  file_is_open = false;
  err_state.open_group = -1;
  return 1;
}

namespace {

// Copies `text` into the buffer of `size` bytes (cut to fit), with its trailing blanks cut.
void put_text(char* buffer, size_t size, const char* text, const char* more = "") {
  if (!buffer || size == 0) return;
  buffer[0] = '\0';
  append(buffer, size, text);
  append(buffer, size, more);
  cut_trailing_blanks(buffer);
}

}  // namespace

int get_error_text(int number, char* buffer, size_t size) {
  // The low 12 bits choose the record and the bits above them the file: 4152 is group 1, record
  // 56, at 512 + 64 * 56 = 4096, or at 6656 with the longer header. Multiples of 4096 give index 0
  // and count as out of range.
  int index = number & 0xFFF;
  if (number < 1 || number > 0x7FFE || index == 0) {
    put_text(buffer, size, error_fallback_range);
    return 0;
  }
  int group = number >> 12;
  if (!open_error_text_file(group)) {
    char name[16];
    put_text(buffer, size, error_fallback_open, error_text_file_name(group, name));
    return 0;
  }
  int64_t header = err_state.text_layout ? 3072 : 512;
  char text[TEXT_LENGTH + 1] = {};
  uint8_t status = 0;
  if (file_read_at(&open_file_record, text, &status, TEXT_LENGTH,
                   header + int64_t(RECORD_LENGTH) * index) != TEXT_LENGTH ||
      status) {
    put_text(buffer, size, error_fallback_none);
    return 0;
  }
  text[TEXT_LENGTH] = '\0';
  put_text(buffer, size, text);
  return 1;
}

void compose_error_line(char* out, size_t out_size) {
  out[0] = '\0';
  char text[96];
  int found = get_error_text(err_state.number, text, sizeof text);
  // The cut is made in a copy, so err_state.detail stays whole. Beside a found text the detail
  // keeps 18 characters; without one it stands alone and the fall-back text is left out.
  char detail[ERROR_DETAIL_SIZE];
  std::memcpy(detail, err_state.detail, ERROR_DETAIL_SIZE);
  detail[ERROR_DETAIL_SIZE - 1] = '\0';
  if (found) detail[18] = '\0';
  if (detail[0]) {
    if (found && text[0]) {
      append(out, out_size, text);
      append(out, out_size, " ");
    }
    append(out, out_size, detail);
    append(out, out_size, " ");
  } else if (text[0]) {
    append(out, out_size, text);
    append(out, out_size, " ");
  }
  char tail[48];
  std::snprintf(tail, sizeof tail, "<< STATUS %d >> ", int(err_state.number));
  append(out, out_size, tail);
  if (err_state.line > 0) {
    std::snprintf(tail, sizeof tail, "#%d", int(err_state.line));
    append(out, out_size, tail);
  }
}

void show_error() {
  if (!err_state.pending) return;
  const ERROR_DISPLAY_T* d = display;
  // This call makes its own begin and end calls, so it comes before the begin below.
  clear_error_line();
  if (d->begin) d->begin();
  if (err_state.display_mode && d->goto_last_row) d->goto_last_row();
  if (d->write) d->write("\a");
  char line[300];
  compose_error_line(line, sizeof line);
  if (err_state.display_mode && d->width) {
    int room = d->width() - 1;  // the last cell of the bottom row would scroll the screen
    if (room >= 0 && std::strlen(line) > size_t(room)) line[room] = '\0';
  }
  if (d->write) d->write(line);
  remember_shown_message(line);
  // The fields are cleared only now because compose_error_line reads the number and the detail
  // from them.
  err_state.detail[0] = '\0';
  err_state.current_line = 0;
  err_state.number = 0;
  err_state.critical_code = 0;
  err_state.dos_ext_error = 0;
  err_state.pending = 0;
  // A marked line is wiped by the next clear_error_line. Without a display mode nothing is marked,
  // and the two-second pause gives time to read the message instead.
  err_state.line_marked = err_state.display_mode;
  if (!err_state.display_mode) {
    if (d->new_line) d->new_line();
    std::fflush(stdout);
    plat::clock_ops().sleep_ms(2000);
  }
  if (d->end) d->end();
  std::fflush(stdout);
}

void clear_error_line() {
  if (!err_state.line_marked) return;
  const ERROR_DISPLAY_T* d = display;
  if (d->begin) d->begin();
  if (d->clear_last_row) d->clear_last_row();
  err_state.line_marked = 0;
  plat::console_forget_message();
  if (d->end) d->end();
}

}  // namespace qx
