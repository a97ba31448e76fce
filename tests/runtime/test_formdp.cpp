// Windows without a screen: values written into windows by their type and read back, the
// window registers for windows without a slot, the report formatting of numbers and texts
// with its options, pad characters and national settings, and the checks of entered texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/natset.h"
#include "lib/termlist.h"
#include "runtime/entry.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "runtime/winfmt.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

using test::valstr_text;

// A program of windows with slots in an image buffer and one page that is not on the screen.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_interpreter();
    terminal.fill_char = '.';
    pages.assign(16 * 2, 0);
    prog.page_table = pages.data();
    prog.page_count = 1;
  }
  void TearDown() override {
    prog = PROGRAM_T{};
    natset_defaults();
  }

  // A window of `length` on page 1 with value type byte `type`; returns its number.
  int window(int length, uint8_t type, uint8_t options = 0, uint8_t state = 0, uint16_t input = 0) {
    int w = mem.add_window(type, input);
    uint8_t* r = &mem.windows[size_t(w) * 16];
    put_le16(r + WN_SLOT, uint16_t(image.size()));
    r[WN_OPTIONS] = options;
    r[WN_PAGE] = 1;
    r[WN_LENGTH] = uint8_t(length);
    r[WN_STATE] = state;
    r[WN_COLOUR] = 255;
    image.resize(image.size() + size_t(length), '.');
    return w;
  }
  void install() {
    mem.install();
    intvar[IV_WINDOW_COUNT] = prog.window_count;
    prog.image = image.data();
    prog.image_size = uint32_t(image.size());
  }
  std::string slot(int w) {
    const uint8_t* r = window_record(w);
    return std::string(reinterpret_cast<const char*>(prog.image + get_le16(r + WN_SLOT)), r[WN_LENGTH]);
  }

  test::MEMORY_PROGRAM_T mem;
  std::vector<uint8_t> image, pages;
};

uint8_t* number_of(const char* text) {
  static uint8_t n[NUMBER_SIZE];
  number_from_text(text, n);
  return n;
}

std::string number_text(const uint8_t* n) {
  char t[NUMBER_TEXT_SIZE];
  return number_to_text(n, t, -1, 8);
}

// Each value shown in its window and read back: the slot's text, then the value.
TEST_F(Windows, ValuesShownAndReadBack) {
  int w2 = window(10, 2);                  // a number with 2 decimals
  int wz = window(6, 2, 0x10);             // blank for zero
  int wd = window(8, WINDOW_TYPE_DATE);
  int wr = window(10, 3, 0, 0, WINDOW_INPUT_REAL);
  int wt = window(8, WINDOW_TYPE_TEXT);
  int wn = window(12, 2, 0x20, WS_SHOWN);  // a shown window with separators in its text
  install();

  select_window(w2);
  put_window_number(number_of("1234.567"));
  EXPECT_EQ(slot(w2), "   1234.56");  // decimals cut, not rounded
  get_window_number();
  EXPECT_EQ(number_text(acc.number), "1234.56000000");

  select_window(wz);
  put_window_number(number_of("0"));
  EXPECT_EQ(slot(wz), "      ");
  get_window_number();
  EXPECT_TRUE(number_is_zero(acc.number));

  uint8_t day[NUMBER_SIZE];
  text_to_date("02/29/92", day);
  select_window(wd);
  put_window_number(day);
  EXPECT_EQ(slot(wd), "02/29/92");
  get_window_number();
  EXPECT_EQ(number_compare(acc.number, day), 2);
  EXPECT_EQ(acc.type, VT_DATE);

  select_window(wr);
  put_window_real(2.5);
  EXPECT_EQ(slot(wr), "     2.500");
  get_window_real();
  EXPECT_EQ(acc.real, 2.5);

  select_window(wt);
  set_valstr_text("a twelve char");
  put_window_text();
  EXPECT_EQ(slot(wt), "a twelve");  // the first 8 characters shown and stored
  EXPECT_EQ(valstr_text(), "a twelve");
  set_valstr_text("  12");
  put_window_text();
  get_window_number();  // a text window reads as a value: the constant 12
  EXPECT_EQ(number_to_long(acc.number), 12);

  std::memcpy(prog.image + get_le16(window_record(wn) + WN_SLOT), "$1,234.50   ", 12);
  select_window(wn);
  get_window_number();
  EXPECT_EQ(number_text(acc.number), "1234.50000000");
  EXPECT_FALSE(error_pending());
}

