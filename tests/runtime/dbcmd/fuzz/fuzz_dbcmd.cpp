// Fuzz target of the database commands' readers of outside data. An odd first byte: the rest
// is a filelist.cfg that the file-list group reads entry by entry (768 for every number, a 769
// walk, 770 after each), which must never read past an entry's names. An even first byte: the
// rest is a field value, which the constraint code quotes into expression text: compiled and
// run, the text must yield exactly the value's bytes (up to its first zero byte).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/bytes.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "runtime/dbcmd/cnsexpr.h"
#include "runtime/dbcmd/dbcmd.h"
#include "runtime/evalstk.h"
#include "runtime/expparse.h"
#include "runtime/expr.h"
#include "runtime/interp.h"
#include "runtime/start.h"

namespace {

// Two string items of capacity 80 in a data area of their own: operands at 2 and 85.
uint8_t data_area[200];

void set_string_operand(uint8_t* descriptor, uint16_t offset) {
  qx::put_le16(descriptor, offset);
  descriptor[2] = qx::SC_DATA_STRING;
}

void run(uint16_t command) {
  qx::cmdregs.command = command;
  set_string_operand(qx::cmdregs.op1, 2);
  set_string_operand(qx::cmdregs.op2, 85);
  qx::exec_filelist_command();
  qx::clear_error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  static plat::FakeFiles* fake = [] {
    heap_init();
    auto* f = new plat::FakeFiles;
    f->install();
    file_pool_init();
    register_standard_devices();
    startup_search_path();
    set_multiuser(false);
    init_interpreter_state();
    install_expression_hooks();
    init_eval_stack();
    data_area[0] = 80;
    data_area[83] = 80;
    prog.data = data_area;
    prog.data_size = sizeof data_area - 1;
    return f;
  }();
  if (size == 0) return 0;
  clear_error();
  if (data[0] & 1) {
    fake->put("filelist.cfg", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    filelist_close();
    for (int n = -1; n <= 256; ++n) {
      intvar[IV_CURRENT_FILE] = n;
      run(768);
      run(770);
    }
    intvar[IV_CURRENT_FILE] = 0;
    for (int i = 0; i < 300 && !(i > 0 && intvar[IV_CURRENT_FILE] == 0); ++i) {
      run(769);
      run(770);
    }
    filelist_close();
    return 0;
  }
  std::string value(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
  if (value.size() > 1000) return 0;
  std::string text;
  quote_expression_value(value, &text);
  compile_and_run(text.c_str(), VT_STRING);
  if (error_pending() || std::string(valstr, valstr_length) != value) std::abort();
  return 0;
}
