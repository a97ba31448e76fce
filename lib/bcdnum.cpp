// Packed-decimal arithmetic on digit pairs (base 100) through the two conversion tables, and
// the conversions between packed numbers, longs, doubles and text.
#include "lib/bcdnum.h"

#include <array>
#include <charconv>
#include <cstring>

#include "lib/errstat.h"
#include "lib/natset.h"
#include "lib/realfmt.h"

namespace qx {

namespace {

constexpr int PAIRS = 11;  // digit pairs of a number
constexpr int UNITS = 6;   // pair holding tens and units

constexpr std::array<uint8_t, 256> make_decode() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    int hi = b >> 4, lo = b & 15;
    t[b] = (hi <= 9 && lo <= 9) ? uint8_t(hi * 10 + lo) : 0;
  }
  return t;
}

constexpr std::array<uint8_t, 101> make_encode() {
  std::array<uint8_t, 101> t{};
  for (int v = 0; v < 100; ++v) t[v] = uint8_t(((v / 10) << 4) | (v % 10));
  t[100] = 0;
  return t;
}

constexpr auto decode_init = make_decode();
constexpr auto encode_init = make_encode();

// A number taken apart: pair values, most significant first, and the sign.
struct PAIRS_T {
  uint8_t p[PAIRS];
  bool negative;
};

inline void unpack(const uint8_t* n, PAIRS_T& out) {
  for (int i = 0; i < PAIRS; ++i) out.p[i] = bcd_to_value[n[i]];
  out.negative = n[NUMBER_SIGN] != 0;
}

inline bool pairs_zero(const uint8_t* p) {
  for (int i = 0; i < PAIRS; ++i)
    if (p[i]) return false;
  return true;
}

// Writes pairs and sign as a normalised number.
inline void pack(const uint8_t* p, bool negative, uint8_t* n) {
  bool zero = true;
  for (int i = 0; i < PAIRS; ++i) {
    n[i] = value_to_bcd[p[i]];
    zero &= p[i] == 0;
  }
  n[NUMBER_SIGN] = (negative && !zero) ? 0xFF : 0x00;
}

// out = a + b over 11 pairs; the carry out of the first pair is lost.
inline void add_pairs(const uint8_t* a, const uint8_t* b, uint8_t* out) {
  unsigned carry = 0;
  for (int i = PAIRS - 1; i >= 0; --i) {
    unsigned s = a[i] + b[i] + carry;
    carry = s >= 100;
    out[i] = uint8_t(s - (carry ? 100 : 0));
  }
}

// out = a - b over 11 pairs; returns the final borrow (then out holds the 100^11 complement).
inline unsigned sub_pairs(const uint8_t* a, const uint8_t* b, uint8_t* out) {
  unsigned borrow = 0;
  for (int i = PAIRS - 1; i >= 0; --i) {
    int d = int(a[i]) - int(b[i]) - int(borrow);
    borrow = d < 0;
    out[i] = uint8_t(d + (borrow ? 100 : 0));
  }
  return borrow;
}

// |a| - |b| with the sign it gives, for operands of equal sign `negative`.
void subtract_magnitudes(const PAIRS_T& a, const PAIRS_T& b, bool negative, uint8_t* result) {
  uint8_t r[PAIRS];
  if (sub_pairs(a.p, b.p, r)) {
    number_complement(r);
    negative = !negative;
  }
  pack(r, negative, result);
}

}  // namespace

const uint8_t bcd_to_value[256] = {
#define Q(i) decode_init[i]
#define R16(b) Q(b), Q(b + 1), Q(b + 2), Q(b + 3), Q(b + 4), Q(b + 5), Q(b + 6), Q(b + 7), \
    Q(b + 8), Q(b + 9), Q(b + 10), Q(b + 11), Q(b + 12), Q(b + 13), Q(b + 14), Q(b + 15)
    R16(0), R16(16), R16(32), R16(48), R16(64), R16(80), R16(96), R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240)
#undef R16
#undef Q
};

const uint8_t value_to_bcd[101] = {
#define E(i) encode_init[i]
#define E10(b) E(b), E(b + 1), E(b + 2), E(b + 3), E(b + 4), E(b + 5), E(b + 6), E(b + 7), \
    E(b + 8), E(b + 9)
    E10(0), E10(10), E10(20), E10(30), E10(40), E10(50), E10(60), E10(70), E10(80), E10(90),
    E(100)
#undef E10
#undef E
};

