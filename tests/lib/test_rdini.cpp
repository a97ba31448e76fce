// The settings reader: one table of lines and their effects (numbers, bounds, cuts, comments
// and ignored lines), then whole files read through a channel: the name's search order, long
// lines cut without becoming lines of their own, and the tools' skipping of sections 8 and 9.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lib/chartab.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/keytab.h"
#include "lib/natset.h"
#include "lib/rdini.h"
#include "lib/rdinicri.h"
#include "lib/seqdev.h"
#include "lib/termlist.h"
#include "lib/uicolor.h"
#include "tests/support/tempdir.h"

using namespace qx;

namespace {

// Puts the tables and settings that a line can change back to their built-in state. Lines change
// single entries and leave the rest alone, so without this the effects of one row would still be
// there in the next.
void defaults() {
  natset_defaults();
  reset_key_tables();
  ui_settings_defaults();
  ini_texts_defaults();
  crit_reset_settings();
  terminal = TERMINAL_T{};
  char_class_table = builtin_char_class_table;
  upper_case_table = builtin_upper_case_table;
  lower_case_table = builtin_lower_case_table;
  ini_object_sections = 1;
}

// The settings are globals shared by the whole test program, so they are reset after a test as
// well as before it. Devices and the file pool are set up for the test that reads whole files.
struct IniTest : ::testing::Test {
  void SetUp() override {
    heap_init();
    clear_devices();
    register_standard_devices();
    file_pool_init();
    clear_error();
    defaults();
  }
  void TearDown() override {
    defaults();
    clear_devices();
    clear_error();
  }
};

}  // namespace

// A snapshot of every table the reader writes, to see that an ignored line changed nothing.
struct Snapshot {
  std::vector<uint16_t> keys;
  std::vector<uint8_t> ui, term, cases;
  std::string nat;
  // Copies the present state into plain vectors and a string, so that two moments can be compared
  // with one operator. The key, character and class tables are joined end to end in a single
  // vector.
  Snapshot() {
    keys.assign(logical_key_table, logical_key_table + LOGICAL_KEYS);
    keys.insert(keys.end(), char_key_table, char_key_table + 256);
    keys.insert(keys.end(), ext_key_table, ext_key_table + 256);
    for (uint16_t c : char_class_table) keys.push_back(c);
    const uint8_t* u = reinterpret_cast<const uint8_t*>(&ui_settings);
    ui.assign(u, u + sizeof ui_settings);
    term.resize(TERM_RECORD_SIZE);
    // The terminal settings are compared in their encoded record form, so a change counts when it
    // reaches the record.
    terminal_encode(terminal, term.data());
    cases.assign(upper_case_table.begin(), upper_case_table.end());
    cases.insert(cases.end(), lower_case_table.begin(), lower_case_table.end());
    const NATIONAL_SETTINGS_T& n = natset();
    nat = std::string(1, n.decimal_separator) + n.thousands_separator + n.date_separator +
          char('0' + n.date_order) + n.currency;
  }
  bool operator==(const Snapshot& o) const {
    return keys == o.keys && ui == o.ui && term == o.term && cases == o.cases && nat == o.nat;
  }
};

