// Fuzz target of QXINI.CFG: any file is read as the settings file, every line into the
// tables it names, without a crash or a write past a table or buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/rdini.h"
#include "lib/seqdev.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  static plat::FakeFiles* fake = [] {
    heap_init();
    register_standard_devices();
    auto* f = new plat::FakeFiles;
    f->install();
    return f;
  }();
  fake->put("qxini.cfg", std::string(reinterpret_cast<const char*>(data), size));
  clear_error();
  read_ini_file("qxini.cfg");
  clear_error();
  return 0;
}
