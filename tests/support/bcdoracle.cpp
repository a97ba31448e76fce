// The packed-decimal oracle of the tests.
#include "tests/support/bcdoracle.h"

namespace qx::test {

// 10^k as a 128-bit value.
u128 pow10(int k) {
  u128 r = 1;
  while (k--) r *= 10;
  return r;
}
const u128 MOD = pow10(22);  // numbers hold 22 digits: values are scaled by 10^8

// Oracle encoding, nibble by nibble, independent of the tables under test.
NUM pack(i128 v) {
  NUM n{};
  u128 m = v < 0 ? u128(-v) : u128(v);
  for (int i = 10; i >= 0; --i) {
    int lo = int(m % 10); m /= 10;
    int hi = int(m % 10); m /= 10;
    n[i] = uint8_t(hi << 4 | lo);
  }
  n[11] = v < 0 ? 0xFF : 0x00;
  return n;
}

i128 unpack(const NUM& n) {
  u128 m = 0;
  for (int i = 0; i <= 10; ++i) m = m * 100 + (n[i] >> 4) * 10 + (n[i] & 15);
  return n[11] ? -i128(m) : i128(m);
}

// Results as the number type defines them: magnitude reduced modulo 10^22, zero positive.
i128 reduce(bool negative, u128 magnitude) {
  magnitude %= MOD;
  return negative ? -i128(magnitude) : i128(magnitude);
}
u128 mag(i128 v) { return v < 0 ? u128(-v) : u128(v); }

i128 oracle_add(i128 a, i128 b) { i128 s = a + b; return reduce(s < 0, mag(s)); }
i128 oracle_sub(i128 a, i128 b) { i128 s = a - b; return reduce(s < 0, mag(s)); }

// floor(|a| x |b| / 10^8) mod 10^22 by splitting each operand at 10^11, so that no partial
// product passes 128 bits although the full product reaches 10^44.
i128 oracle_mul(i128 a, i128 b) {
  u128 x = mag(a), y = mag(b), s = pow10(11);
  u128 x1 = x / s, x0 = x % s, y1 = y / s, y0 = y % s;
  u128 hi = x1 * y1, mid = x1 * y0 + x0 * y1, lo = x0 * y0;
  // P / 10^8 = hi x 10^14 + mid x 10^3 + lo / 10^8
  u128 r = (hi % pow10(8)) * pow10(14) + mid * 1000 + lo / pow10(8);
  return reduce((a < 0) != (b < 0), r);
}

i128 oracle_div(i128 a, i128 b) {
  if (b == 0) return 0;
  u128 q = mag(a) * pow10(8) / mag(b);  // below 10^30, inside 128 bits
  return reduce((a < 0) != (b < 0), q);
}

std::string show(i128 v) {
  std::string s;
  u128 m = mag(v);
  do { s.insert(s.begin(), char('0' + int(m % 10))); m /= 10; } while (m);
  while (s.size() < 9) s.insert(s.begin(), '0');
  s.insert(s.size() - 8, ".");
  return (v < 0 ? "-" : "") + s;
}

i128 scaled(const char* text) {
  bool neg = *text == '-';
  if (neg) ++text;
  u128 ip = 0, fp = 0;
  int fd = 0;
  for (; *text && *text != '.'; ++text) ip = ip * 10 + (*text - '0');
  if (*text == '.')
    for (++text; *text; ++text, ++fd) fp = fp * 10 + (*text - '0');
  u128 m = ip * pow10(8) + fp * pow10(8 - fd);
  return neg ? -i128(m) : i128(m);
}

}  // namespace qx::test
