// ProgramBuilder: writes compiled program files (.VRX) for tests, fixtures and the demo.
// It lays out header, page texts, page and window tables, data area, argument lists,
// instructions and the debug-symbol index on 128-byte blocks, and checks what it writes
// (window runs, labels, offsets, expression balance, field sizes) unless told not to.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/vrx/vrxcode.h"

namespace qx::vrx {

// Storage classes of an operand descriptor (bits 0-3 of its type byte).
enum : uint8_t {
  SC_NONE = 0, SC_FIELD_TEXT = 1, SC_FIELD_NUMBER = 2, SC_WINDOW_TEXT = 3,
  SC_WINDOW_NUMBER = 4, SC_STRING = 5, SC_NUMBER = 6, SC_IMMEDIATE = 7, SC_VARIABLE = 8,
  SC_REAL = 11, SC_EXPRESSION = 12, SC_WINDOW_REAL = 13, SC_SLOT = 14,
};
constexpr uint8_t OPERAND_INDIRECT = 0x80;

// A label: an instruction number that may be referred to before it is bound.
struct Label { int id = -1; };

// A 3-byte operand descriptor, possibly still waiting for a label's instruction number or
// carrying an argument list's offset.
struct Operand_T {
  uint16_t value = 0;
  uint8_t type = 0;   // bits 0-3 storage class, bits 4-6 value type, bit 7 indirect
  int label = -1;     // >= 0: value is this label's instruction number when built
  int arglist = -1;   // >= 0: value is the offset of this argument list
  uint8_t storage_class() const { return type & 0x0F; }
  uint8_t value_type() const { return (type >> 4) & 7; }
};

// Operand makers.
Operand_T op_none();
Operand_T op_raw(uint8_t b0, uint8_t b1, uint8_t b2);
Operand_T op_int(int32_t value);                    // immediate integer (class 7)
Operand_T op_label(Label l);                        // immediate: the label's instruction number
Operand_T op_var(uint16_t number);                  // integer / system / key-map variable
Operand_T op_ind(uint8_t indicator, bool negated = false);  // indicator reference
Operand_T op_field(uint8_t file, uint8_t field, uint8_t vt = VT_STRING);  // class 1 or 2
Operand_T op_window(uint16_t window, uint8_t sc, uint8_t vt);
Operand_T op_data(uint16_t offset, uint8_t sc, uint8_t vt);
Operand_T op_slot(int16_t v, uint8_t vt);
// Condition byte of an instruction: indicator 1..127 (or 0 negated), bit 7 negation.
uint8_t cond(uint8_t indicator, bool negated = false);

// One page: its text, placement and colours. Windows are added with add_window.
struct Page_T {
  std::string text;        // "_" runs mark the windows; "\n" starts the next row
  bool resident = true;
  bool chained = false;    // chained pop-up page
  uint8_t object_bits = 0; // bits 2-7 of the flags byte
  uint8_t column = 255, row = 255;   // origin; 255 = clear the screen, start at 0,0
  uint8_t window_colour = 255, colour = 255;
  int lines = -1;          // -1: counted from the text
  int width = -1;          // -1: longest text row
};

// Window check kinds (bits 0-1 of the options byte).
enum : uint8_t { CHECK_NONE = 0, CHECK_TOTAL = 1, CHECK_LIST = 2, CHECK_RANGE = 3 };
// Display and check options (options byte, bits 2-7).
enum : uint8_t {
  WOPT_REQUIRED = 0x04, WOPT_UPPER = 0x08, WOPT_BLANK_ZERO = 0x10, WOPT_THOUSANDS = 0x20,
  WOPT_CURRENCY = 0x40, WOPT_SIGN_AFTER = 0x80,
};
constexpr uint8_t WTYPE_TEXT = 255, WTYPE_DATE = 128;
constexpr uint16_t WINPUT_NUMERIC = 0x0002, WINPUT_REAL = 0x8000;

struct Window_T {
  uint8_t type = WTYPE_TEXT;  // 255 text, 128 date, 0..127 decimals, 129 real in exponent form
  int length = 0;             // 0: the rest of the "_" run at the window's place
  bool zero_length = false;   // a window of length 0 (the checks refuse it)
  int row = -1, column = -1;  // -1: taken from the page text
  uint8_t options = 0;        // check kind in bits 0-1 and the WOPT_ bits
  uint8_t editor = 0;         // field-editor options (byte 5)
  uint16_t input = 0;         // word 6: WINPUT_NUMERIC, WINPUT_REAL
  uint8_t centre = 0;         // byte 8
  uint8_t colour = 255;
  uint8_t state = 0;          // bits 0-2 pad-character index
  uint16_t data = 0;          // data-area offset of the total variable, check list or range
};

// Tools whose UI programs the builder can write: their compiler revisions, and the check of
// the start-up lines: object commands and command 134 for QXQUERY and QXMAINT; commands 1
// (static text), 2 (error text), 134, 456 and 457 for QXSORT.
enum Tool { TOOL_NONE = 0, TOOL_QXQUERY = 111, TOOL_QXMAINT = 104, TOOL_QXSORT = 103 };

class ProgramBuilder {
 public:
  ProgramBuilder();

