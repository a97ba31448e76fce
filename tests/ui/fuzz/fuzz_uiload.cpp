// Fuzz target of a tool's UI program: the input is a program file (an odd first byte), or
// changes to a well-formed one (three bytes each: an offset and a byte). It is opened as the
// tools open theirs, its start-up lines' operands are read in their own types, its texts by
// number fetched and every window selected, read and written. Any input must end in one of the
// loader's errors or load, never crash or overrun; inputs whose pages name a window past the
// window count are passed over (the loader ends the process there).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/vrxwalk.h"
#include "tools/vrx/vrxasm.h"
#include "ui/util.h"

namespace {

std::string base_program() {
  const char* source =
      "program FUZZ \"fuzz base\"\n"
      "tool qxmaint\n"
      "page screen\n|Name: ______ Code: ___\n|Total: ____\nwindow A text\nwindow B text\nwindow C num 0\n"
      "endpage\n"
      "page box disk origin 2 3\n|Box: _____\nwindow D text\nendpage\n"
      "textpage texts 12\n|first\n|second\n|0Xthird\nendpage\n"
      "obj.section 1\n"
      "obj.create [\".TEXTS\", 3, *screen, 1, 0]\n"
      "obj.items 2\nobj.item 0, \"one\"\nobj.item 0, \"two\"\nobj.enditems\n"
      "obj.end\n"
      "move 7, %20\n";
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
    allocate_ui_buffers();
    return f;
  }();
  static const std::string base = base_program();
  std::string file = test::fuzz_program_file(data, size, base);
  if (test::names_window_past_count(reinterpret_cast<const uint8_t*>(file.data()), file.size())) return 0;
  fake->put("FUZZ.VRX", file);
  clear_error();
  if (open_ui_program_file("FUZZ")) {
    ui_program.line_number = 1;
    for (int n = 0; n < 64 && ui_fetch_line(); ++n) {
      ui_split_line();
      for (const uint8_t* operand : {ui_program.operand1, ui_program.operand2}) {
        UI_OPERAND_T o = ui_decode_operand(operand);
        getargc(operand, o.type);
        clear_error();
      }
    }
    for (int n : {0x0000, 0x0001, 0x0002, 0x0003, 0x1000, 0x1FFF, 0x2005, 0x7FFF, -1}) get_ui_text(n);
    for (int w = 0; w <= ui_program.window_count + 1 && w < 64; ++w) {
      ui_select_window(w);
      ui_window_colour();
      ui_get_window_text();
      ui_put_window_text(0);
      clear_error();
    }
  }
  clear_error();
  close_ui_program_file();
  clear_error();
  return 0;
}
