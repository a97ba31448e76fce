// Fuzz target of the clean-up's reader of .BAD reports: the input is the report of a small
// file of ten records whose names repeat; its groups are loaded, skipped and, on a fresh copy
// of the file, deleted automatically. Any input must end in a result, never in a crash, an
// overrun or an endless loop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/seqdev.h"
#include "platform/console.h"
#include "platform/files.h"
#include "qxfutil/cleanbad.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/mtext.h"
#include "tests/isam/support/isamfix.h"

namespace {

const char* fuzz_text(int) { return "%s %d"; }

std::string data_file() {
  using namespace qx::test;
  FIX_HEADER_T h;
  h.fields = {FIX_FIELD_T{1, 4, 0}, FIX_FIELD_T{5, 4, 0}};
  h.indexes = {FIX_INDEX_T{{2}, {}, true}};
  h.record_length = 8;
  h.highest = h.in_use = 10;
  std::vector<std::string> records;
  for (int r = 1; r <= 10; ++r) records.push_back("R" + std::to_string(r % 10) + "  N" + std::to_string(r % 3) + "  ");
  return fixture_data_file(h, records);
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
  std::string list(256, '\0');
  list.replace(128, 1, "F");
  fake->put("filelist.cfg", list);
  fake->put("F.DAT", dat);
  fake->put("F.BAD", std::string(reinterpret_cast<const char*>(data), size));
  filelist_close();
  filelist_open();
  clear_error();
  allocate_tables();
  clear_error();
  FILE_REF_T ref = file_ref(1);
  open_definition(ref, false);
  clear_error();
  if (open_file_block(1)) {
    CHANNEL_T ch;
    channel_reset(&ch);
    open_channel(&ch, "F.BAD", CHANNEL_INPUT);
    std::vector<int32_t> group;
    for (int k = 0; k < 64 && bad_entries_left(&ch); ++k) {
      load_duplicate_group(ref, &ch, &group, CLEAN_GROUP_LIMIT);
      skip_group(&ch, ref);
      clear_error();
    }
    channel_seek(&ch, 0);
    delete_all_duplicates(ref, &ch);
    close_channel(&ch);
    clear_error();
  }
  release_definition(ref);
  free_tables();
  clear_error();
  return 0;
}
