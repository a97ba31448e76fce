// ProgramBuilder: collects a program's parts, checks them the way the loader and the
// interpreter will read them, and writes the file section by section on 128-byte blocks.
#include "tools/vrx/vrxbuild.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib/bytes.h"

namespace qx::vrx {

namespace {

constexpr size_t BLOCK = 128;

// Shortens the many problem messages that join numbers into text.
std::string num(long v) { return std::to_string(v); }

// Rounds up to a whole block: 0 stays 0, 1 and 128 give 128, and 300 gives 384. Section starts in
// the header are stored as block numbers, so each section has to begin on such a boundary.
size_t round_block(size_t n) { return (n + BLOCK - 1) / BLOCK * BLOCK; }

}  // namespace

// ---- operands ----

Operand_T op_none() { return {}; }

// Builds an operand from its three stored bytes, the value low byte first and then the type. The
// walk over the argument lists in build() uses it to read operands back.
Operand_T op_raw(uint8_t b0, uint8_t b1, uint8_t b2) {
  Operand_T o;
  o.value = uint16_t(b0 | (b1 << 8));
  o.type = b2;
  return o;
}

// Keeps only the low 16 bits, so -1 is stored as 0xFFFF. The type byte holds the storage class,
// with the value type shifted four bits up.
Operand_T op_int(int32_t value) {
  Operand_T o;
  o.value = uint16_t(value);
  o.type = uint8_t(SC_IMMEDIATE | (VT_INTEGER << 4));
  return o;
}

// The zero is a placeholder. The label id travels with the operand, and build() or a fixup puts
// the instruction number in once the labels are bound.
Operand_T op_label(Label l) {
  Operand_T o = op_int(0);
  o.label = l.id;
  return o;
}

Operand_T op_var(uint16_t number) {
  Operand_T o;
  o.value = number;
  o.type = uint8_t(SC_VARIABLE | (VT_INTEGER << 4));
  return o;
}

// The indicator number takes the low seven bits and bit 7 marks negation, so indicator 5 negated
// becomes 0x85.
Operand_T op_ind(uint8_t indicator, bool negated) {
  Operand_T o;
  o.value = uint16_t((indicator & 0x7F) | (negated ? 0x80 : 0));
  o.type = uint8_t(SC_VARIABLE | (VT_INDICATOR << 4));
  return o;
}

// File number in the low byte and field number in the high byte: file 2, field 3 gives 0x0302. The
// storage class follows from the value type, with strings read as text and everything else as a
// number.
Operand_T op_field(uint8_t file, uint8_t fld, uint8_t vt) {
  Operand_T o;
  o.value = uint16_t(file | (fld << 8));
  o.type = uint8_t((vt == VT_STRING ? SC_FIELD_TEXT : SC_FIELD_NUMBER) | (vt << 4));
  return o;
}

Operand_T op_window(uint16_t window, uint8_t sc, uint8_t vt) {
  Operand_T o;
  o.value = window;
  o.type = uint8_t(sc | (vt << 4));
  return o;
}

Operand_T op_data(uint16_t offset, uint8_t sc, uint8_t vt) {
  Operand_T o;
  o.value = offset;
  o.type = uint8_t(sc | (vt << 4));
  return o;
}

Operand_T op_slot(int16_t v, uint8_t vt) {
  Operand_T o;
  o.value = uint16_t(v);
  o.type = uint8_t(SC_SLOT | (vt << 4));
  return o;
}

// Uses the same byte layout as op_ind. A zero byte means an empty condition, which is how add()
// reads it.
uint8_t cond(uint8_t indicator, bool negated) {
  return uint8_t((indicator & 0x7F) | (negated ? 0x80 : 0));
}

// ---- values ----

unsigned symbol_bucket(const std::string& name) {
  // The hash starts from the name's length and wraps at 16 bits; the low nine bits choose one of
  // 512 buckets. For "AB" it runs 2, then 65 + 6 = 71, then 66 + 213 = 279, so the bucket is 279.
  // The symbol section written by build() is ordered by this value, so the two must stay in step.
  uint16_t h = uint16_t(name.size());
  for (unsigned char c : name) h = uint16_t(c + 3 * h);
  return h & 0x1FF;
}

// Counts days with every fourth year as a leap year, century years included. The table gives the
// days before each month in a common year. For 1 March 2000 the year gives 730500, the month adds
// 59, the day adds 0 and the leap day 1, making 730560. A month outside 1..12 gives 0; the day
// itself is not checked.
int32_t day_number(int day, int month, int year) {
  static const int before[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month < 1 || month > 12) return 0;
  int32_t d = int32_t(std::floor(365.25 * year + 0.75)) + before[month] + day - 1;
  if (month >= 3 && year % 4 == 0) ++d;
  return d;
}

// Packs a decimal text as 22 digits, two to a byte, 14 before the point and 8 after, followed by a
// sign byte. "-12.5" gives 0x12 in byte 6, 0x50 in byte 7, 0xFF in byte 11 and zeros elsewhere. On
// failure the twelve bytes stay zero and why, if given, receives the reason.
bool pack_number(const std::string& text, uint8_t out[12], std::string* why) {
  std::memset(out, 0, 12);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string whole, frac;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !point) { point = true; continue; }
    if (c < '0' || c > '9') {
      if (why) *why = "not a number: " + text;
      return false;
    }
    (point ? frac : whole) += c;
  }
  if (whole.empty() && frac.empty()) {
    if (why) *why = "not a number: " + text;
    return false;
  }
  // Leading and trailing zeros are dropped before the length test, so "000000000000001.500000000"
  // still fits. A whole part of zeros only becomes empty, because the search then returns npos and
  // the minimum cuts it to the full size.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (whole.size() > 14 || frac.size() > 8) {
    if (why) *why = "number beyond 14 integer or 8 decimal digits: " + text;
    return false;
  }
  std::string digits = std::string(14 - whole.size(), '0') + whole + frac +
                       std::string(8 - frac.size(), '0');
  bool zero = true;
  for (int b = 0; b < 11; ++b) {
    uint8_t v = uint8_t(((digits[2 * b] - '0') << 4) | (digits[2 * b + 1] - '0'));
    out[b] = v;
    if (v) zero = false;
  }
  // Zero gets no sign, so "-0" and "0" pack to the same bytes.
  out[11] = (negative && !zero) ? 0xFF : 0x00;
  return true;
}

