// Writing a constraint set as expression text, one term per constraint, with every value put
// into the text so that it reaches the code as exactly its bytes; compiling the text into a
// block of its own and running it.
#include "runtime/dbcmd/cnsexpr.h"

#include <cstring>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/isam/collate.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/memalloc.h"
#include "runtime/convert.h"
#include "runtime/dbcmd/cnscode.h"
#include "runtime/numconst.h"

namespace qx {

namespace {

const char* operator_text(int op) {
  switch (op) {
    case CO_LT: return "<";
    case CO_LE: return "<=";
    case CO_EQ: return "=";
    case CO_GE: return ">=";
    case CO_GT: return ">";
    case CO_NE: return "<>";
    case CO_MATCHES:
    case CO_BEGINS: return " MATCHES ";
    case CO_CONTAINS: return " CONTAINS ";
    default: return "?";
  }
}

// The definition of an open file, or null with error 72 (not open) or 77 (field beyond nf).
FCB_T* field_file(int file, int field) {
  FCB_T* f = open_file_block(file);
  if (!f) {
    set_error(72);
    return nullptr;
  }
  if (field > fcb_nf(f)) {
    set_error(77);
    return nullptr;
  }
  return f;
}

// "|F" type letter, file "," field.
bool field_reference(int file, int field, std::string* out) {
  FCB_T* f = field_file(file, field);
  if (!f) return false;
  int type = field_type(f, field);
  *out += "|F";
  *out += type == FT_N ? 'N' : type == FT_D ? 'D' : 'S';
  *out += std::to_string(file) + "," + std::to_string(field);
  return true;
}

// The reference, inside UPPERCASE( ) when `fold`.
bool folded_reference(int file, int field, bool fold, std::string* out) {
  if (fold) *out += "UPPERCASE(";
  if (!field_reference(file, field, out)) return false;
  if (fold) *out += ")";
  return true;
}

// The other side of a term: a field, or the first n characters of it.
bool cut_reference(int file, int field, int n, bool fold, std::string* out) {
  if (n) *out += "left(";
  if (!folded_reference(file, field, fold, out)) return false;
  if (n) *out += "," + std::to_string(n) + ")";
  return true;
}

void upper_text(std::string* s) {
  for (char& c : *s) c = char(key_upper_case(uint8_t(c)));
}

// A text that converts to a number or date without being compiled: blank, or one number or
// date constant between blanks.
bool plain_constant(const std::string& s) {
  size_t i = 0;
  auto blank = [&](size_t k) { return k < s.size() && uint8_t(s[k]) >= 1 && uint8_t(s[k]) <= 32; };
  while (blank(i)) ++i;
  if (i == s.size()) return true;
  size_t length = 0;
  bool was_pending = error_pending();
  CONSTANT_KIND kind = scan_number_constant(s.c_str() + i, &length);
  if (kind == CONST_INVALID && !was_pending) clear_error();
  if (kind == CONST_NONE || kind == CONST_INVALID) return false;
  i += length;
  while (blank(i)) ++i;
  return i == s.size();
}

// A value compared with a number or date field: any text that is not a plain constant is
// written as the number or date that number_from_text or text_to_date reads from it, as the
// seeds take it, so that no text is compiled in its place.
bool numeric_value(int type, std::string* v) {
  if (plain_constant(*v)) return true;
  bool was_pending = error_pending();
  uint8_t number[NUMBER_SIZE];
  char text[NUMBER_TEXT_SIZE + DATE_TEXT_SIZE];
  if (type == FT_D) {
    text_to_date(v->c_str(), number);
    date_to_text(number, text, sizeof text);
  } else {
    number_from_text(v->c_str(), number);
    number_value_text(number, text);
  }
  if (!was_pending && error_pending()) return false;
  *v = text;
  return true;
}

bool value_term(CONSTRAINT_T* c, bool fold, std::string* out) {
  FCB_T* f = field_file(c->file, c->field);
  if (!f) return false;
  std::string v = c->value ? c->value : "";
  int op = c->op;
  if (int n = c->compare_length) {
    if (v.size() > size_t(n)) v.resize(size_t(n));
    if (c->op == CO_EQ) c->op = CO_BEGINS;
    op = c->op;
    // A term cut to the segment must not end the scan at a key equal to the cut value.
    if (op == CO_LT) op = CO_LE;
    if (op == CO_GT) op = CO_GE;
  }
  int type = field_type(f, c->field);
  if ((type == FT_N || type == FT_D) && op <= CO_NE && !numeric_value(type, &v)) return false;
  if (!folded_reference(c->file, c->field, fold, out)) return false;
  *out += operator_text(op);
  if (fold) upper_text(&v);
  if (op == CO_BEGINS) v += '*';
  quote_expression_value(v, out);
  return true;
}

bool fields_term(const CONSTRAINT_T* c, bool fold, std::string* out) {
  int op = c->op;
  if (c->compare_length && op == CO_LT) op = CO_LE;
  if (c->compare_length && op == CO_GT) op = CO_GE;
  if (!folded_reference(c->file, c->field, fold, out)) return false;
  *out += operator_text(op);
  return cut_reference(c->second_file, c->second_field, c->compare_length, fold, out);
}

bool relation_term(const CONSTRAINT_T* c, bool fold, std::string* out) {
  if (!folded_reference(c->file, c->field, fold, out)) return false;
  *out += "=";
  if (c->second_file != c->file || c->second_field != c->field)
    return cut_reference(c->second_file, c->second_field, c->compare_length, fold, out);
  // A field that relates to nothing: its own current value.
  std::string v;
  if (!field_value_text(c->file, c->field, &v)) return false;
  if (c->compare_length && v.size() > c->compare_length) v.resize(c->compare_length);
  if (fold) upper_text(&v);
  quote_expression_value(v, out);
  return true;
}

bool write_term(CONSTRAINT_T* c, bool fold, std::string* out) {
  switch (c->kind) {
    case CK_VALUE: return value_term(c, fold, out);
    case CK_FIELDS: return fields_term(c, fold, out);
    case CK_EXPRESSION:
      *out += "|EB" + std::to_string(c->expression);
      return true;
    default: return relation_term(c, fold, out);
  }
}

}  // namespace

void quote_expression_value(const std::string& text, std::string* out) {
  bool has_double = text.find('"') != std::string::npos;
  bool has_single = text.find('\'') != std::string::npos;
  if (!has_double || !has_single) {
    char q = has_double ? '\'' : '"';
    *out += q;
    *out += text;
    *out += q;
    return;
  }
  // Pieces that each lack one of the two quotes, joined by the string "+".
  *out += "(";
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    bool d = false, s = false;
    while (j < text.size()) {
      bool nd = d || text[j] == '"', ns = s || text[j] == '\'';
      if (nd && ns) break;
      d = nd;
      s = ns;
      ++j;
    }
    if (i) *out += " + ";
    char q = d ? '\'' : '"';
    *out += q;
    out->append(text, i, j - i);
    *out += q;
    i = j;
  }
  *out += ")";
}

