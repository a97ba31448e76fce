// Window selection and colours, writing and reading windows, and the page display. Every
// place in the image buffer is checked against the buffer before it is touched: a window
// without a slot there acts as length 0 on no page.
#include "runtime/formdp.h"

#include <cstring>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/natset.h"
#include "lib/realfmt.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"
#include "runtime/rthooks.h"

namespace qx {

// A copy of the selected window's record fields, filled by select_window. Colour, state and
// options are read from the record at each use, but a changed length, slot, type or page takes
// effect here after the next select_window.
WINDOW_REGS_T winreg;
// take_page_colours sets the window colour and the drawing routine sets the row before any page
// text goes out; show_page_text then moves the row on, counted from the top of the screen and not
// of the page.
PAGE_REGS_T pagereg;

namespace {

// The text position of a non-resident page counts blocks of this size, so 3 means byte 384 of the
// file. For a resident page the same field is a plain byte offset in the image buffer.
constexpr int64_t BLOCK = 128;
constexpr int COLOUR_NEXT = 255;  // a colour byte that defers to the next level

// The page record of page p when the page table in memory has it.
uint8_t* page_of(int p) { return page_record(p); }

// The page a window record names, 0 when the byte names no page of the table.
int record_page(const uint8_t* record) {
  int p = record[WN_PAGE];
  return page_of(p) ? p : 0;
}

// The cast keeps fill characters above 127 comparable where char is signed.
bool is_fill(char c) { return c == ' ' || uint8_t(c) == terminal.fill_char; }

// valstr cut or padded with blanks to n characters.
void fit_valstr(int n) {
  // One byte of the accumulator string stays free for the terminating zero.
  if (n > int(acc_string_size) - 1) n = int(acc_string_size) - 1;
  if (valstr_length < n) std::memset(valstr + valstr_length, ' ', size_t(n - valstr_length));
  valstr[n] = '\0';
  valstr_length = uint16_t(n);
}

void set_window_state(uint8_t set, uint8_t keep) {
  uint8_t* r = current_window_record();
  // Keeps the bits in `keep`, then adds `set`: with WS_KEEP and WS_SHOWN a state of 0x45 becomes
  // 0x85, so the changed bit goes and the pad index 5 stays.
  if (r) r[WN_STATE] = uint8_t((r[WN_STATE] & keep) | set);
}

// The window's place on the screen: the page origin plus the window's row and column.
void goto_window_place(const uint8_t* record) {
  screen_goto_fwd(display.origin_row + record[WN_ROW], display.origin_col + record[WN_COLUMN]);
}

// Writes the window's slot text (or valstr) at its place in `colour`, the attribute back.
void write_window_at_place(const uint8_t* text, int colour) {
  // Callers must have found a slot first. select_window gives a length above 0 only to a window
  // with a record, so the record is not null here.
  const uint8_t* r = current_window_record();
  int previous = screen.attribute;
  if (colour != previous) screen_set_attribute_fwd(colour);
  goto_window_place(r);
  screen_write_fwd(text, winreg.length);
  if (screen.attribute != previous) screen_set_attribute_fwd(previous);
}

// The window's colour, with the forced colour taking the current attribute.
int applied_colour() {
  uint8_t* r = current_window_record();
  if (!r) return screen.attribute;
  if (display.forced_colour) {
    // The forced colour is stored in the record, so the window keeps it after forcing is switched
    // off.
    r[WN_COLOUR] = uint8_t(screen.attribute);
    return screen.attribute;
  }
  return window_colour(r);
}

}  // namespace

// ---- selection and colours ----

void select_window(int32_t number) {
  // Cleared before the checks, so that an early return leaves length 0 and page 0 and nothing of
  // the window selected before.
  winreg = WINDOW_REGS_T{};
  if (number < 1 || number > intvar[IV_WINDOW_COUNT] || number > prog.window_count ||
      !window_record(number)) {
    set_error(12);
    number = 0;
  }
  intvar[7] = number;
  display.current_window = number;
  winreg.number = number;
  // Window 0 may take a type from its record, if the table has one, but no length, slot or page.
  const uint8_t* r = window_record(number);
  if (!r) return;
  winreg.type = r[WN_TYPE];
  if (number == 0) return;
  uint32_t slot = get_le16(r + WN_SLOT);
  int length = r[WN_LENGTH];
  // Added in 64 bits so the sum cannot wrap. Slot 100 with length 30 in a buffer of 120 bytes ends
  // at 130 and gets length 0; an end equal to the size is accepted.
  if (!prog.image || uint64_t(slot) + uint64_t(length) > prog.image_size) length = 0;
  winreg.length = length;
  winreg.slot = slot;
  winreg.page = length > 0 ? record_page(r) : 0;
}

uint8_t* current_window_record() { return winreg.number > 0 ? window_record(winreg.number) : nullptr; }

uint8_t* current_window_slot() {
  // Tested again at each use against the present image buffer, which need not be the one the
  // window was selected with.
  if (winreg.length <= 0 || !prog.image || uint64_t(winreg.slot) + uint64_t(winreg.length) > prog.image_size)
    return nullptr;
  return prog.image + winreg.slot;
}

// Without the test for 0, a window without a page would count as visible whenever no page is
// current.
int page_is_current(int page) { return page > 0 && page == display.current_page; }

int window_colour(const uint8_t* record) {
  int c = record[WN_COLOUR];
  if (c != COLOUR_NEXT) return c;
  const uint8_t* p = page_of(record[WN_PAGE]);
  if (p && p[PG_WINDOW_COLOUR] != COLOUR_NEXT) return p[PG_WINDOW_COLOUR];
  return display.window_colour;
}

void apply_window_colour() {
  // Called before the page test because it may store the forced colour in the record, which has to
  // happen for a window on another page too.
  int colour = applied_colour();
  if (colour != screen.attribute && page_is_current(winreg.page)) screen_set_attribute_fwd(colour);
}

// ---- writing ----

void put_window_text_in(int colour) {
  // Done even when the window has no slot: valstr then comes back empty, since the length is 0.
  fit_valstr(winreg.length);
  uint8_t* slot = current_window_slot();
  if (!slot) return;
  // A colour given by the caller bypasses the forced colour, and the record's colour stays as it
  // was.
  if (colour == 0) colour = applied_colour();
  if (page_is_current(winreg.page) && winreg.length >= 1) {
    clear_error_line();
    write_window_at_place(reinterpret_cast<const uint8_t*>(valstr), colour);
  }
  set_window_state(WS_SHOWN, WS_KEEP);
  // The slot is written whether or not the page is on the screen; a page drawn later takes its
  // window contents from here.
  std::memcpy(slot, valstr, size_t(winreg.length));
}

void put_window_text() { put_window_text_in(0); }

void put_window_string() {
  // Takes the length from the text itself, for callers that filled valstr without setting
  // valstr_length.
  valstr_length = uint16_t(strnlen(valstr, acc_string_size - 1));
  put_window_text();
}

void put_window_text_flush() {
  put_window_text();
  screen_flush();
}

void store_window_slot() {
  fit_valstr(winreg.length);
  uint8_t* slot = current_window_slot();
  if (!slot) return;
  std::memcpy(slot, valstr, size_t(winreg.length));
  set_window_state(WS_SHOWN, WS_KEEP);
}

void redisplay_window() {
  uint8_t* slot = current_window_slot();
  if (!slot) return;
  if (page_is_current(winreg.page)) {
    clear_error_line();
    write_window_at_place(slot, applied_colour());
  } else if (display.forced_colour) {
    // Called only for its side effect of storing the current attribute in the record; nothing is
    // drawn.
    applied_colour();
  }
  set_window_state(WS_SHOWN, WS_KEEP);
}

void put_window_number(const uint8_t* number) {
  const uint8_t* r = current_window_record();
  uint8_t options = r ? r[WN_OPTIONS] : 0;
  // The window length comes from one byte, so a text of full width has at most 255 characters and
  // fits with its zero.
  char text[256];
  text[0] = '\0';
  // The empty text is still put in the window, where padding turns it into blanks that overwrite
  // the old value.
  if ((options & 0x10) && number_is_zero(number)) {
    // nothing for a zero
  } else if (winreg.type == WINDOW_TYPE_DATE) {
    date_to_text(number, text, sizeof text);
  } else {
    // Type 2 gives two decimals; types above 128, such as 255 for text, give none.
    int decimals = winreg.type <= 128 ? winreg.type : 0;
    number_to_text(number, text, winreg.length, decimals);
  }
  set_valstr_text(text);
  put_window_text();
}

void put_window_real(double x) {
  if (winreg.type == WINDOW_TYPE_DATE) {
    uint8_t n[NUMBER_SIZE];
    number_from_double(x, n);
    put_window_number(n);
    return;
  }
  const uint8_t* r = current_window_record();
  uint8_t options = r ? r[WN_OPTIONS] : 0;
  char text[REAL_MAX_WIDTH + 1];
  text[0] = '\0';
  // A window of length 0 skips the conversion, so it cannot raise an error from the real text.
  if (!((options & 0x10) && x == 0) && winreg.length > 0)
    real_to_text(x, text, winreg.length, winreg.type);
  set_valstr_text(text);
  put_window_text();
}

void put_window_value() {
  switch (acc.type) {
    case VT_STRING: put_window_text(); break;
    case VT_NUMBER:
    case VT_DATE: put_window_number(acc.number); break;
    case VT_REAL: put_window_real(acc.real); break;
    default: {  // integers and indicators through a number
      uint8_t n[NUMBER_SIZE];
      number_from_long(acc.integer, n);
      put_window_number(n);
      break;
    }
  }
}

// ---- reading ----

void get_window_text() {
  const uint8_t* slot = current_window_slot();
  // Without a slot n is 0 and valstr becomes empty. Only the tail is trimmed, so leading blanks
  // stay, and a slot of nothing but fill reads as empty.
  size_t n = slot ? size_t(winreg.length) : 0;
  while (n > 0 && is_fill(char(slot[n - 1]))) --n;
  set_valstr(reinterpret_cast<const char*>(slot ? slot : reinterpret_cast<const uint8_t*>("")), n);
  acc.type = VT_STRING;
}

// Works in place because the write position never passes the read position. With "." as decimal
// character, " 1,234.50 kg" becomes "1234.50": the comma is dropped and the blank before "kg" ends
// the scan.
void clean_number_text(char* text) {
  char* in = text;
  while (*in == ' ') ++in;
  char* out = text;
  const char decimal = natset().decimal_separator;
  for (; *in && *in != ' '; ++in) {
    char c = *in;
    if ((c >= '0' && c <= '9') || c == '-' || c == decimal || c == 'e' || c == 'E') *out++ = c;
  }
  *out = '\0';
}

void get_window_number() {
  get_window_text();
  const uint8_t* r = current_window_record();
  if (winreg.type == WINDOW_TYPE_DATE) {
    text_to_date(valstr, acc.number);
  } else if (winreg.type > 128) {
    text_to_value(valstr, VT_NUMBER);
  } else {
    // Cleaning waits until one of the top three state bits is set, among them shown and changed;
    // before that the slot's text is parsed as it stands.
    if (r && (r[WN_STATE] & 0xE0)) clean_number_text(valstr);
    number_from_text(valstr, acc.number);
  }
  // Set last, because get_window_text has left the type as string.
  acc.type = winreg.type == WINDOW_TYPE_DATE ? VT_DATE : VT_NUMBER;
}

void get_window_real() {
  get_window_text();
  if (winreg.type == WINDOW_TYPE_DATE) {
    uint8_t n[NUMBER_SIZE];
    text_to_date(valstr, n);
    acc.real = number_to_double(n);
  } else if (winreg.type == WINDOW_TYPE_TEXT) {
    text_to_value(valstr, VT_REAL);
  } else {
    acc.real = text_to_real(valstr);
  }
  acc.type = VT_REAL;
}

void get_window_value() {
  // The readers overwrite acc.type, so the requested type is saved and put back at the end. A
  // number read from a date window thus stays VT_NUMBER.
  int type = acc.type;
  switch (type) {
    case VT_STRING: get_window_text(); break;
    case VT_NUMBER:
    case VT_DATE: get_window_number(); break;
    case VT_REAL: get_window_real(); break;
    default:
      get_window_number();
      acc.integer = number_to_long(acc.number);
      break;
  }
  acc.type = int16_t(type);
}

// ---- pages ----

POOLED_FILE_T* page_text_file() { return &prog.file; }

// The block belongs to the caller, who frees it with mem_free as show_disk_text does.
uint8_t* read_page_text(int p, size_t* length) {
  *length = 0;
  const uint8_t* r = page_of(p);
  if (!r) return nullptr;
  size_t n = get_le16(r + PG_LENGTH);
  uint8_t* text = nullptr;
  if (!mem_alloc(&text, n + 1)) {
    char check[80];
    internal_check_text(check, sizeof check, "formdp", 168, "pageptr");
    internal_error(check);
  }
  // Starts as failed, so a closed program file ends in error 30 like a failed read; a page of
  // length 0 succeeds without touching the file.
  uint8_t status = 255;
  if (n && prog.file_open)
    file_read_at(page_text_file(), text, &status, n, int64_t(get_le16(r + PG_TEXT)) * BLOCK);
  else if (!n)
    status = 0;
  if (status) {
    mem_free(&text);
    set_error(30);
    return nullptr;
  }
  text[n] = 0;
  *length = n;
  return text;
}

// For "ab\ncd" it writes "ab", moves to the next row at the origin column and writes "cd". The
// cursor stays after the last run, so a following window slot or piece of text continues on the
// same row.
void show_page_text(const uint8_t* text, size_t length) {
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != '\n') continue;
    if (i > start) screen_write_fwd(text + start, int(i - start));
    ++pagereg.row;
    screen_goto_fwd(pagereg.row, display.origin_col);
    start = i + 1;
  }
  if (length > start) screen_write_fwd(text + start, int(length - start));
}