// ---- the builder ----

ProgramBuilder::ProgramBuilder() {
  // -1 means that no label is set for the key; build() then takes the plain value instead.
  std::fill(std::begin(key_label_), std::end(key_label_), -1);
  std::memset(pads_, ' ', sizeof pads_);
  args_.push_back(0);  // offset 0 of the list area: an empty list
}

// Problems are gathered rather than thrown, so the caller can go on adding parts and see all
// messages together when build() fails.
void ProgramBuilder::problem(const std::string& text) { problems_.push_back(text); }

void ProgramBuilder::set_header_long(int offset, int32_t value) {
  // These offsets are written by build() from its own counts and labels, so a caller may not set
  // them. The others between 0x50 and 0x98 are free if they are multiples of four.
  static const int owned[] = {0x60, 0x6C, 0x70, 0x74, 0x7C, 0x90, 0x98};
  if (offset < 0x50 || offset > 0x98 || offset % 4 != 0 ||
      std::find(std::begin(owned), std::end(owned), offset) != std::end(owned)) {
    problem("header long " + num(offset) + " is not a free header long");
    return;
  }
  longs_.push_back({offset, value});
}

void ProgramBuilder::set_key_label(int index, Label l) {
  if (index < 0 || index >= 22) { problem("key label index " + num(index) + " outside 0..21"); return; }
  key_label_[index] = l.id;
}

void ProgramBuilder::set_key_value(int index, int16_t v) {
  if (index < 0 || index >= 22) { problem("key label index " + num(index) + " outside 0..21"); return; }
  // Clearing the label matters because build() prefers a label over a value; without it an earlier
  // set_key_label would win.
  key_label_[index] = -1;
  key_value_[index] = v;
}

void ProgramBuilder::set_pads(const std::string& eight) {
  // Refilling with spaces first keeps a shorter text from leaving the tail of an earlier one.
  // Longer text is cut to the field.
  std::memset(pads_, ' ', sizeof pads_);
  std::memcpy(pads_, eight.data(), std::min(eight.size(), sizeof pads_));
}

void ProgramBuilder::set_tool(Tool t) {
  tool_ = t;
  // A tool also determines the revision stored in the header, while TOOL_NONE leaves the revision
  // as it stands. The chosen tool further narrows the commands and storage classes that build()
  // accepts.
  if (t != TOOL_NONE) revision_ = int32_t(t);
}

void ProgramBuilder::set_args_in_data_area(bool yes) {
  // Offsets already handed out point into the area in use at the time, so the choice has to come
  // before the first add_arglist.
  if (arglists_ > 0) problem("argument-list area chosen after the first list");
  args_in_data_ = yes;
}

int ProgramBuilder::add_page(const Page_T& page) {
  // The -1 marks an ordinary page, as opposed to a text page whose record length is zero or more.
  // The returned page number counts from 1.
  pages_.push_back({page, -1, {}});
  return int(pages_.size());
}

int ProgramBuilder::add_window(int page, const Window_T& window) {
  // The window is stored even when its page is wrong, so the numbers returned for later windows do
  // not shift. The windows of one page must be added together, since the page record holds only a
  // first and a last number.
  if (page < 1 || page > int(pages_.size())) problem("window for a page that does not exist");
  windows_.push_back({window, page});
  return int(windows_.size());
}

int ProgramBuilder::add_text_page(uint8_t length, const std::vector<std::string>& texts) {
  PageRec rec;
  rec.p.resident = false;
  rec.text_page_length = length;
  rec.texts = texts;
  if (texts.size() > 0x1000) problem("text page with more than 4096 texts");
  for (size_t i = 0; i < texts.size(); ++i) {
    // A record must hold the text, a closing full stop, and two more characters if the text begins
    // with 0. "0AB" is written as "0 0AB." and so needs 6. These rules mirror the way build()
    // writes the records.
    size_t need = texts[i].size() + 1 + (!texts[i].empty() && texts[i][0] == '0' ? 2 : 0);
    if (need > length)
      problem("text " + num(long(i)) + " of text page " + num(long(pages_.size() + 1)) +
              " does not fit records of " + num(length) + " characters");
  }
  pages_.push_back(rec);
  return int(pages_.size());
}

// Appends n zero bytes and returns the offset by which operands refer to the item, lead bytes past
// its start. Numbers, reals and expressions use a lead of 1, so their first byte lies at the
// offset minus one; strings use 2 to step over their capacity and length bytes.
uint16_t ProgramBuilder::reserve_data(size_t n, size_t lead) {
  size_t base = data_.size();
  data_.resize(base + n, 0);
  if (base + n > 0xFFFF) problem("data area reaches 65536 bytes");
  return uint16_t(base + lead);
}

