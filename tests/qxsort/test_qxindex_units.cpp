// QXINDEX's pieces on in-memory files: the words of the command line into slots and flags, the
// QXSORT command built from them, and the screen places of the field names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "qxsort/qxindex.h"
#include "tests/qxsort/support/sorttest.h"

namespace qx::test {
namespace {

class IndexUnits : public SortTest {
 protected:
  void SetUp() override {
    SortTest::SetUp();
    reindex = REINDEX_STATE_T{};
  }
  // The command-line buffer as join_arguments leaves it.
  void command(const std::string& line) {
    std::vector<std::string> words{"qxindex"};
    for (size_t i = 0; i < line.size();) {
      size_t end = line.find(' ', i);
      if (end == std::string::npos) end = line.size();
      if (end > i) words.push_back(line.substr(i, end - i));
      i = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    join_arguments(int(argv.size()), argv.data());
  }
};

struct WordCase {
  const char* line;
  int slots;                     // the slot counter afterwards
  uint16_t flags;
  bool all;
  int32_t file, index;
  std::vector<std::string> kept;  // slots 1.. as stored
  const char* screen;             // text written, or null
};

// The words: numbers into their slots, keywords that stay in theirs, the exact-match rule, the
// index check, the words after VORN left alone, slots past the 18th counted but not stored, a
// word cut at 80 characters.
TEST_F(IndexUnits, WordsIntoSlotsAndFlags) {
  const std::string long_word(100, '7');
  const std::string nineteen = "5 15 1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8";
  const WordCase cases[] = {
      {"", 0, 0, false, 0, 0, {""}, nullptr},
      {"5", 1, 0, false, 5, 0, {"5", ""}, nullptr},
      {"5 3", 2, 0, false, 5, 3, {"5", "3", ""}, nullptr},
      {"5 15 2 7", 4, 0, false, 5, 15, {"5", "15", "2", "7", ""}, nullptr},
      {"5 menu 15 batch 2", 3, RX_MENU | RX_BATCH, false, 5, 15, {"5", "15", "2", ""}, nullptr},
      {"all", 0, 0, true, 0, 0, {""}, nullptr},
      {"5 fields", 1, RX_FIELDS | RX_MENU, false, 5, 0, {"5", ""}, nullptr},
      {"5 15 delete", 2, RX_DELETE, false, 5, 15, {"5", "15", ""}, nullptr},
      {"5 .BAD noisy quiet", 1, 0, false, 5, 0, {"5", ""}, nullptr},
      {"5 VORN MYPROG X", 1, RX_VORN, false, 5, 0, {"5", "VORN"}, nullptr},
      {"5 ENU", 0, 0, false, 5, 0, {"5", "ENU"}, "ERROR ON COMMAND LINE: ENU"},
      {"5 BATCHES", 2, 0, false, 5, 0, {"5", "BATCHES", ""}, nullptr},  // no keyword's part: a number
      {"5 20 9", 1, RX_MENU, false, 5, 20, {"5", "20"}, "Invalid index specified on command line"},
      {"65541 -5", 2, 0, false, 65541, -5, {"65541", "-5", ""}, nullptr},
      {nineteen.c_str(), 19, 0, false, 5, 15, {"5", "15"}, nullptr},
  };
  for (const WordCase& c : cases) {
    reindex = REINDEX_STATE_T{};
    console.take_output();
    console.input = "x";  // the key the index check waits for
    command(c.line);
    read_reindex_words();
    EXPECT_EQ(reindex.slot_count, c.slots) << c.line;
    EXPECT_EQ(reindex.flags, c.flags) << c.line;
    EXPECT_EQ(reindex.all, c.all) << c.line;
    EXPECT_EQ(reindex.file_number, c.file) << c.line;
    EXPECT_EQ(reindex.index_number, c.index) << c.line;
    for (size_t s = 0; s < c.kept.size(); ++s) EXPECT_EQ(reindex.slots[s + 1], c.kept[s]) << c.line << " slot " << s + 1;
    plat::console_flush();
    std::string out = console.take_output();
    if (c.screen) {
      EXPECT_NE(out.find(c.screen), std::string::npos) << c.line << ": " << out;
    } else {
      EXPECT_EQ(out.find("ERROR"), std::string::npos) << c.line;
    }
  }
  // The nineteenth word is counted, never stored past the slots; a long word is cut.
  reindex = REINDEX_STATE_T{};
  command("5 3 " + long_word);
  read_reindex_words();
  EXPECT_EQ(reindex.slot_count, 3);
  EXPECT_EQ(std::string(reindex.slots[3]), long_word.substr(0, 80));
  // The words after VORN stay in the buffer for the command.
  reindex = REINDEX_STATE_T{};
  command("5 VORN MYPROG X");
  read_reindex_words();
  char word[40];
  next_command_word(word, sizeof word);
  EXPECT_STREQ(word, "MYPROG");
}

struct CommandCase {
  const char* line;      // the words as given (flags, slots)
  int file, index;       // build_sort_command's arguments
  const char* command;   // what QXSORT gets
};

// The command in its steps: file or -a, -m with the slots, -i, the batch indexes, -k, -e.
TEST_F(IndexUnits, SortCommandFromSlotsAndFlags) {
  FIX_HEADER_T h;
  h.fields = {FIX_FIELD_T{1, 4, FT_A}, FIX_FIELD_T{1, 6, FT_A}, FIX_FIELD_T{1, 2, FT_A}};
  h.indexes = {{{1}, {}, false}, {{2, 0}, {}, true}, {{3}, {}, false}, {{3, 1}, {}, true}};
  make_file(5, "STOCK", h);
  FIX_HEADER_T plain = h;
  plain.indexes = {{{1}, {}, false}};
  make_file(6, "PLAIN", plain);
  const CommandCase cases[] = {
      {"5", 5, 0, "5"},
      {"5 3", 5, 3, "5 -i 3"},
      {"5 15 2 7", 5, -1, "5 -m 15 2 7 -o"},
      {"5 15 2 7 BATCH", 5, -1, "5 -m 15 2 7"},
      {"5 BATCH", 5, 0, "5 -i 2 4"},
      {"6 BATCH", 6, 0, ""},                    // no batch index: nothing to run
      {"6 BATCH VORN MENU", 6, 0, ""},          // ... also with words for QXRUN
      {"5 15 DELETE", 5, 15, "5 -k 15"},
      {"ALL", 0, 0, "-a"},
      {"ALL BATCH", 0, 0, "-ab"},
      {"5 VORN MYPROG x", 5, 0, "5 -e MYPROG x "},
      {"5 3 VORN MENU", 5, 3, "5 -i 3 -e MENU "},
  };
  for (const CommandCase& c : cases) {
    reindex = REINDEX_STATE_T{};
    command(c.line);
    read_reindex_words();
    ASSERT_EQ(reindex.file_number, c.file) << c.line;
    if (c.file) {
      ASSERT_EQ(db_open_no_index(c.file), 0) << c.line;
    }
    EXPECT_EQ(compose_sort_command(c.file, c.index), c.command) << c.line;
    if (c.file) db_close(c.file);
  }
}

// The field check: numbers above the field count, and more than 16 fields.
TEST_F(IndexUnits, FieldArguments) {
  FIX_HEADER_T h;
  h.fields = {FIX_FIELD_T{1, 4, FT_A}, FIX_FIELD_T{1, 6, FT_A}, FIX_FIELD_T{1, 2, FT_A}};
  h.indexes = {{{1}, {}, false}};
  make_file(5, "STOCK", h);
  ASSERT_EQ(db_open_no_index(5), 0);
  const struct {
    const char* line;
    int result;
  } cases[] = {
      {"5 15 0 3", 0}, {"5 15 4", 1}, {"5 15 1 2 3 1 2 3 1 2 3 1 2 3 1 2 3 1", 0},
      {"5 15 1 2 3 1 2 3 1 2 3 1 2 3 1 2 3 1 2", 2}, {"5 15 1 2 3 1 2 3 1 2 3 1 2 3 1 2 9 1 2", 1},
  };
  for (const auto& c : cases) {
    reindex = REINDEX_STATE_T{};
    command(c.line);
    read_reindex_words();
    EXPECT_EQ(check_field_arguments(5), c.result) << c.line;
  }
  db_close(5);
}

// The field places: three to a row from row 0, 18 rows a page; and the pages of entries, the
// last of which lists the file's last field.
TEST_F(IndexUnits, FieldPlacesAndPages) {
  const struct {
    int field, row, col;
  } places[] = {{0, 0, 0},  {1, 0, 26},  {2, 0, 52},  {3, 1, 0},   {52, 17, 26},
                {53, 17, 52}, {54, 0, 0}, {107, 17, 52}, {108, 0, 0}, {255, 13, 0}};
  for (const auto& p : places) {
    int row = -1, col = -1;
    field_place(p.field, &row, &col);
    EXPECT_EQ(row, p.row) << p.field;
    EXPECT_EQ(col, p.col) << p.field;
  }
  // 60 fields: entries 1..53 on the first page, 54..61 on the second, then the first again.
  reindex.field_count = 60;
  const int starts[] = {1, 54, 1};
  const int nexts[] = {54, 62, 54};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reindex.next_field > 61 ? 1 : reindex.next_field, starts[i]);
    show_field_page();
    EXPECT_EQ(reindex.next_field, nexts[i]);
  }
  reindex.field_count = 0;
}

}  // namespace
}  // namespace qx::test