namespace {

// A window's slot written in its colour on the page (nothing for a window without one).
void show_window_slot(int w) {
  // Reads the record directly rather than through select_window, so drawing a page leaves the
  // current window and variable 7 alone.
  const uint8_t* r = window_record(w);
  if (!r || w < 1) return;
  uint32_t slot = get_le16(r + WN_SLOT), n = r[WN_LENGTH];
  if (n == 0 || !prog.image || uint64_t(slot) + n > prog.image_size) return;
  int colour = r[WN_COLOUR];
  if (colour == COLOUR_NEXT) colour = pagereg.window_colour;
  screen_set_attribute_fwd(colour);
  screen_write_fwd(prog.image + slot, int(n));
  // Back to the page colour, because the page text after the window is written without setting an
  // attribute.
  screen_set_attribute_fwd(display.page_colour);
}

// A resident page: its text in the image buffer, the windows' slots inside it in order.
void show_resident_text(const uint8_t* page) {
  uint32_t offset = get_le16(page + PG_TEXT), length = get_le16(page + PG_LENGTH);
  if (!prog.image || uint64_t(offset) + length > prog.image_size) return;
  uint32_t at = offset, end = offset + length;
  int first = get_le16(page + PG_FIRST_WINDOW), last = get_le16(page + PG_LAST_WINDOW);
  if (last > prog.window_count) last = prog.window_count;
  for (int w = first < 1 ? 1 : first; w <= last; ++w) {
    const uint8_t* r = window_record(w);
    uint32_t slot = get_le16(r + WN_SLOT), n = r[WN_LENGTH];
    // Windows have to follow each other in slot order. One that starts before `at` or passes the
    // end is skipped; otherwise the unsigned slot - at below could wrap to a huge length.
    if (n == 0 || slot < at || uint64_t(slot) + n > end) continue;
    // With text at 100, length 50 and a window of 5 at slot 110, this writes bytes 100 to 109, the
    // slot covers 110 to 114, and the text goes on at 115.
    show_page_text(prog.image + at, slot - at);
    show_window_slot(w);
    at = slot + n;
  }
  show_page_text(prog.image + at, end - at);
}

// A non-resident page: its text read from the program file; each "_" run stands for the
// next window, whose length is skipped in the text.
void show_disk_text(int p, const uint8_t* page) {
  size_t length = 0;
  uint8_t* text = read_page_text(p, &length);
  if (!text) return;
  int w = get_le16(page + PG_FIRST_WINDOW), last = get_le16(page + PG_LAST_WINDOW);
  size_t at = 0, start = 0;
  while (at < length) {
    // Once the page's windows are used up, a further "_" is ordinary text.
    if (text[at] != '_' || w > last) {
      ++at;
      continue;
    }
    show_page_text(text + start, at - start);
    const uint8_t* r = window_record(w);
    size_t n = r && w >= 1 ? r[WN_LENGTH] : 0;
    show_window_slot(w);
    ++w;
    // Moves on by the window's length, not by counting underscores, and stops at the text's end. A
    // window of length 0 leaves `at` in place, but w has advanced, so the loop still ends.
    at = n < length - at ? at + n : length;
    start = at;
  }
  show_page_text(text + start, length - start);
  mem_free(&text);
}

}  // namespace

