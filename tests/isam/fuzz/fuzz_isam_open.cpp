// Fuzz target of the engine's file readers: the input is split into a data file and an index
// file, which are opened through filelist.cfg and searched, changed and walked. Any input must
// end in one of the engine's errors, never in a crash or an overrun.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "platform/files.h"
#include "tests/isam/support/isamfix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  static plat::FakeFiles* fake = [] {
    auto* f = new plat::FakeFiles;
    f->install();
    f->put("filelist.cfg", test::fixture_filelist({{1, "f", "F", "F"}}, 1));
    return f;
  }();
  // First two bytes: the length of the data file part.
  if (size < 2) return 0;
  size_t split = size_t(data[0] | (data[1] << 8));
  if (split > size - 2) split = size - 2;
  const char* p = reinterpret_cast<const char*>(data + 2);
  fake->put("f.DAT", std::string(p, split));
  fake->put("f.K1", std::string(p + split, size - 2 - split));
  clear_error();
  db_open(1, 1, 8, 0);
  clear_error();
  if (FCB_T* f = open_file_block(1)) {
    if (ICB_T* icb = f->isfiles[0]) {
      uint8_t key[256] = {};
      for (int op = 0; op < 8; ++op) {
        key[0] = uint8_t(op * 37);
        int32_t r = op + 1;
        const int ops[] = {BT_SEARCH, BT_INSERT, BT_NEIGHBOUR, BT_DELETE, BT_FIRST, BT_LAST, BT_SEARCH, BT_INSERT};
        btree_access(icb, key, &r, ops[op], op % 5);
        clear_error();
      }
    }
  }
  db_close_all();
  clear_error();
  return 0;
}