TEST_F(IniTest, LinesAndTheirEffects) {
  // Longer than the text fields it is written to, so each of those rows shows where its field
  // cuts. The rows hold it by reference, so it must outlive them.
  std::string long_text(100, 'x');
  defaults();
  // Static so that the lambda below can read it without a capture. It is filled by the assignment,
  // not by its initialiser, because a static is initialised just once even if the test is run
  // again.
  static Snapshot base;
  base = Snapshot();
  auto unchanged = [] { return Snapshot() == base; };
  struct Row {
    std::string line;
    std::function<bool()> effect;
  };
  // The number before the equals sign is section * 256 + item: 2563 is section 10, item 3, and 850
  // is section 3, item 82. In section 11 the value carries an index as well, entry * 65536 +
  // content, so 65601 sets entry 1 to 65. For 2306 the palette place is first number * 8 + 2: 7
  // gives 58, while 8 gives 66 and is ignored.
  Row rows[] = {
      {"2563=1", [] { return natset().decimal_separator == ',' && natset().thousands_separator == '.'; }},
      {"/2563=1", unchanged},
      {"2563 1", unchanged},
      {"x2563=1", unchanged},
      {"   \t2563=1", [] { return natset().decimal_separator == ','; }},
      {"255=7", unchanged},
      {"3840=1", unchanged},
      {"1280=1", unchanged},  // section 5 is no section of the file
      {"256=4660", [] { return logical_key_table[0] == 4660; }},
      {"319=5", [] { return logical_key_table[63] == 5; }},
      {"320=5", unchanged},  // item 64 of section 1: no such entry, nothing written
      {"850=70000", [] { return ext_key_table[82] == uint16_t(70000 & 0xFFFF); }},
      {"2816=65601", [] { return upper_case_table[1] == 65; }},      // 1 * 65536 + 65
      {"2817=" + std::to_string(200 * 65536 + 7), [] { return lower_case_table[200] == 7; }},
      {"2818=" + std::to_string(255 * 65536 + 0x1234), [] { return char_class_table[255] == 0x1234; }},
      {"2819=" + std::to_string(256 * 65536 + 9), unchanged},  // entry 256: no such entry
      {"2819=-65536", unchanged},
      {"2560=31 112", [] { return terminal.highlight_codes[2] == 31 && terminal.normal_codes[2] == 112; }},
      {"2561=1", [] { return terminal.leave_when_full == 1; }},
      {"2561=5", unchanged},
      {"2562=2", [] { return (terminal.date_flags & 3) == 2 && natset().date_separator == '.' && natset().date_order == 2; }},
      {"2562=1", [] { return (terminal.date_flags & 3) == 1 && natset().date_separator == '/'; }},
      {"2564=1", [] { return (terminal.date_flags & 0x80) != 0; }},
      {"2565=1", [] { return (terminal.index_create_mode & 3) == 2; }},
      {"2566=EUR and a text longer than twenty", [] { return std::string(natset().currency) == "EUR and a text longe"; }},
      {"2567=46", [] { return terminal.fill_char == 46; }},
      {"2568=" + long_text, [&] { return std::string(terminal.graph_display_driver) == long_text.substr(0, 39); }},
      {"2569=18", [] { return terminal.graph_mode == 18; }},
      {"2570=GKXEPSON.PRN", [] { return std::string(terminal.graph_printer_driver) == "GKXEPSON.PRN"; }},
      {"3328=45", [] { return natset().date_separator == '-'; }},
      {"3329=" + long_text, [&] { return std::string(ini_wait_prompt) == long_text.substr(0, 40); }},
      {"3330=66", [] { return ini_channel_defaults[0] == 66; }},
      {"3331=3", [] { return ini_channel_defaults[1] == 3; }},
      {"3332=" + long_text, [&] { return std::string(error_fallback_open) == long_text.substr(0, 28); }},
      {"3333=No text", [] { return std::string(error_fallback_none) == "No text"; }},
      {"2048=112 7 3", [] { return ui_settings.class_colour1[0] == 112 && ui_settings.class_colour2[0] == 7 && ui_settings.class_palette[0] == 3; }},
      {"2074=1", [] { return ui_settings.class_colour1[26] == 1 && ui_settings.class_colour2[26] == 0; }},
      {"2075=1 2 3", unchanged},  // class 27: outside the table
      {"2306=7 99", [] { return ui_settings.palette[7 * 8 + 2] == 99; }},
      {"2306=8 99", unchanged},  // index 66: outside the 64-byte palette
      {"2306=-1 99", unchanged},
      {"2320=" + long_text, [&] { return std::string(ui_settings.marker[0]) == long_text.substr(0, 15); }},
      {"2323=<o> ", [] { return std::string(ui_settings.marker[3]) == "<o> "; }},
      {"2324=ignored", unchanged},
      {"2341=9", [] { return ui_settings.double_click_ticks == 9; }},
      {"2337=94", [] { return ui_settings.scroll_up_char == 94; }},
      {"3584=Fehler bei", [] { return crit_err.msg_format == std::string("Fehler bei"); }},
      {"3594=jw", [] { return crit_err.abort_keys == std::string("JW"); }},
      {"3615=Nicht bereit", [] { return crit_err.os_msg[1] == std::string("Nicht bereit"); }},
      {"3591=3", [] { return crit_err.retry_count == 3 && crit_retry_counter == 3; }},
  };
  for (const Row& r : rows) {
    // Each row starts from the defaults, the state that base was taken in; the rows that expect no
    // change depend on it.
    defaults();
    read_ini_line(r.line.c_str());
    EXPECT_TRUE(r.effect()) << r.line;
  }
}

