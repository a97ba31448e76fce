// Message arguments and results: a pointer-sized value together with its kind (integer, text,
// number, real or out-address), set by whoever makes it, so that a handler never takes a
// number a program supplied for an address. Integers are 32-bit values, sign-extended.
#pragma once
#include <cstdint>

namespace qx {

enum MV_KIND : uint8_t {
  MV_INTEGER = 0,  // a 32-bit integer (also two 16-bit words packed into one)
  MV_TEXT = 1,     // a NUL-terminated text
  MV_NUMBER = 2,   // 12 bytes of a packed number or date
  MV_REAL = 3,     // an 8-byte double
  MV_OUT = 4,      // where the handler stores an out-value: a byte or a 16-bit word
};

struct MsgValue {
  MV_KIND kind = MV_INTEGER;
  uint8_t out_width = 0;  // MV_OUT: 1 (byte) or 2 (16-bit word)
  union {
    int64_t integer = 0;
    const char* text;
    const uint8_t* number;
    const double* real;
    void* out;
  };
};

inline MsgValue mv_int(int32_t v) {
  MsgValue m;
  m.integer = v;
  return m;
}
// A null text counts as the empty text.
inline MsgValue mv_text(const char* text) {
  MsgValue m;
  m.kind = MV_TEXT;
  m.text = text ? text : "";
  return m;
}
inline MsgValue mv_number(const uint8_t* number) {
  MsgValue m;
  m.kind = MV_NUMBER;
  m.number = number;
  return m;
}
inline MsgValue mv_real(const double* real) {
  MsgValue m;
  m.kind = MV_REAL;
  m.real = real;
  return m;
}
inline MsgValue mv_out_word(int16_t* word) {
  MsgValue m;
  m.kind = MV_OUT;
  m.out_width = 2;
  m.out = word;
  return m;
}
inline MsgValue mv_out_byte(uint8_t* byte) {
  MsgValue m;
  m.kind = MV_OUT;
  m.out_width = 1;
  m.out = byte;
  return m;
}

// The value as a 32-bit integer; 0 for anything that is not an integer.
inline int32_t mv_long(MsgValue v) { return v.kind == MV_INTEGER ? int32_t(v.integer) : 0; }
// The low and high 16-bit words of an integer, sign-extended.
inline int mv_lo(MsgValue v) { return int16_t(uint32_t(mv_long(v)) & 0xFFFF); }
inline int mv_hi(MsgValue v) { return int16_t(uint32_t(mv_long(v)) >> 16); }
// The value as a text; the empty text for anything that is not a text.
inline const char* mv_string(MsgValue v) { return v.kind == MV_TEXT && v.text ? v.text : ""; }

// Stores through an out-address of the right width; anything else is left alone. 1 when
// stored.
inline int mv_store_word(MsgValue v, int value) {
  if (v.kind != MV_OUT || v.out_width != 2 || !v.out) return 0;
  *static_cast<int16_t*>(v.out) = int16_t(value);
  return 1;
}
inline int mv_store_byte(MsgValue v, int value) {
  if (v.kind != MV_OUT || v.out_width != 1 || !v.out) return 0;
  *static_cast<uint8_t*>(v.out) = uint8_t(value);
  return 1;
}

}  // namespace qx