namespace {

// The page's colours become the current ones.
void take_page_colours(const uint8_t* page) {
  display.page_colour = page[PG_COLOUR] == COLOUR_NEXT ? 2 : page[PG_COLOUR];
  screen_set_attribute_fwd(display.page_colour);
  // Resolved once per page, so that show_window_slot needs no page lookup for a window that defers
  // its colour.
  pagereg.window_colour =
      page[PG_WINDOW_COLOUR] == COLOUR_NEXT ? display.window_colour : page[PG_WINDOW_COLOUR];
}

void show_text_of(int p, const uint8_t* page) {
  if (page[PG_FLAGS] & PAGE_RESIDENT) show_resident_text(page);
  else show_disk_text(p, page);
}

}  // namespace

void draw_page_in_window(int p) {
  const uint8_t* page = page_of(p);
  if (!page) return;
  int remembered = screen.attribute;
  // The page stays current afterwards, but variable 9 is left unchanged, unlike in show_page.
  display.current_page = p;
  display.origin_col = display.origin_row = 0;
  take_page_colours(page);
  screen_goto_fwd(0, 0);
  pagereg.row = 0;
  if (get_le16(page + PG_LENGTH) > 0) show_text_of(p, page);
  screen_set_attribute_fwd(remembered);
}

void display_page() {
  int p = display.current_page;
  const uint8_t* page = page_of(p);
  if (!page) return;
  int remembered = screen.attribute;
  clear_error_line();
  display.origin_col = page[PG_COLUMN];
  display.origin_row = page[PG_ROW];
  take_page_colours(page);
  // A 255 in either coordinate means a full-screen page: the origin becomes 0,0 and the screen is
  // cleared first.
  if (page[PG_COLUMN] == 255 || page[PG_ROW] == 255) {
    display.origin_col = display.origin_row = 0;
    // Set before screen_clear so that the cleared area takes the page's colour.
    screen.clear_attribute = display.page_colour;
    screen_clear();
    screen_set_attribute_fwd(display.page_colour);
  } else {
    screen_goto_fwd(display.origin_row, display.origin_col);
  }
  pagereg.row = display.origin_row;
  if (p != intvar[9] && get_le16(page + PG_LENGTH) > 0) show_text_of(p, page);
  screen_set_attribute_fwd(remembered);
}

