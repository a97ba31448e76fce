// The real qxrun running the database command groups on copies of the demo's database: group
// 12 on filelist.cfg fixtures compared byte for byte, group 13 as a table (counts, the maximum
// and its limits, index definitions of a batch index, field attributes, creation from a
// listing, a relation changed in memory only), group 3 as a table of finds, record commands,
// locks and constraint-set commands with indicator 126 and the errors, and a re-read lock
// held until the program's end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/runtime/dbcmd/dbinst.h"

namespace qx::test {
namespace {

std::string entry(const std::string& root, const std::string& display, const std::string& logical) {
  std::string e(128, '\0');
  e.replace(0, root.size(), root);
  e.replace(41, display.size(), display);
  e.replace(74, logical.size(), logical);
  return e;
}

// A row's expected values; ANY leaves a number unchecked, null a text.
constexpr long ANY = -1;
struct EXPECT_T {
  long ind = ANY, err = ANY, num = ANY, num2 = ANY, num3 = ANY;
  const char* text = nullptr;
  const char* text2 = nullptr;
};

void check_rows(const std::vector<ROW_T>& rows, const std::vector<EXPECT_T>& want) {
  ASSERT_EQ(rows.size(), want.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const ROW_T& r = rows[i];
    const EXPECT_T& w = want[i];
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(r.row, long(i + 1));
    if (w.ind != ANY) {
      EXPECT_EQ(r.ind, w.ind);
    }
    if (w.err != ANY) {
      EXPECT_EQ(r.err, w.err);
    }
    if (w.num != ANY) {
      EXPECT_EQ(r.num, w.num);
    }
    if (w.num2 != ANY) {
      EXPECT_EQ(r.num2, w.num2);
    }
    if (w.num3 != ANY) {
      EXPECT_EQ(r.num3, w.num3);
    }
    if (w.text) {
      EXPECT_EQ(r.text, w.text);
    }
    if (w.text2) {
      EXPECT_EQ(r.text2, w.text2);
    }
  }
}

std::string S(const char* a) { return a; }
const std::string OUT = S(R_TEXT) + ", " + R_TEXT2;
const std::string TO_NUM = S("move %15, ") + R_NUM;

// Group 12 over a file list with a free entry, names that fill their fields without a zero
// byte and a root name of 41 characters.
TEST(QxrunDbcmd, FileListGroup) {
  DbInstallation inst;
  std::string list = inst.files().read("filelist.cfg");
  ASSERT_EQ(list.size(), 10u * 128);
  std::string d33(33, 'D'), l54(54, 'L'), l40(40, 'L'), r41(41, 'R');
  list.replace(4 * 128, 128, std::string(128, '\0'));  // free, whatever the demo keeps there
  list.replace(5 * 128, 128, entry("X5", d33, l54));
  list.replace(6 * 128, 128, entry(r41, "six", ""));
  list.replace(8 * 128, 128, entry("EIGHT", "Eight", "EIGHT"));
  inst.files().write("filelist.cfg", list);

  ResultProgram p;
  const std::string root_first = S(R_TEXT2) + ", " + R_TEXT;
  p.step("move 3, %15\ncmd 768 " + OUT, TO_NUM);
  p.step("move 4, %15\ncmd 768 " + OUT, TO_NUM);   // a free entry
  p.step("move 5, %15\ncmd 768 " + OUT, TO_NUM);   // names without a zero byte
  p.step("cmd 770 " + root_first);
  p.step("move 6, %15\ncmd 768 " + OUT);
  p.step("cmd 770 " + root_first);                  // 41 characters
  p.step("move 10, %15\ncmd 768 " + OUT, TO_NUM);  // past the end
  p.step("move -2, %15\ncmd 768 " + OUT, TO_NUM);
  p.add("move 0, %15");
  for (int i = 0; i < 9; ++i) p.step("cmd 769 " + OUT, TO_NUM);
  // After an open the entry is the opened file's, whatever keys and errors come between.
  p.step("move 5, %15\ncmd 768 " + OUT + "\ncmd 385 field.n(1,0)\ncmd 384 field.n(1,0), 1\n"
         "cmd 198 field.s(1,2), 3\ncmd 198 field.s(1,9), 3\ncmd 770 " + OUT);
  // 777 and 778: entry 20 of a list of 10 entries, the entries between written as zeros.
  p.step("move 8, %15\ncmd 768 " + OUT + "\ncmd 777 \"ABCDEFGHIJKLMNOP\"\nmove 20, %15\n"
         "cmd 778 \"NEWROOT\", \"New display\"");
  p.step("move 256, %15\ncmd 778 \"X\", \"Y\"");
  p.step("move -1, %15\ncmd 778 \"X\", \"Y\"");
  // 771, 772 and 776.
  p.step("cmd 198 field.s(3,1), 3\ncmd 772 field.n(3,0), " + S(R_NUM));
  p.step("cmd 771 field.n(3,0)", S("move.i ?122, ") + R_NUM);
  p.step("move \"X\", field.s(3,3)\ncmd 771 field.n(3,0)", S("move.i ?122, ") + R_NUM);
  p.step("cmd 772 field.n(3,0), " + S(R_NUM));
  p.step("cmd 193 field.n(3,0)\ncmd 772 field.n(3,0), " + S(R_NUM));
  p.step("cmd 776 3\nmove 3, %15\ncmd 833 " + OUT);
  p.step("move 2, %15\ncmd 776 0\ncmd 833 " + OUT);
  p.step("cmd 776 7");

  PROGRAM_RUN_T r = inst.run_program(p.source());
  EXPECT_EQ(r.code, 223) << plain_text(r.out);
  check_rows(inst.results(), {
      {.ind = 0, .err = 0, .num = 3, .text = "Order lines", .text2 = "ORDLINE"},
      {.ind = 1, .err = 0, .num = 4, .text = "", .text2 = ""},
      {.ind = 0, .err = 0, .num = 5, .text = d33.c_str(), .text2 = l54.c_str()},
      {.ind = 0, .err = 0, .text = l40.c_str(), .text2 = "X5"},
      {.ind = 1, .err = 0, .text = "six", .text2 = ""},
      {.ind = 1, .err = 0, .text = "", .text2 = r41.c_str()},
      {.ind = 1, .err = 0, .num = 0, .text = "", .text2 = ""},
      {.ind = 1, .err = 0, .num = 0, .text = "", .text2 = ""},
      {.ind = 0, .err = 0, .num = 1, .text = "Customers", .text2 = "CUSTOMER"},
      {.ind = 0, .err = 0, .num = 2, .text = "Orders", .text2 = "ORDERS"},
      {.ind = 0, .err = 0, .num = 3, .text = "Order lines", .text2 = "ORDLINE"},
      {.ind = 0, .err = 0, .num = 5, .text = d33.c_str(), .text2 = l54.c_str()},
      {.ind = 1, .err = 0, .num = 6, .text = "six", .text2 = ""},
      {.ind = 0, .err = 0, .num = 8, .text = "Eight", .text2 = "EIGHT"},
      {.ind = 0, .err = 0, .num = 9, .text = "RESULT", .text2 = "RESULT"},
      {.ind = 1, .err = 0, .num = 0, .text = "", .text2 = ""},
      {.ind = 0, .err = 0, .num = 1, .text = "Customers", .text2 = "CUSTOMER"},
      {.err = 79, .text = "CUSTOMER", .text2 = "CUSTOMER"},
      {.err = 0},
      {.err = 72},
      {.err = 72},
      {.ind = 0, .err = 0, .num = 4},
      {.err = 0, .num = 0},
      {.err = 0, .num = 1},
      {.err = 0, .num = 3},
      {.err = 0, .num = 0},
      {.err = 0, .text = "0", .text2 = "500000"},
      {.err = 0, .text = "0", .text2 = "200000"},
      {.err = 72},
  });
  std::string now = inst.files().read("filelist.cfg");
  ASSERT_EQ(now.size(), 21u * 128);
  EXPECT_EQ(now.substr(0, 10 * 128), list);
  EXPECT_EQ(now.substr(10 * 128, 10 * 128), std::string(10 * 128, '\0'));
  std::string written = list.substr(8 * 128, 128);
  written.replace(0, 8, std::string("NEWROOT\0", 8));
  written.replace(41, 12, std::string("New display\0", 12));
  written.replace(74, 11, std::string("ABCDEFGHIJ\0", 11));
  EXPECT_EQ(now.substr(20 * 128), written);
}

// Entry 3 read with 768 and 770 and written back unpadded with 778, an error shown between:
// filelist.cfg is byte-identical.
TEST(QxrunDbcmd, FileListRoundTrip) {
  DbInstallation inst;
  std::string list = inst.files().read("filelist.cfg");
  std::string source =
      "program P\nstring D 40\nstring R 60\nstring L 60\n"
      "cmd 384 field.n(1,0), 1\n"
      "move 3, %15\ncmd 768 $D, $L\ncmd 770 $R, $L\n"
      "cmd 198 field.s(1,9), 3\n"
      "move 3, %15\ncmd 778 $R, $D\n"
      "stop\n";
  PROGRAM_RUN_T r = inst.run_program(source);
  EXPECT_EQ(r.code, 223);
  EXPECT_NE(plain_text(r.out).find("<< STATUS 79 >>"), std::string::npos) << plain_text(r.out);
  EXPECT_EQ(inst.files().read("filelist.cfg"), list);
}

// Group 13 on the demo's files and a file created from a listing with a batch index and a T
// field.
TEST(QxrunDbcmd, FileAttributeGroup) {
  DbInstallation inst;
  inst.files().write("BATCH.DEF",
                     definition_listing(8, "BATCH", 128,
                                        {" 1 KEY A 10 1 1", " 2 MEMO T 64 11",
                                         " 3 CUST N 8.0 75 2 CUSTOMER.CUSTNO (1,1)"},
                                        {" 1 KEY NO YES - - 2 BATCH", "   CUST YES NO", " ----",
                                         " 2 CUST NO NO - - 1", " ----"}));
  std::string ordline = inst.files().read("ORDLINE.DAT");
  ResultProgram p("move 1, %15\n");
  const std::string attributes = S("cmd 837 ") + R_NUM + ", " + R_NUM2;
  const std::string registers = S("move %13, ") + R_NUM3 + "\nmove %15, " + R_TEXT +
                                "\nmove %16, " + R_TEXT2;
  const std::string lock_count = S("move %0xA000, ") + R_NUM;
  p.step("cmd 833 " + OUT, S("move %12, ") + R_NUM);
  p.step("cmd 835 1, \"0\"");
  p.step("cmd 835 1, \"16711680\"");
  p.step("cmd 835 1, \"10\"", lock_count);
  p.step("cmd 835 1, \"20\"\ncmd 833 " + OUT, lock_count);
  p.step("cmd 835 1, \"16711679\"\ncmd 833 " + OUT);
  p.step("cmd 835 1, 30\ncmd 833 " + OUT);
  p.step("cmd 835 5, 30");
  p.step("cmd 836 3, " + S(R_TEXT), S("move %13, ") + R_NUM);
  p.step("cmd 841 3, " + S(R_TEXT));
  p.step("move 9, %13\ncmd 836 9, " + S(R_TEXT), S("move %13, ") + R_NUM);
  p.step("cmd 836 17, " + S(R_TEXT));
  p.step("cmd 841 0, " + S(R_TEXT));
  p.step("move 2, %16\n" + attributes, registers);
  p.step("move 2, %15\nmove 2, %16\n" + attributes, registers);
  p.step("move 2, %15\nmove 0, %16\n" + attributes, registers);
  p.step("move 2, %15\nmove 6, %16\n" + attributes);
  // Creation from a listing as file 8, then again keeping the layout; 300 and a missing one.
  p.step("move 8, %15\ncmd 838 \"BATCH\", \"\"\ncmd 384 field.n(8,0), 1\ncmd 836 1, " + S(R_TEXT),
         S("move %13, ") + R_NUM);
  p.step("cmd 841 1, " + S(R_TEXT) + "\nmove 8, %15\nmove 2, %16\n" + attributes,
         S("move %13, ") + R_NUM3);
  p.step("cmd 385 field.n(8,0)\nmove 8, %15\ncmd 839 \"BATCH.DEF\", \"\"");
  p.step("move 300, %15\ncmd 838 \"BATCH\", \"\"");
  p.step("move 0, %15\ncmd 838 \"NONE\", \"\"");
  // 840: in memory only.
  p.step("cmd 840 field.s(3,3), field.n(1,2)\nmove 3, %15\nmove 3, %16\n" + attributes,
         registers);
  p.step("cmd 840 field.s(3,3), field.n(1,30)");
  p.step("cmd 840 field.s(3,0), field.n(1,2)");
  p.step("cmd 840 field.s(7,1), field.n(1,2)");
  p.step("cmd 840 field.s(3,3), field.n(7,40)");

  PROGRAM_RUN_T r = inst.run_program(p.source());
  EXPECT_EQ(r.code, 223) << plain_text(r.out);
  check_rows(inst.results(), {
      {.err = 0, .num = 6, .text = "20", .text2 = "100000"},
      {.err = 4129},
      {.err = 4129},
      {.err = 4128, .num = 0},
      {.err = 0, .num = 0, .text = "20", .text2 = "20"},
      {.err = 0, .text = "20", .text2 = "16711679"},
      {.err = 0, .text = "20", .text2 = "30"},
      {.err = 72},
      {.err = 0, .num = 2},
      {.err = 0},
      {.err = 0, .num = 0, .text = ""},
      {.err = 79},
      {.err = 79},
      {.err = 0, .num = 0, .num2 = 2, .num3 = 30, .text = "0", .text2 = "0"},
      {.err = 0, .num = 1, .num2 = 2, .num3 = 4, .text = "1", .text2 = "1"},
      {.err = 0, .num = 1, .num2 = 0, .num3 = 4, .text = "0", .text2 = "0"},
      {.err = 77},
      {.err = 0, .num = 0x82, .text = "\x01\x03"},
      {.err = 0, .num = 5, .num2 = 0, .num3 = 64, .text = "\x02\x01"},
      {.err = 0},
      {.err = 72},
      {.err = 60},
      {.err = 0, .num = 0, .num2 = 0, .text = "1", .text2 = "2"},
      {.err = 77},
      {.err = 72},
      {.err = 72},
      {.err = 0},
  });
  // The texts with a zero byte, as RESULT.DAT holds them.
  std::string dat = inst.files().read("RESULT.DAT");
  ASSERT_GT(dat.size(), 3072u + 11 * 128);
  EXPECT_EQ(dat.substr(3072 + 9 * 128 + 26, 3), std::string("\x03\x00 ", 3));
  EXPECT_EQ(dat.substr(3072 + 10 * 128 + 26, 3), std::string("\x02\x00 ", 3));
  EXPECT_EQ(inst.files().read("ORDLINE.DAT"), ordline);
  EXPECT_TRUE(inst.files().exists("BATCH.DAT"));
  PROGRAM_RUN_T h = inst.tool({"header", "1"});
  EXPECT_NE(h.out.find("maximum 30\n"), std::string::npos) << h.out;
}

// Group 3 as a table: finds with indicator 126 and the errors they clear or leave, the record
// commands, relate and attach, the locks, file modes, the relation constraints and file sets,
// set selection and deletion, and the re-read check switch.
TEST(QxrunDbcmd, DatabaseGroup) {
  DbInstallation inst;
  ResultProgram p;
  const std::string custno = S("move field.n(1,1), ") + R_NUM;
  const std::string state = custno + "\ncmd 772 field.n(1,0), " + R_NUM2 +
                            "\ncmd 771 field.n(1,0)\nmove.i ?122, " + R_NUM3;
  const std::string parameter = S("move %90, ") + R_NUM;
  const std::string lock_count = S("move %0xA000, ") + R_NUM;
  p.step("cmd 192 field.n(1,1), 0", custno);                    // LT from a clear buffer
  p.step("cmd 192 field.n(1,1), 4", state);                     // GT from the last record
  p.step("cmd 194 field.n(1,0)");                               // a new record: duplicate
  p.step("cmd 193 field.n(1,0)\ncmd 198 field.s(1,9), 3");      // index 9 is not defined
  p.step("cmd 198 field.s(1,3), 2");                            // EQ: not found
  p.step("cmd 198 field.s(1,1), 3\ncmd 198 field.s(1,1), 7", custno);  // mode 7: no find
  p.step("cmd 193 field.n(1,0)\ncmd 198 field.s(1,2), 3", custno);
  p.step("move -1, %90\ncmd 193 field.n(1,0)\ncmd 204 1, 3", custno);
  p.step("move -99, %90\ncmd 204 1, 3");
  p.step("move 9, %90\ncmd 204 1, 3");
  p.step("move 0, %90\ncmd 193 field.n(1,0)\ncmd 204 1, 3", custno);
  p.step("cmd 204 1, 9");
  p.step("cmd 204 8, 3");
  p.step("cmd 205 2, 1", parameter);
  p.step("cmd 205 1, 2", parameter);
  p.step("cmd 205 8, 1", parameter);
  p.step("cmd 193 field.n(2,0)\ncmd 198 field.s(2,1), 3\ncmd 196 field.n(2,0)",
         custno + "\nmove field.n(2,2), " + R_NUM2);
  p.step("cmd 193 field.n(3,0)\ncmd 197 field.n(3,0)", S("move field.n(3,1), ") + R_NUM);
  p.step("cmd 199 0, 0", lock_count);
  p.step("cmd 199 0, 0", lock_count);
  p.step("cmd 200 0, 0", lock_count);
  p.step("cmd 200 0, 0", lock_count);
  p.step("cmd 201 0, 0", lock_count);
  p.step("cmd 200 0, 0", lock_count);
  p.step("cmd 203 field.n(3,0), 32\ncmd 198 field.s(3,1), 3", "cmd 203 field.n(3,0), 0");
  p.step("cmd 212 2, 1");
  p.step("cmd 211 field.n(2,2)\ncmd 212 2, 1");
  p.step("cmd 212 2, 3");
  p.step("cmd 217 3, 2");
  p.step("cmd 217 1, 2");
  p.step("cmd 217 8, 1");
  p.step("cmd 224 3, 1");
  p.step("cmd 224 5, 1");
  p.step("cmd 224 3, 0");
  p.step("cmd 224 300, 1\ncmd 224 -1, 1");
  p.step("cmd 208 2, 0\ncmd 212 2, 1");
  p.step("cmd 224 3, 1");
  p.step("cmd 208 1, 0\ncmd 224 3, 1");
  p.step("cmd 212 2, 1");
  p.step("cmd 218 1, 0\ncmd 212 2, 1");
  p.step("cmd 218 5, 0");
  p.step("cmd 193 field.n(1,0)\ncmd 198 field.s(1,1), 3\nmove 7777, field.n(1,1)");
  p.step("cmd 225 0, 0\nmove 7777, field.n(1,1)\ncmd 194 field.n(1,0)", custno);
  p.step("cmd 225 1, 0\ncmd 198 field.s(1,1), 3\nmove 8888, field.n(1,1)", custno);

  PROGRAM_RUN_T r = inst.run_program(p.source());
  EXPECT_EQ(r.code, 223) << plain_text(r.out);
  check_rows(inst.results(), {
      {.ind = 0, .err = 0, .num = 1020},
      {.ind = 1, .err = 0, .num = 1020, .num2 = 0, .num3 = 1},  // values kept, not active
      {.ind = 1, .err = 28},
      {.ind = 1, .err = 79},
      {.ind = 1, .err = 0},
      {.ind = 1, .err = 0, .num = 1001},
      {.ind = 0, .err = 0, .num = 1001},                        // Anna Bianchi
      {.ind = 0, .err = 0, .num = 1001},
      {.ind = 1, .err = 0},
      {.ind = 1, .err = 0},
      {.ind = 0, .err = 0, .num = 1001},
      {.ind = 1, .err = 0},
      {.ind = 1, .err = 0},
      {.ind = 0, .err = 0, .num = 2},
      {.ind = 1, .err = 0, .num = 0},
      {.ind = 1, .err = 0, .num = 0},
      {.ind = 0, .err = 0, .num = 1013, .num2 = 1013},
      {.err = 0, .num = 5001},
      {.err = 0, .num = 1},
      {.err = 0, .num = 2},
      {.err = 0, .num = 1},
      {.err = 0, .num = 0},
      {.err = 0, .num = 1},
      {.err = 0, .num = 0},
      {.ind = 1, .err = 64},
      {.ind = 1, .err = 0},
      {.ind = 0, .err = 0},
      {.ind = 1, .err = 0},
      {.ind = 0, .err = 0},
      {.ind = 1, .err = 0},
      {.ind = 1, .err = 0},
      {.ind = 0, .err = 0},
      {.ind = 1, .err = 0},
      {.ind = 1, .err = 0},
      {.ind = 1, .err = 0},
      {.ind = 1, .err = 0},
      {.ind = 1, .err = 0},
      {.ind = 0, .err = 0},
      {.ind = 0, .err = 0},
      {.ind = 1, .err = 0},
      {.err = 0},
      {.ind = 0, .err = 4155},
      {.err = 0, .num = 7777},
      {.err = 4155, .num = 7777},
  });
  PROGRAM_RUN_T v = inst.tool({"verify", "1"});
  EXPECT_EQ(v.code, 0) << v.out;
  PROGRAM_RUN_T d = inst.tool({"dump", "1", "--index", "1"});
  EXPECT_NE(d.out.find("\n7777,Anna Bianchi,"), std::string::npos) << d.out;
}

// A re-read without an unlock keeps every data file locked until the program ends: a load of
// another program waits for it.
TEST(QxrunDbcmd, RereadLockHeldUntilTheEnd) {
  DbInstallation inst;
  inst.files().write("ONE.CSV", "2001,Zeno Zorzi,Lienz,0471 000000,2020-01-01,1.00\n");
  // Counting for a second or more after the lock is taken.
  ASSERT_TRUE(inst.add_program("P", "program P\ncmd 384 field.n(1,0), 1\ncmd 201 0, 0\n"
                                    "@o:\nmove 0, %200\n@i:\ninc %200, 30000\ngoto @i if !122\n"
                                    "inc %201, 300\ngoto @o if !122\nstop\n"));
  using clock = std::chrono::steady_clock;
  clock::time_point start = clock::now(), program_end, load_end;
  std::thread program([&] {
    inst.run({"P"});
    program_end = clock::now();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  PROGRAM_RUN_T load = inst.tool({"load", "1", "ONE.CSV"});
  load_end = clock::now();
  program.join();
  EXPECT_EQ(load.code, 0) << load.out;
  ASSERT_GT(program_end - start, std::chrono::milliseconds(600)) << "the program ran too briefly";
  // The load ends once the program's end has given the locks back, shortly before its exit.
  EXPECT_GE(load_end, program_end - std::chrono::milliseconds(300));
  EXPECT_EQ(inst.tool({"verify", "1"}).code, 0);
}

// The lines of a qxdbtool dump whose second column begins with `prefix`, that column only.
std::vector<std::string> dumped_names(const std::string& dump, const std::string& prefix) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < dump.size()) {
    size_t nl = dump.find('\n', at);
    std::string line = dump.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? dump.size() : nl + 1;
    size_t a = line.find(','), b = line.find(',', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    std::string name = line.substr(a + 1, b - a - 1);
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  return names;
}

// A 216 loop over a begins-with set on the customers' names (the index is chosen, here the
// case-insensitive name index) shows exactly the names with that prefix, case-sensitive as
// MATCHES is, in the order of that index; then the orders of one customer through 217.
TEST(QxrunDbcmd, ConstrainedFindLoop) {
  DbInstallation inst;
  inst.files().write("MORE.CSV",
                     "2001,MARIO ROSSI,Lienz,0,2020-01-01,1.00\n"
                     "2002,mara bianchi,Lienz,0,2020-01-01,1.00\n"
                     "2003,Mario Verdi,Lienz,0,2020-01-01,1.00\n"
                     "2004,Mar'k O'Neil,Lienz,0,2020-01-01,1.00\n"
                     "2005,Max Moser,Lienz,0,2020-01-01,1.00\n");
  ASSERT_EQ(inst.tool({"load", "1", "MORE.CSV"}).code, 0);
  auto loop = [](const std::string& n) {
    return "cmd 220 0, 0\n"
           "@l" + n + ":\ncmd 216 0, 0\ngoto @e" + n + " if 126\n"
           "inc %200, 30000\nmove %200, field.n(9,1)\nmove field.s(1,2), field.s(9,7)\n"
           "move field.n(2,1), field.n(9,4)\n"
           "cmd 194 field.n(9,0)\ncmd 193 field.n(9,0)\ngoto @l" + n + "\n"
           "@e" + n + ":\n";
  };
  std::string source =
      "program P\ncmd 384 field.n(1,0), 1\ncmd 384 field.n(2,0), 1\ncmd 384 field.n(9,0), 1\n"
      "move 6, %90\ncmd 209 field.s(1,2), \"Ma*\"\n"
      "move 3, %90\ncmd 214 1, -1\n" + loop("1") +
      "move.i ?126, %125\n"
      // The orders of customer 1006.
      "cmd 208 2, 0\ncmd 193 field.n(1,0)\nmove 1006, field.n(1,1)\ncmd 198 field.s(1,1), 2\n"
      "cmd 217 2, 1\nmove 3, %90\ncmd 214 2, -1\n" +
      "move 100, %200\n" + loop("2") + "move.i ?126, %126\nstop\n";
  PROGRAM_RUN_T r = inst.run_program(source);
  EXPECT_EQ(r.code, 223) << plain_text(r.out);
  EXPECT_EQ(plain_text(r.out).find("STATUS"), std::string::npos) << plain_text(r.out);
  std::vector<int> words = inst.mailbox();
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[1], 2);  // the scan ended out of the range
  EXPECT_EQ(words[2], 2);

  std::vector<std::string> names, orders;
  for (const ROW_T& row : inst.results()) {
    if (row.row < 100) names.push_back(row.text);
    else orders.push_back(std::to_string(row.num));
  }
  PROGRAM_RUN_T dump = inst.tool({"dump", "1", "--index", "2"});
  std::vector<std::string> expected = dumped_names(dump.out, "Ma");
  EXPECT_EQ(expected, (std::vector<std::string>{"Mar'k O'Neil", "Maria Ferrari", "Mario Verdi", "Max Moser"}));
  EXPECT_EQ(names, expected);
  EXPECT_EQ(orders, (std::vector<std::string>{"5002", "5003", "5015", "5020", "5033", "5034"}));
}

// A nested run keeps the parent's constraint sets: the child starts without a current set,
// builds and uses its own set 1, and the parent's set 1 (current, optimised, part way through
// its scan of the customers in Merano) carries on after the child.
TEST(QxrunDbcmd, NestedRunKeepsTheSets) {
  DbInstallation inst;
  // Rows of the parent from 101, of the child from 501 (the variables from 80 on are shared).
  std::string found = "move field.s(1,2), field.s(9,7)\ninc %200, 0\nmove %200, field.n(9,1)\n"
                      "move.i ?126, field.n(9,2)\ncmd 194 field.n(9,0)\ncmd 193 field.n(9,0)\n";
  ASSERT_TRUE(inst.add_program("C",
      "program C\ncmd 384 field.n(1,0), 1\ncmd 384 field.n(9,0), 1\n"
      "move 500, %200\n"
      "cmd 212 1, 2\n" + found +                               // no current set: 126 set
      "move 6, %90\ncmd 209 field.s(1,2), \"Ca*\"\nmove 3, %90\ncmd 214 1, 2\ncmd 220 0, 0\n"
      "cmd 216 0, 0\n" + found + "stop\n"));
  std::string source =
      "program P\ncmd 384 field.n(1,0), 1\ncmd 384 field.n(9,0), 1\n"
      "move 2, %90\ncmd 209 field.s(1,3), \"Merano\"\n"
      "move 3, %90\ncmd 214 1, 3\ncmd 220 0, 0\n"
      "move 100, %200\n"
      "cmd 216 0, 0\n" + found +
      "run \"C\", 0\n"
      "cmd 216 0, 0\n" + found + "cmd 216 0, 0\n" + found + "stop\n";
  PROGRAM_RUN_T r = inst.run_program(source);
  EXPECT_EQ(r.code, 223) << plain_text(r.out);
  EXPECT_EQ(plain_text(r.out).find("STATUS"), std::string::npos) << plain_text(r.out);
  std::vector<std::string> rows;
  for (const ROW_T& row : inst.results())
    rows.push_back(std::to_string(row.row) + " " + std::to_string(row.ind) + " " + row.text);
  EXPECT_EQ(rows, (std::vector<std::string>{"101 0 Bruno Wagner", "501 1 ", "502 0 Carla Conti",
                                            "102 0 Carla Conti", "103 0 Luca Berger"}));
}

}  // namespace
}  // namespace qx::test
