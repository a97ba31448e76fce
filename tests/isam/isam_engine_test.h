// The engine over the in-memory file table for tests: starting and stopping the library
// pieces it stands on (heap, pool, devices, search list, file table), and the fixture class of
// the tests that create, empty, relate and stream files.
#pragma once
#include <gtest/gtest.h>

#include <string>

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
