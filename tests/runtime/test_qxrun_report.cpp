// The real qxrun printing reports: the report program of tests/runtime/report, whose output
// must equal report.golden byte for byte (compared by cmp); the page check as a table; pages
// printed and read back through the IMAGE device.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(QxrunReport, OutputEqualsTheGoldenFile) {
  QxrunInstallation inst;
  const std::string source = QX_REPORT_SOURCE_DIR;
  for (const char* f : {"CUSTOMER.CSV", "notes.txt"}) inst.files().write(f, file_bytes(source + "/" + f));
  inst.files().write("REPORT.VRX", file_bytes(QX_REPORT_PROGRAM));
  PROGRAM_RUN_T r = inst.run({"REPORT"});
  EXPECT_EQ(r.code, 223) << r.out;
  PROGRAM_RUN_T cmp = run_program({"/usr/bin/cmp", source + "/report.golden", inst.files().file("report.txt")},
                                  inst.dir());
  EXPECT_EQ(cmp.code, 0) << cmp.out << "\n" << inst.files().read("report.txt");
}


// 515 as a table: page length, page-end mode, line count, lines needed; then indicator 124,
// the page count (7 before) and what was written to the output.
TEST(QxrunReport, PageCheck) {
  const struct {
    const char* length;
    int mode;
    const char* count;
    const char* needed;
    int new_page, pages;
    std::string written;
  } cases[] = {
      {"55", 0, "50", "5", 0, 7, ""},
      {"55", 0, "50", "6", 1, 8, "\f"},
      {"55", 60, "57", "1", 1, 8, "\r\n\r\n\r\n"},
      {"55", 50, "57", "1", 1, 8, ""},         // the mode's count already reached
      {"55", 0, "10000", "1", 1, 8, ""},       // no page end from 10000 lines on
      {"55", 60, "$BIG", "1", 1, 8, ""},
      {"55", 0, "10", "$BIG", 1, 8, "\f"},     // the sum cannot overflow
      {"0", 0, "100", "1", 0, 7, ""},
      {"-5", 0, "100", "1", 0, 7, ""},
      {"$W65535", 0, "100", "1", 0, 7, ""},    // the page length counts as 16 bits: -1
      {"$W65590", 0, "50", "6", 1, 8, "\f"},   // 65590 is 54 as 16 bits
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.length << " " << k.mode << " " << k.count << " " << k.needed);
    QxrunInstallation inst;
    inst.add_program("P", "program P\nnumber BIG 2147483647\nnumber W65535 65535\n"
                          "number W65590 65590\n"
                          "cmd 512 \"out.txt\"\n"
                          "move.i " + std::string(k.length) + ", %25\n" +
                          "move " + std::to_string(k.mode) + ", %26\n"
                          "move.i " + std::string(k.count) + ", %10\n"
                          "move 7, %11\n"
                          "cmd 515 " + k.needed + "\n"
                          "move ?124, %125\nmove %11, %126\nstop\n");
    PROGRAM_RUN_T r = inst.run({"P"});
    EXPECT_EQ(r.code, 223) << r.out;
    EXPECT_EQ(inst.words(), (std::vector<int>{k.new_page, k.pages}));
    EXPECT_EQ(inst.files().read("out.txt"), k.written);
  }
}

// A resident and a disk page with their windows, printed by 514 and read line by line through
// the IMAGE device: the same bytes. A seek outside the text is error 27, a page that is not
// there error 4151, writing error 29.
TEST(QxrunReport, PagesPrintedAndReadThroughImage) {
  QxrunInstallation inst;
  inst.add_program("P",
                   "program P\n"
                   "errorlabel @err\n"
                   "string L 80\n"
                   "page R resident lines 2\n|Name: ______ Age: ___\n|Town: ____\n"
                   "window RN text\nwindow RA num 0\nwindow RT text\nendpage\n"
                   "page D disk lines 2\n|Item _____ qty __\n|end\n"
                   "window DI text\nwindow DQ num 0\nendpage\n"
                   "move.s \"Bob\", #RN\nmove 42, #RA\nmove.s \"Oslo\", #RT\n"
                   "move.s \"pen\", #DI\nmove 7, #DQ\n"
                   "cmd 257 \"printed.txt\"\n"
                   "cmd 514 *R\ncmd 263\ncmd 514 *D\ncmd 263\n"
                   "cmd 257 \"read.txt\"\n"
                   "cmd 256 \"IMAGE:1\"\ngosub @copy\n"
                   "cmd 268 0, 9999\ncmd 261 %5\n"
                   "cmd 256 \"IMAGE:2\"\ngosub @copy\n"
                   "cmd 256 \"IMAGE:3\"\ncmd 261 %5\n"
                   "cmd 257 \"IMAGE:1\"\ncmd 262 \"x\"\nmove %5, %125\n"
                   "move %10, %126\n"
                   "stop\n"
                   "@copy:\ncmd 260 $L\ngoto @copied if 121\ncmd 261 $L\ngoto @copy\n"
                   "@copied:\nreturn\n"
                   "@err:\nclearerr\nreturn\n");
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223) << r.out;
  std::string resident = "Name: Bob    Age:  42\r\nTown: Oslo\r\n";
  std::string disk = "Item pen   qty  7\r\nend\r\n";
  EXPECT_EQ(inst.files().read("printed.txt"), resident + disk);
  EXPECT_EQ(inst.files().read("read.txt"), resident + "27\r\n" + disk + "4151\r\n");
  EXPECT_EQ(inst.words(), (std::vector<int>{29, 0}));
}

