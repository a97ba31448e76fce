// The expected rebuilt index and the QXSORT fixture over the engine on in-memory files.
#include "tests/qxsort/support/sorttest.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/screen.h"
#include "qxsort/iload.h"
#include "qxsort/qxsort.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/isam_fixture.h"
#include "tools/vrx/vrxasm.h"
#include "ui/util.h"

namespace qx::test {

namespace {

// Writes the first four bytes of a block: the free bytes, low byte first, the entry count and a
// change counter of 0. The count has a single byte, which is enough for the 204 entries a block
// gets with one-byte keys.
void put_block_header(std::string& file, int32_t block, int free_bytes, int count) {
  uint8_t* b = reinterpret_cast<uint8_t*>(file.data()) + size_t(block) * 1024;
  put_le16(b, uint16_t(free_bytes));
  b[2] = uint8_t(count);
  b[3] = 0;
}

}  // namespace

// Counts how often max_records can be divided by half a block's entries. Keys of 6 bytes give 1020
// / 9 = 113 and a half of 56; 1000 records become 17 after one division, so the index gets 2
// levels.
int index_levels_for(int key_length, int32_t max_records) {
  int half = 1020 / (key_length + 3) / 2;
  // With a half of 1 the loop below would never end, and with 0 it would divide by zero.
  if (half < 2) half = 2;
  int levels = 1;
  for (int64_t n = max_records; n >= half; n /= half) ++levels;
  return levels > 15 ? 15 : levels;
}

// There must be enough levels for level 1 to come out as one block, the root. With 10-byte keys
// per is 62, so 130 entries on 2 levels take 3 leaves and a root, 4 blocks in all.
std::string expected_rebuilt_index(int key_length, int levels, const INDEX_ENTRIES_T& entries) {
  const int E = key_length + 3;
  const int per = (1020 / E) * 80 / 100;
  std::vector<int64_t> count(size_t(levels) + 1), first(size_t(levels) + 1);
  int64_t c = entries.empty() ? 1 : (int64_t(entries.size()) + per - 1) / per;
  // Rounding up gives at least one block, so levels beyond the needed ones hold one block each.
  for (int l = levels; l >= 1; --l) {
    count[size_t(l)] = c;
    c = (c + per - 1) / per;
  }
  first[1] = 0;
  for (int l = 2; l <= levels; ++l) first[size_t(l)] = first[size_t(l) - 1] + count[size_t(l) - 1];
  const int64_t total = first[size_t(levels)] + count[size_t(levels)];
  std::string file(size_t(total) * 1024, '\0');
  // The root has 16 bytes less to fill, because its control words take offsets 1008 to 1023.
  for (int64_t b = 0; b < total; ++b) put_block_header(file, int32_t(b), b == 0 ? 1004 : 1020, 0);
  // Level by level from the leaves up: the blocks of P entries, and their parents' entries.
  INDEX_ENTRIES_T level = entries;
  for (int l = levels; l >= 1 && !entries.empty(); --l) {
    INDEX_ENTRIES_T parents;
    for (size_t i = 0, block = 0; i < level.size(); i += size_t(per), ++block) {
      int32_t number = int32_t(first[size_t(l)] + int64_t(block));
      size_t n = std::min(level.size() - i, size_t(per));
      uint8_t* b = reinterpret_cast<uint8_t*>(file.data()) + size_t(number) * 1024;
      for (size_t j = 0; j < n; ++j) {
        std::memcpy(b + 4 + j * size_t(E), level[i + j].first.data(), size_t(key_length));
        put_le24(b + 4 + j * size_t(E) + key_length, level[i + j].second);
      }
      put_block_header(file, number, (number == 0 ? 1004 : 1020) - int(n) * E, int(n));
      // Collects the level above while this one is written; the next pass writes it in the same
      // way.
      parents.emplace_back(level[i + n - 1].first, uint32_t(number));
    }
    level = parents;
  }
  uint8_t* root = reinterpret_cast<uint8_t*>(file.data());
  put_le32(root + 1008, uint32_t(total));
  put_le32(root + 1012, 0);
  put_le32(root + 1016, uint32_t(total));
  put_le16(root + 1020, uint16_t(key_length));
  put_le16(root + 1022, uint16_t(levels));
  return file;
}

// The order matters: the fakes stand before the engine starts, and both program texts and file
// list are put in place before they are opened.
void SortTest::SetUp() {
  // The shipped texts, assembled from their source before the fake files take over.
  std::ifstream in(std::string(std::getenv("QX_SOURCE")) + "/demo/ui/qxsort.vrs");
  std::stringstream source;
  source << in.rdbuf();
  std::vector<uint8_t> vrx;
  std::string errors;
  ASSERT_TRUE(vrx::assemble(source.str(), vrx, errors)) << errors;
  console.install();
  fake.install();
  start_engine(true);
  screen_reset();
  fake.put("QXSORT.VRX", std::string(vrx.begin(), vrx.end()));
  fake.put("filelist.cfg", fixture_filelist({}, 20));
  ASSERT_EQ(filelist_open(), 1);
  ASSERT_EQ(load_program_texts("", "QXSORT"), 0) << error_number();
  check_sort_texts();
  install_sort_key_reader();
  reset_progress_screens();
}

// The fakes go last, so that whatever the closing calls still do to files or console reaches them
// and not the real ones.
void SortTest::TearDown() {
  free_program_texts();
  close_ui_program_file();
  free_ui_buffers();
  stop_engine();
  fake.uninstall();
  console.uninstall();
}

void SortTest::make_file(int n, const std::string& root, FIX_HEADER_T h) {
  h.fields = laid_out(h.fields);
  ASSERT_TRUE(make_data_file(root, h));
  std::string list;
  ASSERT_TRUE(fake.get("filelist.cfg", &list));
  // Builds a list with this one file and cuts out its 128 bytes, for n = 5 bytes 640 to 767. They
  // replace the same range of the current list, so n has to lie within the 20 entries SetUp made.
  std::string entry = fixture_filelist({{n, root, root, root}}, n).substr(size_t(n) * 128, 128);
  list.replace(size_t(n) * 128, 128, entry);
  filelist_close();
  fake.put("filelist.cfg", list);
  ASSERT_EQ(filelist_open(), 1);
}

void SortTest::add_record(int n, const std::vector<std::string>& texts) {
  // A missing index file leaves its index out (error 43); the record is stored all the same.
  if (db_open(n, 1, 4, 4) && error_number() == 43) clear_error();
  ASSERT_FALSE(error_pending()) << error_number();
  FCB_T* f = open_file_block(n);
  db_clear(n);
  size_t t = 0;
  for (int m = 1; m <= fcb_nf(f) && t < texts.size(); ++m) {
    // A field of another type uses up no text and stays as db_clear left it.
    if (field_type(f, m) != FT_A) continue;
    ASSERT_TRUE(put_field_text(n, m, texts[t].data(), texts[t].size())) << error_number();
    ++t;
  }
  fcb_set_byte(f, H_CHANGED, 1);
  ASSERT_TRUE(db_save(n)) << error_number();
  db_close(n);
}

void SortTest::delete_record(int n, int32_t r) {
  ASSERT_EQ(db_open(n, 1, 4, 4), 0);
  uint8_t num[NUMBER_SIZE];
  number_from_long(r, num);
  db_clear(n);
  // Field 0 is the record number, so the find below on index 0 reaches record r itself.
  ASSERT_TRUE(put_field_number(n, 0, num));
  ASSERT_TRUE(db_find(n, 0, FIND_EQ));
  ASSERT_TRUE(db_delete(n)) << error_number();
  db_close(n);
}

// A line that does not parse runs no job and opens no log, and the parser's error is returned.
// Otherwise the error is read before it is logged and cleared.
int SortTest::run(const std::string& line) {
  clear_error();
  sort_run = SORT_RUN_T{};
  sort_run.quiet = true;
  int error = 0;
  if (!parse_sort_options(line.c_str())) {
    open_sort_log(sort_job.log_name.c_str());
    run_sort_jobs();
    error = error_number();
    log_sort_error();
    clear_error();
    close_sort_log();
  } else {
    error = error_number();
  }
  clear_error();
  log.clear();
  std::string text;
  if (fake.get("QXSORT.LOG", &text)) {
    std::stringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      log.push_back(l);
    }
  }
  // Emptied so that the next run's log holds its own lines only, even when that run opens no log.
  fake.put("QXSORT.LOG", "");
  return error;
}

::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  // If one string is the start of the other, i ends at the shorter length. Byte 2060 is reported
  // as block 2, offset 12.
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size()
                                       << ", first difference at byte " << i << " (block " << i / 1024
                                       << ", offset " << i % 1024 << ")";
}

std::vector<std::string> SortTest::log_words() const {
  std::vector<std::string> words;
  // A line without a space is taken whole, and one that begins with a space gives an empty word.
  for (const std::string& l : log) words.push_back(l.substr(0, l.find(' ')));
  return words;
}

std::string SortTest::file(const std::string& name) const {
  std::string s;
  // EXPECT, since ASSERT cannot be used in a function that returns a value; a missing file fails
  // the test and gives an empty string.
  EXPECT_TRUE(fake.get(name, &s)) << name;
  return s;
}

}  // namespace qx::test
