// Kept queries driven by keys in a terminal: the real qxquery over a copy of the demo
// installation and its QUERY catalogue keeps a query under a name, lists the main file's kept
// queries after a restart and loads one, replaces it or keeps a second, asks before it
// overwrites a definition file, and writes the query as program source in each form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/qxquery/qkeepinst.h"
#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

const char* const kCatalogue[] = {"QUERY.DAT", "QUERY.HDR", "QUERY.K1"};

// Orders by number whose STATUS is SHIPPED: ORDNO, STATUS and TOTAL (totalled), titled.
const char* const kShipped =
    "|2|\r\n|1|\r\n|2|4|1|\r\nSHIPPED\r\n\r\n|2|1|10|0|0|0|\r\n|2|4|11|0|0|0|\r\n"
    "|2|5|12|0|0|1|\r\n\r\nShipped orders\r\n|80|\r\n";

// Keys as the terminal sends them.
const char* const F10 = "\x1b[21~";
const char* const ESC = "\x1b";
const char* const DOWN = "\x1b[B";
const char* const UP = "\x1b[A";
const char* const RIGHT = "\x1b[C";
const char* const TAB = "\t";
const char* const ENTER = "\r";

class KeptQueryKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kKeptQueryInstallation) inst.copy_demo_file(name);
    inst.files().write("SALES.QDF", kShipped);
  }
  void TearDown() override { stop(); }
  void stop() {
    if (running) {
      term->signal(15);
      term->wait_exit();
      running = false;
    }
  }

  // Each run on a terminal of its own.
  void start(const std::vector<std::string>& args) {
    stop();
    std::vector<std::string> argv = {qxquery_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    term = std::make_unique<PtyProgram>();
    ASSERT_TRUE(term->start(argv, inst.environment(), inst.dir()));
    running = true;
    term->settle(500, 15000);
  }
  // Each key on its own, the screen settled after it (a lone Esc needs the pause).
  void press(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) {
      term->send(k);
      term->settle(120, 10000);
    }
  }
  bool shows(const std::string& text) {
    const bool ok = term->wait_for_text(text, 15000);
    EXPECT_TRUE(ok) << "waiting for \"" << text << "\":\n" << term->screen_text();
    return ok;
  }
  int row_of(const std::string& text) {
    for (int r = 0; r < 25; ++r)
      if (term->row_text(r).find(text) != std::string::npos) return r;
    return -1;
  }
  // The query menu's items, counted from 0: 2 load, 3 program source, 4 keep, 5 quit.
  void query_menu(int item) {
    press({F10, ENTER});
    for (int i = 0; i < item; ++i) press({DOWN});
    press({ENTER});
  }
  void quit() {
    query_menu(5);
    EXPECT_EQ(term->wait_exit(15000), 0) << term->screen_text();
    running = false;
  }
  // The keep screen filled: the query name typed over item 0, the file name over item 1,
  // then OK (the replace box passed over, or toggled first).
  void keep(const std::string& name, const std::string& file, bool toggle_replace = false) {
    query_menu(4);
    ASSERT_TRUE(shows("+- Keep the query"));
    press({name, ENTER, DOWN, file, ENTER, DOWN});
    if (toggle_replace) press({" "});
    press({DOWN, ENTER});
  }
  // qxdbtool with `args` in the installation; its exit code must be 0.
  std::string qxdbtool(const std::vector<std::string>& args) {
    const char* tools = std::getenv("QX_TOOLS");
    std::vector<std::string> argv = {std::string(tools ? tools : ".") + "/qxdbtool"};
    argv.insert(argv.end(), args.begin(), args.end());
    RUN_OPTIONS_T options;
    options.replace_environment = true;
    options.environment = inst.environment();
    options.timeout_ms = 60000;
    PROGRAM_RUN_T r = run_program(argv, inst.dir(), options);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    return r.out;
  }
  // From the action bar: Output, File, the layout `downs` below Columns, the file name, OK.
  void run_to_file(int downs, const std::string& name) {
    press({F10, RIGHT, RIGHT, ENTER, DOWN, DOWN, ENTER});
    for (int i = 0; i < downs; ++i) press({DOWN});
    press({ENTER});
    ASSERT_TRUE(shows("Output file"));
    press({name, ENTER, DOWN, ENTER});
  }
  std::string file_after_run(const std::string& name) {
    for (int i = 0; i < 100 && !inst.files().exists(name); ++i) term->settle(100, 200);
    term->settle(300, 5000);
    return inst.files().read(name);
  }
  // The catalogue's records as qxdbtool dumps them: "number,logical,query,file" lines.
  std::string catalogue() { return qxdbtool({"dump", "4", "--recnum"}); }
  void seed_catalogue(const std::string& csv) {
    inst.files().write("SEED.CSV", csv);
    qxdbtool({"load", "4", "SEED.CSV"});
  }
  // Waits until the file exists with the bytes expected (a keep or a write ends before the
  // screen settles).
  std::string file_when(const std::string& name, const std::string& expected) {
    std::string got;
    for (int i = 0; i < 100; ++i) {
      if (inst.files().exists(name)) {
        got = inst.files().read(name);
        if (got == expected) break;
      }
      term->settle(100, 200);
    }
    return got;
  }

  QxrunInstallation inst;
  std::unique_ptr<PtyProgram> term;
  bool running = false;
};

