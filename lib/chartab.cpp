// The built-in code-page-850 tables, the writable copies in use, and the character-set
// operations.
#include "lib/chartab.h"

#include <array>
#include <cstddef>

namespace qx {

namespace {

// Accented capitals and small letters of code page 850.
constexpr uint8_t accented_capitals[] = {128, 142, 143, 144, 146, 153, 154, 157, 165, 181, 182,
                                         183, 199, 209, 210, 211, 212, 214, 215, 216, 222, 224,
                                         226, 227, 229, 232, 233, 234, 235, 237};
// Membership here sets only the class bits. Codes 152, 198, 213 and 228 have no entry in
// case_pairs, so both built-in case tables map them to themselves.
constexpr uint8_t accented_smalls[] = {129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139,
                                       140, 141, 145, 147, 148, 149, 150, 151, 152, 155, 160,
                                       161, 162, 163, 164, 198, 208, 213, 228, 231, 236};

// Case pairs {small, capital} of code page 850 beyond a..z. The pairs 198/199 and 228/229
// are deliberately absent: those four characters map to themselves.
constexpr uint8_t case_pairs[][2] = {
    {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128},
    {136, 210}, {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146},
    {147, 226}, {148, 153}, {149, 227}, {150, 234}, {151, 235}, {155, 157}, {160, 181},
    {161, 214}, {162, 224}, {163, 233}, {164, 165}, {208, 209}, {231, 232}, {236, 237}};

// Each assignment replaces the whole entry, so order matters: 128..255 start as merely printable
// and the accented letters overwrite that at the end. Codes never assigned, such as 0..8 and 127,
// keep class 0.
constexpr std::array<uint16_t, 256> build_class() {
  std::array<uint16_t, 256> t{};
  for (int c = 128; c < 256; ++c) t[c] = 0x0001;
  for (int c = 9; c <= 13; ++c) t[c] = 0x0020;
  t[32] = 0x0021;
  for (int c : {34, 47, 96}) t[c] = 0x0011;
  for (int c = 37; c <= 45; ++c) t[c] = 0x0011;
  for (int c = 58; c <= 62; ++c) t[c] = 0x0011;
  for (int c = 91; c <= 94; ++c) t[c] = 0x0011;
  for (int c = 123; c <= 126; ++c) t[c] = 0x0011;
  // The punctuation that also carries both name bits, CC_NAME1 and CC_NAME2.
  for (int c : {33, 35, 36, 46, 63, 64, 95}) t[c] = 0x0311;
  for (int c = '0'; c <= '9'; ++c) t[c] = 0x0385;
  // A..F differ from the other capitals only by CC_XDIGIT: 0x0743 | 0x0080 = 0x07C3.
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = c <= 'F' ? 0x07C3 : 0x0743;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = c <= 'f' ? 0x078B : 0x070B;
  for (uint8_t c : accented_capitals) t[c] = 0x0743;
  for (uint8_t c : accented_smalls) t[c] = 0x070B;
  return t;
}

// Starts from the identity, so a character without a counterpart maps to itself. The pair {129,
// 154} then sets entry 129 to 154 in the upper table, or entry 154 to 129 in the lower one.
constexpr std::array<uint8_t, 256> build_case(bool upper) {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = uint8_t(c);
  for (int c = 'a'; c <= 'z'; ++c) {
    if (upper) t[c] = uint8_t(c - 32);
    else t[c - 32] = uint8_t(c);
  }
  for (const auto& p : case_pairs) {
    if (upper) t[p[0]] = p[1];
    else t[p[1]] = p[0];
  }
  return t;
}

}  // namespace

const std::array<uint16_t, 256> builtin_char_class_table = build_class();
const std::array<uint8_t, 256> builtin_upper_case_table = build_case(true);
const std::array<uint8_t, 256> builtin_lower_case_table = build_case(false);

// Filled by constant initialisation, so they are ready before any dynamic initialiser runs.
std::array<uint16_t, 256> char_class_table = build_class();
std::array<uint8_t, 256> upper_case_table = build_case(true);
std::array<uint8_t, 256> lower_case_table = build_case(false);

CHARSET_T make_charset(const int* codes) {
  CHARSET_T set;
  if (!codes) return set;
  for (const int* p = codes; *p != CHARSET_END; ++p) {
    int first = *p;
    // Reading p[1] stays within the list, since *p is not the end mark.
    if (p[1] == CHARSET_RANGE) {
      if (p[2] == CHARSET_END) break;
      int last = p[2];
      // Steps over the mark and the second code before the range is checked, so a rejected range
      // is skipped whole and its end is not added as a single code.
      p += 2;
      if (first < 0 || last > 255 || last < first) continue;
      for (int c = first; c <= last; ++c) charset_put(set, uint8_t(c));
    } else if (first >= 0 && first <= 255) {
      charset_put(set, uint8_t(first));
    }
  }
  return set;
}

// Copies the codes to add the end mark that an initializer list lacks. At most 259 codes are
// taken, leaving the last of the 260 places for the mark; further ones are ignored.
CHARSET_T make_charset(std::initializer_list<int> codes) {
  int list[260];
  std::size_t n = 0;
  for (int c : codes) {
    if (n >= 259) break;
    list[n++] = c;
  }
  list[n] = CHARSET_END;
  return make_charset(list);
}

CHARSET_T charset_union(const CHARSET_T& a, const CHARSET_T& b) {
  CHARSET_T r;
  for (int i = 0; i < 32; ++i) r.bits[i] = a.bits[i] | b.bits[i];
  return r;
}

CHARSET_T charset_difference(const CHARSET_T& a, const CHARSET_T& b) {
  CHARSET_T r;
  // The complement is computed as an int, and the AND with a's byte clears its high bits: 0x0F &
  // ~0x03 gives 0x0C.
  for (int i = 0; i < 32; ++i) r.bits[i] = uint8_t(a.bits[i] & ~b.bits[i]);
  return r;
}

CHARSET_T charset_intersection(const CHARSET_T& a, const CHARSET_T& b) {
  CHARSET_T r;
  for (int i = 0; i < 32; ++i) r.bits[i] = a.bits[i] & b.bits[i];
  return r;
}

void charset_add(CHARSET_T& a, const CHARSET_T& b) {
  for (int i = 0; i < 32; ++i) a.bits[i] |= b.bits[i];
}

}  // namespace qx
