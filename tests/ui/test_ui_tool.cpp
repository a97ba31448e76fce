// A tool's UI program loaded and its start-up lines run over the object system: classes bound
// by handler name, the sends of start-up lines typed by the message descriptors, the operand
// reader's classes and faults, texts by number from items and from text pages, and the help
// history ring.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/fieldedt.h"
#include "lib/keytab.h"
#include "lib/termlist.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tools/vrx/vrxasm.h"
#include "ui/handlers.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/uihooks.h"
#include "ui/uiops.h"
#include "ui/util.h"
#include "ui/utilhelp.h"

namespace qx::test {
namespace {

// What the probe handler received: message, both arguments as integers or texts.
struct Probe {
  int object, message;
  int32_t a1, a2;
  std::string t1, t2;
};
std::vector<Probe> probes;

MsgValue PROBE_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if ((m >= 500 && m < 1200) || m == 116 || m == 406) {
    probes.push_back({o->id, m, mv_long(a1), mv_long(a2), a1.kind == MV_TEXT ? a1.text : "",
                      a2.kind == MV_TEXT ? a2.text : ""});
    return mv_int(m + 1);
  }
  // The record size comes from the parent class; the rest is answered quietly.
  return m == 337 ? ui_pass_to_parent(PROBE_HANDLER, o, m, a1, a2) : mv_int(0);
}

const UI_HANDLER_NAME_T kNames[] = {
    {"MENU_HANDLER", TOOL_MENU_HANDLER},
    {"HELP_HANDLER", TOOL_HELP_HANDLER},
    {"ATOM_HANDLER", UNSUPPORTED_HANDLER},
    {"PROBE_HANDLER", PROBE_HANDLER},
    {nullptr, NULL_HANDLER},
};

class UiToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_init();
    fake.install();
    file_pool_init();
    clear_error();
    ui_hooks_defaults();
    ui_ops_defaults();
    terminal.fill_char = '.';
    probes.clear();
    set_tool_handler_names(kNames);
  }
  void TearDown() override {
    ui_release();
    close_ui_program_file();
    free_ui_buffers();
    clear_error();
    ui_hooks_defaults();
    set_tool_handler_names(nullptr);
    fake.uninstall();
  }
  void put_program(const std::string& name, const std::string& source, bool unchecked = false) {
    std::vector<uint8_t> out;
    std::string errors;
    ASSERT_TRUE(vrx::assemble(source, out, errors, unchecked)) << errors;
    fake.put(name + ".VRX", std::string(out.begin(), out.end()));
  }
  plat::FakeFiles fake;
};

const char kHead[] =
    "program TOOLTEST \"tool test\"\n"
    "tool qxquery\n"
    "string WORD 10 \"hello\"\n"
    "textpage texts 12\n"
    "|first\n"
    "|second\n"
    "endpage\n"
    "obj.section 1\n"
    "obj.create [\".TEXTS\", 3, 0, 1, 0]\n"
    "obj.items 2\n"
    "obj.item 0, \"text zero\"\n"
    "obj.item 0, \"text one\"\n"
    "obj.enditems\n"
    "obj.end\n"
    "obj.class %20, [0, 0, 0, \"probe_handler\"]\n"
    "obj.create [\".PROBE\", %20, 0, 2, 0]\n"
    "obj.end\n";

