// Fuzz target of the compiled-program loader: the input is a program file (an odd first byte),
// or changes to a well-formed program (three bytes each: an offset and a byte), loaded as the
// next command-line word names it; then its first instructions are fetched and their
// operands (and the argument lists they may name) loaded. Any input must end in one of the
// loader's errors, never in a crash or an overrun. Inputs whose pages name a window past the
// window count are passed over: the loader ends the process there on purpose.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "lib/bytes.h"
#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/isamhook.h"
#include "lib/seqdev.h"
#include "platform/console.h"
#include "platform/files.h"
#include "runtime/argstack.h"
#include "runtime/cmdloop.h"
#include "runtime/interp.h"
#include "runtime/loadprog.h"
#include "runtime/operand.h"
#include "runtime/start.h"
#include "tests/support/vrxwalk.h"
#include "tools/vrx/vrxasm.h"

namespace {

// A program with every section: resident and disk pages with windows, data items, an
// argument list, conditions and jumps.
std::string base_program() {
  const char* source =
      "program F \"fuzz base\"\n"
      "string S 10 \"abc\"\nnumber N 12.5\nreal R 2.5\n"
      "page one resident\n|Name: ______  Age: ___\nwindow A text\nwindow B num 0\nendpage\n"
      "page two disk\n|_____\nwindow C text\nendpage\n"
      "move.s $S, %1\nmove.n $N, %2\nmove.r $R, %3\ninc %5, 10\n"
      "move.s [1, $S, %4], %6\nmove.s win.s(1), %7\ngoto 1 if !5 6\nstop\n";
  std::vector<uint8_t> out;
  std::string errors;
  qx::vrx::assemble(source, out, errors);
  return std::string(out.begin(), out.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  static plat::FakeFiles* fake = [] {
    (new plat::FakeConsole)->install();  // kept to the end: the console's state outlives it
    heap_init();
    auto* f = new plat::FakeFiles;
    f->install();
    file_pool_init();
    register_standard_devices();
    startup_search_path();
    set_multiuser(false);
    init_interpreter_state();
    return f;
  }();
  static const std::string base = base_program();
  std::string file = test::fuzz_program_file(data, size, base);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
  if (qx::test::names_window_past_count(bytes, file.size())) return 0;
  fake->put("P.VRX", file);
  std::memset(command_line, 0, COMMAND_LINE_SIZE);
  std::strcpy(command_line, "P");
  clear_error();
  load_program();
  if (!error_pending()) {
    for (int32_t n = 1; n <= cmdregs.last && n <= 64; ++n) {
      cmdregs.pc = n;
      interp.stop = 0;
      if (!fetch_command()) break;
      unpack_command();
      for (const uint8_t* op : {cmdregs.op1, cmdregs.op2}) {
        uint8_t d[3];
        std::memcpy(d, op, 3);
        load_operand(d);
        clear_error();
        uint32_t list = get_le16(d);
        int count = arg_list_count(list);
        for (int b = 0; b < count && b < 4; ++b) arg_list_load(list, b, VT_STRING);
        clear_error();
      }
    }
  }
  clear_error();
  free_program();
  close_program_file();
  return 0;
}