void number_complement(uint8_t* work) {
  unsigned carry = 1;
  for (int i = PAIRS - 1; i >= 0; --i) {
    unsigned v = 99u - work[i] + carry;
    carry = v >= 100;
    work[i] = uint8_t(v - (carry ? 100 : 0));
  }
}

void number_scale(const uint8_t* n, uint8_t* work, int factor, int* carry) {
  unsigned c = 0;
  unsigned f = factor < 0 ? 0u : factor > 100 ? 100u : unsigned(factor);
  for (int i = PAIRS - 1; i >= 0; --i) {
    unsigned v = bcd_to_value[n[i]] * f + c;
    work[i] = uint8_t(v % 100);
    c = v / 100;
  }
  if (carry) *carry = int(c);
}

void number_add(const uint8_t* a, const uint8_t* b, uint8_t* result) {
  PAIRS_T x, y;
  unpack(a, x);
  unpack(b, y);
  if (x.negative != y.negative) {
    // a + (-|b|) = |a| - |b| with a's sign; (-|a|) + b = -(|a| - |b|).
    subtract_magnitudes(x, y, x.negative, result);
    return;
  }
  uint8_t r[PAIRS];
  add_pairs(x.p, y.p, r);
  pack(r, x.negative, result);
}

void number_sub(const uint8_t* a, const uint8_t* b, uint8_t* result) {
  PAIRS_T x, y;
  unpack(a, x);
  unpack(b, y);
  if (x.negative != y.negative) {
    uint8_t r[PAIRS];
    add_pairs(x.p, y.p, r);
    pack(r, x.negative, result);
    return;
  }
  subtract_magnitudes(x, y, x.negative, result);
}

void number_mul(const uint8_t* a, const uint8_t* b, uint8_t* result) {
  PAIRS_T x, y;
  unpack(a, x);
  unpack(b, y);
  // Columns of the full product, column k of weight 100^k in units of 10^-16; pair i of an
  // operand has weight 100^(10 - i).
  uint32_t col[2 * PAIRS + 2] = {};
  int fx = 0, fy = 0;
  while (fx < PAIRS && !x.p[fx]) ++fx;
  while (fy < PAIRS && !y.p[fy]) ++fy;
  for (int i = fx; i < PAIRS; ++i) {
    uint32_t xi = x.p[i];
    if (!xi) continue;
    for (int j = fy; j < PAIRS; ++j) col[(PAIRS - 1 - i) + (PAIRS - 1 - j)] += xi * y.p[j];
  }
  // Carry by 100 up to the highest column kept: columns 4..14 hold the result (the four below
  // are the dropped decimals 9 to 16, the ones above the lost integer digits).
  uint8_t r[PAIRS];
  uint32_t carry = 0;
  for (int k = 0; k < 4 + PAIRS; ++k) {
    uint32_t v = col[k] + carry;
    carry = v / 100;
    if (k >= 4) r[PAIRS - 1 - (k - 4)] = uint8_t(v % 100);
  }
  pack(r, x.negative != y.negative, result);
}

