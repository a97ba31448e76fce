// Fuzz target of group 18 and the page display. A well-formed program with resident and
// non-resident pages is loaded; then the input (its first byte picks) is either a program
// file whose code group 18 loads over it (an odd first byte), or changes to the loaded
// program's page and window tables and to the non-resident page's text in its file (three
// bytes each: an offset and a byte). Afterwards every page is displayed and every window
// written and read, and the new code's first instructions are fetched and their operands
// loaded. Any input must end in the system's errors, never in a crash or an overrun.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/isamhook.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "platform/console.h"
#include "platform/files.h"
#include "runtime/cmdloop.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"
#include "runtime/loadcode.h"
#include "runtime/loadprog.h"
#include "runtime/operand.h"
#include "runtime/start.h"
#include "tools/vrx/vrxasm.h"

namespace {

std::string assembled(const char* source) {
  std::vector<uint8_t> out;
  std::string errors;
  qx::vrx::assemble(source, out, errors);
  return std::string(out.begin(), out.end());
}

const char* const kPages =
    "page one resident origin 2 3\n|Name: ______  Age: ___\n|Town: ____\n"
    "window A text\nwindow B num 2\nwindow T text\nendpage\n"
    "page two disk origin 255 255\n|__ x __\n|y ____ z\nwindow C date\nwindow D real 3\n"
    "window E text\nendpage\n";

std::string first_program() {
  return assembled((std::string("program F\nstring S 10 \"abc\"\n") + kPages +
                    "move.s $S, #A\nstop\n").c_str());
}

std::string new_code() {
  return assembled((std::string("program G\nstring S 12 \"new\"\nnumber N 3.5\n") + kPages +
                    "move.s $S, #C\nmove.n $N, #B\nmove.s [1, $S], #E\nstop\n").c_str());
}

// The byte offset of page 2's text in the first program's file.
size_t disk_text_offset(const std::string& file) {
  const uint8_t* d = reinterpret_cast<const uint8_t*>(file.data());
  size_t pages = size_t(qx::get_le16(d + qx::PH_PAGE_BLOCK)) * 128;
  return size_t(qx::get_le16(d + pages + 16 + qx::PG_TEXT)) * 128;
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
    install_window_hooks();
    select_screen_driver(DRV_VIDEO);
    return f;
  }();
  static const std::string first = first_program();
  static const std::string code = new_code();
  static const size_t text_at = disk_text_offset(first);

  std::string file = first;
  const bool load_new_code = size > 0 && (data[0] & 1);
  if (!load_new_code) {
    // Changes to the page text on file go in before the load.
    for (size_t i = 1; i + 3 <= size; i += 3)
      if (data[i + 1] & 0x80) file[text_at + data[i] % 32] = char(data[i + 2]);
  }
  fake->put("F.VRX", file);
  std::memset(command_line, 0, COMMAND_LINE_SIZE);
  std::strcpy(command_line, "F");
  clear_error();
  load_program();
  if (error_pending()) return 0;

  if (load_new_code) {
    fake->put("G.VRX", size > 1 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : code);
    clear_error();
    load_program_code("G");
    clear_error();
    for (int32_t n = 1; prog.code && n <= cmdregs.last && n <= 32; ++n) {
      cmdregs.pc = n;
      interp.stop = 0;
      if (!fetch_command()) break;
      unpack_command();
      for (const uint8_t* op : {cmdregs.op1, cmdregs.op2}) {
        uint8_t d[3];
        std::memcpy(d, op, 3);
        int type = load_operand(d);
        store_operand(d, type);
        clear_error();
      }
    }
  } else {
    // Changes to the tables in memory: the page records, then the window records.
    const size_t page_bytes = size_t(prog.page_count) * PAGE_RECORD_SIZE;
    const size_t window_bytes = size_t(prog.window_count + 1) * WINDOW_RECORD_SIZE;
    for (size_t i = 1; i + 3 <= size; i += 3) {
      if (data[i + 1] & 0x80) continue;
      size_t at = (data[i] | (size_t(data[i + 1]) << 8)) % (page_bytes + window_bytes);
      if (at < page_bytes) prog.page_table[at] = data[i + 2];
      else prog.window_table[at - page_bytes] = data[i + 2];
    }
  }
  clear_error();
  for (int p = 0; p <= prog.page_count + 1; ++p) {
    intvar[9] = 0;
    show_page(p);
    clear_error();
  }
  intvar[IV_WINDOW_COUNT] = prog.window_count + 1;
  for (int w = 0; w <= prog.window_count + 1; ++w) {
    select_window(w);
    set_valstr_text("0123456789012345678901234567890123456789");
    put_window_text();
    get_window_text();
    get_window_number();
    clear_error();
  }
  free_program();
  close_program_file();
  clear_error();
  return 0;
}