TEST_F(UiToolTest, StartUpLinesBindAndSend) {
  // 406 packs arguments 1 and 3 (a negative argument 1 stays in the low word); 116 takes
  // two strings, each its own; 501, 461 and 0 have no descriptor; 1099 stores nothing.
  put_program("TOOLTEST", std::string(kHead) +
                              "move 7, %30\n"
                              "obj.send 4, [406, -2, 7, 5]\n"
                              "obj.send 4, [116, \"first\", \"second\"]\n"
                              "obj.send 4, [501, \"first\", \"second\"]\n"
                              "obj.sendr 4, [502, 5, 6, %31]\n"
                              "obj.send 4, [0, 1, 2]\n"
                              "obj.send 4, [461, 1, 2]\n");
  ASSERT_EQ(load_ui_program("TOOLTEST"), 1) << error_number();
  EXPECT_FALSE(error_pending()) << error_number();
  EXPECT_EQ(ui_intvar[30], 7);
  const CLASS_T* probe_class = class_record(ui_intvar[20]);
  ASSERT_NE(probe_class, nullptr);
  EXPECT_EQ(probe_class->handler, PROBE_HANDLER);  // the lower-case name bound
  EXPECT_STREQ(UiText(0), "text zero");
  EXPECT_STREQ(UiText(1), "text one");
  EXPECT_STREQ(UiText(9), "");  // a missing item is the empty text
  EXPECT_STREQ(ui_program.name, "TOOLTEST");
  // Messages above the descriptor table are sent with both arguments 0.
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[0].message, 406);
  EXPECT_EQ(uint32_t(probes[0].a1), 0x0005FFFEu);
  EXPECT_EQ(probes[0].a2, 7);
  EXPECT_EQ(probes[1].message, 116);
  EXPECT_EQ(probes[1].t1, "first");
  EXPECT_EQ(probes[1].t2, "second");
  EXPECT_EQ(probes[2].message, 501);
  EXPECT_EQ(probes[2].a1, 0);
  EXPECT_EQ(probes[2].t1, "");
  EXPECT_EQ(probes[3].message, 502);
  EXPECT_EQ(ui_intvar[31], 0);  // 1099 stored no result
}

TEST_F(UiToolTest, OtherCommandsAreError53AndTheRestRuns) {
  put_program("EXTRA", std::string(kHead) + "stop\nmove 9, %32\nunchecked\n", true);
  ASSERT_EQ(load_ui_program("EXTRA"), 1);
  EXPECT_EQ(error_number(), 53);
  EXPECT_EQ(ui_intvar[32], 9);
}

TEST_F(UiToolTest, StoresOutsideTheVariablesAreRefused) {
  // A class id that cannot be stored makes no class; a 134 into variable 400 writes nothing.
  put_program("STORE", std::string(kHead) + "obj.class %400, [0, 0, 0, \"probe_handler\"]\nunchecked\n",
              true);
  int classes_before = 0;
  ASSERT_EQ(load_ui_program("STORE"), 1);
  EXPECT_EQ(error_number(), 91);
  for (int c = 0; c < class_table.count; ++c) classes_before += class_in_use(c);
  EXPECT_EQ(classes_before, BUILTIN_CLASSES + 1);  // only the probe class of the head
}

TEST_F(UiToolTest, GetargcClasses) {
  put_program("ARGS", std::string(kHead));
  ASSERT_EQ(load_ui_program("ARGS"), 1);
  ui_intvar[5] = 1234;
  struct Case {
    uint8_t operand[3];
    int wanted;
    int32_t integer;
    const char* text;
    int error;
  } cases[] = {
      {{0, 0, 0x00}, UI_VT_STRING, 0, "", 0},         // nothing
      {{42, 0, 0x37}, UI_VT_INTEGER, 42, "", 0},      // immediate
      {{5, 0, 0x38}, UI_VT_INTEGER, 1234, "", 0},     // variable 5
      {{0x80, 0x01, 0x38}, UI_VT_INTEGER, 0, "", 0},  // variable 384: 0
      {{0xF0, 0xFF, 0x05}, UI_VT_STRING, 0, "", 35},  // a string outside the data area
  };
  for (const Case& c : cases) {
    clear_error();
    EXPECT_EQ(getargc(c.operand, c.wanted), c.integer);
    EXPECT_STREQ(ui_value_buffer, c.text);
    EXPECT_EQ(error_number(), c.error);
  }
  // A negative variable number is a key code: its key number.
  uint8_t key[3] = {0, 0, 0x38};
  put_le16(key, uint16_t(0x8000 | 0x1B));
  EXPECT_EQ(getargc(key, UI_VT_INTEGER), key_logical(0x1B));
}

