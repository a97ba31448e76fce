// References in expression text: a vertical bar, a reference letter, a type letter and the
// value (|n an indicator; |C a constant, |E a stored expression, |F a field, |S an argument
// slot, |V a data-area item, integer variable or indicator, |W a window). Each is checked
// against the program when compiled: what lies outside its table or the data area is error
// 55, so that the code never names a place the machine would refuse.
#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/natset.h"
#include "lib/strutil.h"
#include "runtime/expnode.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"

namespace qx {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool hex_digit(char c) { return digit(c) || (c >= 'A' && c <= 'F'); }

// The value type of a type letter, -1 for any other character.
int type_letter(char c) {
  switch (c) {
    case 'S': return VT_STRING;
    case 'N': return VT_NUMBER;
    case 'D': return VT_DATE;
    case 'I': case 'L': return VT_INTEGER;
    case 'R': return VT_REAL;
    case 'B': return VT_INDICATOR;
    default: return -1;
  }
}

struct REFERENCE_T {
  SCANNER_T& s;
  size_t start;  // the "|"
  int type = 0;

  // Error 55 with the reference read so far as detail.
  EXPR_NODE_T* bad() {
    compile_error(55, s.text + start, s.pos - start + (s.peek() ? 1 : 0));
    return nullptr;
  }

  // A decimal number with an optional "-" (or, with `hex`, "$" and hexadecimal digits);
  // false when there is no digit or more than eleven.
  bool number(int64_t* v, bool hex = false) {
    bool negative = s.peek() == '-';
    if (negative) ++s.pos;
    int digits = 0;
    int64_t x = 0;
    if (hex && !negative && s.peek() == '$') {
      for (++s.pos; hex_digit(s.peek()); ++s.pos, ++digits)
        if (digits < 12) x = x * 16 + (digit(s.peek()) ? s.peek() - '0' : s.peek() - 'A' + 10);
    } else {
      for (; digit(s.peek()); ++s.pos, ++digits)
        if (digits < 12) x = x * 10 + (s.peek() - '0');
    }
    if (digits == 0 || digits > 11) return false;
    *v = negative ? -x : x;
    return true;
  }

  // Bytes [first, first + n) lie in the data area.
  static bool in_data(int64_t first, int64_t n) {
    return first >= 0 && first + n <= int64_t(data_area_bytes());
  }

  EXPR_NODE_T* leaf(int kind, int produced, int32_t v0, int32_t v1 = 0, int32_t v2 = 0) {
    EXPR_NODE_T* n = new_node(kind, 0, 362);
    n->produced = n->result = uint8_t(produced);
    n->value[0] = v0;
    n->value[1] = v1;
    n->value[2] = v2;
    return n;
  }

  // A leaf that holds a number (or a real) read as the reference's type.
  EXPR_NODE_T* as_type(EXPR_NODE_T* n) {
    if (n->produced == type) return n;
    return conversion_node(type, n);
  }