// Stores a capacity byte, a length byte, the text, and zeros up to the capacity plus one. In an
// empty area, capacity 5 with "abc" gives 5, 3, a, b, c and three zeros, and returns 2. A capacity
// below the text's length is raised to it.
uint16_t ProgramBuilder::add_string(int capacity, const std::string& text) {
  if (capacity < int(text.size())) capacity = int(text.size());
  if (capacity > 255) { problem("string capacity above 255"); capacity = 255; }
  uint16_t o = reserve_data(size_t(capacity) + 3, 2);
  data_[o - 2] = uint8_t(capacity);
  data_[o - 1] = uint8_t(std::min<size_t>(text.size(), 255));
  std::memcpy(data_.data() + o, text.data(), std::min<size_t>(text.size(), size_t(capacity)));
  return o;
}

uint16_t ProgramBuilder::add_number(const std::string& text) {
  uint8_t packed[12];
  std::string why;
  // A number that cannot be packed still takes its twelve bytes, as zeros, so the caller gets a
  // usable offset and the problem is reported at build.
  if (!pack_number(text, packed, &why)) problem(why);
  uint16_t o = reserve_data(12, 1);
  std::memcpy(data_.data() + o - 1, packed, 12);
  return o;
}

uint16_t ProgramBuilder::add_date(int32_t day) { return add_number(std::to_string(day)); }

uint16_t ProgramBuilder::add_real(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  uint16_t o = reserve_data(8, 1);
  // Writes the bits low byte first whatever the byte order of the machine running the builder.
  for (int i = 0; i < 8; ++i) data_[o - 1 + i] = uint8_t(bits >> (8 * i));
  return o;
}

// The two packed numbers lie back to back, low first, and the offset belongs to the low one.
// Window checks of the range kind need all 24 bytes.
uint16_t ProgramBuilder::add_range(const std::string& low, const std::string& high) {
  uint8_t a[12], b[12];
  std::string why;
  if (!pack_number(low, a, &why) || !pack_number(high, b, &why)) problem(why);
  uint16_t o = reserve_data(24, 1);
  std::memcpy(data_.data() + o - 1, a, 12);
  std::memcpy(data_.data() + o + 11, b, 12);
  return o;
}

uint16_t ProgramBuilder::add_real_range(double low, double high) {
  uint16_t o = add_real(low);
  // The high value must directly follow the low one, since only the low one's offset is returned;
  // nothing may be added between these two calls.
  add_real(high);
  return o;
}

uint16_t ProgramBuilder::add_expression(const Expr& code) {
  for (const std::string& p : code.problems()) problem("expression: " + p);
  std::vector<uint8_t> bytes = code.bytes();
  uint16_t o = reserve_data(bytes.size(), 1);
  std::memcpy(data_.data() + o - 1, bytes.data(), bytes.size());
  // Label positions inside the expression count 16-bit words, hence the factor of two. The label
  // values are filled in at build, because a label may be bound after the expression is stored.
  for (const auto& f : code.label_fixups())
    fixups_.push_back({false, size_t(o - 1) + 2 * f.first, f.second});
  return o;
}

uint16_t ProgramBuilder::add_bytes(const std::vector<uint8_t>& bytes) {
  uint16_t o = reserve_data(bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), data_.begin() + o);
  return o;
}

// A list is a count byte followed by three bytes for each operand: the value low byte first, then
// the type. The result is the offset of the count byte. In the separate area the first list starts
// at 1, because offset 0 holds the shared empty list.
int ProgramBuilder::add_arglist(const std::vector<Operand_T>& operands) {
  std::vector<uint8_t>& area = args_in_data_ ? data_ : args_;
  if (operands.size() > 255) problem("argument list of more than 255 operands");
  size_t at = area.size();
  area.push_back(uint8_t(operands.size()));
  for (const Operand_T& o : operands) {
    // The fixup notes where the value bytes are about to go, so it must be taken before they are
    // appended. Its flag tells build() which of the two areas to write into.
    if (o.label >= 0) fixups_.push_back({!args_in_data_, area.size(), o.label});
    area.push_back(uint8_t(o.value));
    area.push_back(uint8_t(o.value >> 8));
    area.push_back(o.type);
    check_operand(o, "argument list at " + num(long(at)));
  }
  if (area.size() > 0xFFFF) problem("argument-list area reaches 65536 bytes");
  ++arglists_;
  return int(at);
}

Operand_T ProgramBuilder::op_list(int arglist_offset) {
  Operand_T o = op_int(arglist_offset);
  // The value alone would look like any integer; remembering the offset here lets build() check
  // that it lies inside the list area.
  o.arglist = arglist_offset;
  return o;
}

Label ProgramBuilder::new_label(const std::string& name) {
  // Zero means not yet bound, which works because instruction numbers start at 1. Unnamed labels
  // are called #1, #2 and so on in messages, one more than their id.
  labels_.push_back(0);
  label_names_.push_back(name.empty() ? "#" + num(long(labels_.size())) : name);
  return Label{int(labels_.size() - 1)};
}

void ProgramBuilder::bind(Label l) {
  if (l.id < 0 || l.id >= int(labels_.size())) { problem("binding a label that was not made"); return; }
  if (labels_[size_t(l.id)] != 0) problem("label " + label_names_[size_t(l.id)] + " bound twice");
  // Binding points at the instruction added next, so bind() goes before the add() call it names. A
  // label bound after the last instruction is reported at build.
  labels_[size_t(l.id)] = next_instruction();
}