TEST_F(UiToolTest, TextPageTexts) {
  put_program("TEXTS", std::string(kHead));
  std::string bytes;
  ASSERT_TRUE(fake.get("TEXTS.VRX", &bytes));
  ASSERT_EQ(load_ui_program("TEXTS"), 1);
  EXPECT_STREQ(get_ui_text(0x0000), "first");
  EXPECT_STREQ(get_ui_text(0x0001), "second");
  EXPECT_STREQ(get_ui_text(0x0002), "");  // a record past the file
  EXPECT_STREQ(get_ui_text(0x5000), "");  // a page past the table
  // The stored record "0Xabc." gives "abc"; "0X" alone is empty; blanks are empty.
  const uint8_t* page = ui_page_record(1);
  size_t at = size_t(get_le16(page)) * 128, record = size_t(page[15]) + 1;
  close_ui_program_file();
  for (auto [stored, expected] : std::vector<std::pair<std::string, std::string>>{
           {"0Xabc.", "abc"}, {"0X.", ""}, {"  ", ""}, {"Plain..", "Plain."}}) {
    std::string patched = bytes;
    std::string r = stored;
    r.resize(record - 1, ' ');
    patched.replace(at, record - 1, r);
    fake.put("TEXTS.VRX", patched);
    ASSERT_EQ(open_ui_program_file("TEXTS"), 1);
    EXPECT_EQ(std::string(get_ui_text(0)), expected) << stored;
    close_ui_program_file();
  }
}

TEST_F(UiToolTest, UnsupportedClassesEndTheTool) {
  put_program("ATOM", std::string(kHead) + "obj.create [\".ARRAY\", 19, 0, 3, 0]\n");
  EXPECT_EXIT(load_ui_program("ATOM"), ::testing::ExitedWithCode(999 & 255), "");
}

// Keys for the field editor, one a read.
std::vector<int> script;
int scripted_key() {
  if (script.empty()) return KN_ESC;
  int k = script.front();
  script.erase(script.begin());
  return k;
}

// A required window refuses an empty entry (13) and is edited again; a numeric window's text
// is cut before a second separator and at a blank; Esc leaves the slot as it was.
TEST_F(UiToolTest, EditWindow) {
  plat::FakeConsole console;
  console.install();
  put_program("EDIT", std::string(kHead) +
                          "page form\n|Name: ______ Sum: ________\n"
                          "window NAME text required\nwindow SUM num 2\nendpage\n");
  ASSERT_EQ(load_ui_program("EDIT"), 1);
  int (*kept)() = edit_key_reader;
  edit_key_reader = scripted_key;
  auto keys = [](const std::string& typed) {
    script.clear();
    for (char c : typed) script.push_back(c == '\r' ? KN_ENTER : uint8_t(c));
  };
  auto slot = [](int w) {
    const uint8_t* r = ui_window_record(w);
    return std::string(reinterpret_cast<const char*>(ui_program.image + get_le16(r + WN_SLOT)), r[WN_LENGTH]);
  };
  ui_select_window(1);
  keys("\rab\r");
  EXPECT_EQ(ui_edit_window(), KN_ENTER);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(slot(1), "ab    ");
  EXPECT_EQ(ui_window_record(1)[WN_STATE] & 0xC0, 0xC0);
  ui_select_window(2);
  keys("12.5.3\r");
  ui_edit_window();
  EXPECT_EQ(slot(2), "12.5    ");
  keys("99");  // then Esc
  EXPECT_EQ(ui_edit_window(), KN_ESC);
  EXPECT_EQ(slot(2), "12.5    ");
  edit_key_reader = kept;
  console.uninstall();
}

TEST_F(UiToolTest, HistoryRing) {
  // 51 topics: the 51st took the first's slot; back gives 50 down to 2, then nothing.
  for (int t = 1; t <= 51; ++t) help_history_push(t);
  std::vector<int32_t> back;
  while (int32_t t = help_history_back()) back.push_back(t);
  ASSERT_EQ(back.size(), 49u);
  EXPECT_EQ(back.front(), 50);
  EXPECT_EQ(back.back(), 2);
  EXPECT_EQ(help_history_back(), 0);
  help_history_free();
  EXPECT_EQ(help_history_back(), 0);  // no block: nothing
  help_history_push(7);
  EXPECT_EQ(help_history_back(), 0);  // one topic: nothing before it
  help_history_free();
}

}  // namespace
}  // namespace qx::test