  // Header. The name is the title text before its first ",".
  void set_name(const std::string& name) { name_ = name; }
  void set_title(const std::string& title) { title_ = title; }
  void set_revision(int32_t revision) { revision_ = revision; }
  void set_versions(uint16_t a, uint16_t b, uint16_t c) { versions_[0] = a; versions_[1] = b; versions_[2] = c; }
  void set_format_mark(uint8_t mark) { mark_ = mark; }
  void set_version_flag(uint8_t flag) { version_flag_ = flag; }
  // A header long at `offset` (0x50..0x98, multiple of 4) that the builder does not fill
  // itself; records a problem for an offset the builder owns.
  void set_header_long(int offset, int32_t value);
  void set_error_label(Label l) { error_label_ = l.id; error_value_ = 0; }
  void set_error_value(int32_t v) { error_label_ = -1; error_value_ = v; }  // e.g. -1: flag only
  void set_find_label(Label l) { find_label_ = l.id; }
  // Key label `index` 0..21 (0 any key, n key index n; 20 and 21 the return-stack words).
  void set_key_label(int index, Label l);
  void set_key_value(int index, int16_t v);
  void set_pads(const std::string& eight);  // the eight pad characters (cut or blank-padded)
  // Tool UI program: its revision and the start-up line checks.
  void set_tool(Tool t);
  // Argument lists in the data area (the header's argument-list size 0) instead of their own
  // area. Must be chosen before the first list is added.
  void set_args_in_data_area(bool yes);
  // Checks off: malformed files for failure tests.
  void set_unchecked(bool yes) { unchecked_ = yes; }

  // Pages and windows. Results are 1-based page and window numbers.
  int add_page(const Page_T& page);
  int add_window(int page, const Window_T& window);
  // A QXMAINT text page: non-resident, no windows, records of length + 1 bytes written so that
  // the reader returns each text exactly. Text i of the page is number ((page-1) << 12) | i.
  int add_text_page(uint8_t length, const std::vector<std::string>& texts);
  static uint16_t text_number(int page, int index) { return uint16_t(((page - 1) << 12) | index); }

  // Data area. Each returns the operand offset of the item by the data-area conventions.
  uint16_t add_string(int capacity, const std::string& text);  // cap at o-2, length o-1
  uint16_t add_number(const std::string& text);                // 12 bytes from o-1
  uint16_t add_date(int32_t day_number);                       // 12 bytes from o-1
  uint16_t add_real(double value);                             // 8 bytes from o-1
  uint16_t add_range(const std::string& low, const std::string& high);  // 24 bytes from o-1
  uint16_t add_real_range(double low, double high);            // 16 bytes from o-1
  uint16_t add_expression(const Expr& code);                   // code words from o-1
  uint16_t add_bytes(const std::vector<uint8_t>& bytes);       // offset of the first byte
  int data_size() const { return int(data_.size()); }

  // Argument lists: a count byte and the operand descriptors; the result is its offset.
  int add_arglist(const std::vector<Operand_T>& operands);
  Operand_T op_list(int arglist_offset);  // immediate operand naming the list