int ProgramBuilder::add(uint16_t command, Operand_T op1, Operand_T op2,
                        std::vector<uint8_t> conditions) {
  int n = next_instruction();
  std::string where = "instruction " + num(n);
  if (conditions.size() > 3) problem(where + ": more than three conditions");
  for (size_t i = 0; i < conditions.size(); ++i)
    if (conditions[i] == 0 && i + 1 < conditions.size() && conditions[i + 1] != 0)
      problem(where + ": a condition after an empty one is never tested");
  conditions.resize(3, 0);
  check_operand(op1, where + " operand 1");
  check_operand(op2, where + " operand 2");
  code_.push_back({command, op1, op2, conditions});
  return n;
}

int ProgramBuilder::add_entry(uint16_t flags, Operand_T field, Operand_T window,
                              std::vector<uint8_t> conditions) {
  if (flags & 0x8000) problem("entry flags use bit 15");
  // Bit 15 sets entries apart from other commands, which is why the caller's flags may not use it.
  return add(uint16_t(0x8000 | flags), field, window, std::move(conditions));
}

int ProgramBuilder::add_indicator(uint8_t target, bool negate, uint8_t operation,
                                  Operand_T op1, Operand_T op2, std::vector<uint8_t> conditions) {
  if (target > 127) problem("indicator command target above 127");
  if (operation > 63) problem("indicator operation above 63");
  // The word holds bit 14 as the mark, bit 13 for negation, the target in bits 6 to 12 and the
  // operation in the low six. Target 5 with operation 3 gives 0x4143. The limits checked above
  // keep the parts from running into each other.
  uint16_t word = uint16_t(0x4000 | (negate ? 0x2000 : 0) | ((target & 0x7F) << 6) | (operation & 0x3F));
  return add(word, op1, op2, std::move(conditions));
}

int ProgramBuilder::add_sort_text(int n, const std::string& text) {
  if (n < 0 || n > 19) problem("QXSORT static text number " + num(n) + " outside 0..19");
  return add(1, op_int(n), op_data(add_string(int(text.size()), text), SC_STRING, VT_STRING));
}

int ProgramBuilder::add_sort_error_text(int n, const std::string& text) {
  if (n < 500 || n > 549) problem("QXSORT error text number " + num(n) + " outside 500..549");
  return add(2, op_int(n), op_data(add_string(int(text.size()), text), SC_STRING, VT_STRING));
}

void ProgramBuilder::add_symbol(const std::string& name, const std::string& value, int number) {
  // Zero bytes end names and values in the file and 0xFF ends a bucket, so neither byte may occur
  // in the texts. A negative number means the symbol is found by name only.
  for (const Symbol& s : symbols_)
    if (s.name == name) problem("symbol " + name + " defined twice");
  if (name.empty()) problem("symbol without a name");
  if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos ||
      name.find('\xFF') != std::string::npos || value.find('\xFF') != std::string::npos)
    problem("symbol " + name + " holds a zero or 0xFF byte");
  if (name.size() > 255 || value.size() > 255) problem("symbol " + name + " longer than 255");
  if (number > 0xFFFF) problem("symbol number above 65535");
  symbols_.push_back({name, value, number});
}

void ProgramBuilder::patch(size_t file_offset, const std::vector<uint8_t>& bytes) {
  // Patches are only kept here; build() applies them last, over the finished file and after the
  // checks, so they can produce contents the checks would refuse.
  patches_.push_back({file_offset, bytes});
}

void ProgramBuilder::check_operand(const Operand_T& o, const std::string& where) {
  // Only what can be judged now; offsets are checked at build when the area is complete.
  uint8_t sc = o.storage_class();
  if (sc == 9 || sc == 10 || sc == 15) problem(where + ": storage class " + num(sc) + " is not used");
}

// Turns a label into its instruction number. An unknown or unbound label is reported and gives 0,
// so build() can carry on and collect further problems.
int ProgramBuilder::label_value(int id, const std::string& where) {
  if (id < 0 || id >= int(labels_.size())) { problem(where + ": unknown label"); return 0; }
  int v = labels_[size_t(id)];
  if (v == 0) problem(where + ": label " + label_names_[size_t(id)] + " is never bound");
  else if (v > int(code_.size()))
    problem(where + ": label " + label_names_[size_t(id)] + " is bound past the last instruction");
  return v;
}

