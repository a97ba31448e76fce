// Fuzz target of the expression compiler: the input's first byte chooses the value type and
// the rest is a text turned into a value by text_to_value (compiled and run unless it is one
// constant), over a small data area and window table. Any input must end in one of the
// compiler's or the machine's errors or a value, never in a crash or an overrun.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "runtime/evalstk.h"
#include "runtime/expr.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"
#include "tests/runtime/fuzz/exprfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  fuzz::start_expressions();
  if (size == 0) return 0;
  static const int types[8] = {VT_STRING, VT_NUMBER, VT_DATE, VT_INTEGER,
                               -1,        VT_REAL,   VT_INDICATOR, -1};
  // A string "abc" at operand offset 2 and room for numbers after it; two windows, the
  // first with a total variable at offset 11.
  std::vector<uint8_t> area(64, 0);
  area[0] = 8;
  area[1] = 3;
  area[2] = 'a', area[3] = 'b', area[4] = 'c';
  std::vector<uint8_t> windows(48, 0);
  windows[16 + 2] = 11;
  windows[16 + 4] = 1;
  windows[32 + 14] = 255;
  prog.data = area.data();
  prog.data_size = uint32_t(area.size() - 1);
  prog.window_table = windows.data();
  prog.window_count = 2;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  interp.stop = 0;
  clear_error();
  text_to_value(text.c_str(), types[data[0] & 7]);
  clear_error();
  prog.data = nullptr;
  prog.data_size = 0;
  prog.window_table = nullptr;
  prog.window_count = 0;
  if (evalstk.top != 0 || evalstk.string_depth != 0) __builtin_trap();
  return 0;
}
