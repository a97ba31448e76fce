// vrxdump's listing: walks a compiled program file through its header's block words and
// prints every section. Each read is bounded by the file, so a damaged file lists as far as
// it goes and names what is missing.
#include "tools/vrx/vrxlist.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>

#include "lib/bytes.h"
#include "tools/vrx/vrxcmd.h"
#include "tools/vrx/vrxcode.h"

namespace qx::vrx {

namespace {

// Turns a program image into text section by section: header, pages, windows, data, argument
// lists, instructions, expressions and symbols. Sections are found through header words that count
// 128-byte blocks, and a section that does not fit is named and skipped. Operands met in argument
// lists and instructions put expression offsets into a set, which is why expressions are listed
// after both; list_code adds the ones nested inside them. File supplies bounded reads and borrows
// the byte vector, which must outlive it.
struct File {
  const std::vector<uint8_t>& b;
  // Compares by subtraction after testing the start, so a huge offset or length cannot wrap around
  // and pass.
  bool has(size_t at, size_t n) const { return at <= b.size() && n <= b.size() - at; }
  // These readers give 0 outside the file, which looks the same as a stored 0; where the
  // difference matters, has() is called first.
  uint16_t w(size_t at) const { return has(at, 2) ? get_le16(&b[at]) : 0; }
  int32_t l(size_t at) const { return has(at, 4) ? get_le32s(&b[at]) : 0; }
  uint8_t c(size_t at) const { return has(at, 1) ? b[at] : 0; }
};

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Output is cut at 511 characters, so text of open length, such as quoted strings, is joined on by
// the callers and not passed through here.
std::string fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// Types without a letter are written as digits, so column 4 gives ".4".
std::string type_suffix(uint8_t vt) {
  char c = column_letter(vt);
  std::string s = ".";
  if (c) s += c;
  else s += std::to_string(vt);
  return s;
}

// An operand descriptor in the assembler's syntax.
std::string operand_text(uint16_t value, uint8_t type) {
  // The low four bits select the kind of operand, bits 4 to 6 the value type, and bit 7 adds the
  // "&" at the end. Type 0x37 is kind 7 with type 3, a signed number, so the value 65535 prints as
  // -1.
  uint8_t sc = type & 0x0F, vt = (type >> 4) & 7;
  bool ind = type & 0x80;
  std::string s;
  // Combinations without a syntax of their own print their plain numbers, so an odd descriptor
  // still shows its full content.
  auto raw = [&] { return fmt("op(%u,%u,%u)", sc, vt, value); };
  switch (sc) {
    // An all-zero descriptor becomes "-", the text that the instruction listing compares with to
    // leave out empty operands.
    case 0: s = (vt == 0 && value == 0) ? "-" : raw(); break;
    // Two numbers share the value word, the first in the low byte: 0x0203 prints as field.s(3,2).
    case 1: s = vt == 0 ? fmt("field.s(%u,%u)", value & 0xFF, value >> 8) : raw(); break;
    case 2:
      s = (vt == 1 || vt == 2) ? fmt("field%s(%u,%u)", type_suffix(vt).c_str(), value & 0xFF, value >> 8)
                               : raw();
      break;
    case 3: s = vt == 0 ? fmt("win.s(%u)", value) : raw(); break;
    case 4: s = (vt == 1 || vt == 2) ? fmt("win%s(%u)", type_suffix(vt).c_str(), value) : raw(); break;
    case 5: s = vt == 0 ? fmt("str(%u)", value) : raw(); break;
    case 6: s = vt == 1 ? fmt("num(%u)", value) : vt == 2 ? fmt("date(%u)", value) : raw(); break;
    case 7: s = vt == 3 ? fmt("%d", int16_t(value)) : raw(); break;
    case 8:
      // Bit 7 of the value negates and the low seven bits are the number, so 0x85 prints as ?!5.
      if (vt == 6) s = fmt("?%s%u", (value & 0x80) ? "!" : "", value & 0x7F);
      else if (vt == 3) s = value >= 0x8000 ? fmt("%%0x%04X", value) : fmt("%%%u", value);
      else s = raw();
      break;
    case 11: s = vt == 5 ? fmt("real(%u)", value) : raw(); break;
    case 12: s = fmt("expr%s(%u)", type_suffix(vt).c_str(), value); break;
    case 13: s = vt == 5 ? fmt("win.r(%u)", value) : raw(); break;
    case 14: s = fmt("slot%s(%d)", type_suffix(vt).c_str(), int16_t(value)); break;
    default: s = raw(); break;
  }
  if (ind) s += "&";
  return s;
}

// Indexed by the operation number divided by 4, while its low two bits index kCompareTypes:
// operation 9 is "eq" with 'n', written eq.n. The order of both arrays is therefore fixed.
const char* kRelations[6] = {"lt", "le", "eq", "ge", "gt", "ne"};
const char kCompareTypes[4] = {'s', 'n', 'i', 'r'};

std::string command_text(uint16_t cmd) {
  // Bit 15 must be tested before bit 14, because in an entry command bit 14 is just one more flag.
  if (cmd & 0x8000) {
    std::string s = "entry";
    uint16_t flags = cmd & 0x7FFF;
    if (flags == 0) return s + " 0";
    std::string names;
    for (int bit = 0; bit < 15; ++bit) {
      if (!(flags & (1 << bit))) continue;
      const char* n = entry_flag_name(bit);
      if (!names.empty()) names += '+';
      // Flags without a name print as their mask, so bit 9 appears as 0x200 and no set bit is
      // lost.
      names += n ? std::string(n) : fmt("0x%X", 1u << bit);
    }
    return s + " " + names;
  }
  if (cmd & 0x4000) {
    // The word 0x4149 splits into target 5 (bits 6 to 12) and operation 9 (bits 0 to 5), giving
    // "ind 5 eq.n"; bit 13 adds "not".
    int target = (cmd >> 6) & 0x7F, op = cmd & 0x3F;
    std::string s = fmt("ind %d%s ", target, (cmd & 0x2000) ? " not" : "");
    if (op < 24) s += fmt("%s.%c", kRelations[op >> 2], kCompareTypes[op & 3]);
    else if (op == 41) s += "active";
    else if (op == 48) s += "in";
    else if (op == 49) s += "like";
    else s += std::to_string(op);
    return s;
  }
  const char* name = command_name(cmd);
  return name ? name : fmt("cmd %u", cmd);
}

void hex_dump(std::string& out, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i += 16) {
    out += fmt("  %04zx ", i);
    // Missing bytes of a short last row are filled with blanks so that the character column stays
    // aligned.
    for (size_t j = 0; j < 16; ++j)
      out += i + j < n ? fmt(" %02x", p[i + j]) : std::string("   ");
    out += "  |";
    for (size_t j = 0; j < 16 && i + j < n; ++j) {
      uint8_t c = p[i + j];
      out += (c >= 0x20 && c < 0x7F) ? char(c) : '.';
    }
    out += "|\n";
  }
}

// Lists the expression code at `p` (at most n bytes); further stored expressions that it
// names go into `more`.
void list_code(std::string& out, const uint8_t* p, size_t n, std::set<size_t>& more) {
  size_t words = n / 2;
  // Walks straight through the words and does not follow jumps, so code behind a jump is listed as
  // well. The walk ends at a zero word or at the end of the area.
  for (size_t i = 0;;) {
    if (i >= words) { out += "    (code runs past the data area)\n"; return; }
    uint16_t w = get_le16(p + 2 * i);
    std::string line = fmt("    w%04zu  ", i);
    if (w == 0) { out += line + "end\n"; return; }
    CodeInfo_T info = code_info(w);
    // An unknown word gives no inline length, so the listing moves on by one word and tries again
    // there.
    if (!info.valid) { out += line + fmt("word %u  ; invalid\n", w); ++i; continue; }
    std::string name = info.name;
    if (info.grouped) name += std::string(".") + column_letter(info.column);
    line += name;
    size_t next = i + 1;
    auto word_at = [&](size_t k) { return k < words ? get_le16(p + 2 * k) : uint16_t(0); };
    uint8_t g = uint8_t(w >> 3);
    if (info.inline_kind == INLINE_STRING) {
      size_t len = word_at(next);
      // Limits the text to the bytes that are left when the stored length is too large. The step
      // below still uses the full length, so the next round reports that the code runs past the
      // area.
      size_t avail = (words > next + 1 ? words - next - 1 : 0) * 2;
      std::string text(reinterpret_cast<const char*>(p + 2 * (next + 1)), std::min(len, avail));
      line += ' ';
      line += quote_text(text);
      next += 1 + (len + 1) / 2;
    } else if (info.inline_kind == INLINE_WORDS) {
      size_t k = size_t(info.inline_words);
      // Covers the whole inline block at once; the reads through d below rely on it.
      if (next + k > words) { out += line + "  ; inline data runs past the area\n"; return; }
      const uint8_t* d = p + 2 * next;
      if (g == G_LITERAL) {
        if (info.column == VT_NUMBER || info.column == VT_DATE) line += " " + packed_to_text(d);
        else if (info.column == VT_REAL) {
          double x;
          // Copied because the bytes in the area need not be aligned for a double; 17 significant
          // digits are enough to restore the same value.
          std::memcpy(&x, d, 8);
          line += fmt(" %.17g", x);
        } else line += fmt(" %d", get_le32s(d));
      } else if (g == G_FIELD) line += fmt(" %u %u", get_le16(d), get_le16(d + 2));
      else if (g == G_OPERAND) line += " " + operand_text(get_le16(d), d[2]);
      else if (g == G_VARIABLE && info.column == VT_INDICATOR) {
        uint16_t v = get_le16(d);
        line += fmt(" %s%u", (v & 0x80) ? "!" : "", v & 0x7F);
      } else if (g == G_CALL) line += fmt(" %d", get_le16s(d));
      else line += fmt(" %u", get_le16(d));
      // The code holds the first byte of the expression, while the listing uses operand offsets,
      // which are one higher: 40 in the code is listed as the expression at 41.
      if (g == G_STORED) more.insert(size_t(get_le16(d)) + 1);  // listed by operand offset
      next += k;
    } else if (info.inline_kind == INLINE_JUMP) {
      int16_t dist = int16_t(word_at(next));
      // The distance counts from the distance word: a jump at w0004 with +4 has that word at 5 and
      // leads to w0009.
      line += fmt(" %+d  ; to w%04ld", dist, long(next) + dist);
      next += 1;
    }
    out += line + "\n";
    i = next;
  }
}

}  // namespace

