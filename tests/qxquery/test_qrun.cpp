// The query engine on in-memory database files: opening a query's files (shared parents,
// cycles, record-number relations, relations without an index, memory), and runs with their
// criteria, seeds, early stops (counted in records read), parents and the four layouts with
// totals, wrapped text fields and too-wide values.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/dbmsdev.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "qxquery/qopen.h"
#include "qxquery/qrun.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxquery/qtestrec.h"

namespace qx {
namespace {

using test::FIX_FIELD_T;
using test::FIX_HEADER_T;

// File 1 CUST: 1 CUSTNO N4 (index 1), 2 NAME A10 (index 2, case-sensitive; index 4 descending),
// 3 CITY A8 (index 3, case-insensitive), 4 NOTE T of 16 units, 5 BAL N5 with 1 decimal byte.
// File 2 ORD: 1 ORDNO N4 (index 1), 2 CUSTNO N4 related to CUST.CUSTNO, 3 AMOUNT N4.
const char* const kNote =
    "The quick brown fox jumps over the lazy dog while the cat sleeps soundly in the warm "
    "afternoon sun and the birds sing their songs high above the quiet green meadow near "
    "the old stone bridge by the river.";

// One row of file 1 in field order. The number and the decimal stay as text or int here because
// add() takes every value as a string.
struct Cust {
  int no;
  const char* name;
  const char* city;
  const char* note;
  const char* bal;
};
// Names and cities are picked for their sort order. By character code index 2 runs ADAMS, JONES,
// SMALL, SMITH, SMYTHE, Smith, ZORRO; ignoring case, index 3 runs berlin, Bern, Lima, Nice, Oslo,
// Paris, Rome. The read counts in the tests follow from these two orders, so a changed or added
// row shifts them.
const Cust kCustomers[] = {
    {1, "JONES", "Paris", "", "10.5"}, {2, "SMITH", "Rome", "", "20"},
    {3, "ADAMS", "berlin", kNote, "1"}, {4, "SMALL", "Oslo", "", "2"},
    {5, "Smith", "Lima", "", "3"},      {6, "SMYTHE", "Nice", "", "4"},
    {7, "ZORRO", "Bern", "", "5"},
};

// Text 6 is the format of the count line that closes a run's totals, such as "2 records"; other
// text numbers give null.
const char* ui_texts(int n) { return n == 6 ? "%d records" : nullptr; }

// Builds both files afresh for each test and offers run(), which takes a query from opening its
// files to the bytes of its output.
class QueryTest : public test::EngineOnFakeFiles {
 protected:
  void SetUp() override {
    EngineOnFakeFiles::SetUp();
    register_dbms_device();
    query_ui = QUERY_UI_T{};
    query_ui.ui_text = ui_texts;
    // A fixed amount of free memory keeps the choice of index buffers the same on every machine;
    // one test replaces it, so TearDown puts it back.
    qopen_free_memory = [] { return 32767; };
    fake.put("filelist.cfg", test::fixture_filelist({}, 20));
    ASSERT_EQ(filelist_open(), 1);
    // The fifth value of a field is its main index. NOTE and BAL have none, which the relation
    // tests rely on.
    FIX_HEADER_T cust;
    cust.fields = {{1, 4, FT_N, 0, 1}, {1, 10, FT_A, 0, 2}, {1, 8, FT_A, 0, 3},
                   {1, 16, FT_T}, {1, 5, FT_N, 1}};
    // The second list of an index holds the mode of its segment: 2 makes index 3 ignore case, 1
    // makes index 4 descending.
    cust.indexes = {{{1}}, {{2}}, {{3}, {2}}, {{2}, {1}}};
    make_file(1, "CUST", cust);
    FIX_HEADER_T ord;
    // The last two values of CUSTNO name the related file and field: file 1, field 1.
    ord.fields = {{1, 4, FT_N, 0, 1}, {1, 4, FT_N, 0, 0, 1, 1}, {1, 4, FT_N}};
    ord.indexes = {{{1}}};
    make_file(2, "ORD", ord);
    for (const Cust& c : kCustomers) {
      add(1, {std::to_string(c.no), c.name, c.city, c.note, c.bal});
    }
    // Customers repeat every seven orders: order 1 belongs to customer 1, order 7 to customer 7,
    // order 8 to customer 1 again. The amount is the order number times 10000.
    for (int i = 1; i <= 120; ++i) {
      add(2, {std::to_string(i), std::to_string((i - 1) % 7 + 1), std::to_string(i * 10000)});
    }
    // Adding records leaves files open; closing them lets each test see only what the query itself
    // opens.
    db_close_all();
  }
  void TearDown() override {
    // Also reached by tests that made no tables or have already freed them.
    FreeQueryTables();
    qopen_free_memory = [] { return 32767; };
    EngineOnFakeFiles::TearDown();
  }

