// Expression code: the code-word table, the expression assembler and the code checker.
// The table mirrors the expression machine's groups (columns by value type) and single
// operations, with each operation's inline data and its effect on the evaluation stack.
#include "tools/vrx/vrxcode.h"

#include <cstring>
#include <map>

#include "lib/bytes.h"

namespace qx::vrx {

namespace {

// Keeps the inline data and stack effect of code words in two tables and builds or verifies code
// around them. code_info decodes a word from the tables; code_word_of goes from mnemonic to word,
// and check_code takes each step from code_info's answer, so a table change alters both. Expr
// appends words in call order without consulting the tables: jumps stay open until land() patches
// them, label references are left in label_fixups_, and end() comes last. Expr collects errors in
// problems_ and carries on, while check_code stops at the first one.
struct GroupRow { const char* name; uint8_t columns; int pops, pushes; };

// Group g: mnemonic, valid columns (bit c = column c), stack effect. Inline data by group
// is given in code_info.
const GroupRow kGroups[32] = {
    {nullptr, 0, 0, 0},
    {"lit", 0x6F, 0, 1},     // 1 literal
    {"field", 0x07, 0, 1},   // 2 database field (file word, field word)
    {"send", 0x6F, 1, 1},    // 3 message send to the popped object (message word)
    {"call", 0x6F, 0, 1},    // 4 user function (label word)
    {"opnd", 0x6F, 0, 1},    // 5 operand descriptor and a pad byte
    {"var", 0x6F, 0, 1},     // 6 constant or variable (one word)
    {"stored", 0x6F, 0, 1},  // 7 stored expression (data-area offset)
    {"add", 0x2F, 2, 1},     {"sub", 0x2F, 2, 1},   {"mul", 0x2F, 2, 1},
    {"div", 0x2F, 2, 1},     {"iand", 0x48, 2, 1},  {"ior", 0x48, 2, 1},
    {"min", 0x2E, 2, 1},     {"max", 0x2E, 2, 1},   {"neg", 0x6F, 1, 1},
    {"lt", 0x6F, 2, 1},      {"le", 0x6F, 2, 1},    {"eq", 0x6F, 2, 1},
    {"ge", 0x6F, 2, 1},      {"gt", 0x6F, 2, 1},    {"ne", 0x6F, 2, 1},
    {"abs", 0x2E, 1, 1},     {"tostr", 0x6E, 1, 1}, {"todate", 0x69, 1, 1},
    {"toint", 0x27, 1, 1},   {"tonum", 0x69, 1, 1}, {"toreal", 0x4F, 1, 1},
    {"round", 0x20, 1, 1},   {"length", 0x01, 1, 1},
    {"output", 0x6F, 1, 0},  // 31 pops the result into the accumulator
};

// The offset of 224 places these words directly after the groups: the last group word is 31 * 8 +
// 7 = 255, and operation 32 becomes 256.
struct SingleRow { uint8_t op; const char* name; int pops, pushes; };

// Single operations, code word = op + 224. Jumps (68-71) are handled by the checker.
const SingleRow kSingles[] = {
    {32, "log", 1, 1},      {33, "exp", 1, 1},        {34, "sin", 1, 1},
    {35, "asin", 1, 1},     {36, "cos", 1, 1},        {37, "acos", 1, 1},
    {38, "tan", 1, 1},      {39, "atan", 1, 1},       {40, "sqrt", 1, 1},
    {41, "power", 2, 1},    {42, "upper", 1, 1},      {43, "lower", 1, 1},
    {44, "trim", 1, 1},     {45, "ascii", 1, 1},      {46, "char", 1, 1},
    {47, "not", 1, 1},      {48, "append", 2, 1},     {49, "pos", 2, 1},
    {50, "left", 2, 1},     {51, "right", 2, 1},      {52, "pad", 2, 1},
    {53, "mid", 3, 1},      {54, "eval", 1, 1},       {55, "repeat", 2, 1},
    {56, "replace", 3, 1},  {57, "replaces", 3, 1},   {58, "insert", 3, 1},
    {59, "remove", 3, 1},   {60, "ltrim", 1, 1},      {61, "rtrim", 1, 1},
    {62, "center", 2, 1},
    {68, "andj", 1, 0},     {69, "orj", 1, 0},        {70, "jmp", 0, 0},
    {71, "jf", 1, 0},
    {73, "pusharg", 0, 0},  {74, "msgarg", 1, 0},     {75, "msgaddr", 1, 0},
    {76, "pushstr", 1, 0},  {77, "saveargc", 0, 1},   {78, "restargc", 1, 0},
    {79, "hi", 1, 1},       {80, "low", 1, 1},        {81, "random", 1, 1},
    {82, "mod", 2, 1},      {83, "overstrike", 3, 1}, {84, "matches", 2, 1},
    {85, "contains", 2, 1}, {86, "keyphys", 1, 1},    {87, "keylog", 1, 1},
};

// Returns null for operation numbers without a row, such as 63 to 67 and 72; code_info turns that
// into an invalid word.
const SingleRow* single_row(int op) {
  for (const SingleRow& r : kSingles)
    if (r.op == op) return &r;
  return nullptr;
}

}  // namespace

char column_letter(uint8_t column) {
  static const char letters[8] = {'s', 'n', 'd', 'i', 0, 'r', 'b', 0};
  return column < 8 ? letters[column] : 0;
}

// The result starts out invalid and becomes valid once a table row accepts the word, so the early
// returns below report an invalid word. Words 0 to 7 would be group 0, which has no operations.
CodeInfo_T code_info(uint16_t word) {
  CodeInfo_T info;
  if (word >= 8 && word < 256) {
    int g = word >> 3, c = word & 7;
    const GroupRow& row = kGroups[g];
    // The mask rejects value types that the group does not support: "length" has mask 0x01, so
    // word 240 (group 30, column 0) is valid and 241 is not.
    if (!(row.columns & (1 << c))) return info;
    info.valid = true;
    info.name = row.name;
    info.grouped = true;
    info.column = uint8_t(c);
    info.pops = row.pops;
    info.pushes = row.pushes;
    switch (g) {
      case G_LITERAL:
        if (c == VT_STRING) info.inline_kind = INLINE_STRING;
        else {
          info.inline_kind = INLINE_WORDS;
          // Sizes are in 16-bit words: a packed number or date takes 12 bytes, a real 8, and the
          // remaining columns a 32-bit value. They must agree with what the lit_ methods of Expr
          // append, or the checker would lose its place in the code.
          info.inline_words = (c == VT_NUMBER || c == VT_DATE) ? 6 : c == VT_REAL ? 4 : 2;
        }
        break;
      case G_FIELD: case G_OPERAND:
        info.inline_kind = INLINE_WORDS; info.inline_words = 2; break;
      case G_SEND: case G_CALL: case G_VARIABLE: case G_STORED:
        info.inline_kind = INLINE_WORDS; info.inline_words = 1; break;
      default: break;
    }
    return info;
  }
  // The range covers operations 32 to 98; those without a row in the table still come back
  // invalid.
  if (word >= 256 && word <= 322) {
    const SingleRow* r = single_row(word - 224);
    if (!r) return info;
    info.valid = true;
    info.name = r->name;
    info.pops = r->pops;
    info.pushes = r->pushes;
    // The range test relies on the four jump operations having consecutive numbers, 68 to 71.
    if (r->op >= OP_AND_JUMP && r->op <= OP_JUMP_IF_FALSE) info.inline_kind = INLINE_JUMP;
  }
  return info;
}

// A column of 0 or more selects the group table, a negative one the single operations, so a name
// is looked up in just one of them. The column has to stay below 8, since a larger one would spill
// into the next group's words.
int code_word_of(const std::string& mnemonic, int column) {
  if (column >= 0) {
    // Starts at 1 because row 0 has a null name, which must not be compared with a std::string.
    for (int g = 1; g < 32; ++g)
      if (mnemonic == kGroups[g].name) {
        // "add" with column 3 gives 8 * 8 + 3 = 67; with column 6 the word 70 fails the group's
        // mask and the answer is -1.
        int w = g * 8 + column;
        return code_info(uint16_t(w)).valid ? w : -1;
      }
    return -1;
  }
  for (const SingleRow& r : kSingles)
    if (mnemonic == r.name) return r.op + 224;
  return -1;
}

// ---- Expr ----

void Expr::lit_string(const std::string& text) {
  words_.push_back(G_LITERAL * 8 + VT_STRING);
  // The length must fit one word. The problem is only recorded here, so the caller has to look at
  // problems() before using the code.
  if (text.size() > 0xFFFF) problems_.push_back("string literal longer than 65535 bytes");
  words_.push_back(uint16_t(text.size()));
  // Packs two bytes per word, the first in the low half, and fills an odd last byte with zero:
  // "abc" becomes length 3, then 0x6261 and 0x0063. The length word keeps the true byte count, so
  // the filler is not part of the text.
  for (size_t i = 0; i < text.size(); i += 2) {
    uint8_t lo = uint8_t(text[i]);
    uint8_t hi = i + 1 < text.size() ? uint8_t(text[i + 1]) : 0;
    words_.push_back(uint16_t(lo | (hi << 8)));
  }
}

void Expr::lit_number(const uint8_t packed[12], uint8_t column) {
  words_.push_back(uint16_t(G_LITERAL * 8 + column));
  // Reading the packed bytes as little-endian words lets bytes() write them back in their original
  // order.
  for (int i = 0; i < 12; i += 2) words_.push_back(get_le16(packed + i));
}

void Expr::lit_integer(int32_t value, uint8_t column) {
  words_.push_back(uint16_t(G_LITERAL * 8 + column));
  // Low word first; -2 becomes 0xFFFE, 0xFFFF. Going through uint32_t makes the shift work on the
  // plain bit pattern, whatever the sign.
  words_.push_back(uint16_t(uint32_t(value)));
  words_.push_back(uint16_t(uint32_t(value) >> 16));
}

void Expr::lit_real(double value) {
  uint64_t bits;
  // Copies the bit pattern of the double without converting its value; the loop then emits it from
  // the low 16 bits upward.
  std::memcpy(&bits, &value, 8);
  words_.push_back(G_LITERAL * 8 + VT_REAL);
  for (int i = 0; i < 4; ++i) words_.push_back(uint16_t(bits >> (16 * i)));
}

void Expr::field(uint8_t column, uint16_t file, uint16_t fld) {
  words_.push_back(uint16_t(G_FIELD * 8 + column));
  words_.push_back(file);
  words_.push_back(fld);
}

void Expr::send(uint8_t column, uint16_t message) {
  words_.push_back(uint16_t(G_SEND * 8 + column));
  words_.push_back(message);
}

void Expr::call(uint8_t column, int label_id) {
  words_.push_back(uint16_t(G_CALL * 8 + column));
  // The index is taken before the placeholder is appended, so it points at the placeholder itself.
  // Swapping the two lines would make the fixup name the following word.
  label_fixups_.push_back({words_.size(), label_id});
  words_.push_back(0);
}

void Expr::operand(uint8_t column, uint16_t value, uint8_t type, int label_id) {
  words_.push_back(uint16_t(G_OPERAND * 8 + column));
  // A negative label means that the value is final. Otherwise the fixup points at the value word,
  // which must be the next one appended.
  if (label_id >= 0) label_fixups_.push_back({words_.size(), label_id});
  words_.push_back(value);
  words_.push_back(type);  // type byte, then the pad byte
}

void Expr::variable(uint8_t column, uint16_t w) {
  words_.push_back(uint16_t(G_VARIABLE * 8 + column));
  words_.push_back(w);
}

void Expr::stored(uint8_t column, uint16_t offset) {
  words_.push_back(uint16_t(G_STORED * 8 + column));
  words_.push_back(offset);
}

void Expr::group(uint8_t g, uint8_t column) { words_.push_back(uint16_t(g * 8 + column)); }
void Expr::single(uint8_t op) { words_.push_back(uint16_t(op + 224)); }
void Expr::word(uint16_t w) { words_.push_back(w); }

// The handle is the index of the distance word, not of the jump's code word. The distance stays 0
// until land() fills it, and check_code rejects a distance of 0.
int Expr::jump(uint8_t op) {
  words_.push_back(uint16_t(op + 224));
  words_.push_back(0);
  open_jumps_.push_back(int(words_.size() - 1));
  return int(words_.size() - 1);
}

void Expr::land(int handle) {
  if (handle < 0 || size_t(handle) >= words_.size()) {
    problems_.push_back("jump landed that was never made");
    return;
  }
  // Distances count from the distance word itself: with that word at index 5 and nine words
  // written so far, the distance is 4 and the jump reaches word 9. check_code does the same sum,
  // so the two must change together.
  int distance = int(words_.size()) - handle;
  // The limit is 0x7FFF because the distance is read back as a signed word.
  if (distance > 0x7FFF) problems_.push_back("jump distance does not fit its word");
  words_[size_t(handle)] = uint16_t(distance);
  for (size_t i = 0; i < open_jumps_.size(); ++i)
    if (open_jumps_[i] == handle) {
      open_jumps_.erase(open_jumps_.begin() + long(i));
      break;
    }
}

void Expr::end() {
  // The zero word is what stops check_code and the lister. It is appended even when a jump is
  // still open, which is reported as a problem.
  words_.push_back(0);
  if (!open_jumps_.empty()) problems_.push_back("jump never landed");
}

std::vector<uint8_t> Expr::bytes() const {
  std::vector<uint8_t> out(words_.size() * 2);
  for (size_t i = 0; i < words_.size(); ++i) put_le16(out.data() + 2 * i, words_[i]);
  return out;
}

// ---- the checker ----

bool check_code(const uint8_t* p, size_t n, int last_instruction, std::string* why,
                size_t* length, const CodeArea_T* area) {
  // Always returns false, so a check can report and leave in one statement; the message is dropped
  // when the caller passes no string.
  auto fail = [&](size_t at, const std::string& text) {
    if (why) *why = text + " at word " + std::to_string(at);
    return false;
  };
  // Code is read in whole words, so an odd last byte of the area is ignored.
  size_t words = n / 2;
  std::map<size_t, int> expected;  // word index -> depth promised by a jump to it
  size_t i = 0;
  int depth = 0;
  bool live = true;  // the previous operation falls through
  for (;;) {
    if (i >= words) return fail(i, "code runs past the end of its area without an end word");
    auto it = expected.find(i);
    // A jump may meet code that falls through from above only when both bring the same depth.
    // After an unconditional jump nothing falls through, so the depth promised by the jump is
    // taken over and the code becomes live again.
    if (it != expected.end()) {
      if (live && it->second != depth)
        return fail(i, "stack depth " + std::to_string(depth) + " meets a jump with depth " +
                           std::to_string(it->second));
      depth = it->second;
      live = true;
      // Reached targets are removed, so whatever is left at the end word lies beyond it.
      expected.erase(it);
    }
    if (!live) return fail(i, "unreachable code after a jump");
    uint16_t w = get_le16(p + 2 * i);
    // Tested after the target handling above, so a jump may land on the end word itself, provided
    // that it arrives with depth 0.
    if (w == 0) {
      if (depth != 0)
        return fail(i, "unbalanced expression: " + std::to_string(depth) +
                           " value(s) left on the stack");
      if (!expected.empty()) return fail(expected.begin()->first, "jump past the end of the code");
      if (length) *length = (i + 1) * 2;
      return true;
    }
    CodeInfo_T info = code_info(w);
    if (!info.valid) return fail(i, "invalid code word " + std::to_string(w));
    if (depth < info.pops)
      return fail(i, std::string("stack underflow at ") + info.name);
    size_t next = i + 1;
    switch (info.inline_kind) {
      case INLINE_NONE: break;
      case INLINE_STRING: {
        if (next >= words) return fail(i, "string literal runs past the area");
        size_t len = get_le16(p + 2 * next);
        // Skips the length word and the text rounded up to whole words: length 3 moves on by 1 + 2
        // words.
        next += 1 + (len + 1) / 2;
        break;
      }
      case INLINE_WORDS: next += size_t(info.inline_words); break;
      case INLINE_JUMP: next += 1; break;
    }
    // Must come before the checks below, which read the inline words without testing the bounds
    // again.
    if (next > words) return fail(i, "inline data runs past the area");
    if (w == G_CALL * 8 + info.column && info.grouped) {
      int label = get_le16s(p + 2 * (i + 1));
      if (label < 0 || label > last_instruction)
        return fail(i, "user function label " + std::to_string(label) + " out of range");
    }
    if (area && info.grouped && (w >> 3) == G_VARIABLE && info.column != VT_INTEGER &&
        info.column != VT_INDICATOR) {
      size_t o = get_le16(p + 2 * (i + 1));
      // A string has its length in the byte before the offset, so o >= 1 must be tested before
      // that byte is read. Numbers may use the one extra byte of the area: with size 100, a
      // 12-byte number can begin at 89 but not at 90.
      bool fits = info.column == VT_STRING
                      ? o >= 1 && o <= area->size && o + area->data[o - 1] <= area->size
                      : o + (info.column == VT_REAL ? 8 : 12) <= area->size + 1;
      if (!fits) return fail(i, "constant at " + std::to_string(o) + " lies outside the data area");
    }
    if (area && info.grouped && (w >> 3) == G_STORED) {
      size_t o = get_le16(p + 2 * (i + 1));
      // Only the start of the stored expression is checked here; its offset is handed to the
      // caller through area->stored and its code is not walked.
      if (o >= area->size) return fail(i, "stored expression at " + std::to_string(o) + " lies outside the data area");
      if (area->stored) area->stored->push_back(o);
    }
    if (info.inline_kind == INLINE_JUMP) {
      int op = w - 224;
      int16_t distance = get_le16s(p + 2 * (i + 1));
      if (distance <= 0) return fail(i, "jump that does not go forward");
      size_t target = i + 1 + size_t(distance);
      int at_target = depth, after = depth;
      // The and/or jumps keep the tested value when they are taken and drop it when they fall
      // through, so the second operand can replace it: from depth 1 they promise 1 at the target
      // and continue with 0, and one further push brings both paths to 1. A jump-if-false drops
      // the value on both paths.
      if (op == OP_AND_JUMP || op == OP_OR_JUMP) { at_target = depth; after = depth - 1; }
      else if (op == OP_JUMP_IF_FALSE) { at_target = after = depth - 1; }
      auto e = expected.find(target);
      if (e != expected.end() && e->second != at_target)
        return fail(i, "two jumps meet with different stack depths");
      expected[target] = at_target;
      depth = after;
      // What follows an unconditional jump can be reached only through another jump, so the next
      // word must be a known target.
      if (op == OP_JUMP) live = false;
    } else {
      depth += info.pushes - info.pops;
    }
    // A jump target inside inline data can never be an operation start.
    for (auto& e : expected)
      if (e.first > i && e.first < next) return fail(i, "jump into inline data");
    i = next;
  }
}

}  // namespace qx::vrx