// Window 0, a number outside the table (variable 29 stored larger) and a window that no page
// text placed act as length 0 on no page: nothing is stored and they read as empty.
TEST_F(Windows, WindowsWithoutASlot) {
  int w = window(5, WINDOW_TYPE_TEXT);
  install();
  uint8_t* r0 = window_record(0);
  r0[WN_LENGTH] = 200;  // record 0 as a file may hold it
  put_le16(r0 + WN_SLOT, 65000);
  intvar[IV_WINDOW_COUNT] = 40;
  for (int32_t number : {0, 2, 40, -1}) {
    clear_error();
    select_window(number);
    EXPECT_EQ(err_state.number, 12) << number;
    EXPECT_EQ(winreg.number, 0);
    EXPECT_EQ(winreg.length, 0);
    EXPECT_EQ(winreg.page, 0);
    EXPECT_EQ(current_window_slot(), nullptr);
    set_valstr_text("text");
    put_window_text();
    get_window_text();
    EXPECT_EQ(valstr_text(), "");
  }
  clear_error();
  // A slot word beyond the image buffer gives no slot either.
  put_le16(window_record(w) + WN_SLOT, uint16_t(image.size() - 2));
  select_window(w);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(winreg.length, 0);
  EXPECT_EQ(current_window_slot(), nullptr);
}

// The report formatting: number texts as long as the window, decorated by the options.
TEST_F(Windows, ReportNumberFormatting) {
  struct CASE_T {
    const char* number;
    int length, decimals;
    uint8_t options;
    char pad;
    char decimal;  // the national decimal character
    const char* expected;
  };
  const CASE_T cases[] = {
      {"1234567.5", 12, 2, 0x20, ' ', '.', "1,234,567.50"},
      {"1234567.5", 11, 2, 0x20, ' ', '.', " 1234567.50"},   // no room for the separators
      {"-1234567.5", 13, 2, 0x20, ' ', '.', "-1,234,567.50"},
      {"-1234567.5", 12, 2, 0x20, ' ', '.', " -1234567.50"},  // separators and sign do not fit
      {"123456", 8, 0, 0x20, ' ', '.', " 123,456"},
      {"1234", 6, 0, 0x80, ' ', '.', " 1234 "},
      {"-1234.5", 10, 2, 0x80, ' ', '.', "  1234.50-"},
      {"-1234.5", 8, 2, 0x80, ' ', '.', "1234.50-"},
      {"12.5", 8, 2, 0x40, ' ', '.', "  $12.50"},
      {"12.5", 5, 2, 0x40, ' ', '.', "12.50"},                // no room for the currency
      {"-12.5", 8, 2, 0x40, ' ', '.', " -$12.50"},
      {"-1234.5", 12, 2, 0x60, ' ', '.', "  -$1,234.50"},
      {"-1234.5", 12, 2, 0xE0, ' ', '.', "  $1,234.50-"},
      {"12.5", 8, 2, 0x00, '*', '.', "***12.50"},
      {"-12.5", 8, 2, 0x00, '*', '.', "-**12.50"},
      {"12.5", 8, 2, 0x40, '*', '.', "**$12.50"},
      {"1234567.5", 12, 2, 0x20, ' ', ',', "1.234.567,50"},
      {"-7.25", 6, 2, 0x00, ' ', ',', " -7,25"},
      {"0", 4, 0, 0x10, ' ', '.', "   0"},                   // blank-for-zero is the window's
  };
  int w = window(20, 2);
  install();
  for (const CASE_T& c : cases) {
    natset_defaults();
    uint8_t n[NUMBER_SIZE];
    std::memcpy(n, number_of(c.number), NUMBER_SIZE);
    natset().decimal_separator = c.decimal;
    natset().thousands_separator = c.decimal == ',' ? '.' : ',';
    uint8_t* r = window_record(w);
    r[WN_LENGTH] = uint8_t(c.length);
    r[WN_OPTIONS] = c.options;
    r[WN_STATE] = 3;
    prog.pads[3] = c.pad;
    select_window(w);
    begin_window_format();
    char text[32];
    number_to_text(n, text, c.length, c.decimals);
    set_valstr_text(text);
    format_report_number();
    EXPECT_EQ(valstr_text(), c.expected) << c.number << " in " << c.length << " options " << int(c.options);
  }
  // A text written with "." gets the national decimal character unless separators are asked.
  natset().decimal_separator = ',';
  uint8_t* r = window_record(w);
  r[WN_OPTIONS] = 0;
  prog.pads[3] = ' ';
  r[WN_LENGTH] = 6;
  select_window(w);
  begin_window_format();
  set_valstr_text("  2.50");
  format_report_number();
  EXPECT_EQ(valstr_text(), "  2,50");
}

TEST_F(Windows, ReportTextFormatting) {
  const struct { const char* text; int length; uint8_t options; char pad; const char* expected; } cases[] = {
      {"abc", 6, 0, ' ', "abc   "},
      {"abcdefgh", 6, 0, ' ', "abcdef"},
      {"abc  ", 6, 0, '-', "abc---"},
      {"ab c", 6, 0x08, '.', "AB C.."},
      {"", 3, 0, '#', "###"},
  };
  int w = window(10, WINDOW_TYPE_TEXT);
  install();
  for (const auto& c : cases) {
    uint8_t* r = window_record(w);
    r[WN_LENGTH] = uint8_t(c.length);
    r[WN_OPTIONS] = c.options;
    r[WN_STATE] = 5;
    prog.pads[5] = c.pad;
    select_window(w);
    begin_window_format();
    set_valstr_text(c.text);
    format_report_text();
    EXPECT_EQ(valstr_text(), c.expected) << c.text;
  }
  select_window(w);
  blank_window_text();
  EXPECT_EQ(valstr_text(), std::string(size_t(window_record(w)[WN_LENGTH]), ' '));
}