TEST_F(KeptQueryKeys, KeepListAfterARestartLoadReplaceAndKeepASecond) {
  seed_catalogue("CUSTOMER,names,NAMES.QDF\nORDERS,alpha,ALPHA.QDF\n");
  start({"sales"});
  // The load screen opens on the main file's kept queries; Esc closes it.
  ASSERT_TRUE(shows("+- Kept queries"));
  shows("alpha");
  press({ESC});
  // The query as the definition gives it, run to a file in the comma layout.
  run_to_file(2, "RUN0.TXT");
  const std::string by_name = file_after_run("RUN0.TXT");
  EXPECT_NE(by_name.find("SHIPPED"), std::string::npos) << by_name;
  EXPECT_EQ(by_name.find("CANCELLED"), std::string::npos) << by_name;
  keep("shipped", "KEPT1");
  EXPECT_EQ(file_when("KEPT1.QDF", kShipped), kShipped);
  EXPECT_EQ(catalogue(),
            "1,CUSTOMER,names,NAMES.QDF\n2,ORDERS,alpha,ALPHA.QDF\n3,ORDERS,shipped,KEPT1.QDF\n");
  quit();

  // After a restart the main file chosen by keys lists only its own queries, in name order.
  start({});
  press({ENTER, DOWN, ENTER});
  ASSERT_TRUE(shows("Order lines"));
  press({DOWN, ENTER});
  ASSERT_TRUE(shows("shipped"));
  EXPECT_LT(row_of("alpha"), row_of("shipped")) << term->screen_text();
  EXPECT_EQ(row_of("names"), -1) << term->screen_text();
  press({DOWN, ENTER});
  // Loaded: the print list holds the definition's fields, the criteria screen its criterion.
  ASSERT_TRUE(shows("TOTAL"));
  shows("ORDNO");
  press({F10, RIGHT, ENTER, DOWN, ENTER});
  ASSERT_TRUE(shows("+- Criteria"));
  shows("STATUS =  SHIPPED");
  press({ESC});
  // Run, it gives the same bytes as before the keep.
  run_to_file(2, "RUN1.TXT");
  EXPECT_EQ(file_after_run("RUN1.TXT"), by_name);

  // The keep screen offers the loaded names with the replace box marked: the record is
  // replaced under the new query name.
  query_menu(4);
  ASSERT_TRUE(shows("[X] Replace"));
  shows("KEPT1.QDF");
  press({"shipped2", ENTER, DOWN, DOWN, DOWN, ENTER});
  term->settle(500, 5000);
  EXPECT_EQ(catalogue(),
            "1,CUSTOMER,names,NAMES.QDF\n2,ORDERS,alpha,ALPHA.QDF\n3,ORDERS,shipped2,KEPT1.QDF\n");

  // With the replace box cleared a second record is kept.
  keep("another query", "KEPT2", true);
  EXPECT_EQ(file_when("KEPT2.QDF", kShipped), kShipped);
  EXPECT_EQ(catalogue(),
            "1,CUSTOMER,names,NAMES.QDF\n2,ORDERS,alpha,ALPHA.QDF\n3,ORDERS,shipped2,KEPT1.QDF\n"
            "4,ORDERS,another query,KEPT2.QDF\n");
  quit();

  // Named on the command line the kept definition loads straight into the screens; the load
  // screen lists the main file's three queries in name order.
  start({"kept2"});
  ASSERT_TRUE(shows("shipped2"));
  EXPECT_LT(row_of("alpha"), row_of("another query")) << term->screen_text();
  EXPECT_LT(row_of("another query"), row_of("shipped2")) << term->screen_text();
  press({ESC});
  shows("TOTAL");
  quit();
}

