// Fuzz target of the definition-listing reader and file creation: the input is a listing; a
// file is created from it (or merged into the one the previous input left), opened, given a
// record and searched. Any input must end in one of the engine's errors, never in a crash or
// an overrun.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/create.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/seqdev.h"
#include "platform/files.h"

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
    return f;
  }();
  fake->put("filelist.cfg", std::string(256 * 128, '\0'));
  fake->put("L.DEF", std::string(reinterpret_cast<const char*>(data), size));
  clear_error();
  int n = create_file_from_def(0, "L.DEF", "", (size & 1) != 0);
  clear_error();
  if (n > 0 && db_open(n, 1, 8, 2) == 0) {
    db_clear(n);
    for (int m = 1; m <= field_count(n); ++m) put_field_string(n, m, "12");
    clear_error();
    db_save(n);
    clear_error();
    for (int i = 1; i <= 16; ++i) {
      db_clear(n);
      db_find(n, i, FIND_GE);
      clear_error();
    }
  }
  db_close_all();
  filelist_close();
  clear_error();
  return 0;
}