void number_div(const uint8_t* a, const uint8_t* b, uint8_t* result) {
  PAIRS_T x, y;
  unpack(a, x);
  unpack(b, y);
  bool negative = x.negative != y.negative;
  int fy = 0;
  while (fy < PAIRS && !y.p[fy]) ++fy;
  if (fy == PAIRS) {  // division by zero: 0, no error
    number_clear(result);
    return;
  }
  // Long division in base 100 of (a x 100^4) by b, both multiplied by d so that the leading
  // divisor pair is at least 50; the quotient then has 8 decimals.
  const int n = PAIRS - fy;            // divisor pairs
  constexpr int DIVIDEND = PAIRS + 4;  // dividend pairs, decimals extended by 4 pairs
  const int m = DIVIDEND - n;          // quotient pairs - 1
  const unsigned d = 100u / (y.p[fy] + 1u);

  uint8_t v[PAIRS + 1];
  unsigned c = 0;
  for (int i = n - 1; i >= 0; --i) {
    unsigned t = y.p[fy + i] * d + c;
    v[i] = uint8_t(t % 100);
    c = t / 100;
  }
  v[n] = 0;  // a second pair for the trial test when the divisor has one pair
  uint8_t u[DIVIDEND + 1];
  c = 0;
  for (int i = DIVIDEND; i >= 1; --i) {
    unsigned digit = (i - 1) < PAIRS ? x.p[i - 1] : 0;
    unsigned t = digit * d + c;
    u[i] = uint8_t(t % 100);
    c = t / 100;
  }
  u[0] = uint8_t(c);

  uint8_t q[DIVIDEND + 1] = {};
  const unsigned v0 = v[0], v1 = n > 1 ? v[1] : 0;
  for (int j = 0; j <= m; ++j) {
    unsigned top = u[j] * 100u + u[j + 1];
    unsigned qhat = u[j] == v0 ? 99u : top / v0;
    unsigned rhat = top - qhat * v0;
    unsigned next = n > 1 ? u[j + 2] : 0;
    while (rhat < 100 && qhat * v1 > rhat * 100 + next) {
      --qhat;
      rhat += v0;
    }
    // u[j..j+n] -= qhat x v
    int borrow = 0;
    unsigned mcarry = 0;
    for (int i = n - 1; i >= 0; --i) {
      unsigned p = qhat * v[i] + mcarry;
      mcarry = p / 100;
      int t = int(u[j + 1 + i]) - int(p % 100) - borrow;
      borrow = t < 0;
      u[j + 1 + i] = uint8_t(t + (borrow ? 100 : 0));
    }
    int t = int(u[j]) - int(mcarry) - borrow;
    borrow = t < 0;
    u[j] = uint8_t(t + (borrow ? 100 : 0));
    if (borrow) {  // one too many: add the divisor back
      --qhat;
      unsigned ac = 0;
      for (int i = n - 1; i >= 0; --i) {
        unsigned s = u[j + 1 + i] + v[i] + ac;
        ac = s >= 100;
        u[j + 1 + i] = uint8_t(s - (ac ? 100 : 0));
      }
      u[j] = uint8_t((u[j] + ac) % 100);
    }
    q[j] = uint8_t(qhat);
  }
  // q[0..m] has weight 100^(m - j); the result keeps the 11 lowest pairs.
  uint8_t r[PAIRS];
  for (int i = 0; i < PAIRS; ++i) {
    int j = m - (PAIRS - 1 - i);
    r[i] = j >= 0 ? q[j] : 0;
  }
  pack(r, negative, result);
}

int number_compare(const uint8_t* a, const uint8_t* b) {
  PAIRS_T x, y;
  unpack(a, x);
  unpack(b, y);
  bool xn = x.negative && !pairs_zero(x.p);
  bool yn = y.negative && !pairs_zero(y.p);
  if (xn != yn) return xn ? 0 : 4;
  int c = memcmp(x.p, y.p, PAIRS);
  if (c == 0) return 2;
  bool less = xn ? c > 0 : c < 0;
  return less ? 0 : 4;
}

void number_clear(uint8_t* n) { memset(n, 0, NUMBER_SIZE); }

int number_is_zero(const uint8_t* n) {
  for (int i = 0; i < PAIRS; ++i)
    if (bcd_to_value[n[i]]) return 0;
  return 1;
}

void number_negate(uint8_t* n) {
  if (number_is_zero(n)) n[NUMBER_SIGN] = 0;
  else n[NUMBER_SIGN] = n[NUMBER_SIGN] ? 0x00 : 0xFF;
}

int number_normalise(uint8_t* n) {
  if (!n[NUMBER_SIGN] || number_is_zero(n)) {
    n[NUMBER_SIGN] = 0;
    return 0;
  }
  n[NUMBER_SIGN] = 0xFF;
  int last = 0;
  for (int i = 0; i < PAIRS; ++i)
    if (bcd_to_value[n[i]]) last = i;
  return last;
}

int32_t number_to_long(const uint8_t* n) {
  int64_t v = 0;
  for (int i = 0; i <= UNITS; ++i) v = v * 100 + bcd_to_value[n[i]];
  if (n[NUMBER_SIGN] && !number_is_zero(n)) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) {
    set_error(4135);
    return 0;
  }
  return int32_t(v);
}

