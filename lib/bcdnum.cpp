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

inline bool negative_sign(const uint8_t* n) { return n[NUMBER_SIGN] != 0; }

// Pair values of n into p (most significant first).
inline void unpack(const uint8_t* n, uint8_t* p) {
  for (int i = 0; i < PAIRS; ++i) p[i] = decode_init[n[i]];
}

inline bool pairs_zero(const uint8_t* p) {
  unsigned any = 0;
  for (int i = 0; i < PAIRS; ++i) any |= p[i];
  return any == 0;
}

// Writes pair values and sign as a normalised number.
inline void pack(const uint8_t* p, bool negative, uint8_t* n) {
  unsigned any = 0;
  for (int i = 0; i < PAIRS; ++i) {
    n[i] = encode_init[p[i]];
    any |= p[i];
  }
  n[NUMBER_SIGN] = (negative && any) ? 0xFF : 0x00;
}

// out = |a| + |b| straight from the BCD bytes; the carry out of the first pair is lost. Each
// pair is read before its place is written, so out may be a or b.
inline void add_magnitudes(const uint8_t* a, const uint8_t* b, bool negative, uint8_t* out) {
  unsigned carry = 0, any = 0;
  for (int i = PAIRS - 1; i >= 0; --i) {
    unsigned s = decode_init[a[i]] + decode_init[b[i]] + carry;
    carry = s >= 100;
    s -= carry * 100;
    any |= s;
    out[i] = encode_init[s];
  }
  out[NUMBER_SIGN] = (negative && any) ? 0xFF : 0x00;
}

// out = |a| - |b| for operands of the sign `negative`; a final borrow means the difference is
// negative in magnitude: the pairs become their hundreds complement and the sign turns.
inline void subtract_magnitudes(const uint8_t* a, const uint8_t* b, bool negative, uint8_t* out) {
  uint8_t r[PAIRS];
  unsigned borrow = 0;
  for (int i = PAIRS - 1; i >= 0; --i) {
    int d = int(decode_init[a[i]]) - int(decode_init[b[i]]) - int(borrow);
    borrow = d < 0;
    r[i] = uint8_t(d + int(borrow) * 100);
  }
  if (borrow) {
    number_complement(r);
    negative = !negative;
  }
  pack(r, negative, out);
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
  bool na = negative_sign(a), nb = negative_sign(b);
  // a + (-|b|) = |a| - |b| with a's sign; (-|a|) + b = -(|a| - |b|).
  if (na != nb) subtract_magnitudes(a, b, na, result);
  else add_magnitudes(a, b, na, result);
}

void number_sub(const uint8_t* a, const uint8_t* b, uint8_t* result) {
  bool na = negative_sign(a), nb = negative_sign(b);
  if (na != nb) add_magnitudes(a, b, na, result);
  else subtract_magnitudes(a, b, na, result);
}

void number_mul(const uint8_t* a, const uint8_t* b, uint8_t* result) {
  // Pair values least significant first: x[i] has weight 100^i in units of 10^-8.
  uint32_t x[PAIRS], y[PAIRS];
  for (int i = 0; i < PAIRS; ++i) {
    x[i] = decode_init[a[PAIRS - 1 - i]];
    y[i] = decode_init[b[PAIRS - 1 - i]];
  }
  bool negative = negative_sign(a) != negative_sign(b);
  // Columns of the full product (column k of weight 100^k in units of 10^-16), schoolbook,
  // only up to column 14: columns 4..14 hold the result, the four below are the dropped
  // decimals 9 to 16 and those above the lost integer digits. Fixed bounds, so that the
  // compiler lays the products out without branches.
  constexpr int COLUMNS = 4 + PAIRS;
  uint32_t col[COLUMNS];
#pragma GCC unroll 16
  for (int k = 0; k < COLUMNS; ++k) {
    uint32_t s = 0;
#pragma GCC unroll 16
    for (int i = (k > PAIRS - 1 ? k - (PAIRS - 1) : 0); i <= (k < PAIRS - 1 ? k : PAIRS - 1); ++i)
      s += x[i] * y[k - i];
    col[k] = s;
  }
  // Carry by 100: two rounds that move every column's hundreds up at once (a column holds at
  // most 11 x 99 x 99), then one short chain for the carries of 0 or 1 that remain.
#pragma GCC unroll 2
  for (int round = 0; round < 2; ++round) {
    uint32_t up = 0;
#pragma GCC unroll 16
    for (int k = 0; k < COLUMNS; ++k) {
      uint32_t v = col[k];
      col[k] = v % 100 + up;
      up = v / 100;
    }
  }
  uint8_t r[PAIRS];
  uint32_t carry = 0;
#pragma GCC unroll 16
  for (int k = 0; k < COLUMNS; ++k) {
    uint32_t v = col[k] + carry;
    carry = v >= 100;
    v -= carry * 100;
    if (k >= 4) r[PAIRS - 1 - (k - 4)] = uint8_t(v);
  }
  pack(r, negative, result);
}

void number_div(const uint8_t* a, const uint8_t* b, uint8_t* result) {
  struct { uint8_t p[PAIRS]; } x, y;
  unpack(a, x.p);
  unpack(b, y.p);
  bool negative = negative_sign(a) != negative_sign(b);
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
  // top / v0 by a reciprocal: exact for every top below 10000, as the error of the product
  // stays below 10000 / 2^32 while a quotient's fraction is at most 98 / 99.
  const uint64_t reciprocal = (uint64_t(1) << 32) / v0 + 1;
  for (int j = 0; j <= m; ++j) {
    unsigned top = u[j] * 100u + u[j + 1];
    unsigned qhat = u[j] == v0 ? 99u : unsigned((top * reciprocal) >> 32);
    unsigned rhat = top - qhat * v0;
    unsigned next = n > 1 ? u[j + 2] : 0;
    while (rhat < 100 && qhat * v1 > rhat * 100 + next) {
      --qhat;
      rhat += v0;
    }
    if (qhat == 0) {  // nothing to subtract (leading zero pairs of the dividend)
      q[j] = 0;
      continue;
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
  bool xn = negative_sign(a) && !number_is_zero(a);
  bool yn = negative_sign(b) && !number_is_zero(b);
  if (xn != yn) return xn ? 0 : 4;
  for (int i = 0; i < PAIRS; ++i) {
    unsigned pa = decode_init[a[i]], pb = decode_init[b[i]];
    if (pa != pb) return (pa < pb) != xn ? 0 : 4;
  }
  return 2;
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
  struct { uint8_t p[PAIRS]; } x;
  unpack(n, x.p);
  size_t k = 0;
  if (negative_sign(n) && !pairs_zero(x.p)) out[k++] = '-';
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
  struct { uint8_t p[PAIRS]; } x;
  unpack(n, x.p);
  size_t k = 0;
  if (negative_sign(n)) text[k++] = '-';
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