void show_page(int32_t n) {
  if (!page_of(n)) return;
  if (n == display.current_page && n == intvar[9]) return;
  display.current_page = n;
  display_page();
  // Must follow display_page, which leaves out the text when the page already equals variable 9.
  intvar[9] = n;
}

void show_page_flush(int32_t n) {
  show_page(n);
  screen_flush();
}

// ---- the operand layer's window hooks ----

namespace {

// Like the other hooks it leaves window w selected, so winreg and variable 7 change with each
// window operand.
void hook_load_text(int w) {
  select_window(w);
  get_window_text();
}

void hook_store_text(int w) {
  select_window(w);
  put_window_text_flush();
}

void hook_load_number(int w, int type) {
  select_window(w);
  get_window_number();
  // The operand's type replaces the number or date type that the window gave.
  acc.type = int16_t(type);
}

// The operand type is ignored, since the window's own type decides the format.
void hook_store_number(int w, int) {
  select_window(w);
  put_window_number(acc.number);
  screen_flush();
}

void hook_load_real(int w) {
  select_window(w);
  get_window_real();
}

void hook_store_real(int w) {
  select_window(w);
  put_window_real(acc.real);
  screen_flush();
}

}  // namespace

void install_window_hooks() {
  runtime_hooks.load_window_text = hook_load_text;
  runtime_hooks.store_window_text = hook_store_text;
  runtime_hooks.load_window_number = hook_load_number;
  runtime_hooks.store_window_number = hook_store_number;
  runtime_hooks.load_window_real = hook_load_real;
  runtime_hooks.store_window_real = hook_store_real;
}

}  // namespace qx