  EXPR_NODE_T* constant();
  EXPR_NODE_T* stored();
  EXPR_NODE_T* field();
  EXPR_NODE_T* slot();
  EXPR_NODE_T* variable();
  EXPR_NODE_T* window();
};

// |C: "S" a quoted string, "N" or "R" a number, "D" a date of three digit groups separated
// by the decimal character or the date separator (else error 16), "I", "L" or "B" an integer.
EXPR_NODE_T* REFERENCE_T::constant() {
  const char* at = s.text + s.pos;
  if (type == VT_STRING) {
    char quote = s.peek();
    if (quote != '"' && quote != '\'') return bad();
    const char* end = std::strchr(at + 1, quote);
    if (!end) {
      char text[2] = {quote, 0};
      compile_error(51, text);
      return nullptr;
    }
    s.pos = size_t(end - s.text) + 1;
    return literal_node(at + 1, size_t(end - at - 1), VT_STRING);
  }
  if (type == VT_DATE) {
    char decimal = natset().decimal_separator, separator = natset().date_separator;
    for (int part = 0; part < 3; ++part) {
      if (part > 0) {
        if (s.peek() != decimal && s.peek() != separator) {
          set_error(16);
          return nullptr;
        }
        ++s.pos;
      }
      size_t first = s.pos;
      while (digit(s.peek())) ++s.pos;
      if (s.pos == first) {
        set_error(16);
        return nullptr;
      }
    }
    return literal_node(at, size_t(s.text + s.pos - at), VT_DATE);
  }
  if (type == VT_NUMBER || type == VT_REAL) {
    size_t length = 0;
    CONSTANT_KIND kind = scan_number_constant(at, &length);
    if (kind == CONST_INVALID) return nullptr;
    if (kind == CONST_NONE) return bad();
    s.pos += length;
    return literal_node(at, length, type);
  }
  int64_t v;
  if (!number(&v) || v < INT32_MIN || v > INT32_MAX) return bad();
  char text[12];
  long_to_text(int32_t(v), text);
  return literal_node(text, std::strlen(text), type);
}

// |E n: the stored expression at data-area offset n - 1.
EXPR_NODE_T* REFERENCE_T::stored() {
  int64_t n;
  if (!number(&n) || !in_data(n - 1, 1)) return bad();
  return leaf(NK_STORED, type, int32_t(n - 1));
}

// |F f,g: field g of file f; "&" after it makes it indirect, and then each must fit the
// byte that the operand descriptor keeps of it.
EXPR_NODE_T* REFERENCE_T::field() {
  int64_t f, g;
  if (!number(&f) || s.peek() != ',') return bad();
  ++s.pos;
  if (!number(&g)) return bad();
  if (s.peek() == '&') {
    ++s.pos;
    if (f < 0 || f > 255 || g < 0 || g > 255) return bad();
    int storage = type == VT_STRING ? SC_FIELD_TEXT : SC_FIELD_NUMBER;
    return leaf(NK_INDIRECT_FIELD, type, int32_t(f), int32_t(g), storage);
  }
  if (f < 0 || f > 0xFFFF || g < 0 || g > 0xFFFF) return bad();
  int produced = type == VT_STRING || type == VT_DATE ? type : VT_NUMBER;
  return as_type(leaf(NK_FIELD, produced, int32_t(f), int32_t(g)));
}

// |S n: argument-stack slot n of the current frame (checked when it is loaded).
EXPR_NODE_T* REFERENCE_T::slot() {
  int64_t n;
  if (!number(&n) || n < INT16_MIN || n > INT16_MAX) return bad();
  EXPR_NODE_T* node = leaf(NK_OPERAND, type, int32_t(n), SC_ARG_SLOT, 0);
  return node;
}

// |V: a string at data-area offset n, a number, date or real at n - 1, integer variable n (a
// negative n a system variable; "-n+|VI-m" is the variable n OR m) or indicator n.
EXPR_NODE_T* REFERENCE_T::variable() {
  int64_t n;
  if (!number(&n)) return bad();
  switch (type) {
    case VT_STRING:
      if (n < 1 || !in_data(n - 1, 1)) return bad();
      return leaf(NK_VARIABLE, type, int32_t(n));
    case VT_NUMBER:
    case VT_DATE:
      if (!in_data(n - 1, 12)) return bad();
      return leaf(NK_VARIABLE, type, int32_t(n - 1));
    case VT_REAL:
      if (!in_data(n - 1, 8)) return bad();
      return leaf(NK_VARIABLE, type, int32_t(n - 1));
    case VT_INDICATOR:
      if (n < 0 || n > 255) return bad();
      return leaf(NK_VARIABLE, type, int32_t(n));
    default: break;
  }
  if (n > INT_VARIABLES - 1 || n < INT16_MIN) return bad();
  uint16_t word = uint16_t(int16_t(n));
  if (n < 0 && std::strncmp(s.text + s.pos, "+|VI", 4) == 0) {
    s.pos += 4;
    int64_t m;
    if (!number(&m) || m >= 0 || m < INT16_MIN) return bad();
    word = uint16_t(word | uint16_t(int16_t(m)));
  }
  return leaf(NK_VARIABLE, VT_INTEGER, word);
}

// |W n: window n; "&" after it makes it indirect; "%" names the window's total variable,
// which only a window of check kind 1 has (else error 56).
EXPR_NODE_T* REFERENCE_T::window() {
  int64_t n;
  if (!number(&n) || n < 0 || n > 0xFFFF) return bad();
  int storage = type == VT_STRING ? SC_WINDOW_TEXT : type == VT_REAL ? SC_WINDOW_REAL
                                                                     : SC_WINDOW_NUMBER;
  if (s.peek() == '&') {
    ++s.pos;
    return leaf(NK_OPERAND, type, int32_t(n), storage, OPERAND_INDIRECT);
  }
  if (s.peek() != '%') return leaf(NK_WINDOW, type, int32_t(n), storage);
  ++s.pos;
  if (n < 1 || n > prog.window_count) return bad();
  const uint8_t* record = window_record(int(n));
  if (!record || (record[WN_OPTIONS] & 3) != 1) {
    set_error(56);
    return nullptr;
  }
  int64_t o = get_le16(record + WN_DATA);
  int produced = type == VT_REAL ? VT_REAL : VT_NUMBER;
  if (!in_data(o - 1, produced == VT_REAL ? 8 : 12)) return bad();
  return as_type(leaf(NK_VARIABLE, produced, int32_t(o - 1)));
}

}  // namespace

EXPR_NODE_T* parse_reference(SCANNER_T& s) {
  REFERENCE_T r{s, s.pos};
  ++s.pos;
  char c = s.peek();
  if (digit(c) || c == '$') {
    int64_t n;
    if (!r.number(&n, true) || n > 255) return r.bad();
    EXPR_NODE_T* node = r.leaf(NK_VARIABLE, VT_INDICATOR, int32_t(n));
    return node;
  }
  if (!c || !std::strchr("CEFSVW", c)) return r.bad();
  ++s.pos;
  r.type = type_letter(s.peek());
  if (r.type < 0) return r.bad();
  ++s.pos;
  switch (c) {
    case 'C': return r.constant();
    case 'E': return r.stored();
    case 'F': return r.field();
    case 'S': return r.slot();
    case 'V': return r.variable();
    default: return r.window();
  }
}

}  // namespace qx