void number_from_long(int32_t value, uint8_t* n) {
  number_clear(n);
  uint32_t m = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  for (int i = UNITS; i >= 0 && m; --i) {
    n[i] = value_to_bcd[m % 100];
    m /= 100;
  }
  n[NUMBER_SIGN] = value < 0 ? 0xFF : 0x00;
}

namespace {

// The full text of n into out (NUMBER_TEXT_SIZE bytes); returns its length and the place
// just after the separator.
size_t full_text(const uint8_t* n, char* out, size_t* after_separator) {
  PAIRS_T x;
  unpack(n, x);
  size_t k = 0;
  if (x.negative && !pairs_zero(x.p)) out[k++] = '-';
  bool started = false;
  for (int i = 0; i <= UNITS; ++i) {
    int hi = x.p[i] / 10, lo = x.p[i] % 10;
    if (started || hi) {
      out[k++] = char('0' + hi);
      started = true;
    }
    if (started || lo) {
      out[k++] = char('0' + lo);
      started = true;
    }
  }
  if (!started) out[k++] = '0';
  out[k++] = natset().decimal_separator;
  *after_separator = k;
  for (int i = UNITS + 1; i < PAIRS; ++i) {
    out[k++] = char('0' + x.p[i] / 10);
    out[k++] = char('0' + x.p[i] % 10);
  }
  out[k] = 0;
  return k;
}

}  // namespace

char* number_to_text(const uint8_t* n, char* buffer, int width, int decimals) {
  char text[NUMBER_TEXT_SIZE];
  size_t after;
  size_t len = full_text(n, text, &after);
  if (width < 0) {
    memcpy(buffer, text, len + 1);
    return buffer;
  }
  if (decimals < 0) decimals = 0;
  if (decimals > 8) decimals = 8;
  len = decimals ? after + size_t(decimals) : after - 1;
  size_t w = size_t(width);
  if (len >= w) {
    memcpy(buffer, text, w);
  } else {
    memset(buffer, ' ', w - len);
    memcpy(buffer + (w - len), text, len);
  }
  buffer[w] = 0;
  return buffer;
}

void number_from_text(const char* text, uint8_t* n) {
  number_clear(n);
  if (!text) return;
  const char* sep = strchr(text, natset().decimal_separator);
  const char* end = text + strlen(text);
  if (sep) {
    int t = 0;  // decimal digits taken
    for (const char* p = sep + 1; p < end && t < 8; ++p) {
      if (*p < '0' || *p > '9') continue;
      int digit = *p - '0';
      uint8_t& byte = n[UNITS + 1 + t / 2];
      byte = uint8_t(t % 2 == 0 ? byte | (digit << 4) : byte | digit);
      ++t;
    }
  }
  int k = 0;  // integer digits taken
  for (const char* p = sep ? sep : end; p > text;) {
    --p;
    if (*p < '0' || *p > '9') continue;
    if (k == 14) {
      set_error(17);
      return;
    }
    int digit = *p - '0';
    uint8_t& byte = n[UNITS - k / 2];
    byte = uint8_t(k % 2 == 0 ? byte | digit : byte | (digit << 4));
    ++k;
  }
  if (strchr(text, '-')) n[NUMBER_SIGN] = 0xFF;
  number_normalise(n);
}

double number_to_double(const uint8_t* n) {
  char text[NUMBER_TEXT_SIZE + 4];
  PAIRS_T x;
  unpack(n, x);
  size_t k = 0;
  if (x.negative) text[k++] = '-';
  int first = 0;
  while (first < UNITS && !x.p[first]) ++first;
  for (int i = first; i <= UNITS; ++i) {
    text[k++] = char('0' + x.p[i] / 10);
    text[k++] = char('0' + x.p[i] % 10);
  }
  text[k++] = '.';
  for (int i = UNITS + 1; i < PAIRS; ++i) {
    text[k++] = char('0' + x.p[i] / 10);
    text[k++] = char('0' + x.p[i] % 10);
  }
  double v = 0;
  std::from_chars(text, text + k, v);
  return v;
}

void number_from_double(double x, uint8_t* n) {
  char text[32];
  // A real that does not fit gives a text of "e" characters, which reads as 0.
  real_to_text(x, text, 24, 8);
  number_from_text(text, n);
}

}  // namespace qx
