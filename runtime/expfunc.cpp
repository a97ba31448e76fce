// The compiler's tables: the 65 built-in function names (entry i is operation i + 23; the
// entries in lower case never match an upper-cased word), the natural, accepted and result
// types of every operation, the operator levels, the ten message signature classes and the
// operator-set selection by compiler revision.
#include <cstring>

#include "runtime/expnode.h"
#include "runtime/expparse.h"
#include "runtime/interp.h"
#include "ui/msgdesc.h"

namespace qx {

namespace {

// These tables turn a function name or operator into an operation number, and that number into its
// operand and result types. function_operation finds the name's position and adds 23;
// operation_types then indexes the type table with the operation less 8, so the order of both
// tables is fixed. select_operator_set rewrites the entries of + - * / in place, so it must run
// before an expression that depends on the revision is compiled. Message sends are typed
// separately, through a signature class taken from the message's descriptor.
const char* const function_names[65] = {
    "ABS", "STRING", "DATE", "INTEGER", "NUMBER", "REAL", "ROUND", "LENGTH", "OUTPUT", "LOG",
    "EXP", "SIN", "ASIN", "COS", "ACOS", "TAN", "ATAN", "SQRT", "power", "UPPERCASE",
    "LOWERCASE", "TRIM", "ASCII", "CHARACTER", "NOT", "APPEND", "POS", "LEFT", "RIGHT", "PAD",
    "MID", "EVAL", "REPEAT", "REPLACE", "REPLACES", "INSERT", "REMOVE", "LTRIM", "RTRIM",
    "CENTER", "like", "escape", "subquery", "notquery", "subone", "IF", "iff", "jmp", "x", "x",
    "x", "x", "x", "x", "AND", "OR", "HI", "LOW", "RANDOM", "MOD", "OVERSTRIKE", "x", "x",
    "KEY_PHYSICAL", "KEY_LOGICAL",
};

constexpr uint8_t S = VT_STRING, NU = VT_NUMBER, D = VT_DATE, I = VT_INTEGER, R = VT_REAL,
                  B = VT_INDICATOR;
// One bit per value type, so that a set of accepted operand types fits the byte `accepts`; a type
// number must stay below 8.
constexpr uint8_t bit(int t) { return uint8_t(1u << t); }
constexpr uint8_t ARITHMETIC = bit(VT_NUMBER) | bit(VT_DATE) | bit(VT_INTEGER) | bit(VT_REAL);
constexpr uint8_t VALUES = ARITHMETIC | bit(VT_STRING);
constexpr int8_t F = RESULT_FOLLOWS;

// A function of fixed argument types.
constexpr OPERATION_TYPES_T fn(int8_t result, uint8_t a) { return {a, 0, 0, result, 1, {a, 0, 0}}; }
// The natural type is the first argument's; accepts and promoted stay 0 because arg_types states
// what each argument must be.
constexpr OPERATION_TYPES_T fn(int8_t result, uint8_t a, uint8_t b) {
  return {a, 0, 0, result, 2, {a, b, 0}};
}
constexpr OPERATION_TYPES_T fn(int8_t result, uint8_t a, uint8_t b, uint8_t c) {
  return {a, 0, 0, result, 3, {a, b, c}};
}
// An argument count of 0 is what makes operation_types answer null, so a usable row needs at least
// 1.
constexpr OPERATION_TYPES_T NONE = {0, 0, 0, 0, 0, {0, 0, 0}};

// By operation 8..87.
OPERATION_TYPES_T types[80] = {
    {S, VALUES, 1, F, 2, {}},                 // 8 +
    {S, VALUES, 1, F, 2, {}},                 // 9 -
    {S, VALUES, 1, F, 2, {}},                 // 10 *
    {I, ARITHMETIC, 1, F, 2, {}},             // 11 /
    {I, bit(VT_INTEGER) | bit(VT_INDICATOR), 0, F, 2, {}},  // 12 IAND
    {I, bit(VT_INTEGER) | bit(VT_INDICATOR), 0, F, 2, {}},  // 13 IOR
    {I, ARITHMETIC, 1, F, 2, {}},             // 14 MIN
    {I, ARITHMETIC, 1, F, 2, {}},             // 15 MAX
    {S, VALUES | bit(VT_INDICATOR), 1, F, 1, {}},  // 16 negate
    {S, VALUES, 1, B, 2, {}},                 // 17 LT
    {S, VALUES, 1, B, 2, {}},                 // 18 LE
    {S, VALUES, 1, B, 2, {}},                 // 19 EQ
    {S, VALUES, 1, B, 2, {}},                 // 20 GE
    {S, VALUES, 1, B, 2, {}},                 // 21 GT
    {S, VALUES, 1, B, 2, {}},                 // 22 NE
    {I, ARITHMETIC, 1, F, 1, {}},             // 23 ABS
    fn(S, S), fn(D, D), fn(I, I), fn(NU, NU), fn(R, R),  // 24-28 conversions
    fn(I, R),                                 // 29 ROUND
    fn(I, S),                                 // 30 LENGTH
    {0, 0, 0, F, 1, {}},                      // 31 OUTPUT: the argument's own type
    fn(R, R), fn(R, R), fn(R, R), fn(R, R), fn(R, R), fn(R, R), fn(R, R), fn(R, R),  // 32-39
    fn(R, R),                                 // 40 SQRT
    fn(R, R, R),                              // 41 power
    fn(S, S), fn(S, S), fn(S, S),             // 42-44 UPPERCASE LOWERCASE TRIM
    fn(I, S),                                 // 45 ASCII
    fn(S, I),                                 // 46 CHARACTER
    fn(B, B),                                 // 47 NOT
    fn(S, S, S),                              // 48 APPEND
    fn(I, S, S),                              // 49 POS
    fn(S, S, I), fn(S, S, I), fn(S, S, I),    // 50-52 LEFT RIGHT PAD
    fn(S, S, I, I),                           // 53 MID
    fn(S, S),                                 // 54 EVAL
    fn(S, S, I),                              // 55 REPEAT
    fn(S, S, S, S), fn(S, S, S, S),           // 56, 57 REPLACE REPLACES
    fn(S, S, S, I),                           // 58 INSERT
    fn(S, S, I, I),                           // 59 REMOVE
    fn(S, S), fn(S, S),                       // 60, 61 LTRIM RTRIM
    fn(S, S, I),                              // 62 CENTER
    NONE, NONE, NONE, NONE, NONE,             // 63-67 (no operation)
    {0, 0, 0, F, 3, {B, 0, 0}},               // 68 IF
    NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE,  // 69-76
    fn(B, B, B), fn(B, B, B),                 // 77, 78 AND OR
    fn(I, I), fn(I, I), fn(I, I),             // 79-81 HI LOW RANDOM
    fn(I, I, I),                              // 82 MOD
    fn(S, S, S, I),                           // 83 OVERSTRIKE
    fn(B, S, S), fn(B, S, S),                 // 84 MATCHES, 85 CONTAINS
    fn(I, I), fn(I, I),                       // 86, 87 KEY_PHYSICAL KEY_LOGICAL
};

}  // namespace

// Agrees with the initial rows of the type table, and with what revision 30 or later selects.
OPERATOR_SET_T operator_set = {0, VT_INTEGER};

// The order decides which operand type wins a promotion: an integer (3) beside a real (5) works as
// real, and a string (1) beside an integer as integer. An unknown type ranks 0 and so raises
// nothing.
int type_rank(int type) {
  switch (type) {
    case VT_INDICATOR: return 0;
    case VT_STRING: return 1;
    case VT_DATE: return 2;
    case VT_INTEGER: return 3;
    case VT_NUMBER: return 4;
    case VT_REAL: return 5;
    default: return 0;
  }
}

// The pointer leads into the live table, so a later select_operator_set changes what it shows.
const OPERATION_TYPES_T* operation_types(int op) {
  if (op < 8 || op > 87) return nullptr;
  const OPERATION_TYPES_T* t = &types[op - 8];
  return t->args ? t : nullptr;
}

int function_operation(const char* name) {
  // The comparison is exact, so the caller must upper-case the word first. ROUND at position 6
  // gives 29. The "x" entries hold places: removing one would shift the number of every name after
  // it.
  for (int i = 0; i < 65; ++i)
    if (std::strcmp(function_names[i], name) == 0) return operation_types(i + 23) ? i + 23 : 0;
  return 0;
}

// Only three levels exist: + (8) and * (10) both give 3, so nothing here ranks multiplication
// above addition.
int operator_level(int op) {
  if (op == NK_AND || op == NK_OR) return 1;
  if (op >= 17 && op <= 22) return 2;
  return 3;
}

// Negate (16) is left out for having one operand. AND and OR take two but are excluded as well, so
// a caller has to deal with them separately.
bool binary_operation(int op) {
  return (op >= 8 && op <= 15) || (op >= 17 && op <= 22) || op == 41 || op == 48 || op == 49 ||
         op == 82 || op == 84 || op == 85;
}

// Revision 0 is treated as 23, which gives the older operators with integer division. Revision 22
// divides in numbers instead, and from 30 on + - * also accept strings, with string as their
// natural type. Both settings are written on each call, so a switch back to another revision
// leaves nothing behind.
void select_operator_set(int revision) {
  if (revision == 0) revision = 23;
  operator_set.older = revision < 30;
  operator_set.divide_natural = revision > 22 ? VT_INTEGER : VT_NUMBER;
  types[11 - 8].natural = operator_set.divide_natural;
  for (int op = 8; op <= 10; ++op) {
    types[op - 8].natural = operator_set.older ? VT_INTEGER : VT_STRING;
    types[op - 8].accepts = operator_set.older ? ARITHMETIC : VALUES;
  }
}

// ---- message signatures ----

const MESSAGE_SIGNATURE_T message_signatures[10] = {
    {I, 2, {I, I, 0}},   // 0
    {S, 2, {I, I, 0}},   // 1
    {S, 1, {I, 0, 0}},   // 2
    {I, 1, {I, 0, 0}},   // 3
    {I, 3, {I, I, I}},   // 4
    {NU, 2, {I, I, 0}},  // 5
    {D, 2, {I, I, 0}},   // 6
    {R, 2, {I, I, 0}},   // 7
    {I, 3, {I, S, I}},   // 8
    {I, 1, {I, 0, 0}},   // 9
};

int signature_class_of_descriptor(int d) {
  // Bits 12-13 select the group and bits 10-11 the result. 0x2C00 has group 2 and result 3, which
  // gives class 0: an integer from two integers.
  int g = (d >> 12) & 3, r = (d >> 10) & 3;
  switch (g) {
    case 0: return 9;
    case 1: return r == 3 ? 3 : 2;
    case 2: {
      // Low bits of 4 mean class 8, with a string as second argument, whatever the result bits
      // say; this must be tested before the result is looked up.
      if ((d & 7) == 4) return 8;
      static const int by_result[4] = {1, 5, 6, 0};
      return by_result[r];
    }
    default: return 4;
  }
}

int message_signature_class(int m) {
  // Numbers outside the built-in range get class 3, one integer argument and an integer result,
  // without a descriptor being asked for.
  if (m < 1 || m > LAST_BUILTIN_MESSAGE) return 3;
  return signature_class_of_descriptor(message_descriptor(m));
}

}  // namespace qx