// Finds each window's row, column and length by matching the runs of _ in the page text, in
// reading order, with the page's windows in number order. "Name: ____" places its window at row 0,
// column 6, length 4. Rows and columns count from 0, pages from 1. Mismatches are reported through
// problem(), which is what build() relies on.
bool ProgramBuilder::place_page_windows(int pn, std::vector<int>& row, std::vector<int>& col,
                                        std::vector<int>& len) {
  const PageRec& pr = pages_[size_t(pn - 1)];
  const std::string& text = pr.p.text;
  std::vector<int> mine;
  for (size_t w = 0; w < windows_.size(); ++w)
    if (windows_[w].page == pn) mine.push_back(int(w));
  std::string page = "page " + num(pn);
  bool ok = true;
  // With no text there are no runs to match, so the window's own position and length are taken,
  // with an unset position becoming 0. A resident page is refused here.
  if (text.empty()) {
    for (int w : mine) {
      const Window_T& win = windows_[size_t(w)].w;
      if (pr.p.resident) {
        problem(page + ": resident page without text leaves window " + num(w + 1) + " without a place");
        ok = false;
      }
      row[size_t(w)] = std::max(win.row, 0);
      col[size_t(w)] = std::max(win.column, 0);
      len[size_t(w)] = win.length;
    }
    return ok;
  }
  size_t k = 0;  // next window of the page
  int r = 0, c = 0;
  for (size_t pos = 0; pos < text.size();) {
    char ch = text[pos];
    if (ch == '\n') { ++r; c = 0; ++pos; continue; }
    if (ch != '_') { ++c; ++pos; continue; }
    size_t run = 0;
    while (pos + run < text.size() && text[pos + run] == '_') ++run;
    if (k >= mine.size()) {
      problem(page + ": a run of _ at row " + num(r) + " column " + num(c) + " has no window left");
      return false;
    }
    int w = mine[k++];
    const Window_T& win = windows_[size_t(w)].w;
    // An explicit length wins over the run, and without one the window takes the whole run.
    int n = win.zero_length ? 0 : win.length > 0 ? win.length : int(run);
    if (size_t(n) > run) {
      problem("window " + num(w + 1) + " is longer than its run of _ on " + page);
      ok = false;
    }
    if ((win.row >= 0 && win.row != r) || (win.column >= 0 && win.column != c)) {
      problem("window " + num(w + 1) + " is placed at row " + num(win.row) + " column " +
              num(win.column) + " but its run is at row " + num(r) + " column " + num(c));
      ok = false;
    }
    row[size_t(w)] = r;
    col[size_t(w)] = c;
    len[size_t(w)] = n;
    // Only the window's own length is consumed, so the rest of a run goes to the next window: a
    // run of six with windows of length 2 and 4 places them two columns apart.
    pos += size_t(n);
    c += n;
  }
  for (; k < mine.size(); ++k) {
    problem(page + ": window " + num(mine[k] + 1) + " is not reached by the page text");
    ok = false;
  }
  return ok;
}