  // Creates the data file, then enters it in the file list as number n. A failed ASSERT leaves
  // only this helper, so the calling test goes on.
  void make_file(int n, const std::string& root, FIX_HEADER_T h) {
    h.logical = root;
    h.fields = test::laid_out(h.fields);
    ASSERT_TRUE(test::make_data_file(root, h));
    std::string list = file("filelist.cfg");
    // Each list entry takes 128 bytes at n * 128, so file 2 occupies bytes 256 to 383. Only that
    // slice is replaced and the other entries stay. n must lie within the 20 entries SetUp made
    // room for.
    list.replace(size_t(n) * 128, 128,
                 test::fixture_filelist({{n, root, root, root}}, n).substr(size_t(n) * 128, 128));
    // The list is closed before its bytes change and opened again so that the engine reads the new
    // entry.
    filelist_close();
    fake.put("filelist.cfg", list);
    ASSERT_EQ(filelist_open(), 1);
  }

  void add(int n, const std::vector<std::string>& values) { test::add_query_record(n, values); }

  // Field 0 stands for the record number.
  struct Crit {
    int file, field, mode;
    const char* value;
  };
  // The width counts the blank after the column: 11 holds the ten characters of NAME and one
  // blank.
  struct Print {
    int file, field, width;
    int flags = 0;
    const char* heading = "";
  };

  // Opens the query on `main`, runs it to OUT.TXT and returns the file's bytes.
  std::string run(int main, int index, int layout, const std::vector<Print>& print,
                  const std::vector<Crit>& crit, const char* title = "", int width = 80) {
    // The order matters: files are opened first, then the tables sized, then their rows filled,
    // then the query run. The tables stay allocated afterwards, so a test that calls run() again
    // frees them first.
    db_close_all();
    OpenQueryFiles(main);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_FALSE(error_pending()) << error_number();
    InitQueryTables(int(print.size()), int(crit.size()), title, width, 1);
    for (size_t i = 0; i < print.size(); ++i) {
      SetPrintField(int(i), print[i].heading, print[i].file, print[i].field, print[i].width,
                    print[i].flags & PF_LINE_FLAGS, print[i].flags & PF_TOTAL);
    }
    for (size_t i = 0; i < crit.size(); ++i) {
      SetSelectField(int(i), crit[i].value, crit[i].file, crit[i].field, crit[i].mode, 0);
    }
    // Without this, a run that writes nothing would hand back the output of the run before.
    plat::file_ops().unlink("OUT.TXT");
    RunQuery(main, index, "OUT.TXT", layout);
    read = query.records_read;
    std::string out;
    fake.get("OUT.TXT", &out);
    // A text channel ends its file with the end-of-file character.
    if (!out.empty() && out.back() == '\x1a') out.pop_back();
    return out;
  }

  // The lines of an output, trailing blanks cut.
  static std::vector<std::string> lines(const std::string& out) {
    std::vector<std::string> v;
    std::stringstream s(out);
    // Cutting the trailing blanks also removes the padding of the last column, while blanks
    // between columns stay: "1 JONES". Empty output gives no lines at all.
    for (std::string l; std::getline(s, l);) {
      while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
      v.push_back(l);
    }
    return v;
  }