TEST_F(IniTest, FileIsReadThroughAChannelAlongItsNameOrder) {
  test::TempDir dir;
  std::string huge(5000, '9');
  // The file mixes the awkward forms: a comment, a value of 5000 digits, a line whose tail looks
  // like a setting of its own, a tab before the value and a last line without an end. The checks
  // below take them one by one.
  dir.write("QXINI.CFG",
            "/ a comment\r\n"
            "2563=1\r\n"
            "2566=" + huge + "\r\n"        // a long line is cut; its rest is no line
            "2567=" + std::string(300, ' ') + "2562=2\r\n"
            "2048=\t112\r\n"
            "2306=0 77");                  // the last line without a line end
  // The environment belongs to the whole process, so HOME is kept here and put back at the end.
  // The copy is needed because setenv may invalidate the pointer that getenv returned.
  std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // With no name passed and QXINI unset, the reader has to find QXINI.CFG in the HOME directory.
  unsetenv("QXINI");
  setenv("HOME", dir.path().c_str(), 1);
  read_ini_file(nullptr);
  EXPECT_EQ(natset().decimal_separator, ',');
  // The field keeps 20 characters; the other digits are dropped and do not spill into the settings
  // read after it.
  EXPECT_EQ(std::string(natset().currency), huge.substr(0, 20));
  EXPECT_EQ(terminal.date_flags & 3, 0);  // "2562=2" lay past the cut: not read
  EXPECT_EQ(ui_settings.class_colour1[0], 112);
  // 2306 is section 9, item 2, so the value "0 77" writes palette place 0 * 8 + 2. It also shows
  // that the unfinished last line is not lost.
  EXPECT_EQ(ui_settings.palette[2], 77);
  EXPECT_FALSE(error_pending());

  defaults();
  ini_object_sections = 0;  // the tools without an object system
  dir.write("other.cfg", "2048=5\r\n2563=1\r\n");
  setenv("QXINI", dir.file("other.cfg").c_str(), 1);
  read_ini_file(nullptr);
  // 2048 is section 8, which is skipped while ini_object_sections is 0, so the colour keeps its
  // default. The line after it is in section 10 and still takes effect.
  EXPECT_EQ(ui_settings.class_colour1[0], 0);
  EXPECT_EQ(natset().decimal_separator, ',');

  defaults();
  unsetenv("QXINI");
  // The directory alone already fills the name buffer, so no file name can be built. The reader
  // must give up quietly and leave the separator at its default.
  setenv("HOME", std::string(POOL_NAME_SIZE, 'h').c_str(), 1);  // a name that cannot be held
  read_ini_file(nullptr);
  EXPECT_EQ(natset().decimal_separator, '.');

  read_ini_file(dir.file("missing.cfg").c_str());  // no file: no error
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(natset().decimal_separator, '.');
  unsetenv("QXINI");
  setenv("HOME", saved_home.c_str(), 1);
}
