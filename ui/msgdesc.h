// The message descriptor table: one 16-bit word for each built-in message 0..461 that types
// its arguments and its result. The dispatch converts arguments by it; the expressions read
// it through their signature classes.
#pragma once
#include <cstdint>

namespace qx {

constexpr int LAST_BUILTIN_MESSAGE = 461;

// Descriptor bits.
enum : uint16_t {
  DESC_ARG_PASSED = 0x4,     // in each argument's 3-bit field: the argument is passed
  DESC_ARG_TYPE = 0x3,       //   its value type (0 string, 3 integer; 1 number, 2 date)
  DESC_PACKED = 0x200,       // arguments 1 and 3 share the first 32-bit argument
  DESC_CURRENT_KEPT = 0x4000,  // the current object stays unchanged while the handler runs
};

// The descriptor of message m, or -1 for a message outside 0..461 (no descriptor).
int message_descriptor(int m);

// Field accessors of a descriptor word.
inline int desc_arg_field(int d, int n) { return (d >> (3 * (n - 1))) & 7; }  // n 1..3
inline int desc_arg_passed(int d, int n) { return (desc_arg_field(d, n) & DESC_ARG_PASSED) != 0; }
inline int desc_arg_type(int d, int n) { return desc_arg_field(d, n) & DESC_ARG_TYPE; }
inline int desc_result_arg(int d) { return (d >> 12) & 3; }
// The result's value type: 0 string, 1 number, 3 integer; integer when no argument takes it.
inline int desc_result_type(int d) { return desc_result_arg(d) ? (d >> 10) & 3 : 3; }

// The table as the rows it was transcribed from: a descriptor and its messages as a text of
// numbers and ranges ("0, 47-54, 59"). The last row has a null list.
struct MSG_DESC_ROW_T {
  uint16_t descriptor;
  const char* messages;
};
extern const MSG_DESC_ROW_T message_descriptor_rows[];

}  // namespace qx
