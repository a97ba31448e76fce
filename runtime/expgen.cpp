// Code generation of the expression tree, post-order onto the evaluation stack: each node's
// code is followed by the conversion to the type its parent requires; AND, OR and IF become
// jumps whose distances are patched once the code they skip is known; message sends carry
// their arguments on the argument stack or in the message-argument register.
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/realfmt.h"
#include "lib/strutil.h"
#include "runtime/evalstk.h"
#include "runtime/expnode.h"
#include "runtime/expparse.h"
#include "runtime/interp.h"

namespace qx {

uint32_t emitted_words = 0;

void emit_code_word(uint16_t word) {
  if (!evalstk.base || evalstk.size - evalstk.top < 2 + EVAL_STACK_SLACK) ensure_eval_stack(2);
  if (!evalstk.base || evalstk.size - evalstk.top < 2) {
    set_error(57);
    return;
  }
  put_le16(evalstk.base + evalstk.top, word);
  evalstk.top += 2;
  ++emitted_words;
}

void emit_op(int op, int type) { emit_code_word(uint16_t(op < 32 ? op * 8 + type : op + 224)); }

namespace {

void emit_bytes(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i += 2)
    emit_code_word(uint16_t(p[i] | (i + 1 < n ? p[i + 1] << 8 : 0)));
}

void emit_long(int32_t v) {
  uint8_t b[4];
  put_le32(b, uint32_t(v));
  emit_bytes(b, 4);
}

// The conversion from the produced type to the required one, in the produced type's column.
void emit_conversion(int from, int to) {
  if (to == NO_TYPE || from == to) return;
  switch (to) {
    case VT_STRING: emit_op(24, from); break;
    case VT_NUMBER:
      if (from != VT_DATE) emit_op(27, from);
      break;
    case VT_DATE:
      if (from != VT_NUMBER) emit_op(25, from);
      break;
    case VT_REAL: emit_op(28, from); break;
    default:  // integer or indicator
      if (from != VT_INTEGER && from != VT_INDICATOR) emit_op(26, from);
      break;
  }
}

// A literal in the type it produces; a date is a number literal of its day number.
void emit_literal(const EXPR_NODE_T* n) {
  switch (n->produced) {
    case VT_STRING: {
      size_t length = std::strlen(n->text);
      emit_op(1, VT_STRING);
      emit_code_word(uint16_t(length));
      emit_bytes(reinterpret_cast<const uint8_t*>(n->text), length);
      break;
    }
    case VT_NUMBER:
    case VT_DATE: {
      uint8_t number[NUMBER_SIZE];
      if (n->produced == VT_DATE) text_to_date(n->text, number);
      else number_from_text(n->text, number);
      emit_op(1, VT_NUMBER);
      emit_bytes(number, NUMBER_SIZE);
      break;
    }
    case VT_REAL: {
      double x = text_to_real(n->text);
      uint64_t bits;
      std::memcpy(&bits, &x, 8);
      uint8_t b[8];
      put_le64(b, bits);
      emit_op(1, VT_REAL);
      emit_bytes(b, 8);
      break;
    }
    default:  // integer, indicator
      emit_op(1, n->produced);
      emit_long(text_to_long(n->text));
      break;
  }
}

// An operand descriptor and its pad byte after group 5.
void emit_descriptor(int column, uint16_t value, int storage, int type, int indirect) {
  emit_op(5, column);
  emit_code_word(value);
  emit_code_word(uint16_t(storage | (type & 7) << 4 | indirect));
}

// A placeholder for a jump's distance; returns its offset in the stack.
uint32_t emit_jump(int op) {
  emit_op(op, 0);
  uint32_t at = evalstk.top;
  emit_code_word(0);
  return at;
}

// The jump at `at` lands on the next word emitted.
void land(uint32_t at) {
  if (!evalstk.base || at + 2 > evalstk.top) return;
  put_le16(evalstk.base + at, uint16_t((evalstk.top - at) / 2));
}

int arguments(const EXPR_NODE_T* n, EXPR_NODE_T** args, int most) {
  int count = 0;
  for (EXPR_NODE_T* l = n->left; l && count < most; l = l->right) args[count++] = l->left;
  return count;
}

// An operand of AND or OR: an indicator of 0 or 1. What is not a comparison, NOT, AND, OR or
// an indicator reference is compared with 0 after its conversion, since an or-jump keeps the
// left value as the result.
void emit_logical_operand(EXPR_NODE_T* n) {
  generate_node(n);
  bool zero_or_one = (n->kind >= 17 && n->kind <= 22) || n->kind == NK_NOT ||
                     n->kind == NK_AND || n->kind == NK_OR ||
                     (n->kind == NK_VARIABLE && n->produced == VT_INDICATOR);
  if (zero_or_one) return;
  emit_op(1, VT_INDICATOR);
  emit_long(0);
  emit_op(22, VT_INDICATOR);
}

void emit_send(EXPR_NODE_T* n) {
  EXPR_NODE_T* a[3] = {};
  int count = arguments(n, a, 3);
  for (int i = 0; i < count; ++i) generate_node(a[i]);
  int m = n->value[0];
  if (m < 0 || (m >= 1024 && m <= 4095)) {
    // The arguments after the object id onto the argument stack, the last first.
    for (int i = count - 1; i >= 1; --i) {
      if (a[i]->required == VT_STRING) {
        emit_op(76, 0);
      } else {
        emit_op(31, a[i]->required);
        emit_op(73, 0);
      }
    }
  } else if (count >= 2) {
    emit_op(a[1]->required == VT_INTEGER ? 74 : 75, 0);
  }
  emit_op(3, n->result);
  emit_code_word(uint16_t(m));
}

}  // namespace

