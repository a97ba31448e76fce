// The query tool's controller and screen handlers on an object tree built as its UI program
// builds it (the ids, classes and handlers the tool relies on) over in-memory database files:
// the choice of the main file with its file, field and order lists, the file choice, print
// rows with their widths and start columns, criteria added and changed, the collection into
// the query tables, the width checks and runs to a file in each layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/isam/dbmsdev.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/uicolor.h"
#include "qxquery/qctrl.h"
#include "qxquery/qhandtab.h"
#include "qxquery/qopen.h"
#include "qxquery/qrun.h"
#include "qxquery/qsubs.h"
#include "qxquery/qui.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxquery/qtestrec.h"
#include "ui/item.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/uihooks.h"
#include "ui/uiops.h"

namespace qx {
namespace {

using test::FIX_HEADER_T;

// The texts the tool reads by number.
std::string text_of(int n) {
  switch (n) {
    case 0: return "QUERY";
    case 1: return "80";
    case 2: return "Field ";
    case 3: return "Record number";
    case 4: return "%s.TAG";
    case 5: return "Field %d";
    case 6: return "%d records";
    case 65: return ".QXS";
    case 66: return ".QDF";
    case 73: return "%s / %d bytes";
    default: return "";
  }
}

// One object of the tree: its handler name (empty: none), the built-in class it derives from,
// its parent's id (2 = the DESKTOP) and its items.
struct NODE_T {
  int id;
  const char* handler;
  int base;
  int parent;
  std::vector<std::string> items;
};

class QueryScreensTest : public test::EngineOnFakeFiles {
 protected:
  void SetUp() override {
    EngineOnFakeFiles::SetUp();
    register_dbms_device();
    qopen_free_memory = [] { return 32767; };
    ui_hooks_defaults();
    ui_ops_defaults();
    ui_settings_defaults();
    ASSERT_EQ(ui_startup(), 1);
    ASSERT_NE(create_desktop(), nullptr);
    build_tree();
    install_query_ui();
    // No terminal here: no key waits and no printer prompt reads one.
    query_ui.poll_key = nullptr;
    query_ui.printer_prompt = nullptr;
    query_controller = QUERY_CONTROLLER_T{};
    // Files: 1 CUST, 2 ORD whose CUSTNO relates to CUST, 3 HIDDEN (its display name begins
    // with "@"), 5 ITEM; entry 4 is free.
    fake.put("filelist.cfg",
             test::fixture_filelist({{1, "CUST", "Customers", "CUSTOMER"},
                                     {2, "ORD", "Orders", "ORDERS"},
                                     {3, "HID", "@hidden", "HID"},
                                     {5, "ITEM", "Items", "ITEM"}},
                                    6));
    ASSERT_EQ(filelist_open(), 1);
    FIX_HEADER_T cust;
    cust.fields = {{1, 4, FT_N, 0, 1}, {1, 10, FT_A, 0, 2}, {1, 5, FT_N, 1}};
    cust.indexes = {{{1}, {}}, {{2}, {}}};
    make_file("CUST", cust);
    FIX_HEADER_T ord;
    ord.fields = {{1, 4, FT_N, 0, 1}, {1, 4, FT_N, 0, 0, 1, 1}, {1, 40, FT_A}, {1, 8, FT_D},
                  {1, 4, FT_N, 0, 0, 0, 0, 0x08}};
    ord.indexes = {{{1}, {}}, {{2, 1}, {0, SEG_DESCENDING}}};
    make_file("ORD", ord);
    fake.put("ORD.TAG", "ORDNO\r\nCUSTOMER\r\n@SECRET\r\nDATE\r\nFLAGGED\r\n");
    const char* names[] = {"ADAMS", "JONES", "SMITH"};
    for (int i = 1; i <= 3; ++i) add(1, {std::to_string(i), names[i - 1], std::to_string(i * 10)});
    for (int i = 1; i <= 6; ++i) add(2, {std::to_string(i), std::to_string((i - 1) % 3 + 1), "x", ""});
    db_close_all();
  }
  void TearDown() override {
    FreeQueryTables();
    // As the tool ends: the reset, then every object destroyed.
    qsend_int(QO_CONTROLLER, QM_RESET);
    ui_shutdown();
    ui_release();
    ui_hooks_defaults();
    query_ui = QUERY_UI_T{};
    EngineOnFakeFiles::TearDown();
  }

