// Four processes insert, change and delete thousands of records in one file at once. After
// they end, the verifier finds the indexes, the deleted chain and the header counters sound,
// and the live records are exactly those the processes left, with their last values.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "platform/files.h"
#include "tests/isam/isam_fixture.h"
#include "tests/support/tempdir.h"

using namespace qx;
using namespace qx::test;

namespace {

constexpr int PROCESSES = 4;
constexpr int OPERATIONS = 6000;  // per process: about half inserts, 3/10 changes, 2/10 deletes

// Fields: 1 OWNER A1, 2 SERIAL A6, 3 VALUE A8, 4 FILL A24. Index 1 OWNER+SERIAL (unique),
// index 2 VALUE+RECNUM.
FIX_HEADER_T stress_file(int compression) {
  FIX_HEADER_T h;
  h.compression = compression;
  h.reuse = 1;
  h.checksums = true;
  h.max_records = 100000;
  h.fields = laid_out({{1, 1, FT_A, 0, 1}, {1, 6, FT_A, 0, 0}, {1, 8, FT_A, 0, 2}, {1, 24, FT_A, 0, 0}});
  h.indexes = {{{1, 2}, {}}, {{3, 0}, {}}};
  return h;
}

std::string serial_text(int s) {
  char b[8];
  std::snprintf(b, sizeof b, "%06d", s);
  return b;
}

// One process's work; returns an empty text or the first failure. `mine` receives its live
// records (serial -> value).
std::string worker(const std::string& root, int who, std::map<std::string, std::string>* mine) {
  multiuser_init();
  if (db_open_as(1, root.c_str(), 1, 4, 4)) return "open failed: " + std::to_string(error_number());
  std::mt19937 rng(uint32_t(1000 + who));
  std::string owner(1, char('A' + who));
  int next_serial = 1;
  auto fail = [&](const char* what) {
    return std::string(what) + " failed with error " + std::to_string(error_number());
  };
  auto find_own = [&](const std::string& serial) {
    db_clear(1);
    put_field_string(1, 1, owner.c_str());
    put_field_string(1, 2, serial.c_str());
    return db_find(1, 1, FIND_EQ);
  };
  for (int op = 0; op < OPERATIONS; op++) {
    int r = int(rng() % 10);
    std::string value = "V" + std::to_string(rng() % 10000000);
    value.resize(8, ' ');
    if (r < 5 || mine->size() < 5) {
      std::string serial = serial_text(next_serial++);
      db_clear(1);
      put_field_string(1, 1, owner.c_str());
      put_field_string(1, 2, serial.c_str());
      put_field_string(1, 3, value.c_str());
      put_field_string(1, 4, ("filler of " + serial).c_str());
      if (!db_save(1)) return fail("insert");
      (*mine)[serial] = value;
      continue;
    }
    auto it = mine->begin();
    std::advance(it, long(rng() % mine->size()));
    std::string serial = it->first;
    lock_all_files();
    if (!find_own(serial)) return fail("find");
    char got[16];
    get_field_text(1, 3, got, sizeof got);
    if (it->second != got) return "record " + serial + " holds " + got + ", not " + it->second;
    if (r < 8) {
      if (!put_field_string(1, 3, value.c_str()) || !db_save(1)) return fail("change");
      it->second = value;
    } else {
      if (!db_delete(1)) return fail("delete");
      mine->erase(it);
    }
    unlock_all_files();
  }
  db_close_all();
  return "";
}

}  // namespace

// A layout and a lock delay: with QXLOCKDELAY above 0 a refused lock is retried after that
// pause instead of waiting blocked.
struct STRESS_T {
  int compression;
  const char* delay;
};

class IsamStress : public ::testing::TestWithParam<STRESS_T> {};

TEST_P(IsamStress, FourProcessesAtOnce) {
  plat::set_file_ops(nullptr);
  clear_error();
  TempDir dir;
  std::string root = dir.file("S");
  ASSERT_TRUE(make_data_file(root, stress_file(GetParam().compression)));
  setenv("QXLOCKDELAY", GetParam().delay, 1);
  pid_t pids[PROCESSES];
  for (int who = 0; who < PROCESSES; who++) {
    pids[who] = fork();
    if (pids[who] == 0) {
      std::map<std::string, std::string> mine;
      std::string problem = worker(root, who, &mine);
      std::ofstream out(dir.file("left" + std::to_string(who)));
      if (!problem.empty()) {
        out << "!" << problem << "\n";
        _exit(1);
      }
      for (auto& [s, v] : mine) out << s << " " << v << "\n";
      out.close();
      _exit(0);
    }
  }
  std::map<std::string, std::string> expected;  // owner + serial -> value
  for (int who = 0; who < PROCESSES; who++) {
    int status = 0;
    waitpid(pids[who], &status, 0);
    std::ifstream in(dir.file("left" + std::to_string(who)));
    std::string line;
    while (std::getline(in, line)) {
      ASSERT_NE(line[0], '!') << "process " << who << ": " << line.substr(1);
      expected[std::string(1, char('A' + who)) + line.substr(0, 6)] = line.substr(7);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << who;
  }
  unsetenv("QXLOCKDELAY");
  set_multiuser(false);
  ASSERT_EQ(db_open_as(1, root.c_str(), 1, 4, 4), 0) << error_number();
  std::set<int32_t> live;
  EXPECT_EQ(verify_file(1, &live), "");
  EXPECT_EQ(live.size(), expected.size());
  std::map<std::string, std::string> found;
  FCB_T* f = open_file_block(1);
  for (int32_t r : live) {
    fcb_set_current_record(f, r);
    ASSERT_TRUE(read_record(f));
    char owner[4], serial[10], value[12];
    get_field_text(1, 1, owner, sizeof owner);
    get_field_text(1, 2, serial, sizeof serial);
    get_field_text(1, 3, value, sizeof value);
    found[std::string(owner) + serial] = value;
  }
  EXPECT_EQ(found, expected);
  EXPECT_GT(expected.size(), size_t(PROCESSES * OPERATIONS / 5));
  db_close_all();
}

std::string stress_name(const ::testing::TestParamInfo<STRESS_T>& i) {
  return std::string(i.param.compression ? "Standard" : "Fixed") + "Delay" + i.param.delay;
}

INSTANTIATE_TEST_SUITE_P(Layouts, IsamStress,
                         ::testing::Values(STRESS_T{0, "0"}, STRESS_T{2, "0"}, STRESS_T{2, "1"}),
                         stress_name);
