// Fuzz target of the expression machine: the input is expression code (16-bit words and
// their inline operands) placed after a small data area and run. Any input must end in one of
// the machine's errors or a result, never in a crash, an overrun or an endless run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/errstat.h"
#include "runtime/evalstk.h"
#include "runtime/expr.h"
#include "runtime/interp.h"
#include "tests/runtime/fuzz/exprfuzz.h"

namespace {

// A string of capacity 8 at operand offset 2, a number at 11 (bytes from 10), a real at 23.
const uint8_t data_prefix[] = {8,   5,   'h', 'e', 'l', 'l', 'o', 0,   0,   0,   0x00, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x01, 0x25, 0x00, 0x00, 0x00, 0x00,
                               0,   0,   0,   0,   0,   0,   0xF0, 0x3F};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  fuzz::start_expressions();
  std::vector<uint8_t> area(data_prefix, data_prefix + sizeof data_prefix);
  area.insert(area.end(), data, data + size);
  area.push_back(0);
  prog.data = area.data();
  prog.data_size = uint32_t(area.size() - 1);
  interp.stop = 0;
  clear_error();
  eval_expression(prog.data + sizeof data_prefix);
  clear_error();
  prog.data = nullptr;
  prog.data_size = 0;
  if (evalstk.top != 0 || evalstk.string_depth != 0) __builtin_trap();
  return 0;
}