  void build_tree() {
    std::vector<std::string> texts;
    for (int n = 0; n <= 73; ++n) texts.push_back(text_of(n));
    const std::vector<NODE_T> nodes = {
        {3, "", 3, 2, texts},
        {5, "QUERY_HANDLER", 2, 2, {}},
        {7, "", 3, 2, {""}},
        {9, "FILELIST_HANDLER", 2, 2, {}},
        {11, "", 6, 9, {}},
        {13, "KEEP_LOADER_HANDLER", 2, 2, {}},
        {15, "", 6, 13, {}},
        {18, "SAVE_HANDLER", 2, 2, {}},
        {19, "", 3, 18, {"0", "1", "2", "3"}},
        {20, "", 10, 18, {""}},
        {21, "", 3, 18, {"OK"}},
        {23, "KEEP_HANDLER", 2, 2, {}},
        {24, "", 10, 23, {"", ""}},
        {25, "", 3, 23, {"Replace"}},
        {26, "", 3, 23, {"OK"}},
        {29, "", 10, 2, {""}},
        {30, "", 3, 2, {"OK"}},
        {31, "PARAM_HANDLER", 2, 2, {}},
        {32, "", 3, 31, {"OK"}},
        {33, "", 10, 31, {""}},
        {34, "", 10, 31, {"80"}},
        {35, "", 3, 31, {"a", "b"}},
        {36, "FIELD_SCREEN_HANDLER", 2, 2, {}},
        {37, "", 3, 36, {"a"}},
        {38, "DBMS_DISPLAY_HANDLER", 6, 36, {}},
        {39, "FIELD_LIST_HANDLER", 6, 38, {}},
        {41, "PRINT_LIST_HANDLER", 6, 36, {}},
        {43, "", 3, 36, {"a", "b", "c", "d"}},
        {44, "SELECT_HANDLER", 2, 2, {}},
        {46, "SKIP_HANDLER", 6, 44, {"= equal", "> greater", "< less", "<>not", ">=at least",
                                     "<=at most", "[]contains"}},
        {47, "CRITERIA_HANDLER", 10, 44, {""}},
        {49, "SELECT_SCREEN_HANDLER", 2, 2, {}},
        {50, "", 3, 49, {"a"}},
        {51, "DBMS_DISPLAY_HANDLER", 6, 49, {}},
        {52, "FIELD_LIST_HANDLER", 6, 51, {}},
        {53, "SELECT_LIST_HANDLER", 6, 49, {}},
        {54, "", 3, 49, {"a", "b", "c"}},
        {55, "ORDER_SCREEN_HANDLER", 2, 2, {}},
        {56, "", 3, 55, {"a"}},
        {57, "", 6, 55, {}},
        {58, "", 3, 55, {"a", "b"}},
        {61, "", 3, 2, {"", ""}},
        {66, "", 3, 2, {"", ""}},
        {67, "ACTION_HANDLER", 3, 2, {"Query", "Build", "Output"}},
        {68, "PULLDOWN_HANDLER", 3, 67, {"New", "Choose", "Load", "Source", "Keep", "Quit"}},
        {69, "PULLDOWN_HANDLER", 3, 67, {"Print", "Criteria", "Order", "Title"}},
        {70, "PULLDOWN_HANDLER", 3, 67, {"Screen", "Printer", "File"}},
    };
    size_t next = 0;
    for (int id = 3; id <= 79; ++id) {
      const NODE_T* n = next < nodes.size() && nodes[next].id == id ? &nodes[next++] : nullptr;
      const int base = n ? n->base : 2;
      int cls = base;
      if (n && n->handler[0]) cls = create_class(find_query_handler(n->handler), base, 0, 0, 0);
      OBJECT_T* parent = live_object(n ? n->parent : 2);
      OBJECT_T* o = create_object(parent, base == 2 ? 40 : 76, cls, "O", 0, 0, 0);
      ASSERT_EQ(o->id, id);
      if (n && !n->items.empty()) {
        MENU_OBJECT_T* m = reinterpret_cast<MENU_OBJECT_T*>(o);
        for (const std::string& t : n->items) insert_item(m, m->item_count, 0, t.c_str());
      }
    }
    qsend_int(QO_PRINT_LIST, 31, 2);  // check boxes mark on their own
    ASSERT_FALSE(error_pending()) << error_number();
  }

  void make_file(const std::string& root, FIX_HEADER_T h) {
    h.logical = root;
    h.fields = test::laid_out(h.fields);
    ASSERT_TRUE(test::make_data_file(root, h));
  }

  void add(int n, const std::vector<std::string>& values) { test::add_query_record(n, values); }

  static std::vector<std::string> texts(int id) {
    std::vector<std::string> v;
    for (int i = 0; i < item_count(id); ++i) v.push_back(item_text(id, i));
    return v;
  }
  static std::vector<int32_t> values(int id) {
    std::vector<int32_t> v;
    for (int i = 0; i < item_count(id); ++i) v.push_back(item_value(id, i));
    return v;
  }