// A logical name longer than the ten characters of the search is listed whole: only its own
// queries, not those of a name one character shorter or differing in the last one.
TEST_F(KeptQueryKeys, ATwelveCharacterLogicalNameListsItsQueries) {
  std::string filelist = inst.files().read("filelist.cfg");
  ASSERT_GE(filelist.size(), 3u * 128);
  const std::string logical = "ORDERSBYDATE";
  filelist.replace(2 * 128 + 74, 16, logical + std::string(16 - logical.size(), '\0'));
  inst.files().write("filelist.cfg", filelist);
  seed_catalogue("ORDERSBYDATF,other,OTHER.QDF\nORDERSBYDAT,short,SHORT.QDF\n");
  start({"sales"});
  ASSERT_TRUE(shows("+- Kept queries"));
  press({ESC});
  keep("kept", "KEPT1");
  EXPECT_EQ(file_when("KEPT1.QDF", kShipped), kShipped);
  EXPECT_NE(catalogue().find("3,ORDERSBYDATE,kept,KEPT1.QDF\n"), std::string::npos);
  quit();
  start({"sales"});
  ASSERT_TRUE(shows("+- Kept queries"));
  shows("kept");
  EXPECT_EQ(row_of("other"), -1) << term->screen_text();
  EXPECT_EQ(row_of("short"), -1) << term->screen_text();
  quit();
}

TEST_F(KeptQueryKeys, TheOverwritePromptCancelsOrRewrites) {
  inst.files().write("PRIOR.QDF", "old\r\n");
  start({"sales"});
  ASSERT_TRUE(shows("+- Kept queries"));
  press({ESC});
  // Without a query name the OK button does nothing.
  query_menu(4);
  ASSERT_TRUE(shows("+- Keep the query"));
  press({DOWN, DOWN, DOWN, ENTER});
  EXPECT_NE(row_of("+- Keep the query"), -1) << term->screen_text();
  EXPECT_EQ(catalogue(), "");
  press({ESC});
  keep("prior", "PRIOR");
  ASSERT_TRUE(shows("The file exists"));
  shows("PRIOR.QDF");
  // Cancel: the file keeps its bytes, nothing is catalogued, the keep screen stays.
  press({RIGHT, ENTER});
  term->settle(500, 5000);
  EXPECT_EQ(inst.files().read("PRIOR.QDF"), "old\r\n");
  EXPECT_EQ(catalogue(), "");
  EXPECT_NE(row_of("+- Keep the query"), -1) << term->screen_text();
  // OK again, then Overwrite.
  press({ENTER});
  ASSERT_TRUE(shows("The file exists"));
  press({ENTER});
  EXPECT_EQ(file_when("PRIOR.QDF", kShipped), kShipped);
  EXPECT_EQ(catalogue(), "1,ORDERS,prior,PRIOR.QDF\n");
  quit();
}

std::string golden(const std::string& name) {
  const char* source = std::getenv("QX_SOURCE");
  std::ifstream in(std::string(source ? source : ".") + "/tests/qxquery/golden/" + name,
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(KeptQueryKeys, ProgramSourceInEachFormToAFileTheScreenAndThePrinter) {
  start({"sales"});
  ASSERT_TRUE(shows("+- Kept queries"));
  press({ESC});
  for (int form = 0; form < 4; ++form) {
    SCOPED_TRACE(form);
    query_menu(3);
    ASSERT_TRUE(shows("+- Program source"));
    press({UP, UP, UP});
    for (int i = 0; i < form; ++i) press({DOWN});
    const std::string name = "FORM" + std::to_string(form);
    press({TAB, name, ENTER, DOWN, ENTER});
    const std::string expected = golden("form" + std::to_string(form) + ".qxs");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(file_when(name + ".QXS", expected), expected);
  }
  // "lst:" asks before printing; any key but Enter cancels.
  query_menu(3);
  ASSERT_TRUE(shows("+- Program source"));
  press({TAB, "lst: ", ENTER, DOWN, ENTER});
  ASSERT_TRUE(shows("Press Enter to print"));
  press({ESC});
  EXPECT_EQ(row_of("Press Enter to print"), -1) << term->screen_text();
  // "con:" shows the text in the output window (a trailing blank of the entry is not part of
  // the name); Esc leaves it.
  query_menu(3);
  ASSERT_TRUE(shows("+- Program source"));
  press({TAB, "con: ", ENTER, DOWN, ENTER});
  ASSERT_TRUE(shows("; body image"));
  shows("; selection page");
  press({ESC});
  EXPECT_EQ(row_of("; selection page"), -1) << term->screen_text();
  for (const char* stray : {"con:.QXS", "lst:.QXS", "con:", "lst:"})
    EXPECT_FALSE(inst.files().exists(stray)) << stray;
  quit();
}

TEST_F(KeptQueryKeys, WithoutTheCatalogueKeepAndLoadStayShut) {
  for (const char* name : kCatalogue) std::remove(inst.files().file(name).c_str());
  start({"sales"});
  shows("ORDNO");
  EXPECT_EQ(row_of("+- Kept queries"), -1) << term->screen_text();
  query_menu(4);
  EXPECT_EQ(row_of("+- Keep the query"), -1) << term->screen_text();
  press({ESC});
  query_menu(2);
  EXPECT_EQ(row_of("+- Kept queries"), -1) << term->screen_text();
  press({ESC});
  quit();
}

}  // namespace
}  // namespace qx::test