  // Labels and instructions.
  Label new_label(const std::string& name = "");
  void bind(Label l);  // the label names the next instruction added
  int next_instruction() const { return int(code_.size()) + 1; }
  int add(uint16_t command, Operand_T op1 = {}, Operand_T op2 = {},
          std::vector<uint8_t> conditions = {});
  // Entry command (bit 15) with its flag bits, field operand and window operand.
  int add_entry(uint16_t flags, Operand_T field, Operand_T window,
                std::vector<uint8_t> conditions = {});
  // Indicator command (bit 14): target indicator, negation, operation 0..63.
  int add_indicator(uint8_t target, bool negate, uint8_t operation, Operand_T op1,
                    Operand_T op2, std::vector<uint8_t> conditions = {});

  // QXSORT's text tables: static text n (0..19) and error text n (500..549), as start-up
  // lines 1 and 2 whose operand 2 is a string constant of the data area.
  int add_sort_text(int n, const std::string& text);
  int add_sort_error_text(int n, const std::string& text);

  // Debug symbols: a name with its value text; number >= 0 enters it in the number table.
  void add_symbol(const std::string& name, const std::string& value, int number = -1);

  // Bytes written over the finished file (after the checks): malformed files on purpose.
  void patch(size_t file_offset, const std::vector<uint8_t>& bytes);

  // Lays out and checks the program. On success `out` holds the file and the result is true;
  // otherwise the result is false and error() names every problem found, one per line.
  bool build(std::vector<uint8_t>& out);
  const std::string& error() const { return error_; }

  int window_count() const { return int(windows_.size()); }
  int page_count() const { return int(pages_.size()); }
  const Window_T& window(int n) const { return windows_[n - 1].w; }

 private:
  struct PageRec { Page_T p; int text_page_length = -1; std::vector<std::string> texts; };
  struct WindowRec { Window_T w; int page = 0; };
  struct Instr { uint16_t command; Operand_T op1, op2; std::vector<uint8_t> cond; };
  struct Fixup { bool in_args; size_t at; int label; };
  struct Symbol { std::string name, value; int number; };

  void problem(const std::string& text);
  uint16_t reserve_data(size_t n, size_t lead);
  void check_operand(const Operand_T& o, const std::string& where);
  bool place_page_windows(int page_number, std::vector<int>& row, std::vector<int>& col,
                          std::vector<int>& len);
  int label_value(int id, const std::string& where);

  std::string name_, title_;
  int32_t revision_ = 30;
  uint16_t versions_[3] = {1, 1, 1};
  uint8_t mark_ = 1, version_flag_ = 31;
  std::vector<std::pair<int, int32_t>> longs_;
  int error_label_ = -1;
  int32_t error_value_ = 0;
  int find_label_ = -1;
  int key_label_[22];
  int16_t key_value_[22] = {};
  char pads_[8];
  Tool tool_ = TOOL_NONE;
  bool args_in_data_ = false;
  bool unchecked_ = false;

  std::vector<PageRec> pages_;
  std::vector<WindowRec> windows_;
  std::vector<uint8_t> data_;
  std::vector<uint8_t> args_;
  int arglists_ = 0;
  std::vector<Fixup> fixups_;
  std::vector<int> labels_;  // instruction number per label id, 0 = not bound
  std::vector<std::string> label_names_;
  std::vector<Instr> code_;
  std::vector<Symbol> symbols_;
  std::vector<std::pair<size_t, std::vector<uint8_t>>> patches_;
  std::vector<std::string> problems_;
  std::string error_;
};

// The bucket of a debug-symbol name: h = length; h = c + 3h per character (16 bits); & 0x1FF.
unsigned symbol_bucket(const std::string& name);

// Day number of a date (year as written: 92 and 1992 differ).
int32_t day_number(int day, int month, int year);

// Packs a decimal text ("-12.5") into the 12-byte number form; false (with `why`) for a
// text that is not a number of at most 14 integer and 8 decimal digits.
bool pack_number(const std::string& text, uint8_t out[12], std::string* why);

}  // namespace qx::vrx
