// Test support of QXSORT: the index file a rebuild must write, written from the index file's
// layout apart from QXSORT's code; and a fixture that runs QXSORT's modules over the engine on
// in-memory files with the shipped QXSORT.VRX texts, a log and a fake console.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "tests/isam/support/isamfix.h"

namespace qx::test {

using INDEX_ENTRIES_T = std::vector<std::pair<std::string, uint32_t>>;

// The rebuilt index of `levels` levels holding `entries` (in key order, keys of key_length
// bytes): leaves and every upper level filled with (1020 / E) x 80 / 100 entries a block, the
// levels laid out from the root at block 0 down to the leaves, an upper entry holding its
// child's last key and the child's number, change counters 0, zeros after the entries, and the
// root's control words. No entries: one empty block per level, as a new index file is made.
std::string expected_rebuilt_index(int key_length, int levels, const INDEX_ENTRIES_T& entries);

// The levels a new index file gets for keys of `key_length` bytes and `max_records` records.
int index_levels_for(int key_length, int32_t max_records);

// Equal byte strings, or where the first difference lies.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want);

class SortTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // A data file `root` as file n of filelist.cfg: header and empty index files as the fixture
  // writer makes them (fields laid out one after the other).
  void make_file(int n, const std::string& root, FIX_HEADER_T h);
  // A new record of file n through the engine, its A fields' texts in field order.
  void add_record(int n, const std::vector<std::string>& texts);
  // Deletes record r of file n through the engine.
  void delete_record(int n, int32_t r);
  // Parses `line` as QXSORT's command line and runs its jobs with a log open; returns the
  // pending error afterwards (cleared) and keeps the log's lines.
  int run(const std::string& line);
  // The first words of the last run's log lines, and the lines themselves.
  std::vector<std::string> log_words() const;
  std::vector<std::string> log;

  std::string file(const std::string& name) const;
  bool exists(const std::string& name) const { return fake.exists(name); }

  plat::FakeFiles fake;
  plat::FakeConsole console{25, 80};
};

}  // namespace qx::test
