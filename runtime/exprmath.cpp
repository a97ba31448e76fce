// The machine's mathematical functions on reals (operations 32-41) and its integer functions
// (NOT, HI, LOW, RANDOM, MOD, KEY_PHYSICAL, KEY_LOGICAL). A domain error, a pole or an
// overflow of a library function is error 59 with the function's C name and the result 0;
// floating-point exceptions stay masked, underflow is no error.
#include <cmath>
#include <cstdint>

#include "lib/errstat.h"
#include "lib/keytab.h"
#include "platform/clock.h"
#include "runtime/evalstk.h"
#include "runtime/exprmach.h"

namespace qx {

namespace {

// The checks that stand for the C library's math-error hook: a NaN from operands that are no
// NaN (a domain error), or an infinity from finite operands (a pole or an overflow).
double checked(double r, const char* name, double x, double y = 0) {
  bool domain = std::isnan(r) && !std::isnan(x) && !std::isnan(y);
  bool range = std::isinf(r) && std::isfinite(x) && std::isfinite(y);
  if (!domain && !range) return r;
  set_error(59);
  set_error_detail(name);
  return 0;
}

template <class F>
void real_function(F f) {
  double x = pop_real();
  if (!evalstk.aborted) push_real(f(x));
}

template <class F>
void integer_function(F f) {
  int32_t x = pop_integer();
  if (!evalstk.aborted) push_integer(f(x));
}

// RANDOM's generator: a linear congruence giving 15-bit draws, seeded from the clock at the
// first draw.
uint32_t random_state = 0;
bool random_seeded = false;

int random_draw() {
  if (!random_seeded) {
    plat::LOCAL_TIME_T t;
    plat::clock_ops().local_time(&t);
    random_state = uint32_t(plat::clock_ops().monotonic_ms()) ^
                   uint32_t(((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths);
    random_seeded = true;
  }
  random_state = random_state * 1103515245u + 12345u;
  return int((random_state >> 16) & 0x7FFF);
}

}  // namespace

// LOG of 0 or less is 0 without an error.
void log_real(uint16_t) {
  real_function([](double x) { return x <= 0 ? 0.0 : checked(std::log(x), "log", x); });
}
void exp_real(uint16_t) { real_function([](double x) { return checked(std::exp(x), "exp", x); }); }
void sin_real(uint16_t) { real_function([](double x) { return checked(std::sin(x), "sin", x); }); }
void asin_real(uint16_t) { real_function([](double x) { return checked(std::asin(x), "asin", x); }); }
void cos_real(uint16_t) { real_function([](double x) { return checked(std::cos(x), "cos", x); }); }
void acos_real(uint16_t) { real_function([](double x) { return checked(std::acos(x), "acos", x); }); }
void tan_real(uint16_t) { real_function([](double x) { return checked(std::tan(x), "tan", x); }); }
void atan_real(uint16_t) { real_function([](double x) { return checked(std::atan(x), "atan", x); }); }
// The square root of the absolute value.
void sqrt_real(uint16_t) { real_function([](double x) { return std::sqrt(std::fabs(x)); }); }

// The second value raised to the top one.
void power_real(uint16_t) {
  double y = pop_real();
  double x = pop_real();
  if (!evalstk.aborted) push_real(checked(std::pow(x, y), "pow", x, y));
}

void not_integer(uint16_t) { integer_function([](int32_t x) { return int32_t(x == 0); }); }
void hi_word(uint16_t) { integer_function([](int32_t x) { return int32_t((uint32_t(x) >> 16) & 0xFFFF); }); }
void low_word(uint16_t) { integer_function([](int32_t x) { return int32_t(uint32_t(x) & 0xFFFF); }); }

// Two 15-bit draws make 30 bits, taken modulo n (0 for n = 0; the sign of n does not count).
void random_below(uint16_t) {
  integer_function([](int32_t n) {
    if (n == 0) return 0;
    int64_t r = int64_t(random_draw()) << 15 | random_draw();
    return int32_t(r % int64_t(n));
  });
}

// The second modulo the top, with the dividend's sign; 0 for a divisor of 0, and for
// INT_MIN MOD -1.
void mod_integer(uint16_t) {
  int32_t b = pop_integer();
  int32_t a = pop_integer();
  if (evalstk.aborted) return;
  push_integer(b == 0 || b == -1 ? 0 : a % b);
}

void key_physical_of(uint16_t) {
  integer_function([](int32_t x) { return int32_t(key_physical(uint16_t(x))); });
}
void key_logical_of(uint16_t) {
  integer_function([](int32_t x) { return int32_t(key_logical(uint16_t(x))); });
}

}  // namespace qx