// clean_number_text keeps the characters of a number after the leading blanks, up to a blank.
TEST_F(Windows, CleanNumberText) {
  const struct { const char* in; const char* out; } cases[] = {
      {"  $1,234.50  x", "1234.50"}, {"-12e3", "-12e3"}, {"1 2", "1"}, {"", ""}, {"abc", ""},
  };
  for (const auto& c : cases) {
    char t[32];
    std::strcpy(t, c.in);
    clean_number_text(t);
    EXPECT_STREQ(t, c.out) << c.in;
  }
}

// validate_window: the check list is a substring test of the padded text, the required option
// refuses blanks and an empty text, the range holds numbers and reals (integers pass), and
// check data outside the data area in use is error 35.
TEST_F(Windows, Validation) {
  uint16_t list = mem.add_string(30, "Merano  Verona  Innsbruck");
  uint8_t low[NUMBER_SIZE], high[NUMBER_SIZE];
  number_from_text("-100", low);
  number_from_text("100", high);
  uint16_t range = mem.add_number(low);
  mem.add_number(high);
  uint16_t real_range = mem.add_real(0.5);
  mem.add_real(1.5);
  int w = window(8, WINDOW_TYPE_TEXT);
  install();
  auto check = [&](uint8_t kind_and_options, uint16_t data, const char* text, int type, const char* value) {
    clear_error();
    uint8_t* r = window_record(w);
    r[WN_OPTIONS] = kind_and_options;
    put_le16(r + WN_DATA, data);
    select_window(w);
    acc.type = int16_t(type);
    if (type == VT_NUMBER) number_from_text(value, acc.number);
    if (type == VT_REAL) acc.real = std::atof(value);
    if (type == VT_INTEGER) acc.integer = std::atoi(value);
    return validate_window(kind_and_options, type != VT_STRING, text) ? err_state.number : 0;
  };
  EXPECT_EQ(check(2, list, "Verona  ", VT_STRING, ""), 0);
  EXPECT_EQ(check(2, list, "Rome    ", VT_STRING, ""), 15);
  EXPECT_EQ(check(2, list, "a  Vero", VT_STRING, ""), 15);
  EXPECT_EQ(check(2, list, "o  Vero", VT_STRING, ""), 0);  // any substring passes
  EXPECT_EQ(check(0x04, 0, "        ", VT_STRING, ""), 13);
  EXPECT_EQ(check(0x04, 0, "", VT_STRING, ""), 13);
  EXPECT_EQ(check(0x04, 0, "x       ", VT_STRING, ""), 0);
  EXPECT_EQ(check(3, range, "", VT_NUMBER, "100"), 0);
  EXPECT_EQ(check(3, range, "", VT_NUMBER, "100.01"), 17);
  EXPECT_EQ(check(3, range, "", VT_NUMBER, "-101"), 17);
  EXPECT_EQ(check(3, range, "", VT_INTEGER, "5000"), 0);  // an integer is not range-checked
  EXPECT_EQ(check(3, real_range, "", VT_REAL, "1.25"), 0);
  EXPECT_EQ(check(3, real_range, "", VT_REAL, "1.75"), 17);
  // Outside the data area in use: a list or range word past its end.
  const uint16_t past = uint16_t(mem.data.size() + 10);
  EXPECT_EQ(check(2, past, "Verona  ", VT_STRING, ""), 35);
  EXPECT_EQ(check(3, uint16_t(mem.data.size() - 4), "", VT_NUMBER, "1"), 35);
  EXPECT_EQ(check(3, 0, "", VT_NUMBER, "1"), 35);
}

// The entry forms' checked store: the text converted and validated like entry; an invalid
// text runs the error trap (a negative label: indicator 127) and the slot stays as it was.
TEST_F(Windows, CheckedStore) {
  uint8_t low[NUMBER_SIZE], high[NUMBER_SIZE];
  number_from_text("1", low);
  number_from_text("9", high);
  uint16_t range = mem.add_number(low);
  mem.add_number(high);
  int w = window(6, 0, 3);
  install();
  put_le16(window_record(w) + WN_DATA, range);
  intvar[IV_ERROR_LABEL] = -1;
  decoded.value = w;
  EXPECT_EQ(store_window_text_checked("5"), 0);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(number_to_long(acc.number), 5);
  EXPECT_EQ(store_window_text_checked("12"), 1);
  EXPECT_EQ(err_state.number, 17);
  EXPECT_EQ(indicator[IND_ERROR_TRAPPED], 1);
  EXPECT_EQ(slot(w), "......");
}

}  // namespace
}  // namespace qx