bool field_value_text(int file, int field, std::string* out) {
  FCB_T* f = field_file(file, field);
  if (!f) return false;
  int type = field == 0 ? FT_N : field_type(f, field);
  if (type == FT_N || type == FT_D) {
    uint8_t number[NUMBER_SIZE];
    if (!get_field_number(file, field, number)) return false;
    char text[NUMBER_TEXT_SIZE + DATE_TEXT_SIZE];
    if (type == FT_D) date_to_text(number, text, sizeof text);
    else number_value_text(number, text);
    *out = text;
    return true;
  }
  std::string buffer(size_t(field_length(f, field)) + 1, '\0');
  int n = get_field_text(file, field, buffer.data(), buffer.size());
  if (n < 0) return false;
  // The value is a text of the expression language, which ends at a zero byte.
  out->assign(buffer.data(), strnlen(buffer.data(), size_t(n)));
  return true;
}

int constraint_expression_text(CONSTRAINT_SET_T* set, int mask, std::string* out) {
  out->clear();
  // Only the range expression compares the texts of case-insensitive segments upper-cased.
  bool range = (mask & 8) && !(mask & CC_MAIN);
  int terms = 0;
  for (CONSTRAINT_FILE_NODE_T* node = set->nodes; node; node = node->next) {
    for (CONSTRAINT_T* c = node->first; c; c = c->next) {
      if (((c->cls + 0x10) & mask) == 0) continue;
      if (c->compare_length && !(mask & 8)) continue;
      *out += terms ? " AND (" : "((";
      if (!write_term(c, range && c->fold_case, out)) {
        out->clear();
        return -1;
      }
      *out += ")";
      ++terms;
    }
  }
  if (!terms) return 0;
  *out += ")";
  return 1;
}

uint8_t* build_constraint_expression(CONSTRAINT_SET_T* set, int mask) {
  std::string text;
  if (constraint_expression_text(set, mask, &text) <= 0) return nullptr;
  return compile_constraint_code(text.c_str());
}

int run_constraint_expression(const uint8_t* code) {
  if (!code) return 1;
  return run_constraint_code(code);
}

void free_constraint_expression(uint8_t** code) { mem_free(code); }

}  // namespace qx
