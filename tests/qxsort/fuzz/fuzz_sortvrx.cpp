// Fuzz target of QXSORT's UI program: the input is a program file (an odd first byte), or
// changes to a well-formed one (three bytes each: an offset and a byte). It is loaded with its
// start-up lines, its texts are checked and formatted, and its pages shown. Any input must end
// in one of the loader's errors, never in a crash or an overrun; inputs whose pages name a
// window past the window count are passed over (the loader ends the process there).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/isamhook.h"
#include "lib/seqdev.h"
#include "platform/console.h"
#include "platform/files.h"
#include "qxsort/iload.h"
#include "qxsort/qxsort.h"
#include "tests/support/vrxwalk.h"
#include "tools/vrx/vrxasm.h"
#include "ui/util.h"

namespace {

std::string base_program() {
  const char* source =
      "program QXSORT \"fuzz base\"\n"
      "tool qxsort\n"
      "page list\n|Row ____ ___ __\n|____ ___ __\nwindow A text\nwindow B text\nwindow C text\n"
      "window D text\nwindow E text\nwindow F text\nendpage\n"
      "page box origin 2 3\n|Box: _____\nwindow G text\nendpage\n"
      "  sort.text 6, \"Press Enter\"\n"
      "  sort.text 8, \"ERROR       %s: error %d: %s\"\n"
      "  sort.text 12, \"HIGHEST     %s %d %d\"\n"
      "  sort.error 511, \"Duplicates in %s, index %d\"\n"
      "  move 2, %12\n"
      "  page.origin 4, 5\n"
      "  page.colours 3, 4\n";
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
    set_multiuser(false);
    return f;
  }();
  static const std::string base = base_program();
  std::string file = test::fuzz_program_file(data, size, base);
  if (test::names_window_past_count(reinterpret_cast<const uint8_t*>(file.data()), file.size())) return 0;
  fake->put("QXSORT.VRX", file);
  clear_error();
  reset_progress_screens();
  if (load_program_texts("", "QXSORT") == 0) {
    check_sort_texts();
    log_sort_text(12, {FORMAT_ARG_T::of("ROOT"), FORMAT_ARG_T::of(int64_t(120)), FORMAT_ARG_T::of(int64_t(100))});
    report_sort_error(511, {FORMAT_ARG_T::of("DATA.DAT"), FORMAT_ARG_T::of(int64_t(3))});
    clear_error();
    for (int p = 0; p <= ui_program.page_count + 1 && p < 40; ++p) show_sort_page(p);
    for (int r = 0; r < 6; ++r) add_progress_row("ROOT", r);
    set_progress_percent(50);
    put_sort_window(2, 1, "a text longer than any window of the page");
    show_index_page("INDEX.K1", 1000);
    show_record_page("ROOT", 1, 2);
  }
  clear_error();
  free_program_texts();
  close_ui_program_file();
  clear_error();
  return 0;
}