bool ProgramBuilder::build(std::vector<uint8_t>& out) {
  out.clear();
  error_.clear();
  // Problems found while building are dropped again at the end, so a second run does not repeat
  // them; those from the add calls remain.
  std::vector<std::string> saved = problems_;  // build() may run more than once

  // Pages and their windows.
  if (pages_.size() > 255) problem("more than 255 pages");
  size_t nw = windows_.size();
  std::vector<int> wrow(nw, 0), wcol(nw, 0), wlen(nw, 0);
  std::vector<int> first(pages_.size()), last(pages_.size());
  int next_first = 1;
  for (size_t p = 0; p < pages_.size(); ++p) {
    int f = 0, l = -1;
    for (size_t w = 0; w < nw; ++w)
      if (windows_[w].page == int(p + 1)) { if (f == 0) f = int(w + 1); l = int(w + 1); }
    int count = 0;
    for (size_t w = 0; w < nw; ++w) count += windows_[w].page == int(p + 1);
    // A page without windows gets an empty range whose last is one below its first. If page 1 owns
    // windows 1 to 3, an empty page 2 gets first 4 and last 3, which also satisfies the count test
    // below.
    if (f == 0) { f = next_first; l = next_first - 1; }
    else next_first = l + 1;
    // Windows 1 and 3 on one page give a count of 2 against a range of 3 and are reported, because
    // the page record can only describe an unbroken range.
    if (count != l - f + 1)
      problem("windows of page " + num(long(p + 1)) + " are not numbered one after the other");
    first[p] = f;
    last[p] = l;
    if (pages_[p].text_page_length < 0) place_page_windows(int(p + 1), wrow, wcol, wlen);
    if (pages_[p].p.text.size() > 0xFFFF) problem("page " + num(long(p + 1)) + " text longer than 65535");
  }
  for (size_t w = 0; w < nw; ++w) {
    const Window_T& win = windows_[w].w;
    std::string where = "window " + num(long(w + 1));
    if (wlen[w] < 1 || wlen[w] > 255) problem(where + ": length " + num(wlen[w]) + " outside 1..255");
    if (wrow[w] > 255 || wcol[w] > 255) problem(where + ": row or column above 255");
    uint8_t kind = win.options & 3;
    size_t size = data_.size();
    size_t o = win.data;
    // Check data must lie wholly in the data area: 12 bytes for a total, a length byte and that
    // many bytes for a list, and two reals or two packed numbers for a range. Offsets count from
    // 1, so 0 fails for all three kinds.
    bool fits = true;
    if (kind == CHECK_TOTAL) fits = o >= 1 && o - 1 + 12 <= size;
    if (kind == CHECK_LIST) fits = o >= 1 && o <= size && o + data_[o - 1] <= size;
    if (kind == CHECK_RANGE)
      fits = o >= 1 && o - 1 + ((win.input & WINPUT_REAL) ? 16 : 24) <= size;
    if (!fits) problem(where + ": check data at offset " + num(long(o)) + " lies outside the data area");
  }
  size_t image = 8;
  for (size_t p = 0; p < pages_.size(); ++p) {
    // Resident pages need room for their whole text, other pages only for the contents of their
    // windows.
    if (pages_[p].p.resident) image += pages_[p].p.text.size();
    else for (int w = first[p]; w <= last[p]; ++w) image += size_t(wlen[size_t(w - 1)]);
  }
  if (image >= 65536) problem("image buffer of " + num(long(image)) + " bytes reaches 65536");

  // Labels in the header and the code.
  int last_instr = int(code_.size());
  int32_t error_label = error_label_ >= 0 ? label_value(error_label_, "error label") : error_value_;
  int32_t find_label = find_label_ >= 0 ? label_value(find_label_, "find label") : 0;
  int16_t keys[22];
  for (int i = 0; i < 22; ++i)
    keys[i] = key_label_[i] >= 0 ? int16_t(label_value(key_label_[i], "key label " + num(i))) : key_value_[i];
  // Labels are filled into copies, leaving the collected parts untouched for another build.
  std::vector<uint8_t> data = data_;
  std::vector<uint8_t> args = args_;
  for (const Fixup& f : fixups_) {
    int v = label_value(f.label, f.in_args ? "argument list" : "data area");
    put_le16((f.in_args ? args : data).data() + f.at, uint16_t(v));
  }
  std::vector<Instr> code = code_;
  for (size_t i = 0; i < code.size(); ++i) {
    std::string where = "instruction " + num(long(i + 1));
    if (code[i].op1.label >= 0) code[i].op1.value = uint16_t(label_value(code[i].op1.label, where));
    if (code[i].op2.label >= 0) code[i].op2.value = uint16_t(label_value(code[i].op2.label, where));
  }

  // Operands against the finished areas.
  size_t dsize = data.size();
  std::vector<uint8_t>& list_area = args_in_data_ ? data : args;
  // Checks one operand against the finished areas, after the fixups, so stored expressions are
  // judged with their real label values. An indirect operand is passed over, since its value
  // cannot be judged as a direct offset.
  auto check_offsets = [&](const Operand_T& o, const std::string& where) {
    size_t v = o.value;
    uint8_t sc = o.storage_class();
    bool fits = true;
    if (o.type & OPERAND_INDIRECT) return;
    switch (sc) {
      // The byte two before the offset is the string's capacity, so the whole reserved room has to
      // fit, not just the present text.
      case SC_STRING: fits = v >= 2 && v <= dsize && v + data[v - 2] <= dsize; break;
      case SC_NUMBER: fits = v >= 1 && v - 1 + 12 <= dsize; break;
      case SC_REAL: fits = v >= 1 && v - 1 + 8 <= dsize; break;
      case SC_EXPRESSION: {
        fits = v >= 1 && v - 1 < dsize;
        // The expression and every stored expression it runs in turn.
        std::vector<size_t> todo = {v - 1}, seen;
        while (fits && !todo.empty()) {
          size_t start = todo.back();
          todo.pop_back();
          // Stored expressions may run each other in a circle; remembering the starts already seen
          // makes the walk end.
          if (std::find(seen.begin(), seen.end(), start) != seen.end()) continue;
          seen.push_back(start);
          std::string why;
          std::vector<size_t> more;
          CodeArea_T area{data.data(), dsize, &more};
          if (!check_code(data.data() + start, dsize + 1 - start, last_instr, &why, nullptr, &area)) {
            problem(where + ": stored expression at " + num(long(start + 1)) + ": " + why);
            break;
          }
          todo.insert(todo.end(), more.begin(), more.end());
        }
        break;
      }
      case SC_WINDOW_TEXT: case SC_WINDOW_NUMBER: case SC_WINDOW_REAL:
        if (v < 1 || v > nw) problem(where + ": window " + num(long(v)) + " does not exist");
        break;
      case SC_VARIABLE:
        // Numbers with bit 15 set are passed over here, so only those from 384 to 0x7FFF are
        // reported.
        if (o.value_type() != VT_INDICATOR && v > 383 && v < 0x8000)
          problem(where + ": integer variable " + num(long(v)) + " above 383");
        break;
      default: break;
    }
    if (!fits) problem(where + ": offset " + num(long(v)) + " lies outside the data area");
    if (o.arglist >= 0 && size_t(o.arglist) >= list_area.size())
      problem(where + ": argument list outside its area");
    if (tool_ != TOOL_NONE && sc != SC_NONE && sc != SC_STRING && sc != SC_IMMEDIATE && sc != SC_VARIABLE)
      problem(where + ": storage class " + num(sc) + " cannot be read by a tool's start-up lines");
  };
  for (size_t i = 0; i < code.size(); ++i) {
    std::string where = "instruction " + num(long(i + 1));
    uint16_t cmd = code[i].command;
    // Bit 14 marks an indicator command only when bit 15 is clear, since an entry may use bit 14
    // as one of its flags. Operations 32 to 39 are left out because their operand bytes are not
    // operands.
    if (!(cmd & 0x4000) || (cmd & 0x8000)) {  // indicator commands carry condition triples
      check_offsets(code[i].op1, where + " operand 1");
      check_offsets(code[i].op2, where + " operand 2");
    } else if ((cmd & 0x3F) < 32 || (cmd & 0x3F) > 39) {
      check_offsets(code[i].op1, where + " operand 1");
      check_offsets(code[i].op2, where + " operand 2");
    }
    if (tool_ == TOOL_QXSORT && cmd != 1 && cmd != 2 && cmd != 134 && cmd != 456 && cmd != 457)
      problem(where + ": command " + num(cmd) + " is not a QXSORT start-up line (1, 2, 134, 456 and 457 only)");
    else if (tool_ != TOOL_NONE && tool_ != TOOL_QXSORT && (cmd >> 6) != 17 && cmd != 134)
      problem(where + ": command " + num(cmd) + " is not a tool start-up line (object commands and 134 only)");
  }
  // Argument lists: walk the area list by list (the data area holds other items too, so only
  // a separate area can be walked whole).
  if (!args_in_data_) {
    // Starts behind the empty list at offset 0 and steps by each list's count, so two operands
    // move it on by 7 bytes.
    for (size_t at = 1; at < args.size();) {
      size_t count = args[at];
      for (size_t b = 0; b < count; ++b) {
        Operand_T o = op_raw(args[at + 1 + 3 * b], args[at + 2 + 3 * b], args[at + 3 + 3 * b]);
        check_offsets(o, "argument " + num(long(b)) + " of the list at " + num(long(at)));
      }
      at += 1 + 3 * count;
    }
  }
  if (mark_ != 1) problem("format mark " + num(mark_) + " is not 1");
  std::string title = name_ + "," + title_;
  if (title.size() > 75) problem("title longer than 75 characters");
  if (name_.size() > 15) problem("program name longer than 15 characters");

  // Layout: header, page texts, page table, window table, data, argument lists, code, symbols.
  size_t at = 2 * BLOCK;
  std::vector<size_t> text_at(pages_.size(), 0);
  for (size_t p = 0; p < pages_.size(); ++p) {
    const PageRec& pr = pages_[p];
    size_t n = pr.text_page_length >= 0 ? pr.texts.size() * size_t(pr.text_page_length + 1)
                                        : pr.p.text.size();
    if (n == 0) continue;
    text_at[p] = at;
    at = round_block(at + n);
  }
  size_t page_table = at;    at = round_block(at + (pages_.size() + 1) * 16);
  // Window and code records are written at their one-based number, leaving record 0 blank; the
  // extra record in the size makes room for it.
  size_t window_table = at;  at = round_block(at + (nw + 1) * 16);
  size_t data_at = at;       at = round_block(at + dsize + 1);
  bool own_args = !args_in_data_ && arglists_ > 0;
  size_t args_at = own_args ? at : 0;
  if (own_args) at = round_block(at + args.size() + 1);
  size_t code_at = at;       at = round_block(at + (code.size() + 1) * 12);
  size_t symbols_at = 0;
  int symbol_count = 0;
  // The numbered table runs from 0 to the highest symbol number, so gaps cost an empty entry each.
  for (const Symbol& s : symbols_) symbol_count = std::max(symbol_count, s.number);
  if (!symbols_.empty()) {
    symbols_at = at;
    // 2048 bytes hold the 512 bucket heads of four bytes. Each symbol then needs its texts, two
    // closing zeros and at most one 0xFF, so the size is an upper bound.
    size_t n = 2048 + size_t(symbol_count + 1) * 4;
    for (const Symbol& s : symbols_) n += s.name.size() + s.value.size() + 3;
    at = round_block(at + n);
  }
  if (at / BLOCK > 0xFFFF) problem("file too large for 16-bit block numbers");
  if (dsize > 0xFFFF) problem("data area of " + num(long(dsize)) + " bytes reaches 65536");
  if (own_args && args.size() > 0xFFFF) problem("argument-list area reaches 65536 bytes");
  if (code.size() > 0x7FFF) problem("more than 32767 instructions");

  // All sizes are known before this point and nothing has been written yet, so a refused program
  // leaves out empty. With unchecked_ set the problems are dropped and writing goes on.
  if (!problems_.empty() && !unchecked_) {
    for (const std::string& p : problems_) error_ += p + "\n";
    problems_ = saved;
    return false;
  }
  problems_ = saved;

  // The zero fill supplies the padding between sections, the blank records and the closing zeros
  // of symbol texts, none of which are written separately.
  out.assign(at, 0);
  uint8_t* h = out.data();
  std::memcpy(h, title.data(), std::min<size_t>(title.size(), 76));
  for (const auto& l : longs_) put_le32(h + l.first, uint32_t(l.second));
  put_le32(h + 0x60, uint32_t(code.size()));
  put_le32(h + 0x6C, uint32_t(dsize));
  put_le32(h + 0x70, uint32_t(pages_.size()));
  put_le32(h + 0x74, uint32_t(nw));
  put_le32(h + 0x7C, uint32_t(error_label));
  put_le32(h + 0x90, uint32_t(revision_));
  put_le32(h + 0x98, uint32_t(find_label));
  put_le16(h + 0xA0, uint16_t(code_at / BLOCK));
  put_le16(h + 0xA2, uint16_t(data_at / BLOCK));
  put_le16(h + 0xA4, uint16_t(window_table / BLOCK));
  put_le16(h + 0xA6, uint16_t(page_table / BLOCK));
  put_le16(h + 0xA8, uint16_t(symbols_at / BLOCK));
  put_le16(h + 0xAA, uint16_t(symbol_count));
  put_le16(h + 0xAC, uint16_t(args_at / BLOCK));
  put_le16(h + 0xAE, uint16_t(own_args ? args.size() : 0));
  for (int i = 0; i < 22; ++i) put_le16(h + 0xB0 + 2 * i, uint16_t(keys[i]));
  std::memcpy(h + 0xDC, pads_, 8);
  for (int i = 0; i < 3; ++i) put_le16(h + 0xE4 + 2 * i, versions_[i]);
  h[0xFC] = mark_;
  h[0xFD] = version_flag_;

  for (size_t p = 0; p < pages_.size(); ++p) {
    const PageRec& pr = pages_[p];
    uint8_t* rec = h + page_table + 16 * p;
    if (pr.text_page_length >= 0) {
      size_t L = size_t(pr.text_page_length);
      for (size_t i = 0; i < pr.texts.size(); ++i) {
        uint8_t* r = h + text_at[p] + i * (L + 1);
        std::string t = pr.texts[i];
        if (!t.empty() && t[0] == '0') t = "0 " + t;  // the reader hides two characters after a leading 0
        t += '.';                                      // and drops the last one
        // Each record is filled with spaces to its full length and ends in a newline, so text i
        // begins at i * (L + 1).
        std::memset(r, ' ', L);
        std::memcpy(r, t.data(), std::min(t.size(), L));
        r[L] = '\n';
      }
      put_le16(rec + 0, uint16_t(text_at[p] / BLOCK));
      put_le16(rec + 6, uint16_t(first[p]));
      put_le16(rec + 8, uint16_t(last[p]));
      rec[11] = rec[12] = rec[13] = rec[14] = 255;
      rec[15] = uint8_t(L);
      continue;
    }
    const Page_T& pg = pr.p;
    std::memcpy(h + text_at[p], pg.text.data(), pg.text.size());
    int lines = 0, width = 0, cur = 0;
    for (char ch : pg.text) {
      if (ch == '\n') { ++lines; width = std::max(width, cur); cur = 0; }
      else ++cur;
    }
    width = std::max(width, cur);
    // A last line without a newline still counts: "ab\ncde" gives 2 lines and width 3, and "ab\n"
    // gives 1 line. These figures are used only where the page does not set its own.
    if (!pg.text.empty() && pg.text.back() != '\n') ++lines;
    put_le16(rec + 0, uint16_t(text_at[p] / BLOCK));
    put_le16(rec + 2, uint16_t(pg.text.size()));
    put_le16(rec + 4, uint16_t(pg.lines >= 0 ? pg.lines : lines));
    put_le16(rec + 6, uint16_t(first[p]));
    put_le16(rec + 8, uint16_t(last[p]));
    // The two lowest bits belong to the resident and chained marks, so the caller's object bits
    // are masked to keep them out.
    rec[10] = uint8_t((pg.resident ? 1 : 0) | (pg.chained ? 2 : 0) | (pg.object_bits & 0xFC));
    rec[11] = pg.column;
    rec[12] = pg.row;
    rec[13] = pg.window_colour;
    rec[14] = pg.colour;
    rec[15] = uint8_t(pg.width >= 0 ? pg.width : width);
  }
  for (size_t w = 0; w < nw; ++w) {
    const Window_T& win = windows_[w].w;
    uint8_t* rec = h + window_table + 16 * (w + 1);
    put_le16(rec + 2, win.data);
    rec[4] = win.options;
    rec[5] = win.editor;
    put_le16(rec + 6, win.input);
    rec[8] = win.centre;
    rec[9] = win.colour;
    rec[10] = uint8_t(windows_[w].page);
    rec[11] = uint8_t(wrow[w]);
    rec[12] = uint8_t(wcol[w]);
    rec[13] = uint8_t(wlen[w]);
    rec[14] = win.type;
    rec[15] = win.state;
  }
  std::copy(data.begin(), data.end(), out.begin() + long(data_at));
  if (own_args) std::copy(args.begin(), args.end(), out.begin() + long(args_at));
  for (size_t i = 0; i < code.size(); ++i) {
    uint8_t* r = h + code_at + 12 * (i + 1);
    const Instr& in = code[i];
    put_le16(r, in.command);
    put_le16(r + 2, in.op1.value);
    r[4] = in.op1.type;
    put_le16(r + 5, in.op2.value);
    r[7] = in.op2.type;
    r[8] = in.cond[0];
    r[9] = in.cond[1];
    r[10] = in.cond[2];
  }
  if (!symbols_.empty()) {
    std::vector<const Symbol*> order;
    for (const Symbol& s : symbols_) order.push_back(&s);
    // Brings the symbols of each bucket together; the stable sort keeps those sharing a bucket in
    // the order they were added.
    std::stable_sort(order.begin(), order.end(), [](const Symbol* a, const Symbol* b) {
      return symbol_bucket(a->name) < symbol_bucket(b->name);
    });
    size_t e = symbols_at + 2048 + size_t(symbol_count + 1) * 4;
    for (size_t k = 0; k < order.size(); ++k) {
      const Symbol& s = *order[k];
      unsigned b = symbol_bucket(s.name);
      // The first symbol of a bucket sets its head to an absolute file offset; buckets without
      // symbols keep 0.
      if (k == 0 || symbol_bucket(order[k - 1]->name) != b) put_le32(h + symbols_at + 4 * b, uint32_t(e));
      if (s.number >= 0) put_le32(h + symbols_at + 2048 + 4 * size_t(s.number), uint32_t(e));
      std::memcpy(h + e, s.name.data(), s.name.size());
      e += s.name.size() + 1;
      std::memcpy(h + e, s.value.data(), s.value.size());
      e += s.value.size() + 1;
      // The end mark is written only after the last symbol of a bucket, so a reader can go from
      // symbol to symbol until it meets 0xFF.
      if (k + 1 == order.size() || symbol_bucket(order[k + 1]->name) != b) h[e++] = 0xFF;
    }
  }
  for (const auto& p : patches_) {
    // A patch reaching past the end lengthens the file, with zeros in any gap.
    if (p.first + p.second.size() > out.size()) out.resize(p.first + p.second.size(), 0);
    std::copy(p.second.begin(), p.second.end(), out.begin() + long(p.first));
  }
  return true;
}

}  // namespace qx::vrx
