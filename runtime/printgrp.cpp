// The report output command group: one handler per command word 512 to 522, with the page
// check, the break test and the writers of report windows. A window's running total is
// written only where it lies inside the data area in use.
#include "runtime/printgrp.h"

#include <cstring>
#include <iterator>
#include <string>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/keyboard.h"
#include "lib/memalloc.h"
#include "lib/rdini.h"
#include "lib/realfmt.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "runtime/changrp.h"
#include "runtime/chantab.h"
#include "runtime/formdp.h"
#include "runtime/formprt.h"
#include "runtime/imagedev.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "runtime/rthooks.h"
#include "runtime/winfmt.h"
#include "runtime/wrapwin.h"

namespace qx {

namespace {

constexpr int BREAK_LEVELS = REPORT_BREAK_BUFFERS;
constexpr size_t BREAK_BUFFER_SIZE = 256;
constexpr size_t BREAK_TEXT_MAX = BREAK_BUFFER_SIZE - 1;
constexpr int32_t LINE_COUNT_NO_PAGE_END = 10000;

// Levels emptied by 519 since their last test: their next test breaks whatever it sees, also
// a value whose first byte is 0 (an empty text, the number 0).
bool break_emptied[BREAK_LEVELS] = {};

int32_t operand_integer(const uint8_t* descriptor) {
  load_operand_as(descriptor, VT_INTEGER);
  return acc.integer;
}

// Operand 2 names the window: it becomes the current one (error 12 and window 0 outside).
void select_operand2_window() {
  decode_operand(cmdregs.op2);
  select_window(decoded.value);
}

void write_line_end() {
  channel_device(outfile)->ops.line_end(outfile);
  channel_last_status = outfile->status;
}

// 512: output to the named device ("LST:" for none).
void cmd_direct_output() {
  load_channel_name("LST:");
  intvar[IV_LINE_COUNT] = 0;
  close_channel(outfile);
  open_channel(outfile, valstr, CHANNEL_OUTPUT);
}

void cmd_output_to_printer() {
  close_channel(outfile);
  open_channel(outfile, "LST:", CHANNEL_OUTPUT);
}

void cmd_print_page() { print_page(outfile, operand_integer(cmdregs.op1)); }

// 515: the page ends when the lines needed do not fit the page length: a form feed, the pause
// with its key wait, or line ends up to the page-end mode's count; then a new page is counted.
void cmd_page_check() {
  int16_t page_length = int16_t(intvar[IV_PAGE_LENGTH]);
  int64_t needed = operand_integer(cmdregs.op1);
  if (page_length <= 0 || int64_t(intvar[IV_LINE_COUNT]) + needed <= page_length) {
    indicator[IND_NEW_PAGE] = 0;
    return;
  }
  if (intvar[IV_LINE_COUNT] < LINE_COUNT_NO_PAGE_END) {
    int16_t mode = int16_t(intvar[IV_PAGE_END_MODE]);
    if (mode == 0) {
      channel_put_char(outfile, '\f');
    } else if (mode < 0) {
      screen_write_string(ini_wait_prompt);
      int key = read_key_code();
      intvar[IV_LAST_KEY] = key;
      screen_new_line();
    } else {
      while (intvar[IV_LINE_COUNT] < mode) {
        write_line_end();
        ++intvar[IV_LINE_COUNT];
      }
    }
  }
  indicator[IND_NEW_PAGE] = 1;
  intvar[IV_LINE_COUNT] = 0;
  intvar[IV_PAGE_NUMBER] = int32_t(uint32_t(intvar[IV_PAGE_NUMBER]) + 1u);
}

[[noreturn]] void break_buffer_failed() {
  char check[80];
  internal_check_text(check, sizeof check, "printgrp", 272, "breakptr[point]");
  internal_error(check);
}

// 516: break level L (0..20) tests operand 2 against the value it saw last; indicator L tells
// whether it changed or the level below broke in the same pass. A field's text counts with its
// first 255 bytes. A level outside 0..20 is error 44 and touches nothing.
void cmd_break_test() {
  int32_t level = operand_integer(cmdregs.op1);
  if (level < 0 || level >= BREAK_LEVELS) return set_error(44);
  std::memset(valstr, 255, BREAK_BUFFER_SIZE);
  size_t length;
  decode_operand(cmdregs.op2);
  if (decoded.storage_class == SC_FIELD_TEXT || decoded.storage_class == SC_FIELD_NUMBER) {
    int n = get_field_text(decoded.file, decoded.field, valstr, BREAK_TEXT_MAX + 1);
    length = n > 0 ? size_t(n) : 0;
    valstr[length] = '\0';
  } else {
    uint8_t number[NUMBER_SIZE];
    load_operand_number_to(cmdregs.op2, number);
    std::memset(valstr, 255, BREAK_BUFFER_SIZE);
    std::memcpy(valstr, number, NUMBER_SIZE);
    valstr[NUMBER_SIZE] = '\0';
    length = NUMBER_SIZE;
  }
  void*& buffer = prog.report_break[level];
  bool changed = true;
  if (buffer) {
    changed = break_emptied[level] || std::memcmp(valstr, buffer, length + 1) != 0;
    if (changed) std::memcpy(buffer, valstr, length + 1);
  } else {
    if (!mem_alloc(&buffer, BREAK_BUFFER_SIZE)) break_buffer_failed();
    std::memcpy(buffer, valstr, length + 1);
  }
  break_emptied[level] = false;
  bool lower = level > 0 && indicator[level - 1];
  indicator[level] = (lower || changed) ? 1 : 0;
  set_valstr_length();
}

// 519: every existing break buffer empties, so that each level breaks at its next test.
void cmd_reset_breaks() {
  for (int level = 0; level < BREAK_LEVELS; ++level) {
    if (!prog.report_break[level]) continue;
    static_cast<uint8_t*>(prog.report_break[level])[0] = 0;
    break_emptied[level] = true;
  }
}

// valstr (the window's text) into its slot, shown when its page is on the screen.
void put_in_window() {
  store_window_slot();
  redisplay_window();
}

// 517: a text fitted to the window.
void cmd_text_into_window() {
  load_operand_as(cmdregs.op1, VT_STRING);
  select_operand2_window();
  begin_window_format();
  format_report_text();
  put_in_window();
}

// The total variable of a window with total mode 1: `size` bytes at the data-area offset of
// its word 2 minus 1; null (error 35) when they do not lie inside the data area in use.
uint8_t* window_total(size_t size) {
  const uint8_t* r = current_window_record();
  if (!r || (r[WN_OPTIONS] & WO_CHECK_KIND) != 1) return nullptr;
  int64_t at = int64_t(get_le16(r + WN_DATA)) - 1;
  if (!prog.data || at < 0 || at + int64_t(size) > int64_t(data_area_bytes())) {
    set_error(35);
    return nullptr;
  }
  return prog.data + at;
}

bool total_mode() {
  const uint8_t* r = current_window_record();
  return r && (r[WN_OPTIONS] & WO_CHECK_KIND) == 1;
}

// valstr = `text` padded with blanks to the window's length.
void set_padded(const char* text) {
  set_valstr_text(text);
  size_t n = valstr_length;
  size_t length = size_t(winreg.length);
  if (length > acc_string_size - 1) length = acc_string_size - 1;
  for (; n < length; ++n) valstr[n] = ' ';
  if (length > valstr_length) {
    valstr[length] = '\0';
    valstr_length = uint16_t(length);
  }
}

// 518: a number in its window's format; with total mode 1 the value as printed is added to
// the window's total.
void cmd_number_into_window() {
  uint8_t number[NUMBER_SIZE];
  load_operand_number_to(cmdregs.op1, number);
  select_operand2_window();
  begin_window_format();
  char text[256];
  if ((winfmt.options & WO_BLANK_ZERO) && number_is_zero(number)) {
    blank_window_text();
  } else if (winreg.type == WINDOW_TYPE_DATE) {
    date_to_text(number, text, sizeof text);
    set_padded(text);
  } else {
    int decimals = winreg.type < 128 ? winreg.type : 0;
    number_to_text(number, text, winreg.length, decimals);
    if (total_mode()) {
      uint8_t printed[NUMBER_SIZE], sum[NUMBER_SIZE];
      number_from_text(text, printed);
      if (uint8_t* total = window_total(NUMBER_SIZE)) {
        number_add(total, printed, sum);
        std::memcpy(total, sum, NUMBER_SIZE);
      }
    }
    set_valstr_text(text);
    format_report_number();
  }
  put_in_window();
}

// 520: a real in its window's format; type 129 shows the terminal's report character as its
// third character and takes no report format.
void cmd_real_into_window() {
  load_operand_as(cmdregs.op1, VT_REAL);
  double x = acc.real;
  select_operand2_window();
  begin_window_format();
  char text[256];
  if ((winfmt.options & WO_BLANK_ZERO) && x == 0.0) {
    blank_window_text();
  } else if (winreg.type == WINDOW_TYPE_DATE) {
    uint8_t number[NUMBER_SIZE];
    number_from_double(x, number);
    date_to_text(number, text, sizeof text);
    set_padded(text);
  } else {
    text[0] = '\0';
    if (winreg.length > 0) real_to_text(x, text, winreg.length, winreg.type);
    if (total_mode()) {
      double printed = text_to_real(text);
      if (uint8_t* total = window_total(8)) {
        uint64_t bits = get_le64(total);
        double sum;
        std::memcpy(&sum, &bits, 8);
        sum += printed;
        std::memcpy(&bits, &sum, 8);
        put_le64(total, bits);
      }
    }
    set_valstr_text(text);
    if (winreg.type == 129) {
      if (valstr_length > 2) valstr[2] = char(terminal.report_char);
    } else {
      format_report_number();
    }
  }
  put_in_window();
}

// 521: a wrap window over a source for the window of operand 2.
void cmd_open_wrap_window() {
  load_operand_as(cmdregs.op1, VT_STRING);
  std::string source(valstr, valstr_length);
  select_operand2_window();
  open_wrap_window(source.c_str());
}

void cmd_next_wrap_lines() { next_wrap_lines(operand_integer(cmdregs.op1)); }

using OUTPUT_HANDLER = void (*)();

const OUTPUT_HANDLER output_commands[] = {
    cmd_direct_output,       // 512 direct the output (device name)
    cmd_output_to_printer,   // 513 output back to "LST:"
    cmd_print_page,          // 514 print a page (page)
    cmd_page_check,          // 515 page check (lines needed)
    cmd_break_test,          // 516 break test (level, value)
    cmd_text_into_window,    // 517 text into a window (value, window)
    cmd_number_into_window,  // 518 number into a window (value, window)
    cmd_reset_breaks,        // 519 reset all breaks
    cmd_real_into_window,    // 520 real into a window (value, window)
    cmd_open_wrap_window,    // 521 open a wrap window (source, window)
    cmd_next_wrap_lines,     // 522 next line of a page's wrap windows (page)
};

}  // namespace

void exec_output_command() {
  size_t i = size_t(cmdregs.command) - 512;
  if (i >= std::size(output_commands)) return;
  output_commands[i]();
  indicator[IND_CHANNEL_STATUS] = channel_last_status;
}

void install_report_hooks() {
  runtime_hooks.register_image_device = register_image_device;
  runtime_hooks.free_wrap_windows = free_wrap_windows;
}

}  // namespace qx
