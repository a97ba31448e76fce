// Fuzz target of QXINDEX's readers of outside data: the input's first line is the command line
// (its words into the slots, and the QXSORT command built from them), the rest is split into
// a .tag file and a filelist.cfg. The field names are read for a data file of 200 fields
// (whose index definitions take bytes of the input too) and shown page by page with the index
// list of the menu; the chooser's pages run over the file list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/memalloc.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "platform/console.h"
#include "platform/files.h"
#include "qxsort/iload.h"
#include "qxsort/qxindex.h"
#include "tests/isam/support/isamfix.h"

namespace {

// The data file WIDE: 200 one-byte fields and indexes whose segments the input gives.
std::string wide_file(const std::string& segments) {
  using namespace qx::test;
  FIX_HEADER_T h;
  for (int m = 1; m <= 200; ++m) h.fields.push_back(FIX_FIELD_T{m, 1, 0});
  h.record_length = 200;
  h.checksums = false;
  h.indexes.resize(16);
  for (size_t i = 0; i < segments.size() && i < 16 * 17; ++i) {
    FIX_INDEX_T& x = h.indexes[i / 17];
    if (i % 17 == 0) continue;
    x.fields.push_back(uint8_t(segments[i]));
  }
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
    install_sort_key_reader();
    return f;
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t line_end = text.find('\n');
  std::string line = text.substr(0, line_end);
  std::string rest = line_end == std::string::npos ? "" : text.substr(line_end + 1);
  const std::string tag = rest.substr(0, rest.size() / 2);
  const std::string list = rest.substr(rest.size() / 2);

  clear_error();
  file_table_clear();
  fake->put("WIDE.DAT", wide_file(list.substr(0, 16 * 17)));
  fake->put("WIDE.TAG", tag);
  fake->put("filelist.cfg", list);

  // The command line.
  reindex = REINDEX_STATE_T{};
  std::vector<const char*> argv{"qxindex", line.c_str()};
  join_arguments(2, argv.data());
  read_reindex_words();
  check_field_arguments(1);
  compose_sort_command(1, -1);
  compose_sort_command(1, int(reindex.index_number));

  // The field names and their pages, the index list.
  if (open_file_by_path(1, "WIDE") == 0) {
    reindex.open_file = 1;
    reindex.root = "WIDE";
    read_field_names();
    for (int page = 0; page < 6; ++page) show_field_page();
    show_index_list();
    db_close(1);
  }
  clear_error();

  // The chooser's pages over the file list.
  filelist_close();
  uint8_t buffer[FILELIST_ENTRY_SIZE];
  for (int page = 0, entry = 1; page < 10; ++page) entry = show_file_page(entry, buffer);
  filelist_close();
  for (char*& name : reindex.field_names)
    if (name) {
      tool_free(name);
      name = nullptr;
    }
  clear_error();
  return 0;
}