  // Records read by the last run(), including those that failed the criteria and the one that
  // stopped it.
  int32_t read = 0;
};

// The read count shows where a run started and stopped, which the selected names alone cannot.
TEST_F(QueryTest, CriteriaSeedsAndStops) {
  struct Case {
    const char* what;
    int main, index;
    std::vector<Crit> crit;
    std::vector<std::string> names;
    int32_t read;
  };
  // With "SM*" on index 2 the run starts at SMALL, takes SMITH and SMYTHE, and stops on Smith: 4
  // reads. "SM?TH" starts at the same place but goes on through Smith and ZORRO: 5. "Nice" on
  // index 3 starts at its key and reads on through Oslo, Paris and Rome: 4. With > "A" and =
  // "SMITH" the first criterion sets the start at ADAMS and the second ends the run at SMYTHE: 5.
  const Case cases[] = {
      {"equal, record order", 1, 0, {{1, 2, QM_EQUAL, "SMITH"}}, {"SMITH"}, 7},
      {"or-group, no stop", 2 - 1, 2, {{1, 2, QM_EQUAL, "SMITH"}, {1, 2, QM_EQUAL, "JONES"}},
       {"JONES", "SMITH"}, 7},
      {"prefix seeds and stops", 1, 2, {{1, 2, QM_EQUAL, "SM*"}}, {"SMALL", "SMITH", "SMYTHE"}, 4},
      {"question mark: no stop", 1, 2, {{1, 2, QM_EQUAL, "SM?TH"}}, {"SMITH"}, 5},
      {"case-sensitive stop", 1, 2, {{1, 2, QM_EQUAL, "Smith"}}, {"Smith"}, 2},
      {"case-insensitive index: no stop", 1, 3, {{1, 3, QM_EQUAL, "Nice"}}, {"SMYTHE"}, 4},
      {"descending index: no seed", 1, 4, {{1, 2, QM_EQUAL, "SMITH"}}, {"SMITH"}, 7},
      {"number seed", 1, 1, {{1, 1, QM_GREATER_EQUAL, "5"}}, {"Smith", "SMYTHE", "ZORRO"}, 3},
      {"less stops", 1, 1, {{1, 1, QM_LESS, "3"}}, {"JONES", "SMITH"}, 3},
      {"greater seeded, equal later", 1, 2, {{1, 2, QM_GREATER, "A"}, {1, 2, QM_EQUAL, "SMITH"}},
       {"SMITH"}, 5},
      {"contains on text", 1, 0, {{1, 4, QM_CONTAINS, "fox"}}, {"ADAMS"}, 7},
      {"contains on number never passes", 1, 0, {{1, 1, QM_CONTAINS, "1"}}, {}, 7},
      {"not equal", 1, 0, {{1, 3, QM_NOT_EQUAL, "Paris"}},
       {"SMITH", "ADAMS", "SMALL", "Smith", "SMYTHE", "ZORRO"}, 7},
      {"greater", 1, 0, {{1, 2, QM_GREATER, "SMITH"}}, {"Smith", "SMYTHE", "ZORRO"}, 7},
      {"less or equal", 1, 0, {{1, 2, QM_LESS_EQUAL, "B"}}, {"ADAMS"}, 7},
      {"greater or equal on a decimal", 1, 0, {{1, 5, QM_GREATER_EQUAL, "10.5"}}, {"JONES", "SMITH"}, 7},
      {"star in the middle", 1, 0, {{1, 3, QM_EQUAL, "Be*"}}, {"ZORRO"}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = run(c.main, c.index, QL_BLANKS, {{1, 2, 11}}, c.crit);
    std::vector<std::string> got = lines(out);
    EXPECT_EQ(got, c.names);
    EXPECT_EQ(read, c.read);
    FreeQueryTables();
  }
}

TEST_F(QueryTest, ParentCriteriaAndRecordNumberOrder) {
  // Orders of the customer SMITH (number 2): a parent criterion never stops the run.
  std::vector<std::string> got = lines(run(2, 1, QL_BLANKS, {{2, 1, 9}}, {{1, 2, QM_EQUAL, "SMITH"}}));
  // Customer 2 has orders 2, 9, 16 and so on up to 2 + 16 * 7 = 114, which makes 17.
  ASSERT_EQ(got.size(), 17u);
  EXPECT_EQ(got[0], "2");
  EXPECT_EQ(got[16], "114");
  EXPECT_EQ(read, 120);
  FreeQueryTables();
  // The parent's field printed beside the order.
  got = lines(run(2, 1, QL_BLANKS, {{2, 1, 9}, {1, 2, 11}}, {{2, 1, QM_LESS_EQUAL, "2"}}));
  EXPECT_EQ(got, (std::vector<std::string>{"1 JONES", "2 SMITH"}));
  // Orders 1 and 2 pass; order 3 is read, fails and ends the run.
  EXPECT_EQ(read, 3);
  FreeQueryTables();
  // Record-number order seeded at record 100.
  got = lines(run(2, 0, QL_BLANKS, {{2, 1, 9}}, {{2, 0, QM_GREATER_EQUAL, "100"}}));
  ASSERT_EQ(got.size(), 21u);
  EXPECT_EQ(got[0], "100");
  // Records 100 to 120, so the first 99 are never read.
  EXPECT_EQ(read, 21);
}

// Customers 1 and 2 are selected in number order and the third read ends the run, so the count
// line says 2 while the read count is 3. BAL has one decimal byte, two digits, hence 10.50. The
// totals block is the same in all four layouts; title, headings and the closing form feed belong
// to the column layout alone.
TEST_F(QueryTest, LayoutsWithTotals) {
  const std::vector<Print> print = {{1, 2, 11, 0, "NAME"}, {1, 5, 8, PF_TOTAL, "BAL"}};
  const std::vector<Crit> crit = {{1, 1, QM_LESS_EQUAL, "2"}};
  const std::string totals =
      "           ------- \r\n"
      "             30.50 \r\n"
      "2 records\r\n";
  struct Case {
    int layout;
    std::string want;
  } cases[] = {
      {QL_COLUMNS,
       "         T\r\n\r\nNAME           BAL \r\nJONES        10.50 \r\nSMITH        20.00 \r\n" +
           totals + "\f\n"},
      {QL_ONE_PER_LINE, "JONES\r\n10.50\r\nSMITH\r\n20.00\r\n" + totals},
      {QL_COMMAS, "\"JONES\",10.50\r\n\"SMITH\",20.00\r\n" + totals},
      {QL_BLANKS, "JONES 10.50 \r\nSMITH 20.00 \r\n" + totals},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(run(1, 1, c.layout, print, crit, "T", 20), c.want);
    EXPECT_EQ(read, 3);
    FreeQueryTables();
  }
}

TEST_F(QueryTest, TextFieldWrapsInContinuationLines) {
  std::string out = run(1, 0, QL_COLUMNS, {{1, 2, 11}, {1, 4, 31}}, {{1, 1, QM_EQUAL, "3"}});
  std::vector<std::string> got = lines(out);
  // Title line, blank line, headings, then the record's lines, then the page end.
  ASSERT_GE(got.size(), 9u);
  EXPECT_EQ(got[3].substr(0, 11), "ADAMS      ");
  std::string text;
  // The note has 203 characters. Six lines of 30 with five blanks lost at the breaks cover at most
  // 185, so at least seven lines are needed.
  size_t record_lines = 0;
  for (size_t i = 3; i < got.size() && got[i] != "\f"; ++i, ++record_lines) {
    const std::string& l = got[i];
    // An empty line still counts as a line of the record, but substr(11) would throw on it.
    if (l.empty()) continue;
    if (i > 3) EXPECT_EQ(l.substr(0, 11), std::string(11, ' '));
    ASSERT_LE(l.size(), 11u + 30u);
    // Lines break at blanks, and the blank at the break is dropped; joining the pieces with one
    // blank must give the note back.
    text += (text.empty() ? "" : " ") + l.substr(11);
  }
  EXPECT_EQ(text, kNote);
  EXPECT_GE(record_lines, 7u);
}

TEST_F(QueryTest, TooWideValuesAndTotalsPrintStars) {
  // Amounts 10000..30000 fit width 6; their total 60000 needs more digits than the column.
  std::string out = run(2, 1, QL_BLANKS, {{2, 3, 6, PF_TOTAL}}, {{2, 1, QM_LESS_EQUAL, "3"}});
  EXPECT_EQ(out, "10000 \r\n20000 \r\n30000 \r\n----- \r\n***** \r\n3 records\r\n");
  FreeQueryTables();
  // 110000 does not fit 5 characters: five stars, its value still counted.
  out = run(2, 1, QL_COLUMNS, {{2, 3, 6}}, {{2, 1, QM_EQUAL, "11"}});
  EXPECT_NE(out.find("***** \r\n"), std::string::npos) << out;
  // A value cut to five characters would read 11000, which looks like a valid amount.
  EXPECT_EQ(out.find("11000"), std::string::npos) << out;
}

// The bad date is noted in conversion_error while the tables are filled, without raising an engine
// error. RunQuery then ends before it creates the output or reads a record.
TEST_F(QueryTest, ValueThatDoesNotConvertStopsTheRun) {
  FIX_HEADER_T dated;
  dated.fields = {{1, 3, FT_D}};
  make_file(5, "DATED", dated);
  add(5, {"xx"});
  db_close_all();
  OpenQueryFiles(5);
  InitQueryTables(1, 1, "", 80, 1);
  SetPrintField(0, "", 5, 1, 10, 0, 0);
  SetSelectField(0, "99/99/zz", 5, 1, QM_EQUAL, 0);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(query.conversion_error, 16);
  RunQuery(5, 0, "OUT.TXT", QL_BLANKS);
  EXPECT_FALSE(fake.exists("OUT.TXT"));
  EXPECT_EQ(query.records_read, 0);
}

TEST_F(QueryTest, OrderingIndexReopenedReusesItsSlot) {
  OpenQueryFiles(1);
  ASSERT_EQ(OpenQueryIndex(1, 2, 9), 0);
  // Index 2 sits in slot 1, since slots count from 0.
  ICB_T* first = open_file_block(1)->isfiles[1];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(OpenQueryIndex(1, 2, 9), 0);
  EXPECT_EQ(open_file_block(1)->isfiles[1], first);
}

// Adds files 10 to 12, whose relations form a graph: 10 leads to 11 and 12, 11 leads back to 10,
// and 12 leads to file 1.
class QueryOpenTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    // 10 relates twice to 11 and once to 1 by record number; 11 relates back to 10 (a
    // cycle) and to CUST's NOTE, which has no main index.
    FIX_HEADER_T a;
    // Fields 2 and 3 both relate to field 1 of file 11, so that file is reached twice; field 4
    // relates to file 12 by field 0, the record number.
    a.fields = {{1, 4, FT_N, 0, 1}, {1, 4, FT_N, 0, 0, 11, 1}, {1, 4, FT_N, 0, 0, 11, 1},
                {1, 4, FT_N, 0, 0, 12, 0}};
    a.indexes = {{{1}}};
    make_file(10, "AFILE", a);
    FIX_HEADER_T b;
    b.fields = {{1, 4, FT_N, 0, 1}, {1, 4, FT_N, 0, 0, 10, 1}};
    b.indexes = {{{1}}};
    make_file(11, "BFILE", b);
    FIX_HEADER_T c;
    // Field 4 of file 1 has no main index to look a value up by, so this relation cannot be
    // followed.
    c.fields = {{1, 4, FT_N, 0, 1}, {1, 4, FT_N, 0, 0, 1, 4}};
    c.indexes = {{{1}}};
    make_file(12, "CFILE", c);
  }
  // File numbers the query holds open, in ascending order.
  std::vector<int> used() {
    std::vector<int> v;
    for (int n = 1; n <= 255; ++n) {
      if (query_file_used(n)) v.push_back(n);
    }
    return v;
  }
};

TEST_F(QueryOpenTest, ParentsOpenOnceAlongCyclesAndRelations) {
  OpenQueryFiles(10);
  ASSERT_FALSE(error_pending()) << error_number();
  // 1 is reached through 12 only by its NOTE field, which has no main index: it fails.
  EXPECT_EQ(used(), (std::vector<int>{10, 11, 12}));
  // Bit 1 of the first byte stands for file 1.
  EXPECT_TRUE(query_failed_files[0] & 0x02);
  // The main file has no index open; 11 its main index of field 1; 12, related by record
  // number, none.
  for (int i = 0; i < MAX_INDEXES; ++i) EXPECT_EQ(open_file_block(10)->isfiles[i], nullptr);
  EXPECT_NE(open_file_block(11)->isfiles[0], nullptr);
  for (int i = 0; i < MAX_INDEXES; ++i) EXPECT_EQ(open_file_block(12)->isfiles[i], nullptr);
  EXPECT_EQ(fcb_mode(open_file_block(11)), QUERY_FILE_MODE);
}

// As memory shrinks, the parent's index gives up its kept level first; the ordering index goes
// from two levels to one and then to none.
TEST_F(QueryOpenTest, BuffersFollowFreeMemory) {
  struct Case {
    int memory, parent_levels, order_levels;
  } cases[] = {{32767, 1, 2}, {29000, 0, 2}, {8100, 0, 1}, {8000, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory);
    // Index blocks left from the case before would carry that case's levels.
    db_close_all();
    // Static, so that the lambda can read it without a capture.
    static int memory;
    memory = c.memory;
    qopen_free_memory = [] { return memory; };
    OpenQueryFiles(10);
    EXPECT_EQ(open_file_block(11)->isfiles[0]->kept_levels, c.parent_levels);
    ASSERT_EQ(OpenQueryIndex(10, 1, QUERY_ORDER_BUFFERS), 0);
    EXPECT_EQ(open_file_block(10)->isfiles[0]->kept_levels, c.order_levels);
  }
}

TEST_F(QueryOpenTest, BarredMainFileAndIndexOutsideTheSlots) {
  ASSERT_EQ(db_open_no_index(12), 0);
  EXPECT_EQ(OpenQueryIndex(12, -2, 1), 1);
  EXPECT_EQ(error_number(), 43);
  // Cleared so that the error checked below can only come from opening file 13.
  clear_error();
  FIX_HEADER_T barred;
  barred.fields = {{1, 4, FT_N}};
  // This header flag bars the file from queries: opening it as main file gives error 64 and leaves
  // it unused.
  barred.flags72 = 0x10;
  make_file(13, "BARRED", barred);
  OpenQueryFiles(13);
  EXPECT_EQ(error_number(), 64);
  EXPECT_FALSE(query_file_used(13));
}

}  // namespace
}  // namespace qx
