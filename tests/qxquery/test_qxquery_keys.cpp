// The real qxquery in a terminal, driven by keys as a user drives it: a query on the demo's
// customers built on the print-field, criteria and order screens, run to a text file in each
// of the four layouts (compared byte for byte with the bytes the layouts' rules give), to the
// screen in pages, and to the printer through its prompt; the help key, the width limits; the
// database files stay as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/qxquery/qdemorun.h"

namespace qx::test {
namespace {

const std::string kTab = "\t", kDown = "\x1b[B", kUp = "\x1b[A", kRight = "\x1b[C",
                  kHome = "\x1b[H", kEnter = "\r", kEsc = "\x1b", kSpace = " ";

class QueryByKeys : public DemoQueryRun {
 protected:
  // The UI program is there: without the catalogue no load screen opens.
  void SetUp() override {
    DemoQueryRun::SetUp();
    with_ui_program();
  }
  // Each key once the screen has settled, as a user types them.
  void keys(const std::vector<std::string>& list) {
    for (const std::string& k : list) {
      pty.send(k);
      pty.settle(80, 5000);
    }
  }
  // On the customers: print fields CUSTNO, NAME and BALANCE (totalled), the criterion CITY
  // equal to Merano, the order by NAME.
  void build_query() {
    ASSERT_TRUE(start({"1"}));
    shows("BALANCE");
    pty.settle();
    // The field list below the file list: CUSTNO, NAME, then BALANCE three further down.
    keys({kTab, kDown, kEnter, kEnter, kDown, kDown, kDown, kEnter});
    // In the print list: BALANCE's row, its total box marked.
    keys({kTab, kDown, kDown, kRight, kSpace});
    EXPECT_NE(pty.row_text(5).find("BALANCE              [X] [ ] 42    14"), std::string::npos)
        << pty.screen_text();
    // Build, Criteria: CITY (three below the record number), equal to, "Merano".
    keys({kEsc, kRight, kEnter, kDown, kEnter, kTab, kHome, kDown, kDown, kDown, kEnter, kTab});
    pty.send("Merano");
    keys({kEnter});
    EXPECT_NE(pty.row_text(3).find("CITY =  Merano"), std::string::npos) << pty.screen_text();
    // Build, Order: NAME, two below record-number order.
    keys({kEsc, kRight, kEnter, kDown, kDown, kEnter, kTab, kDown, kDown, kEsc});
  }
  // Output, File, the layout `downs` below Columns, the file name, OK.
  void run_to_file(int downs, const std::string& name) {
    keys({kRight, kRight, kEnter, kDown, kDown, kEnter});
    for (int i = 0; i < downs; ++i) keys({kDown});
    keys({kEnter});
    shows("Output file");
    pty.send(name);
    keys({kEnter, kDown, kEnter});
  }
};

// The rule and the totals line of BALANCE (width 14 after CUSTNO's 10 and NAME's 31), then
// text 6 with the count.
const std::string kTotals =
    std::string(41, ' ') + std::string(13, '-') + " \r\n" + std::string(47, ' ') + "3612.64 \r\n" +
    "4 records\r\n";

TEST_F(QueryByKeys, ARunToAFileInEachLayout) {
  build_query();
  const struct {
    int layout;
    const char* file;
    std::string bytes;
  } cases[] = {
      // Columns: the empty title centred in 80, two line ends, the headings (numbers to the
      // right), the records in NAME order, the totals, the page end.
      {0, "COLS.TXT",
       std::string(40, ' ') + "\r\n\r\n" +
           "   CUSTNO NAME                                 BALANCE \r\n"
           "     1002 Bruno Wagner                         -106.83 \r\n"
           "     1003 Carla Conti                           451.19 \r\n"
           "     1012 Luca Berger                          3086.71 \r\n"
           "     1015 Olga Costa                            181.57 \r\n" +
           kTotals + "\f\n"},
      // One value a line, blanks cut, no line between records, no heading and so no page end.
      {1, "LINES.TXT",
       "1002\r\nBruno Wagner\r\n-106.83\r\n1003\r\nCarla Conti\r\n451.19\r\n"
       "1012\r\nLuca Berger\r\n3086.71\r\n1015\r\nOlga Costa\r\n181.57\r\n" + kTotals},
      // Commas, texts in double quotes.
      {2, "COMMAS.TXT",
       "1002,\"Bruno Wagner\",-106.83\r\n1003,\"Carla Conti\",451.19\r\n"
       "1012,\"Luca Berger\",3086.71\r\n1015,\"Olga Costa\",181.57\r\n" + kTotals},
      // Blanks: each value followed by one blank.
      {3, "BLANKS.TXT",
       "1002 Bruno Wagner -106.83 \r\n1003 Carla Conti 451.19 \r\n"
       "1012 Luca Berger 3086.71 \r\n1015 Olga Costa 181.57 \r\n" + kTotals},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    run_to_file(c.layout, c.file);
    for (int i = 0; i < 50 && inst.files().read(c.file).size() < c.bytes.size(); ++i) pty.settle(100);
    EXPECT_EQ(inst.files().read(c.file), c.bytes);
  }
  database_unchanged();
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

// Output, Printer, Columns: the prompt on the last row; Esc cancels, Enter prints into the
// printer's file: the columns, the totals, the printer's form feed, the page end.
TEST_F(QueryByKeys, ThePrinterPromptGoesOnOnlyWithEnter) {
  ASSERT_TRUE(start({"1"}, {"QXPRINTER=printed.txt"}));
  shows("BALANCE");
  pty.settle();
  keys({kTab, kDown, kEnter, kEsc});
  const std::string prompt = "Press Enter to print, any other key to cancel";
  keys({kRight, kRight, kEnter, kDown, kEnter, kEnter});
  ASSERT_TRUE(shows(prompt));
  EXPECT_EQ(pty.row_text(24), std::string(17, ' ') + prompt) << pty.screen_text();
  keys({kEsc});
  EXPECT_EQ(pty.screen_text().find(prompt), std::string::npos) << pty.screen_text();
  EXPECT_FALSE(inst.files().exists("printed.txt"));
  keys({kRight, kRight, kEnter, kDown, kEnter, kEnter});
  ASSERT_TRUE(shows(prompt));
  keys({kEnter});
  std::string expected = std::string(40, ' ') + "\r\n\r\n   CUSTNO \r\n";
  for (int n = 1001; n <= 1020; ++n) expected += "     " + std::to_string(n) + " \r\n";
  expected += "\f\f\n";
  for (int i = 0; i < 50 && inst.files().read("printed.txt").size() < expected.size(); ++i)
    pty.settle(100);
  EXPECT_EQ(inst.files().read("printed.txt"), expected);
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

// Output, Screen: pages of 22 lines in the output window, the next page with its heading,
// the last page with the totals kept until the user leaves it; Esc stops a run without them.
TEST_F(QueryByKeys, AScreenRunShowsPagesOf22LinesAndEscStopsIt) {
  ASSERT_TRUE(start({"1"}));
  shows("BALANCE");
  pty.settle();
  // CUSTNO, then BALANCE four below NAME, its total box marked.
  keys({kTab, kDown, kEnter, kDown, kDown, kDown, kDown, kEnter, kTab, kDown, kRight, kSpace, kEsc});
  keys({kRight, kRight, kEnter, kEnter});
  ASSERT_TRUE(shows("Next"));
  // The title's row and a blank one, the heading, then 19 records: 22 lines.
  EXPECT_NE(pty.row_text(3).find("   CUSTNO       BALANCE"), std::string::npos) << pty.screen_text();
  EXPECT_NE(pty.row_text(4).find("     1001        259.54"), std::string::npos) << pty.screen_text();
  EXPECT_NE(pty.row_text(22).find("     1019       2096.42"), std::string::npos) << pty.screen_text();
  EXPECT_EQ(pty.screen_text().find("1020"), std::string::npos) << pty.screen_text();
  keys({kEnter});
  ASSERT_TRUE(shows("1020"));
  EXPECT_NE(pty.row_text(3).find("   CUSTNO       BALANCE"), std::string::npos) << pty.screen_text();
  EXPECT_NE(pty.row_text(4).find("     1020       4210.07"), std::string::npos) << pty.screen_text();
  EXPECT_NE(pty.row_text(5).find("          -------------"), std::string::npos) << pty.screen_text();
  EXPECT_NE(pty.row_text(6).find("               36305.04"), std::string::npos) << pty.screen_text();
  EXPECT_NE(pty.row_text(7).find("20 records"), std::string::npos) << pty.screen_text();
  keys({kEnter});
  EXPECT_EQ(pty.screen_text().find("20 records"), std::string::npos) << pty.screen_text();
  // Again, stopped by Esc on the first page: the window goes, no totals are shown.
  keys({kRight, kRight, kEnter, kEnter});
  ASSERT_TRUE(shows("1019"));
  keys({kEsc});
  const std::string after = pty.screen_text();
  EXPECT_EQ(after.find("1019"), std::string::npos) << after;
  EXPECT_EQ(after.find("records"), std::string::npos) << after;
  EXPECT_NE(pty.row_text(24).find("QXQUERY  Customers"), std::string::npos) << after;
  database_unchanged();
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

// F1 on the print-field screen shows its topic from the demo help database; Esc leaves help
// and the screen is there again.
TEST_F(QueryByKeys, TheHelpKeyShowsTheScreensTopic) {
  for (const char* name : {"helpctx.DAT", "helpctx.HDR", "helpctx.K1", "helpgrp.DAT", "helpgrp.HDR",
                           "helpgrp.K1", "helpxrf.DAT", "helpxrf.HDR", "helpxrf.K1", "helpxrf.K2",
                           "helpsbj.DAT", "helpsbj.HDR", "helpsbj.K1"})
    inst.copy_demo_file(name);
  ASSERT_TRUE(start({"1"}));
  shows("BALANCE");
  pty.settle();
  pty.send("\x1bOP");
  ASSERT_TRUE(shows("Print fields"));
  ASSERT_TRUE(shows("Choose a file in the file list, then Enter on a field adds it to the print"));
  EXPECT_NE(pty.row_text(2).find("Help: The query tool"), std::string::npos) << pty.screen_text();
  keys({kEsc});
  EXPECT_EQ(pty.screen_text().find("Choose a file"), std::string::npos) << pty.screen_text();
  EXPECT_EQ(pty.row_text(2).rfind("+- Print fields", 0), 0u) << pty.screen_text();
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

// A print width outside 1..32767 becomes 1, a line width outside 1..32766 goes back to the
// last valid one; each shows error 17 on the bottom line, in front of the status line, until
// the next key.
TEST_F(QueryByKeys, WidthsOutsideTheirRangesAreError17) {
  ASSERT_TRUE(start({"1"}));
  shows("BALANCE");
  pty.settle();
  // CUSTNO's width typed as 99999, left with Up.
  keys({kTab, kDown, kEnter, kTab, kRight, kRight, kRight, kRight});
  pty.send("99999");
  keys({kUp});
  EXPECT_NE(pty.row_text(24).find("<< STATUS 17 >>"), std::string::npos) << pty.screen_text();
  EXPECT_NE(pty.row_text(3).find("CUSTNO               [ ] [ ] 1     1 "), std::string::npos)
      << pty.screen_text();
  keys({kDown});
  EXPECT_NE(pty.row_text(24).find("QXQUERY  Customers"), std::string::npos) << pty.screen_text();
  // The line width: 32767 is refused when the screen is left, 32766 is kept.
  const struct {
    const char* typed;
    bool refused;
    const char* kept;
  } cases[] = {{"32767", true, "Width: 80 "}, {"32766", false, "Width: 32766"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    keys({kEsc, kRight, kEnter, kDown, kDown, kDown, kEnter});
    ASSERT_TRUE(shows("Title and width"));
    keys({kTab, kDown});
    pty.send(c.typed);
    keys({kEsc});
    EXPECT_EQ(pty.row_text(24).find("<< STATUS 17 >>") != std::string::npos, c.refused)
        << pty.screen_text();
    keys({kRight, kEnter, kDown, kDown, kDown, kEnter});
    ASSERT_TRUE(shows("Title and width"));
    EXPECT_NE(pty.screen_text().find(c.kept), std::string::npos) << pty.screen_text();
    keys({kEsc});
  }
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

// A date criterion that does not convert: the run shows error 16 and writes nothing.
TEST_F(QueryByKeys, AnInvalidDateCriterionRunsNothing) {
  ASSERT_TRUE(start({"1"}));
  shows("BALANCE");
  pty.settle();
  keys({kTab, kDown, kEnter, kEsc});
  // Build, Criteria: SINCE, five below the record number.
  keys({kRight, kEnter, kDown, kEnter, kTab, kHome, kDown, kDown, kDown, kDown, kDown, kEnter, kTab});
  pty.send("45.45.2020");
  keys({kEnter});
  EXPECT_NE(pty.row_text(3).find("SINCE =  45.45.2020"), std::string::npos) << pty.screen_text();
  keys({kEsc});
  run_to_file(0, "DATE.TXT");
  EXPECT_NE(pty.row_text(24).find("<< STATUS 16 >>"), std::string::npos) << pty.screen_text();
  EXPECT_FALSE(inst.files().exists("DATE.TXT"));
  database_unchanged();
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

// "con:" at the file prompt runs to the screen: layout 3 has no pages, so the run ends with
// the output shown until the user leaves it.
TEST_F(QueryByKeys, ConAtTheFilePromptShowsTheBlanksLayoutOnTheScreen) {
  ASSERT_TRUE(start({"1"}));
  shows("BALANCE");
  pty.settle();
  keys({kTab, kDown, kEnter, kEnter, kEsc});
  run_to_file(3, "con:");
  ASSERT_TRUE(shows("Next"));
  EXPECT_EQ(pty.row_text(1), " 1001 Anna Bianchi") << pty.screen_text();
  EXPECT_EQ(pty.row_text(20), " 1020 Urs Steiner") << pty.screen_text();
  keys({kEnter});
  EXPECT_EQ(pty.screen_text().find("Anna Bianchi"), std::string::npos) << pty.screen_text();
  EXPECT_FALSE(inst.files().exists("con:"));
}

}  // namespace
}  // namespace qx::test
