// Type inference of the expression tree, from the root with the required type: leaves
// produce their own type, literals and the references that load through an operand
// descriptor taking a higher-ranked required type directly; operators work in the required
// or natural type raised to their operands' highest, and a change of an operand's type is
// pushed down through its own operands. Parentheses, date and indicator literals are fixed.
#include "runtime/expnode.h"
#include "runtime/expparse.h"
#include "runtime/interp.h"

namespace qx {

namespace {

constexpr uint8_t bit(int t) { return uint8_t(1u << t); }
constexpr uint8_t LITERAL_TYPES =
    bit(VT_STRING) | bit(VT_NUMBER) | bit(VT_DATE) | bit(VT_INTEGER) | bit(VT_REAL);
constexpr uint8_t ANY_TYPE = LITERAL_TYPES | bit(VT_INDICATOR);

// Operators whose result follows their operands and whose type a parent may change.
bool changeable_operator(int kind) {
  return (kind >= 8 && kind <= 11) || kind == 14 || kind == 15 || kind == NK_NEGATE ||
         kind == NK_ABS;
}

// The argument nodes of a function, an IF or a send.
int arguments(EXPR_NODE_T* n, EXPR_NODE_T** args, int most) {
  int count = 0;
  for (EXPR_NODE_T* l = n->left; l && count < most; l = l->right) args[count++] = l->left;
  return count;
}

bool accepts(const EXPR_NODE_T* n, int t) {
  switch (n->kind) {
    case NK_LITERAL: return (LITERAL_TYPES & bit(t)) != 0;
    case NK_INDIRECT_FIELD:
    case NK_WINDOW:
    case NK_OPERAND: return (ANY_TYPE & bit(t)) != 0;
    default:
      if (!changeable_operator(n->kind)) return false;
      return (operation_types(n->kind)->accepts & bit(t)) != 0;
  }
}

void coerce(EXPR_NODE_T* n, int t);

// The node produces `t`; an operator coerces its operands to it in turn.
void change(EXPR_NODE_T* n, int t) {
  n->produced = n->result = uint8_t(t);
  if (n->kind >= 8) {
    coerce(n->left, t);
    if (n->right) coerce(n->right, t);
  }
}

// `t` is recorded as the operand's required type; an operand that ranks lower, is not fixed
// and accepts `t` is changed to produce it, else the generator converts it.
void coerce(EXPR_NODE_T* n, int t) {
  n->required = int8_t(t);
  if (n->result == t) return;
  if (type_rank(n->result) < type_rank(t) && !n->fixed && accepts(n, t)) change(n, t);
}

// The working type: raised to the operands' highest unless fixed, then the lowest accepted
// type of at least that rank (the natural type when none is), so that the operation always
// has a column.
int working_type(const OPERATION_TYPES_T* types, int start, EXPR_NODE_T* a, EXPR_NODE_T* b) {
  int w = start;
  if (types->promoted) {
    if (a && type_rank(a->result) > type_rank(w)) w = a->result;
    if (b && type_rank(b->result) > type_rank(w)) w = b->result;
  }
  if (types->accepts & bit(w)) return w;
  int best = -1;
  for (int t : {VT_STRING, VT_DATE, VT_INTEGER, VT_NUMBER, VT_REAL})
    if ((types->accepts & bit(t)) && type_rank(t) >= type_rank(w) &&
        (best < 0 || type_rank(t) < type_rank(best)))
      best = t;
  return best >= 0 ? best : types->natural;
}

void infer_operator(EXPR_NODE_T* n, int required) {
  const OPERATION_TYPES_T* types = operation_types(n->kind);
  infer_types(n->left, NO_TYPE);
  if (n->right) infer_types(n->right, NO_TYPE);
  bool follows = types->result == RESULT_FOLLOWS;
  int start = required != NO_TYPE && follows && !n->function_argument ? required : types->natural;
  int w = working_type(types, start, n->left, n->right);
  coerce(n->left, w);
  if (n->right) coerce(n->right, w);
  n->produced = uint8_t(w);
  n->result = uint8_t(follows ? w : types->result);
}

// AND and OR work on indicators whatever their operands are.
void infer_logical(EXPR_NODE_T* n) {
  infer_types(n->left, VT_INDICATOR);
  infer_types(n->right, VT_INDICATOR);
  n->produced = n->result = VT_INDICATOR;
}

// IF: the condition an indicator, both branches the required type (free: the higher-ranked
// of the two).
void infer_if(EXPR_NODE_T* n, int required) {
  EXPR_NODE_T* a[3] = {};
  arguments(n, a, 3);
  infer_types(a[0], VT_INDICATOR);
  infer_types(a[1], required);
  infer_types(a[2], required);
  int t = required;
  if (t == NO_TYPE) {
    t = type_rank(a[2]->result) > type_rank(a[1]->result) ? a[2]->result : a[1]->result;
    coerce(a[1], t);
    coerce(a[2], t);
  }
  n->produced = n->result = uint8_t(t);
}

void infer_send(EXPR_NODE_T* n) {
  const MESSAGE_SIGNATURE_T& sig = message_signatures[n->value[1]];
  EXPR_NODE_T* a[3] = {};
  int count = arguments(n, a, 3);
  for (int i = 0; i < count; ++i) infer_types(a[i], sig.args[i]);
  n->produced = n->result = sig.result;
}

void infer_function(EXPR_NODE_T* n) {
  const OPERATION_TYPES_T* types = operation_types(n->kind);
  EXPR_NODE_T* a[3] = {};
  int count = arguments(n, a, 3);
  if (n->kind == 31) {  // OUTPUT: the argument's own type
    infer_types(a[0], NO_TYPE);
    n->produced = n->result = a[0]->result;
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (a[i]->kind >= 8) a[i]->function_argument = 1;
    infer_types(a[i], types->arg_types[i]);
  }
  // ROUND of an integer is the integer itself.
  if (n->kind == 29 && a[0]->result == VT_INTEGER) a[0]->required = VT_INTEGER;
  n->produced = n->result = uint8_t(types->result);
}

}  // namespace

void infer_types(EXPR_NODE_T* n, int required) {
  n->required = int8_t(required);
  if (n->kind >= NK_LITERAL && n->kind <= NK_STORED) {
    if (required != NO_TYPE && required != n->produced && !n->fixed && accepts(n, required) &&
        type_rank(required) > type_rank(n->produced))
      n->produced = n->result = uint8_t(required);
    return;
  }
  if (n->kind == NK_AND || n->kind == NK_OR) infer_logical(n);
  else if (n->kind == NK_IF) infer_if(n, required);
  else if (n->kind == NK_SEND) infer_send(n);
  else if (n->kind <= NK_ABS) infer_operator(n, required);
  else infer_function(n);
}

}  // namespace qx
