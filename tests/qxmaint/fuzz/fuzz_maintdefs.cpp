// Fuzz target of QXMAINT's readers of outside data: the input split in two becomes
// filelist.cfg and a .TAG file; the work tables are loaded from the list, each listed file's
// definition opened (one well-formed data file stands behind entry 1) and written out as a
// definition report and an .FD file, then released. Any input must end in an error, never in
// a crash, an overrun or a stop.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/seqdev.h"
#include "platform/console.h"
#include "platform/files.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/defrept.h"
#include "qxfutil/mtext.h"
#include "tests/isam/support/isamfix.h"

namespace {

const char* fuzz_text(int n) {
  switch (n) {
    case 4104: return "%3d %s %s %s %d %s %s";
    case 8210: return "FIELD%d";
    case 8233: return "#REPLACE %s.%s |F%s%d,%d";
    default: return "%s %d";
  }
}

std::string data_file() {
  using namespace qx::test;
  FIX_HEADER_T h;
  h.fields = {FIX_FIELD_T{1, 8, 0, 0, 1}, FIX_FIELD_T{9, 4, 1, 1}, FIX_FIELD_T{13, 2, 5, 0, 0, 1, 2}};
  h.indexes = {FIX_INDEX_T{{1, 0}, {1}, true}};
  h.record_length = 44;
  return fixture_data_file(h, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  static plat::FakeFiles* fake = [] {
    (new plat::FakeConsole)->install();
    heap_init();
    auto* f = new plat::FakeFiles;
    f->install();
    file_pool_init();
    register_standard_devices();
    set_maint_text_source(fuzz_text);
    fill_text_slots();
    return f;
  }();
  static const std::string dat = data_file();
  size_t cut = size ? data[0] * size / 256 : 0;
  std::string list(reinterpret_cast<const char*>(data), cut);
  std::string tag(reinterpret_cast<const char*>(data) + cut, size - cut);
  // Entry 1 names the well-formed file, whatever the input put there.
  if (list.size() < 256) list.resize(256, '\0');
  list.replace(128, 128, std::string("F") + std::string(127, '\0'));
  fake->put("filelist.cfg", list);
  fake->put("F.DAT", dat);
  fake->put("F.TAG", tag);
  filelist_close();
  filelist_open();
  clear_error();
  allocate_tables();
  clear_error();
  for (int n = 1; n <= DD_LIST_FILES; ++n) {
    if (!lpDDFiles[n]) continue;
    open_definition(file_ref(n), false);
    clear_error();
    if (open_file_block(n)) {
      write_definition_report(file_ref(n), "OUT.DEF", n % 2 ? 0 : 7);
      write_fd_file(file_ref(n), "OUT.FD");
    }
    clear_error();
    release_definition(file_ref(n));
    clear_error();
  }
  free_tables();
  clear_error();
  return 0;
}