void generate_node(EXPR_NODE_T* n) {
  EXPR_NODE_T* a[3] = {};
  switch (n->kind) {
    case NK_LITERAL: emit_literal(n); break;
    case NK_FIELD:
      emit_op(2, n->produced);
      emit_code_word(uint16_t(n->value[0]));
      emit_code_word(uint16_t(n->value[1]));
      break;
    case NK_INDIRECT_FIELD:
      emit_descriptor(n->produced, uint16_t(n->value[0] | n->value[1] << 8), n->value[2],
                      n->produced, OPERAND_INDIRECT);
      break;
    case NK_WINDOW:
    case NK_OPERAND:
      emit_descriptor(n->produced, uint16_t(n->value[0]), n->value[1], n->produced, n->value[2]);
      break;
    case NK_VARIABLE:
      emit_op(6, n->produced);
      emit_code_word(uint16_t(n->value[0]));
      break;
    case NK_STORED:
      emit_op(7, n->produced);
      emit_code_word(uint16_t(n->value[0]));
      break;
    case NK_AND:
    case NK_OR: {
      emit_logical_operand(n->left);
      uint32_t jump = emit_jump(n->kind == NK_AND ? 68 : 69);
      emit_logical_operand(n->right);
      land(jump);
      break;
    }
    case NK_IF: {
      arguments(n, a, 3);
      generate_node(a[0]);
      uint32_t to_else = emit_jump(71);
      generate_node(a[1]);
      uint32_t to_end = emit_jump(70);
      land(to_else);
      generate_node(a[2]);
      land(to_end);
      break;
    }
    case NK_SEND: emit_send(n); break;
    default:
      if (n->kind <= NK_ABS) {  // operators: their operands, then the operation
        generate_node(n->left);
        if (n->right) generate_node(n->right);
        emit_op(n->kind, n->produced);
        break;
      }
      {
        int count = arguments(n, a, 3);
        for (int i = 0; i < count; ++i) generate_node(a[i]);
        // Conversions 24-28 generate nothing of their own: the argument's conversion does
        // it. ROUND of an integer has nothing to round.
        if (n->kind == 29) {
          if (a[0]->required != VT_INTEGER) emit_op(29, VT_REAL);
        } else if (n->kind == 30) {
          emit_op(30, VT_STRING);
        } else if (n->kind == 31) {
          emit_op(31, a[0]->result);
        } else if (n->kind > 31) {
          emit_op(n->kind, n->produced);
        }
      }
      break;
  }
  emit_conversion(n->result, n->required);
}

}  // namespace qx