std::string packed_to_text(const uint8_t* p) {
  // Bytes 0 to 6 hold 14 whole digits and bytes 7 to 10 hold 8 decimals, one digit per half byte;
  // byte 11 is non-zero for a negative value. Printing in hex makes a half byte above 9 show up as
  // a letter.
  std::string whole, frac;
  for (int i = 0; i < 7; ++i) whole += fmt("%x%x", p[i] >> 4, p[i] & 15);
  for (int i = 7; i < 11; ++i) frac += fmt("%x%x", p[i] >> 4, p[i] & 15);
  // Strips leading zeros but keeps the last digit, so zero prints as "0" and not as an empty
  // string.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return std::string(p[11] ? "-" : "") + whole + (frac.empty() ? "" : "." + frac);
}

std::string quote_text(const std::string& text) {
  std::string s = "\"";
  // The unsigned type keeps bytes from 0x80 up positive, so they reach the two-digit hex escape
  // with their own value.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') { s += '\\'; s += char(c); }
    else if (c == '\n') s += "\\n";
    else if (c == '\t') s += "\\t";
    else if (c >= 0x20 && c < 0x7F) s += char(c);
    else s += fmt("\\x%02X", c);
  }
  return s + "\"";
}

std::string list_program(const std::vector<uint8_t>& bytes) {
  File f{bytes};
  std::string out;
  // With 256 bytes present, the header fields below can be read directly at their fixed offsets.
  if (!f.has(0, 256)) {
    out += fmt("file of %zu bytes is shorter than the 256-byte header\n", bytes.size());
    return out;
  }
  std::string title(reinterpret_cast<const char*>(&bytes[0]), 76);
  // The title ends at its first zero byte, or fills all 76 bytes when there is none.
  title = title.substr(0, title.find('\0'));
  size_t comma = title.find(',');
  out += "header\n";
  out += "  title " + quote_text(title) + "\n";
  out += "  name " + (comma == std::string::npos ? std::string() : title.substr(0, comma)) + "\n";
  static const struct { int off; const char* name; } longs[] = {
      {0x50, "long_50"}, {0x54, "long_54"}, {0x58, "long_58"}, {0x5C, "long_5C"},
      {0x60, "last_instruction"}, {0x64, "long_64"}, {0x68, "long_68"},
      {0x6C, "data_size"}, {0x70, "pages"}, {0x74, "windows"}, {0x78, "long_78"},
      {0x7C, "error_label"}, {0x80, "long_80"}, {0x84, "long_84"}, {0x88, "long_88"},
      {0x8C, "long_8C"}, {0x90, "revision"}, {0x94, "long_94"}, {0x98, "find_label"},
  };
  for (const auto& l : longs) {
    // Fields with a real name print even when zero; the long_ ones appear only when they hold
    // something.
    bool always = std::strncmp(l.name, "long_", 5) != 0;
    if (always || f.l(size_t(l.off)) != 0) out += fmt("  %s %d\n", l.name, f.l(size_t(l.off)));
  }
  uint16_t code_block = f.w(0xA0), data_block = f.w(0xA2), window_block = f.w(0xA4),
           page_block = f.w(0xA6), symbol_block = f.w(0xA8), symbol_count = f.w(0xAA),
           args_block = f.w(0xAC), args_size = f.w(0xAE);
  out += fmt("  code_block %u\n  data_block %u\n  window_block %u\n  page_block %u\n", code_block,
             data_block, window_block, page_block);
  out += fmt("  symbol_block %u\n  symbol_count %u\n  args_block %u\n  args_size %u\n",
             symbol_block, symbol_count, args_block, args_size);
  out += "  key_labels";
  for (int i = 0; i < 22; ++i) out += fmt(" %d", int16_t(f.w(size_t(0xB0 + 2 * i))));
  out += "\n  pads " + quote_text(std::string(reinterpret_cast<const char*>(&bytes[0xDC]), 8)) + "\n";
  out += fmt("  versions %u %u %u\n", f.w(0xE4), f.w(0xE6), f.w(0xE8));
  out += fmt("  format_mark %u\n  version_flag %u\n", f.c(0xFC), f.c(0xFD));

  int32_t last = f.l(0x60), data_size = f.l(0x6C), pages = f.l(0x70), windows = f.l(0x74);
  // Section starts, to bound QXMAINT text pages.
  std::set<size_t> starts = {size_t(code_block) * 128, size_t(data_block) * 128,
                             size_t(window_block) * 128, size_t(page_block) * 128,
                             bytes.size()};
  // Optional sections count as boundaries only when present; otherwise their zero or unused block
  // word would add a false start.
  if (symbol_block) starts.insert(size_t(symbol_block) * 128);
  if (args_size) starts.insert(size_t(args_block) * 128);
  size_t pt = size_t(page_block) * 128;
  // The sign and limit tests come first so that pages + 1 is computed from a sensible count. On
  // failure the count is set to 0, which skips the page loops and lets the remaining sections be
  // listed.
  if (pages < 0 || pages > 255 || !f.has(pt, size_t(pages + 1) * 16)) {
    out += fmt("pages: %d page records outside the file\n", pages);
    pages = 0;
  }
  // This needs its own pass before the listing, because a text page may be bounded by the block of
  // a page that comes later in the table.
  for (int p = 0; p < pages; ++p) starts.insert(size_t(f.w(pt + 16 * size_t(p))) * 128);
  for (int p = 0; p < pages; ++p) {
    size_t r = pt + 16 * size_t(p);
    uint16_t block = f.w(r), length = f.w(r + 2), lines = f.w(r + 4), first = f.w(r + 6),
             lastw = f.w(r + 8);
    uint8_t flags = f.c(r + 10);
    out += fmt("page %d: block %u length %u lines %u windows %u..%u flags 0x%02X%s%s origin %u,%u "
               "window_colour %u colour %u width %u\n",
               p + 1, block, length, lines, first, lastw, flags, (flags & 1) ? " resident" : "",
               (flags & 2) ? " chained" : "", f.c(r + 11), f.c(r + 12), f.c(r + 13),
               f.c(r + 14), f.c(r + 15));
    size_t at = size_t(block) * 128;
    if (length > 0) {
      if (!f.has(at, length)) { out += "  (text outside the file)\n"; continue; }
      std::string text(reinterpret_cast<const char*>(&bytes[at]), length);
      size_t s = 0;
      // Prints one line per newline-separated piece; text that ends in a newline gets a last empty
      // line, so "a\n" shows as two lines.
      for (;;) {
        size_t e = text.find('\n', s);
        out += "  |" + text.substr(s, e == std::string::npos ? std::string::npos : e - s) + "\n";
        if (e == std::string::npos) break;
        s = e + 1;
        if (s == text.size()) { out += "  |\n"; break; }
      }
    } else if (block != 0 && !(flags & 1) && first > lastw) {
      // A text page: records of L + 1 bytes up to the next section.
      size_t rec = size_t(f.c(r + 15)) + 1;
      // Looks for a start strictly above this one, because the page's own offset is in the set
      // too.
      auto next = starts.upper_bound(at);
      size_t end = next == starts.end() ? bytes.size() : *next;
      // The record index fills the low 12 bits of the printed number, hence the limit of 4096:
      // record 3 of the second page is 0x1003. A record must fit whole before the next section,
      // and an all-zero record ends the page early.
      for (size_t i = 0; i < 4096 && at + (i + 1) * rec <= end; ++i) {
        const uint8_t* q = &bytes[at + i * rec];
        bool empty = true;
        for (size_t j = 0; j < rec; ++j) if (q[j]) empty = false;
        if (empty) break;
        std::string t(reinterpret_cast<const char*>(q), rec - 1);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        // After the trailing blanks one more character is dropped, and a leading '0' goes together
        // with the character after it: "0xHello*   " comes out as "Hello".
        if (!t.empty()) t.pop_back();
        if (!t.empty() && t[0] == '0') t = t.size() > 2 ? t.substr(2) : "";
        out += fmt("  text 0x%04zX ", (size_t(p) << 12) | i) + quote_text(t) + "\n";
      }
    }
  }
  size_t wt = size_t(window_block) * 128;
  if (windows < 0 || windows > 0xFFFF || !f.has(wt, size_t(windows + 1) * 16)) {
    out += fmt("windows: %d window records outside the file\n", windows);
    windows = 0;
  }
  // Windows count from 1, so record 0 is passed over and the table needs windows + 1 records.
  for (int w = 1; w <= windows; ++w) {
    size_t r = wt + 16 * size_t(w);
    uint8_t type = f.c(r + 14);
    std::string ts = type == 255 ? "text" : type == 128 ? "date" : fmt("%u", type);
    out += fmt("window %d: page %u row %u col %u length %u type %s options 0x%02X editor 0x%02X "
               "input 0x%04X centre %u colour %u state 0x%02X data %u\n",
               w, f.c(r + 10), f.c(r + 11), f.c(r + 12), f.c(r + 13), ts.c_str(), f.c(r + 4),
               f.c(r + 5), f.w(r + 6), f.c(r + 8), f.c(r + 9), f.c(r + 15), f.w(r + 2));
  }
  size_t da = size_t(data_block) * 128;
  std::vector<uint8_t> data;
  // One byte more than the stated size is required and kept, in line with operand offsets that
  // start at 1; the hex dump leaves it out. If the section does not fit, data stays empty and
  // later expressions are reported as outside it.
  if (data_size < 0 || data_size > 0xFFFF || !f.has(da, size_t(data_size) + 1)) {
    out += fmt("data: %d bytes outside the file\n", data_size);
  } else {
    data.assign(bytes.begin() + long(da), bytes.begin() + long(da) + data_size + 1);
    out += fmt("data %d bytes\n", data_size);
    hex_dump(out, data.data(), size_t(data_size));
  }
  std::set<size_t> exprs;
  // Collects operands of kind 12, the expressions, unless bit 7 is set. The set removes
  // duplicates, so an expression used by many instructions is listed once.
  auto note = [&](uint16_t value, uint8_t type) {
    if ((type & 0x0F) == 12 && !(type & 0x80)) exprs.insert(value);
  };
  if (args_size == 0) {
    out += "args in the data area\n";
  } else {
    size_t aa = size_t(args_block) * 128;
    if (!f.has(aa, args_size)) {
      out += fmt("args: %u bytes outside the file\n", args_size);
    } else {
      out += fmt("args %u bytes\n", args_size);
      for (size_t at = 0; at < args_size;) {
        size_t count = bytes[aa + at];
        // A list is a count byte followed by three bytes per operand, so a count of 2 takes 7
        // bytes. The size is tested before any operand is read, and a list that does not fit ends
        // the section.
        if (at + 1 + 3 * count > args_size) { out += fmt("  %zu: list runs past the area\n", at); break; }
        std::string line = fmt("  %zu: [", at);
        for (size_t b = 0; b < count; ++b) {
          const uint8_t* d = &bytes[aa + at + 1 + 3 * b];
          line += (b ? ", " : "") + operand_text(get_le16(d), d[2]);
          note(get_le16(d), d[2]);
        }
        out += line + "]\n";
        at += 1 + 3 * count;
      }
    }
  }
  size_t ca = size_t(code_block) * 128;
  // last is the highest index and not a count, so last + 1 records of 12 bytes must be present.
  if (last < 0 || !f.has(ca, (size_t(last) + 1) * 12)) {
    out += fmt("instructions: %d instructions outside the file\n", last);
  } else {
    out += fmt("instructions %d\n", last);
    for (int32_t n = 0; n <= last; ++n) {
      const uint8_t* r = &bytes[ca + 12 * size_t(n)];
      uint16_t cmd = get_le16(r);
      // An all-zero record is passed over only at index 0; elsewhere it is printed like any other
      // instruction.
      if (n == 0 && std::all_of(r, r + 12, [](uint8_t c) { return c == 0; })) continue;
      std::string line = fmt("  %d: ", n) + command_text(cmd);
      // Indicator commands with operations 32 to 39 carry plain bytes in the operand positions.
      // Printing them raw also keeps note() from taking them for expression offsets.
      bool triples = (cmd & 0xC000) == 0x4000 && (cmd & 0x3F) >= 32 && (cmd & 0x3F) <= 39;
      auto opnd = [&](const uint8_t* d) {
        if (triples) return fmt("raw(%u,%u,%u)", d[0], d[1], d[2]);
        note(get_le16(d), d[2]);
        return operand_text(get_le16(d), d[2]);
      };
      std::string a = opnd(r + 2), b = opnd(r + 5);
      // Both operands are printed as soon as one is in use, so the second keeps its place behind a
      // "-".
      if (a != "-" || b != "-") line += " " + a + ", " + b;
      if (r[8]) {
        line += " if";
        // Up to three conditions, ended by the first zero byte; 0x85 prints as !5.
        for (int k = 8; k <= 10 && r[k]; ++k) line += fmt(" %s%u", (r[k] & 0x80) ? "!" : "", r[k] & 0x7F);
      }
      if (r[11]) line += fmt("  ; byte 11 = %u", r[11]);
      out += line + "\n";
    }
  }
  std::set<size_t> done;
  while (!exprs.empty()) {
    size_t o = *exprs.begin();
    exprs.erase(exprs.begin());
    // Remembering what has been listed ends the loop even when stored expressions refer to each
    // other in a circle.
    if (!done.insert(o).second) continue;
    out += fmt("expression at %zu\n", o);
    if (o < 1 || o > data.size()) { out += "    (outside the data area)\n"; continue; }
    std::set<size_t> more;
    // Operand offsets are one higher than the byte position, hence the - 1; offset 0 was turned
    // away above because it would point before the data.
    list_code(out, data.data() + o - 1, data.size() - (o - 1), more);
    for (size_t m : more) if (!done.count(m)) exprs.insert(m);
  }
  if (symbol_block) {
    size_t t = size_t(symbol_block) * 128;
    out += fmt("symbols %u\n", symbol_count);
    // The index has 512 bucket offsets of 4 bytes, 2048 in all, followed by symbol_count + 1
    // offsets by number.
    if (!f.has(t, 2048 + (size_t(symbol_count) + 1) * 4)) {
      out += "  (index outside the file)\n";
      return out;
    }
    // Succeeds only on a zero terminator and then steps past it. A 0xFF byte or the end of the
    // file gives false, which is how the bucket loop below finds the end of its entries.
    auto read_string = [&](size_t& at, std::string& s) {
      s.clear();
      while (at < bytes.size() && bytes[at] != 0 && bytes[at] != 0xFF) s += char(bytes[at++]);
      if (at < bytes.size() && bytes[at] == 0) { ++at; return true; }
      return false;
    };
    for (size_t b = 0; b < 512; ++b) {
      // The cast through uint32_t keeps an offset with its top bit set from being sign-extended;
      // it stays a plain large offset, which read_string finds outside the file.
      size_t at = size_t(uint32_t(f.l(t + 4 * b)));
      if (!at) continue;
      // The guard caps the entries of one bucket, so damaged data cannot make the listing of a
      // bucket grow without limit.
      for (int guard = 0; guard < 65536; ++guard) {
        size_t entry = at;
        std::string name, value;
        if (!read_string(at, name) || !read_string(at, value)) break;
        out += fmt("  bucket %zu at %zu: ", b, entry) + quote_text(name) + " = " +
               quote_text(value) + "\n";
      }
    }
    for (size_t n = 0; n <= symbol_count; ++n) {
      size_t at = size_t(uint32_t(f.l(t + 2048 + 4 * n)));
      if (!at) continue;
      std::string name;
      // A name without its terminator is shown as "?", and the listing continues with the next
      // number.
      if (!read_string(at, name)) name = "?";
      out += fmt("  number %zu: ", n) + quote_text(name) + "\n";
    }
  }
  return out;
}

}  // namespace qx::vrx
