// Command group 7, the window commands 448 to 457: pages shown, windows entered, moved,
// cleared, tested and marked, and a page's origin and colours.
#include "runtime/wincmd.h"

#include <cstring>
#include <iterator>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/keytab.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "runtime/cmdloop.h"
#include "runtime/commands.h"
#include "runtime/entry.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "runtime/rthooks.h"

namespace qx {

namespace {

bool window_class(uint8_t storage_class) {
  return storage_class == SC_WINDOW_TEXT || storage_class == SC_WINDOW_NUMBER ||
         storage_class == SC_WINDOW_REAL;
}

int32_t operand_integer(const uint8_t* op) {
  load_operand_as(op, VT_INTEGER);
  return acc.integer;
}

// The window an operand names: a window operand's number, else its value as an integer.
int32_t window_number_of(const uint8_t* op) {
  decode_operand(op);
  if (window_class(decoded.storage_class)) return decoded.value;
  return operand_integer(op);
}

void select_window_operand(const uint8_t* op) { select_window(window_number_of(op)); }

// 448
void cmd_show_page() { show_page_flush(operand_integer(cmdregs.op1)); }

// 449: window input, then the window moved into operand 2 unless that is an immediate.
void cmd_enter_window() {
  forget_entry_command();
  decode_operand(cmdregs.op1);
  int type = decoded.value_type;
  select_window_operand(cmdregs.op1);
  edit_window(type);
  decode_operand(cmdregs.op2);
  if ((decoded.storage_class) != SC_IMMEDIATE) {
    int own = load_operand(cmdregs.op1);
    store_operand(cmdregs.op2, own);
  }
  clear_error_line();
}

// 450
void cmd_move_window() {
  int own = load_operand(cmdregs.op1);
  store_operand(cmdregs.op2, own);
}

// One window cleared: 451 with the fill character, 452 with blanks in the page colour.
void clear_window(int32_t w, bool blanks) {
  select_window(w);
  int n = winreg.length;
  std::memset(valstr, blanks ? ' ' : terminal.fill_char, size_t(n));
  valstr[n] = '\0';
  valstr_length = uint16_t(n);
  if (!blanks) {
    put_window_text();
    return;
  }
  int previous = screen.attribute;
  put_window_text_in(display.forced_colour ? 0 : display.page_colour);
  if (screen.attribute != previous) screen_set_attribute_fwd(previous);
}

// 451, 452: windows operand 1 to operand 2, the windows of a page, or all windows. A range
// runs at most to the window count; a last window beyond it is error 12.
void clear_windows(bool blanks) {
  int64_t first = 1, last = 0;
  const int64_t count = prog.window_count < intvar[IV_WINDOW_COUNT] ? prog.window_count
                                                                    : intvar[IV_WINDOW_COUNT];
  decode_operand(cmdregs.op1);
  if (window_class(decoded.storage_class)) {
    first = decoded.value;
    last = window_number_of(cmdregs.op2);
    if (last == 0) last = first;
    if (first < 1 || last > count) {
      set_error(12);
      if (first < 1) first = 1;
      if (last > count) last = count;
    }
  } else if (int32_t p = operand_integer(cmdregs.op1); p != 0) {
    const uint8_t* page = page_record(p);
    if (!page) return;
    first = get_le16(page + PG_FIRST_WINDOW);
    last = get_le16(page + PG_LAST_WINDOW);
    if (first < 1) first = 1;
    if (last > count) last = count;
  } else {
    last = count;
  }
  for (int64_t w = first; w <= last; ++w) clear_window(int32_t(w), blanks);
  screen_flush();
}

void cmd_clear_fill() { clear_windows(false); }
void cmd_clear_blank() { clear_windows(true); }

// 453
void cmd_chained_pages() { show_chained_pages(operand_integer(cmdregs.op1)); }

// 454
void cmd_window_changed() {
  select_window_operand(cmdregs.op1);
  const uint8_t* r = current_window_record();
  indicator[IND_COUNTER] = r && (r[WN_STATE] & WS_CHANGED) ? 1 : 0;
}

// 455
void cmd_mark_window() {
  select_window_operand(cmdregs.op1);
  if (uint8_t* r = current_window_record()) r[WN_STATE] |= WS_CHANGED | WS_SHOWN;
}

// 456: the origin of page variable 12.
void cmd_page_origin() {
  int32_t row = operand_integer(cmdregs.op1);
  int32_t col = operand_integer(cmdregs.op2);
  if (uint8_t* page = page_record(intvar[12])) {
    page[PG_ROW] = uint8_t(row);
    page[PG_COLUMN] = uint8_t(col);
  }
}

// 457: the window colour and the page colour of page variable 12, each when not 0.
void cmd_page_colours() {
  int32_t window = operand_integer(cmdregs.op1);
  int32_t page_colour = operand_integer(cmdregs.op2);
  if (uint8_t* page = page_record(intvar[12])) {
    if (window) page[PG_WINDOW_COLOUR] = uint8_t(window);
    if (page_colour) page[PG_COLOUR] = uint8_t(page_colour);
  }
}

const COMMAND_HANDLER window_commands[] = {
    cmd_show_page,       // 448 show page
    cmd_enter_window,    // 449 enter window [, into]
    cmd_move_window,     // 450 move window, into
    cmd_clear_fill,      // 451 clear windows with the fill character
    cmd_clear_blank,     // 452 clear windows with blanks
    cmd_chained_pages,   // 453 chained pop-up pages
    cmd_window_changed,  // 454 window changed -> indicator 122
    cmd_mark_window,     // 455 mark window changed and shown
    cmd_page_origin,     // 456 page origin row, column
    cmd_page_colours,    // 457 page colours window, page
};

}  // namespace

void show_chained_pages(int32_t first) {
  int32_t before = display.current_page;
  int32_t p = first;
  if (p == 0) {
    if (before == 0) return;
    p = before + 1;
  }
  while (p >= 1 && p <= intvar[IV_PAGE_COUNT]) {
    const uint8_t* page = page_record(p);
    if (!page || !(page[PG_FLAGS] & PAGE_CHAINED)) break;
    show_page_flush(p);
    int key = runtime_hooks.wait_input_event ? runtime_hooks.wait_input_event() : edit_key_reader();
    if (key != KN_F1) break;
    ++p;
  }
  show_page_flush(before);
}

void exec_window_command() {
  size_t i = size_t(cmdregs.command) - 448;
  if (i < std::size(window_commands)) window_commands[i]();
}

}  // namespace qx