  void choose(int f) {
    qsend_int(QO_CONTROLLER, QM_CHOOSE_MAIN, f);
    ASSERT_FALSE(error_pending()) << error_number();
  }
};

TEST_F(QueryScreensTest, ChoosingTheMainFileFillsTheFileFieldAndOrderLists) {
  choose(2);
  EXPECT_EQ(query_controller.main_file, 2);
  EXPECT_EQ(query_controller.main_file_name, "Orders");
  EXPECT_EQ(query_controller.field_list_count, 2);
  // Files in number order by logical name, in both file lists.
  EXPECT_EQ(texts(QO_PRINT_FILES), (std::vector<std::string>{"CUSTOMER", "ORDERS"}));
  EXPECT_EQ(values(QO_PRINT_FILES), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(texts(QO_SELECT_FILES), texts(QO_PRINT_FILES));
  // Without CUST.TAG every field is named by text 5.
  EXPECT_EQ(texts(QO_PRINT_FIELDS),
            (std::vector<std::string>{"Record number", "Field 1", "Field 2", "Field 3"}));
  // ORD.TAG names the fields; "@SECRET" and the field flagged with bit 3 are left out, and
  // the lines after them still belong to their own fields.
  qsend_int(QO_PRINT_FILES, 14, 1);
  EXPECT_EQ(texts(QO_PRINT_FIELDS),
            (std::vector<std::string>{"Record number", "ORDNO", "CUSTOMER", "DATE"}));
  EXPECT_EQ(values(QO_PRINT_FIELDS), (std::vector<int32_t>{0, 1, 2, 4}));
  // The criteria screen's lists show the same files' fields.
  qsend_int(QO_SELECT_FILES, 14, 1);
  EXPECT_EQ(texts(QO_SELECT_FIELDS), texts(QO_PRINT_FIELDS));
  qsend_int(QO_PRINT_FILES, 14, 0);
  EXPECT_EQ(texts(QO_PRINT_FIELDS)[1], "Field 1");
  EXPECT_EQ(texts(QO_SELECT_FIELDS)[1], "ORDNO");
  // The order list: record-number order, then each index by its segments' names.
  EXPECT_EQ(texts(QO_ORDER_LIST),
            (std::vector<std::string>{"Record number", "ORDNO", "CUSTOMER, -ORDNO"}));
  EXPECT_EQ(values(QO_ORDER_LIST), (std::vector<int32_t>{0, 1, 2}));
  // The status line: text 73 with the main file's display name and the free memory.
  EXPECT_EQ(item_text(QO_STATUS, 0).rfind("Orders / ", 0), 0u) << item_text(QO_STATUS, 0);
  // The list pair converts a list id into file and field.
  qsend_int(QO_PRINT_FILES, 1049, 1 << 8 | 3);
  EXPECT_EQ(qsend_int(QO_PRINT_FILES, 1052, 1 << 8 | 3), 2 << 8 | 4);
  EXPECT_EQ(mv_string(qsend(QO_PRINT_FILES, 1056, mv_int(2), mv_int(4))), std::string("DATE"));
  EXPECT_EQ(mv_string(qsend(QO_PRINT_FILES, 1056, mv_int(2), mv_int(3))), std::string("Field 3"));

  // A reset frees the lists and closes the files.
  qsend_int(QO_CONTROLLER, QM_RESET);
  EXPECT_EQ(query_controller.main_file, 0);
  EXPECT_EQ(query_controller.field_list_count, 0);
  EXPECT_EQ(item_count(QO_PRINT_FILES), 0);
  EXPECT_EQ(item_count(QO_PRINT_FIELDS), 0);
  EXPECT_EQ(open_file_block(2), nullptr);
  EXPECT_EQ(item_text(QO_KEEP_ENTRIES, 1), "QUERY");
}

TEST_F(QueryScreensTest, TheFileChoiceListsEntriesInOrderOnce) {
  qsend_int(QO_FILE_CHOICE, 157);
  EXPECT_EQ(texts(QO_FILE_CHOICE_LIST),
            (std::vector<std::string>{"Customers", "Orders", "Items"}));
  EXPECT_EQ(values(QO_FILE_CHOICE_LIST), (std::vector<int32_t>{1, 2, 5}));
  qsend_int(QO_FILE_CHOICE_LIST, 58, 0);
  qsend_int(QO_FILE_CHOICE, 157);
  EXPECT_EQ(item_count(QO_FILE_CHOICE_LIST), 2);
  // Choosing one opens it as the main file.
  qsend_int(QO_FILE_CHOICE_LIST, 14, 0);
  qsend_int(QO_FILE_CHOICE, 1042);
  EXPECT_EQ(query_controller.main_file, 2);
}

TEST_F(QueryScreensTest, PrintRowsTakeWidthsAndStartColumns) {
  choose(2);
  qsend_int(QO_PRINT_FILES, 14, 1);
  // ORDNO (N4: 9 + 1), CUSTOMER (N4, name of 8: 10), DATE (D: 10 + 1).
  for (int field_item : {1, 2, 3}) {
    qsend_int(QO_PRINT_FIELDS, 14, field_item);
    EXPECT_EQ(qsend_int(QO_FIELD_SCREEN, 1032), 0);
  }
  ASSERT_EQ(item_count(QO_PRINT_LIST), 15);
  auto column = [](int r, int k) { return item_text(QO_PRINT_LIST, 5 * r + k); };
  EXPECT_EQ(column(0, 0), "ORDNO");
  EXPECT_EQ(column(0, 4), "10");
  EXPECT_EQ(column(1, 4), "10");
  EXPECT_EQ(column(2, 4), "11");
  EXPECT_EQ(column(0, 3), "1");
  EXPECT_EQ(column(1, 3), "11");
  EXPECT_EQ(column(2, 3), "21");
  // The total box is enabled for N fields only.
  EXPECT_EQ(qsend_int(QO_PRINT_LIST, 36, 1), 0);
  EXPECT_EQ(qsend_int(QO_PRINT_LIST, 36, 11), 1);
  // A new line at the third row restarts it at column 1.
  qsend_int(QO_PRINT_LIST, 38, 12, 1);
  qsend_int(QO_FIELD_SCREEN, 1031);
  EXPECT_EQ(column(2, 3), "1");
  // Deleting the first row moves the rest up and recomputes their columns.
  qsend_int(QO_PRINT_LIST, 14, 0);
  qsend_int(QO_FIELD_SCREEN, 1033);
  ASSERT_EQ(item_count(QO_PRINT_LIST), 10);
  EXPECT_EQ(column(0, 0), "CUSTOMER");
  EXPECT_EQ(column(0, 3), "1");
  EXPECT_EQ(column(1, 3), "1");
  // A width typed outside 1..32767 becomes 1 with error 17 on the bottom line.
  set_item_text(QO_PRINT_LIST, 4, "40000");
  qsend_int(QO_PRINT_LIST, 146, 4, 1);
  qsend_int(QO_PRINT_LIST, 1081);
  EXPECT_EQ(column(0, 4), "1");
}

TEST_F(QueryScreensTest, CollectingWrapsWideFieldsAndKeepsTheLongestLine) {
  choose(2);
  qsend_int(QO_PRINT_FILES, 14, 1);
  for (int field_item : {1, 2}) {
    qsend_int(QO_PRINT_FIELDS, 14, field_item);
    qsend_int(QO_FIELD_SCREEN, 1032);
  }
  set_item_text(QO_PRINT_LIST, 4, "40");
  set_item_text(QO_PRINT_LIST, 9, "45");
  qsend_int(QO_CONTROLLER, QM_COLLECT, 0);
  ASSERT_EQ(query.print_count, 2);
  EXPECT_EQ(query.print[0].flags & PF_LINE_FLAGS, 0);
  EXPECT_EQ(query.print[1].flags & PF_LINE_FLAGS, PF_WRAPPED);
  EXPECT_EQ(query.print[1].file, 2);
  EXPECT_EQ(query.print[1].field, 2);
  EXPECT_EQ(item_value(QO_WIDTH, 0), 45);
  FreeQueryTables();
  // A print width above the line width is cut to it.
  set_item_text(QO_PRINT_LIST, 9, "500");
  qsend_int(QO_CONTROLLER, QM_COLLECT, 0);
  EXPECT_EQ(query.print[1].width, 80);
}

TEST_F(QueryScreensTest, CriteriaAreAddedChangedInPlaceAndDeleted) {
  choose(2);
  qsend_int(QO_SELECT_FILES, 14, 1);
  qsend_int(QO_SELECT_FIELDS, 14, 2);  // CUSTOMER
  qsend_int(QO_SELECT_SCREEN, 1043);
  qsend_int(QO_OPERATORS, 14, 4);
  set_item_text(QO_VALUE_ENTRY, 0, "2");
  qsend_int(QO_SELECT_SCREEN, 1034);
  qsend_int(QO_SELECT_FIELDS, 14, 1);  // ORDNO
  qsend_int(QO_OPERATORS, 14, 0);
  set_item_text(QO_VALUE_ENTRY, 0, "5");
  qsend_int(QO_SELECT_SCREEN, 1034);
  EXPECT_EQ(texts(QO_CRITERIA_LIST), (std::vector<std::string>{"CUSTOMER >= 2", "ORDNO =  5"}));
  const int32_t first = item_value(QO_CRITERIA_LIST, 0);
  EXPECT_EQ(first & 0xFFFF, 1 << 8 | 2);
  EXPECT_EQ((first >> 16) & 0xFF, 4);
  EXPECT_EQ(uint32_t(first) >> 24, 12u);
  // Changing the first criterion writes the change into that item, which stays current.
  qsend_int(QO_CRITERIA_LIST, 14, 0);
  qsend_int(QO_SELECT_SCREEN, 1058);
  EXPECT_EQ(item_text(QO_VALUE_ENTRY, 0), "2");
  EXPECT_EQ(current_item(QO_OPERATORS), 4);
  set_item_text(QO_VALUE_ENTRY, 0, "3");
  qsend_int(QO_SELECT_SCREEN, 1034);
  EXPECT_EQ(texts(QO_CRITERIA_LIST), (std::vector<std::string>{"CUSTOMER >= 3", "ORDNO =  5"}));
  EXPECT_EQ(current_item(QO_CRITERIA_LIST), 0);
  // The criteria go into the tables with their value texts, fields and modes.
  qsend_int(QO_CONTROLLER, QM_COLLECT, 0);
  ASSERT_EQ(query.select_count, 2);
  EXPECT_EQ(query.select[0].field, 2);
  EXPECT_EQ(query.select[0].mode, QM_GREATER_EQUAL);
  EXPECT_EQ(query.select[1].field, 1);
  FreeQueryTables();
  qsend_int(QO_SELECT_SCREEN, 1035);
  EXPECT_EQ(texts(QO_CRITERIA_LIST), (std::vector<std::string>{"ORDNO =  5"}));
  // A number field refuses the contains operator and letters in its value.
  qsend_int(QO_CRITERION_PANEL, 157);
  EXPECT_EQ(qsend_int(QO_OPERATORS, 36, 6), 1);
  EXPECT_EQ(qsend_int(QO_OPERATORS, 144, 5, 6), 5);
}

TEST_F(QueryScreensTest, LineWidthLimits) {
  struct Case { const char* text; int answer; };
  const Case cases[] = {{"32766", 0}, {"32767", 1}, {"1", 0}, {"0", 1}, {"70000", 1}, {"-3", 1}};
  for (const Case& c : cases) {
    set_item_text(QO_WIDTH, 0, c.text);
    EXPECT_EQ(qsend_int(QO_PARAM_SCREEN, 1237), c.answer) << c.text;
    clear_error();
  }
}

TEST_F(QueryScreensTest, ARunToAFileWritesTheChosenFields) {
  choose(2);
  qsend_int(QO_PRINT_FILES, 14, 1);
  for (int field_item : {1, 2}) {
    qsend_int(QO_PRINT_FIELDS, 14, field_item);
    qsend_int(QO_FIELD_SCREEN, 1032);
  }
  qsend_int(QO_SELECT_FILES, 14, 1);
  qsend_int(QO_SELECT_FIELDS, 14, 2);
  qsend_int(QO_SELECT_SCREEN, 1043);
  set_item_text(QO_VALUE_ENTRY, 0, "3");
  qsend_int(QO_SELECT_SCREEN, 1034);
  qsend_int(QO_ORDER_LIST, 14, 2);  // CUSTOMER, -ORDNO
  qsend(QO_CONTROLLER, QM_OUTPUT_RUN, mv_int(2), mv_text("OUT.TXT"));
  EXPECT_FALSE(error_pending()) << error_number();
  std::string out;
  ASSERT_TRUE(fake.get("OUT.TXT", &out));
  if (!out.empty() && out.back() == '\x1a') out.pop_back();
  // Both orders of customer 3, the higher order number first; no total, so no count line.
  EXPECT_EQ(out, "6,3\r\n3,3\r\n");
  EXPECT_EQ(item_text(QO_RUN_COUNTS, 1), "2");
}


TEST_F(QueryScreensTest, EachLayoutToAFile) {
  choose(2);
  qsend_int(QO_PRINT_FILES, 14, 1);
  for (int field_item : {1, 2}) {
    qsend_int(QO_PRINT_FIELDS, 14, field_item);
    qsend_int(QO_FIELD_SCREEN, 1032);
  }
  qsend_int(QO_PRINT_LIST, 38, 6, 1);  // CUSTOMER totalled
  set_item_text(QO_TITLE, 0, "Orders");
  set_item_text(QO_WIDTH, 0, "30");
  qsend_int(QO_ORDER_LIST, 14, 1);
  // The same rule and total after every layout; the columns have the title centred in the
  // line width, headings right-aligned for N fields, and the page end FF LF.
  const std::string totals = "          --------- \r\n                 12 \r\n6 records\r\n";
  const std::string golden[4] = {
      "            Orders\r\n\r\n    ORDNO  CUSTOMER \r\n"
      "        1         1 \r\n        2         2 \r\n        3         3 \r\n"
      "        4         1 \r\n        5         2 \r\n        6         3 \r\n" +
          totals + "\f\n",
      "1\r\n1\r\n2\r\n2\r\n3\r\n3\r\n4\r\n1\r\n5\r\n2\r\n6\r\n3\r\n" + totals,
      "1,1\r\n2,2\r\n3,3\r\n4,1\r\n5,2\r\n6,3\r\n" + totals,
      "1 1 \r\n2 2 \r\n3 3 \r\n4 1 \r\n5 2 \r\n6 3 \r\n" + totals,
  };
  for (int layout = 0; layout < 4; ++layout) {
    const std::string name = "OUT" + std::to_string(layout) + ".TXT";
    qsend(QO_CONTROLLER, QM_OUTPUT_RUN, mv_int(layout), mv_text(name.c_str()));
    std::string out;
    ASSERT_TRUE(fake.get(name, &out)) << name;
    if (!out.empty() && out.back() == '\x1a') out.pop_back();
    EXPECT_EQ(out, golden[layout]) << "layout " << layout;
  }
}

// Keeping, listing and loading queries through the catalogue QUERY (logical name, query name,
// definition file; index 1 on the names and the record number).
class KeptQueryTest : public QueryScreensTest {
 protected:
  void SetUp() override {
    QueryScreensTest::SetUp();
    FIX_HEADER_T cat;
    cat.fields = {{1, 15, FT_A, 0, 1}, {1, 30, FT_A}, {1, 80, FT_A}};
    cat.indexes = {{{1, 2, 0}, {}}};
    make_file("QUERY", cat);
    query_controller.catalogue_present = 1;
    query_ui.overwrite_prompt = [](const char*) { return overwrite_answer; };
    overwrite_answer = 0;
  }

  // The query of the run test: ORDNO and CUSTOMER printed, CUSTOMER = "  3" (blanks kept).
  void build_query() {
    choose(2);
    qsend_int(QO_PRINT_FILES, 14, 1);
    for (int field_item : {1, 2}) {
      qsend_int(QO_PRINT_FIELDS, 14, field_item);
      qsend_int(QO_FIELD_SCREEN, 1032);
    }
    qsend_int(QO_PRINT_LIST, 38, 7, 1);  // CUSTOMER starts a line
    qsend_int(QO_FIELD_SCREEN, 1031);
    qsend_int(QO_SELECT_FILES, 14, 1);
    qsend_int(QO_SELECT_FIELDS, 14, 2);
    qsend_int(QO_SELECT_SCREEN, 1043);
    set_item_text(QO_VALUE_ENTRY, 0, "  3");
    qsend_int(QO_SELECT_SCREEN, 1034);
    qsend_int(QO_ORDER_LIST, 14, 2);
    set_item_text(QO_TITLE, 0, "Orders");
  }

  int keep(const char* name, const char* file, bool replace) {
    set_item_text(QO_KEEP_ENTRIES, 0, name);
    set_item_text(QO_KEEP_ENTRIES, 1, file);
    qsend_int(25, 38, 0, replace);
    return qsend_int(QO_CONTROLLER, QM_KEEP);
  }

  std::string run_output() {
    qsend(QO_CONTROLLER, QM_OUTPUT_RUN, mv_int(2), mv_text("OUT.TXT"));
    std::string out;
    fake.get("OUT.TXT", &out);
    return out;
  }

  // The catalogue's records as "logical|query|file", in record-number order.
  std::vector<std::string> catalogue() {
    std::vector<std::string> v;
    EXPECT_EQ(db_open_as(9, "QUERY", 1, 4, 4), 0);
    for (bool ok = db_find(9, 0, FIND_GE); ok; ok = db_find(9, 0, FIND_GT)) {
      std::string r;
      for (int m = 1; m <= 3; ++m) {
        char b[100] = {};
        get_field_text(9, m, b, sizeof b);
        std::string t(b);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        r += (m > 1 ? "|" : "") + t;
      }
      v.push_back(r);
    }
    clear_error();
    db_close(9);
    return v;
  }

  static int overwrite_answer;
};
int KeptQueryTest::overwrite_answer = 0;

TEST_F(KeptQueryTest, KeepListLoadAndReplace) {
  build_query();
  const std::string by_keys = run_output();
  EXPECT_EQ(by_keys, "6,3\r\n3,3\r\n");
  ASSERT_EQ(keep("sales", "SALES.ANY", false), 1);
  EXPECT_EQ(query.print, nullptr);  // the tables are freed
  std::string def;
  ASSERT_TRUE(fake.get("SALES.QDF", &def));
  if (!def.empty() && def.back() == '\x1a') def.pop_back();
  EXPECT_EQ(def,
            "|2|\r\n|2|\r\n|2|2|1|\r\n  3\r\n\r\n|2|1|10|0|0|0|\r\n|2|2|10|0|1|0|\r\n\r\n"
            "Orders\r\n|80|\r\n");
  EXPECT_EQ(catalogue(), (std::vector<std::string>{"ORDERS|sales|SALES.QDF"}));

  // A query of another main file is not listed for this one.
  qsend_int(QO_CONTROLLER, QM_RESET);
  choose(1);
  qsend_int(QO_PRINT_FIELDS, 14, 1);
  qsend_int(QO_FIELD_SCREEN, 1032);
  ASSERT_EQ(keep("names", "NAMES", false), 1);
  qsend_int(QO_CONTROLLER, QM_RESET);
  choose(2);
  EXPECT_EQ(qsend_int(QO_LOAD_SCREEN, 157), 0);
  EXPECT_EQ(texts(QO_KEPT_LIST), (std::vector<std::string>{"sales"}));
  EXPECT_EQ(values(QO_KEPT_LIST), (std::vector<int32_t>{1}));

  // Loading from the list replays the query: the same output as the query built by keys.
  qsend_int(QO_KEPT_LIST, 14, 0);
  qsend_int(QO_LOAD_SCREEN, 1042);
  EXPECT_FALSE(error_pending()) << error_number();
  EXPECT_EQ(query_controller.loaded_record, 1);
  EXPECT_EQ(item_count(QO_KEPT_LIST), 0);  // the load screen closed
  EXPECT_EQ(texts(QO_CRITERIA_LIST), (std::vector<std::string>{"CUSTOMER =    3"}));
  EXPECT_EQ(item_text(QO_TITLE, 0), "Orders");
  EXPECT_EQ(run_output(), by_keys);

  // The keep screen offers the replace box only after a load; replacing keeps one record.
  EXPECT_EQ(qsend_int(QO_KEEP_SCREEN, 157), 0);
  EXPECT_EQ(qsend_int(QO_KEEP_REPLACE, 36, 0), 0);
  EXPECT_NE(qsend_int(QO_KEEP_REPLACE, 37, 0), 0);
  ASSERT_EQ(keep("sales2", "SALES", true), 1);
  EXPECT_EQ(catalogue(),
            (std::vector<std::string>{"ORDERS|sales2|SALES.QDF", "CUSTOMER|names|NAMES.QDF"}));
  // Without the replace box the overwrite prompt is asked: cancel leaves the file and the
  // screen; overwrite keeps a second record.
  build_query();
  overwrite_answer = 1;
  fake.put("SALES.QDF", "old");
  EXPECT_EQ(keep("sales", "SALES", false), 0);
  EXPECT_EQ(query.print, nullptr);
  ASSERT_TRUE(fake.get("SALES.QDF", &def));
  EXPECT_EQ(def, "old");
  overwrite_answer = 0;
  build_query();
  EXPECT_EQ(keep("sales", "SALES", false), 1);
  EXPECT_EQ(catalogue().size(), 3u);
  qsend_int(QO_CONTROLLER, QM_RESET);
  EXPECT_EQ(query_controller.loaded_record, 0);
}

TEST_F(KeptQueryTest, LoadsByNameAndRefusesDamagedDefinitions) {
  build_query();
  ASSERT_EQ(keep("sales", "SALES", false), 1);
  qsend_int(QO_CONTROLLER, QM_RESET);
  // A load by name (the command line) takes any extension and remembers no record.
  EXPECT_EQ(LoadQueryDefinition("sales.txt"), 1);
  EXPECT_EQ(query_controller.main_file, 2);
  EXPECT_EQ(query_controller.loaded_record, 0);
  EXPECT_EQ(item_count(QO_PRINT_LIST), 10);
  EXPECT_EQ(LoadQueryDefinition("NONE"), 0);
  EXPECT_EQ(error_number(), 33);
  clear_error();

  std::string good;
  ASSERT_TRUE(fake.get("SALES.QDF", &good));
  struct Case {
    const char* what;
    std::string from, to;
  };
  const Case cases[] = {
      {"main file out of range", "|2|\r\n|2|", "|0|\r\n|2|"},
      {"a blank in a number line", "|2|2|1|", "|2| 2|1|"},
      {"a field the lists do not offer", "|2|2|1|", "|2|3|1|"},
      {"a file the lists do not offer", "|2|1|10|", "|5|1|10|"},
      {"a flag of 2", "|2|2|10|0|1|0|", "|2|2|10|0|2|0|"},
      {"a width of 0", "|2|1|10|", "|2|1|0|"},
      {"no line width", "Orders\r\n|80|\r\n", "Orders\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    const size_t at = bad.find(c.from);
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, c.from.size(), c.to);
    fake.put("BAD.QDF", bad);
    EXPECT_EQ(LoadQueryDefinition("BAD"), 0);
    EXPECT_EQ(error_number(), 33);
    EXPECT_EQ(item_count(QO_PRINT_LIST), 0);  // the query is reset
    EXPECT_EQ(item_count(QO_CRITERIA_LIST), 0);
    clear_error();
  }
  // A main file that does not open loads nothing.
  std::string other = good;
  other.replace(0, 3, "|4|");
  fake.put("OTHER.QDF", other);
  EXPECT_EQ(LoadQueryDefinition("OTHER"), 0);
  EXPECT_EQ(item_count(QO_PRINT_LIST), 0);
  clear_error();
}

TEST_F(QueryScreensTest, TheProgramSourceScreenWritesTheChosenForm) {
  EXPECT_EQ(qsend_int(QO_SOURCE_SCREEN, 157), 1);  // no query yet
  choose(2);
  EXPECT_EQ(qsend_int(QO_SOURCE_SCREEN, 157), 0);
  qsend_int(QO_PRINT_FILES, 14, 1);
  qsend_int(QO_PRINT_FIELDS, 14, 1);
  qsend_int(QO_FIELD_SCREEN, 1032);
  set_item_text(QO_SOURCE_NAME, 0, "");
  qsend_int(QO_SOURCE_SCREEN, 1235);
  EXPECT_EQ(qsend_int(QO_SOURCE_OK, 36, 0), 1);
  // OK with a name that fails the rule writes nothing.
  qsend_int(QO_SOURCE_SCREEN, 1028);
  EXPECT_FALSE(fake.exists(".QXS"));
  set_item_text(QO_SOURCE_NAME, 0, "PROG");
  qsend_int(QO_SOURCE_SCREEN, 1235);
  EXPECT_EQ(qsend_int(QO_SOURCE_OK, 36, 0), 0);
  qsend_int(QO_SOURCE_FORM, 14, 2);
  qsend_int(QO_SOURCE_SCREEN, 1028);
  EXPECT_EQ(query.print, nullptr);
  // Text 65 is appended to a name without "."; form 2 writes ORDNO's window after "_@".
  std::string out;
  ASSERT_TRUE(fake.get("PROG.QXS", &out));
  EXPECT_NE(out.find("\r\n_@________.\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ORDERS"), std::string::npos) << out;
}

TEST_F(KeptQueryTest, WithoutTheCatalogueKeepAndLoadStayShut) {
  query_controller.catalogue_present = 0;
  build_query();
  EXPECT_EQ(qsend_int(QO_KEEP_SCREEN, 157), 1);
  EXPECT_EQ(qsend_int(QO_LOAD_SCREEN, 157), 1);
}

TEST_F(QueryScreensTest, ADateCriterionThatDoesNotConvertRunsNothing) {
  choose(2);
  qsend_int(QO_PRINT_FILES, 14, 1);
  qsend_int(QO_PRINT_FIELDS, 14, 1);
  qsend_int(QO_FIELD_SCREEN, 1032);
  qsend_int(QO_SELECT_FILES, 14, 1);
  qsend_int(QO_SELECT_FIELDS, 14, 3);  // DATE
  qsend_int(QO_SELECT_SCREEN, 1043);
  set_item_text(QO_VALUE_ENTRY, 0, "45/13/99");
  qsend_int(QO_SELECT_SCREEN, 1034);
  qsend(QO_CONTROLLER, QM_OUTPUT_RUN, mv_int(2), mv_text("DATES.TXT"));
  std::string out;
  EXPECT_FALSE(fake.get("DATES.TXT", &out)) << out;
  EXPECT_EQ(query.records_read, 0);
}

}  // namespace
}  // namespace qx
