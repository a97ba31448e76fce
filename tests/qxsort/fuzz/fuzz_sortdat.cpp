// Fuzz target of QXSORT's reading of data files: a well-formed data file of three indexes with
// its bytes changed by the input (three bytes each: an offset and a byte), opened as QXSORT
// opens it and rebuilt in full with the data check. Any input must end in an error of the engine or of QXSORT, never in a crash, an
// overrun or a stop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/seqdev.h"
#include "platform/console.h"
#include "platform/files.h"
#include "qxsort/qxsort.h"
#include "qxsort/sortfl.h"
#include "tests/isam/support/isamfix.h"

namespace {

std::string base_file() {
  using namespace qx::test;
  FIX_HEADER_T h;
  h.max_records = 50;
  h.checksums = false;  // so that changed bytes reach the records, not only the check words
  h.fields = {FIX_FIELD_T{1, 8, 0}, FIX_FIELD_T{9, 4, 1}, FIX_FIELD_T{13, 3, 0}};
  h.indexes = {FIX_INDEX_T{{1}, {2}, false}, FIX_INDEX_T{{2, 0}, {1}, false}, FIX_INDEX_T{{3}, {}, true}};
  h.record_length = 16;
  std::vector<std::string> records;
  for (int i = 0; i < 30; ++i) {
    std::string r = "NAME" + std::to_string(100 + i * 7 % 31);
    r.resize(8, ' ');
    r += std::string("\x10\x00\x01", 3) + char(i);
    r += i % 4 ? "G1 " : "G\t2";
    records.push_back(r);
  }
  records[5] = std::string(16, '\0');  // a deleted slot
  h.highest = 30;
  h.in_use = 29;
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
    set_multiuser(true);
    return f;
  }();
  static const std::string base = base_file();
  std::string file = base;
  for (size_t i = 0; i + 3 <= size; i += 3) {
    size_t at = get_le16(data + i) % (file.size() + 64);
    if (at >= file.size()) file.resize(at + 1, '\0');
    file[at] = char(data[i + 2]);
  }
  fake->put("filelist.cfg", test::fixture_filelist({{1, "F", "F", "F"}}, 1));
  fake->put("F.DAT", file);
  for (const char* k : {"F.K1", "F.K2", "F.K3", "F.BAD"}) fake->ops().unlink(k);
  filelist_close();
  filelist_open();
  clear_error();
  sort_run = SORT_RUN_T{};
  sort_run.quiet = true;
  if (open_sort_file(1) == 0) {
    const uint16_t none[17] = {};
    rebuild_file_indexes(1, none, size % 2 ? BAD_FIX : BAD_MARK, DUP_MARK, ALL_EVERY);
    clear_error();
  }
  close_sort_file();
  clear_error();
  return 0;
}