// Report windows: 1.005 in a window of two decimals, three times, adds 1.00 three times (the
// value as printed); a zero in a window that shows nothing for zero adds nothing; a total
// whose place lies outside the data area is error 35 and written nowhere; a break level
// outside 0..20 is error 44.
TEST(QxrunReport, WindowsAndTotals) {
  QxrunInstallation inst;
  inst.add_program("P",
                   "program P\n"
                   "errorlabel @err\n"
                   "number T 0\nnumber V 1.005\nnumber Z 0\n"
                   "page W disk lines 1\n|[________][______][_____][____]\n"
                   "window A num 2 total $T\nwindow B num 2 blankzero total $T\n"
                   "window C num 2 kind 1 data 30000\nwindow E text upper\nendpage\n"
                   "cmd 257 \"out.txt\"\n"
                   "cmd 518 $V, #A\ncmd 518 $V, #A\ncmd 518 $V, #A\n"
                   "cmd 518 $Z, #B\n"
                   "cmd 518 $V, #C\ncmd 261 %5\n"
                   "cmd 516 21, $V\ncmd 261 %5\n"
                   "cmd 517 \"abcdefg\", #E\n"
                   "cmd 514 *W\ncmd 263\n"
                   "cmd 518 $T, #A\ncmd 514 *W\ncmd 263\n"
                   "stop\n"
                   "@err:\nclearerr\nreturn\n",
                   true);
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(inst.files().read("out.txt"),
            "35\r\n44\r\n[    1.00][      ][ 1.00][ABCD]\r\n[    3.00][      ][ 1.00][ABCD]\r\n");
}

// Wrap windows: a source of three lines fills its window on three calls and the fourth ends the
// page's windows (indicator 122, records removed); a window of length 0 still reads its source
// to its end; a wrap window of another page is left alone.
TEST(QxrunReport, WrapWindows) {
  QxrunInstallation inst;
  inst.files().write("three.txt", "one\ntwo two\nthree\n");
  inst.files().write("two.txt", "a\nb\n");
  inst.files().write("other.txt", "kept\n");
  inst.add_program("P",
                   "program P\n"
                   "page N disk lines 1\n|<________>\nwindow NW text\nwindow NZ text len 0\nendpage\n"
                   "page O disk lines 1\n|<____>\nwindow OW text\nendpage\n"
                   "cmd 257 \"out.txt\"\n"
                   "cmd 521 \"three.txt\", #NW\n"
                   "cmd 521 \"two.txt\", #NZ\n"
                   "cmd 521 \"other.txt\", #OW\n"
                   "@more:\n"
                   "cmd 522 *N\n"
                   "goto @done if 122\n"
                   "inc %125, 0\n"
                   "cmd 514 *N\ncmd 263\n"
                   "goto @more\n"
                   "@done:\n"
                   "cmd 522 *N\n"         // nothing left for page N
                   "inc %126, 0 if 122\n"
                   "cmd 522 *O\n"
                   "inc %126, 0 if !122\n"
                   "cmd 514 *O\ncmd 263\n"
                   "stop\n",
                   true);
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(inst.files().read("out.txt"), "<one     >\r\n<two two >\r\n<three   >\r\n<kept>\r\n");
  EXPECT_EQ(inst.words(), (std::vector<int>{3, 2}));
}

// A nested program starts with an empty wrap-window list: its own 522 finds nothing of the
// parent's; the record it opens and leaves is freed at its return, and the parent's list goes
// on where it was.
TEST(QxrunReport, WrapWindowsOverANestedRun) {
  QxrunInstallation inst;
  inst.files().write("three.txt", "one\ntwo\nthree\n");
  inst.files().write("kid.txt", "kid\nmore\n");
  inst.add_program("C",
                   "program C\n"
                   "page N disk lines 1\n|<____>\nwindow CW text\nendpage\n"
                   "cmd 257 \"child.txt\"\n"
                   "cmd 522 *N\n"
                   "cmd 261 \"empty\" if 122\n"
                   "cmd 521 \"kid.txt\", #CW\n"
                   "cmd 522 *N\n"
                   "cmd 514 *N\ncmd 263\n"
                   "stop\n");
  inst.add_program("P",
                   "program P\n"
                   "page N disk lines 1\n|<________>\nwindow NW text\nendpage\n"
                   "cmd 257 \"out.txt\"\n"
                   "cmd 521 \"three.txt\", #NW\n"
                   "cmd 522 *N\n"
                   "cmd 514 *N\ncmd 263\n"
                   "run \"C\", 0\n"
                   "@more:\n"
                   "cmd 522 *N\n"
                   "goto @done if 122\n"
                   "cmd 514 *N\ncmd 263\n"
                   "goto @more\n"
                   "@done:\n"
                   "stop\n");
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(inst.files().read("out.txt"), "<one     >\r\n<two     >\r\n<three   >\r\n");
  EXPECT_EQ(inst.files().read("child.txt"), "empty\r\n<kid >\r\n");
}

}  // namespace
}  // namespace qx::test
