// The machine's arithmetic on numbers, integers and reals (groups 8-16, 23, 29), the logical
// operations on indicators and the comparisons of numbers, integers and reals (groups 17-22).
// Operands are worked on in place at the top of the stack. Integer arithmetic wraps in 32
// bits, and every division and rounding is defined for every operand.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/errstat.h"
#include "runtime/evalstk.h"
#include "runtime/exprmach.h"

namespace qx {

namespace {

constexpr uint32_t N = NUMBER_SIZE;

// ---- in-place operand access ----

template <class F>
void numbers(F f) {
  uint8_t* p = eval_stack_operands(2 * N);
  if (!p) return;
  f(p, p + N);
  eval_stack_drop(N);
}

template <class F>
void integers(F f) {
  uint8_t* p = eval_stack_operands(8);
  if (!p) return;
  put_le32(p, uint32_t(f(get_le32s(p), get_le32s(p + 4))));
  eval_stack_drop(4);
}

double real_at(const uint8_t* p) {
  uint64_t bits = get_le64(p);
  double x;
  std::memcpy(&x, &bits, 8);
  return x;
}

void put_real(uint8_t* p, double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, 8);
  put_le64(p, bits);
}

template <class F>
void reals(F f) {
  uint8_t* p = eval_stack_operands(16);
  if (!p) return;
  put_real(p, f(real_at(p), real_at(p + 8)));
  eval_stack_drop(8);
}

// 32-bit arithmetic that wraps.
int32_t wrap(uint32_t v) { return int32_t(v); }

// The relation of a comparison group, from a three-way result (0 less, 2 equal, 4 greater).
int relation_holds(int group, int order) {
  switch (group) {
    case 17: return order == 0;
    case 18: return order != 4;
    case 19: return order == 2;
    case 20: return order != 0;
    case 21: return order == 4;
    default: return order != 2;  // 22 NE
  }
}

}  // namespace

// ---- + - * / ----

void add_number(uint16_t) { numbers([](uint8_t* a, uint8_t* b) { number_add(a, b, a); }); }
void sub_number(uint16_t) { numbers([](uint8_t* a, uint8_t* b) { number_sub(a, b, a); }); }
void mul_number(uint16_t) { numbers([](uint8_t* a, uint8_t* b) { number_mul(a, b, a); }); }
void div_number(uint16_t) { numbers([](uint8_t* a, uint8_t* b) { number_div(a, b, a); }); }

void add_integer(uint16_t) { integers([](int32_t a, int32_t b) { return wrap(uint32_t(a) + uint32_t(b)); }); }
void sub_integer(uint16_t) { integers([](int32_t a, int32_t b) { return wrap(uint32_t(a) - uint32_t(b)); }); }
void mul_integer(uint16_t) { integers([](int32_t a, int32_t b) { return wrap(uint32_t(a) * uint32_t(b)); }); }
// Division by 0 gives 0; INT_MIN / -1, whose quotient does not fit, wraps to INT_MIN.
void div_integer(uint16_t) {
  integers([](int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return wrap(0u - uint32_t(a));
    return a / b;
  });
}

void add_real(uint16_t) { reals([](double a, double b) { return a + b; }); }
void sub_real(uint16_t) { reals([](double a, double b) { return a - b; }); }
void mul_real(uint16_t) { reals([](double a, double b) { return a * b; }); }
void div_real(uint16_t) { reals([](double a, double b) { return b == 0 ? 0.0 : a / b; }); }

// ---- IAND, IOR ----

void iand_integer(uint16_t) { integers([](int32_t a, int32_t b) { return a & b; }); }
void ior_integer(uint16_t) { integers([](int32_t a, int32_t b) { return a | b; }); }
void and_indicator(uint16_t) { integers([](int32_t a, int32_t b) { return int32_t(a != 0 && b != 0); }); }
void or_indicator(uint16_t) { integers([](int32_t a, int32_t b) { return int32_t(a != 0 || b != 0); }); }

// ---- MIN, MAX ----

void min_number(uint16_t) {
  numbers([](uint8_t* a, uint8_t* b) {
    if (number_compare(a, b) == 4) std::memcpy(a, b, N);
  });
}
void max_number(uint16_t) {
  numbers([](uint8_t* a, uint8_t* b) {
    if (number_compare(a, b) == 0) std::memcpy(a, b, N);
  });
}
void min_integer(uint16_t) { integers([](int32_t a, int32_t b) { return a < b ? a : b; }); }
void max_integer(uint16_t) { integers([](int32_t a, int32_t b) { return a > b ? a : b; }); }
void min_real(uint16_t) { reals([](double a, double b) { return b < a ? b : a; }); }
void max_real(uint16_t) { reals([](double a, double b) { return b > a ? b : a; }); }

// ---- negation, ABS ----

void neg_number(uint16_t) {
  if (uint8_t* p = eval_stack_operands(N)) {
    number_normalise(p);
    number_negate(p);
  }
}
void neg_integer(uint16_t) {
  if (uint8_t* p = eval_stack_operands(4)) put_le32(p, 0u - get_le32(p));
}
void neg_real(uint16_t) {
  if (uint8_t* p = eval_stack_operands(8)) put_real(p, -real_at(p));
}
void not_indicator(uint16_t) {
  if (uint8_t* p = eval_stack_operands(4)) put_le32(p, get_le32(p) == 0 ? 1 : 0);
}

void abs_number(uint16_t) {
  if (uint8_t* p = eval_stack_operands(N)) {
    number_normalise(p);
    if (p[NUMBER_SIGN]) number_negate(p);
  }
}
// ABS of INT_MIN wraps to INT_MIN.
void abs_integer(uint16_t) {
  if (uint8_t* p = eval_stack_operands(4)) {
    int32_t v = get_le32s(p);
    if (v < 0) put_le32(p, 0u - uint32_t(v));
  }
}
void abs_real(uint16_t) {
  if (uint8_t* p = eval_stack_operands(8)) put_real(p, std::fabs(real_at(p)));
}

// ---- comparisons ----

void compare_number(uint16_t word) {
  uint8_t* p = eval_stack_operands(2 * N);
  if (!p) return;
  int holds = relation_holds(group_of(word), number_compare(p, p + N));
  eval_stack_drop(2 * N);
  push_integer(holds);
}

void compare_integer(uint16_t word) {
  int group = group_of(word);
  integers([group](int32_t a, int32_t b) {
    return relation_holds(group, a < b ? 0 : a == b ? 2 : 4);
  });
}

// NaN is ordered with nothing: only NE holds.
void compare_real(uint16_t word) {
  uint8_t* p = eval_stack_operands(16);
  if (!p) return;
  double a = real_at(p), b = real_at(p + 8);
  int group = group_of(word);
  int holds = std::isnan(a) || std::isnan(b) ? group == 22
                                              : relation_holds(group, a < b ? 0 : a == b ? 2 : 4);
  eval_stack_drop(16);
  push_integer(holds);
}

// ---- ROUND ----

// Halves away from zero; a value outside the 32-bit range, and NaN, are error 4136 and 0.
void round_real(uint16_t) {
  double x = pop_real();
  if (evalstk.aborted) return;
  double r = std::round(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
    set_error(4136);
    push_integer(0);
    return;
  }
  push_integer(int32_t(r));
}

}  // namespace qx
