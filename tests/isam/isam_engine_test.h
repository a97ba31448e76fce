// The engine over the in-memory file table for tests: starting and stopping the library
// pieces it stands on (heap, pool, devices, search list, file table), and the fixture class of
// the tests that create, empty, relate and stream files.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/seqdev.h"
#include "platform/files.h"

namespace qx::test {

// Heap, file pool, standard devices, search list, multi-user mode `multi`, no error, the file
// table empty and filelist.cfg closed.
inline void start_engine(bool multi) {
  heap_init();
  file_pool_init();
  clear_devices();
  register_standard_devices();
  startup_search_path();
  set_multiuser(multi);
  clear_error();
  file_table_clear();
  filelist_close();
}

// Every file closed, the devices forgotten, no error.
inline void stop_engine() {
  db_close_all();
  filelist_close();
  file_pool_close_all(1);
  clear_devices();
  clear_error();
}

// The definition listing of file `number` as the maintenance tool writes it: names, record
// length, 1000 records at most, no compression, and the field and index lines as given.
inline std::string definition_listing(int number, const std::string& name, int length,
                                      const std::vector<std::string>& fields,
                                      const std::vector<std::string>& indexes) {
  std::string s = "                       TESSARIN FILE MAINTENANCE\r\n\r\nFILE DEFINITION FOR FILE # " +
                  std::to_string(number) + "\r\n----\r\nRoot name       : " + name +
                  "\r\nDisplay name    : " + name + "\r\nLogical name    : " + name +
                  "\r\n----\r\nRecord length   : " + std::to_string(length) +
                  "\r\nMaximum records : 1000\r\nCompression     : NONE\r\nRe-use deleted  : YES\r\n"
                  "Re-read option  : YES\r\nHeader checks   : YES\r\n\r\nNo. Name Type Length Offset\r\n";
  for (const std::string& f : fields) s += f + "\r\n";
  s += "\r\nIndex Field Desc Case Segs\r\n";
  for (const std::string& i : indexes) s += i + "\r\n";
  return s;
}

// A test over the engine with the in-memory file table installed.
class EngineOnFakeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.install();
    start_engine(false);
  }
  void TearDown() override { stop_engine(); }
  // The bytes of a file of the fake (a failure when it does not exist).
  std::string file(const std::string& name) {
    std::string s;
    EXPECT_TRUE(fake.get(name, &s)) << name;
    return s;
  }
  plat::FakeFiles fake;
};

}  // namespace qx::test
