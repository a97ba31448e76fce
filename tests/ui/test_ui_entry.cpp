// Entry forms over a small in-memory database: fields defined from argument lists, the entry
// flags by bit number, showing records and writing fields back as the flags and `how` say,
// lookups through key fields (found, not found, along a relation without a path),
// validation keeping the cursor, protected fields, the logical page clipped to the items and
// the forms of several records.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/isam/create.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/ui/fakepages.h"
#include "ui/entry.h"
#include "ui/handlers.h"
#include "ui/item.h"
#include "ui/objdef.h"
#include "ui/object.h"
#include "ui/property.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"

namespace qx::test {
namespace {

int32_t ask(OBJECT_T* o, int m, int32_t a1 = 0, int32_t a2 = 0) {
  return mv_long(send_message(o, m, mv_int(a1), mv_int(a2)));
}
std::string text_of(OBJECT_T* o, int n) { return mv_string(send_message(o, 17, mv_int(n), mv_int(0))); }
void put_text(OBJECT_T* o, int n, const char* text) {
  send_message(o, 18, mv_int(n), mv_text(text));
  ask(o, 146, n, 1);
}

// An immediate L0 names file (v >> 8) and field (v & 255).
int immediate_field(int list, int b, int* file, int* field) {
  ui_hooks.arg_list_load(list, b, VT_INTEGER);
  int v = *ui_hooks.acc.integer;
  *file = v >> 8;
  *field = v & 0xFF;
  return 1;
}
std::map<int, int> indicators;
void record_indicator(int n, int on) { indicators[n] = on; }
int32_t variable_8 = 0;
int32_t integer_variable(int n) { return n == 8 ? variable_8 : 0; }
std::vector<std::string> checked_texts;
const char* refused_text = nullptr;
int check_text(int, const char* text) {
  checked_texts.push_back(text);
  return refused_text && std::strcmp(text, refused_text) == 0;
}

// File 1 CUST: CODE (index 1), NAME, AMOUNT; file 2 NOTES: five texts, no index, no relation.
struct EntryTest : ImageTest {
  plat::FakeFiles files;
  int form_class = 0;

  void SetUp() override {
    ImageTest::SetUp();
    files.install();
    file_pool_init();
    clear_devices();
    register_standard_devices();
    startup_search_path();
    set_multiuser(false);
    file_table_clear();
    filelist_close();
    files.put("filelist.cfg", std::string(3 * 128, '\0'));
    files.put("CUST.DEF", definition_listing(1, "CUST", 31, {" 1 CODE A 6 1 1", " 2 NAME A 20 7", " 3 AMOUNT N 8.2 27"},
                                  {" 1 CODE NO NO - - 1", " ----"}));
    files.put("NOTES.DEF", definition_listing(2, "NOTES", 25,
                                   {" 1 A A 5 1", " 2 B A 5 6", " 3 C A 5 11", " 4 D A 5 16", " 5 E A 5 21"}, {}));
    for (const char* name : {"CUST", "NOTES"}) ASSERT_GT(create_file_from_def(0, name, "", false), 0) << name;
    for (int n = 1; n <= 2; ++n) ASSERT_EQ(db_open(n, 1, 8, 4), 0) << error_number();
    customer("A1", "Anna", 12);
    customer("B2", "Bruno", 30);
    db_clear(2);
    for (int m = 1; m <= 5; ++m) put_field_string(2, m, "old");
    ASSERT_TRUE(db_save(2));
    db_clear(1);
    db_clear(2);
    entry_hooks = {immediate_field, check_text, record_indicator, integer_variable};
    indicators.clear();
    checked_texts.clear();
    refused_text = nullptr;
    variable_8 = 0;
    form_class = create_class(nullptr, 21, 0, 0, 0);
  }
  void TearDown() override {
    entry_hooks_defaults();
    db_close_all();
    filelist_close();
    file_pool_close_all(1);
    clear_devices();
    ImageTest::TearDown();
  }
  void customer(const char* code, const char* name, int amount) {
    db_clear(1);
    put_field_string(1, 1, code);
    put_field_string(1, 2, name);
    uint8_t n[12];
    number_from_long(amount, n);
    put_field_number(1, 3, n);
    ASSERT_TRUE(db_save(1)) << error_number();
  }
  std::string field_text(int file, int field) {
    char b[64];
    int n = get_field_text(file, field, b, sizeof b);
    std::string s(b, n > 0 ? size_t(n) : 0);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  struct FieldDef {
    int file_field;
    uint32_t flags = 0;
    int validate = 0, enter = 0, exit = 0;
  };
  // A form of class `cls` on a page of one window per field (text windows of 20; `number`
  // makes the third a number window of 2 decimals).
  OBJECT_T* form(const std::vector<FieldDef>& fields, int cls = 0, bool number = false) {
    int p = fake_pages.page(0, 0, int(fields.size()), 60);
    for (size_t k = 0; k < fields.size(); ++k) fake_pages.window(int(k), 0, 20, number && k == 2 ? 2 : 255);
    OBJECT_T* o = make_image_object("F", cls ? cls : form_class, p);
    bool is_menu = object_kind(o) == KIND_MENU;
    if (is_menu && !fields.empty()) start_item_list(o, int(fields.size()));
    for (size_t k = 0; k < fields.size(); ++k) {
      const FieldDef& d = fields[k];
      int list = interp.list({imm(d.file_field), imm(int(k) + 1), imm(d.enter), imm(d.exit), imm(d.validate),
                              imm(0), imm(0), imm(int32_t(d.flags & 0xFFFF)), imm(int32_t(d.flags >> 16)),
                              imm(0)});
      next_entry_item(o, list);
    }
    if (is_menu && !fields.empty()) end_item_list(o);
    return o;
  }
  ENTRY_ITEM_T* field(OBJECT_T* o, int n) { return entry_field(entry_form_of(o), n); }
  // The form's fields over CUST: CODE key field (plus `code_flags`), NAME, AMOUNT.
  OBJECT_T* customer_form(uint32_t code_flags = 0, int name_validate = 0) {
    return form({{0x101, EF_KEY | code_flags}, {0x102, 0, name_validate}, {0x103}});
  }
  // CODE typed and left forward: the lookup runs.
  void type_code(OBJECT_T* o, const char* code) {
    ask(o, 274, 0);
    put_text(o, 0, code);
    ask(o, 14, 1);
  }
};

TEST_F(EntryTest, FieldsDefinedFromTheirLists) {
  OBJECT_T* o = form({{0x102, EF_KEY | EF_NO_DECIMALS | EF_PROGRAM_FLAG, 600, 601, 602}});
  ENTRY_ITEM_T* e = field(o, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(text_of(o, 0), "");
  EXPECT_EQ(ask(o, 19, 0), 52);
  struct { int message, expect; } parts[] = {
      {172, 601}, {174, 602}, {176, 600}, {178, 1}, {180, 2}, {182, 1},
      {184, int32_t(EF_KEY | EF_NO_DECIMALS | EF_PROGRAM_FLAG | EF_REF1_RESOLVED | EF_REF2_RESOLVED)},
  };
  for (const auto& p : parts) EXPECT_EQ(ask(o, p.message, 0), p.expect) << p.message;
  EXPECT_EQ(ask(o, 172, 5), 0);  // no field 5
  EXPECT_TRUE(e->item.flags & MI_PROGRAM);
  EXPECT_TRUE(e->item.flags & MI_EDIT);
  const uint8_t* w = fake_pages.window_record(1);
  EXPECT_EQ(w[14], 0);           // bit 12: a number without decimals
  EXPECT_EQ(w[4] & 0x07, 0);     // the key field's bit is no check kind
  EXPECT_EQ(w[5], (EF_NO_DECIMALS >> 8) & 0xFF);

  OBJECT_T* menu = make_image_object("M", 3, fake_pages.page(0, 0, 1, 10));
  next_entry_item(menu, interp.list({imm(0x101)}));
  EXPECT_EQ(error_number(), 68);
  clear_error();

  int list = interp.list({var(0), imm(1), imm(0), imm(0), imm(0), imm(0), imm(0), imm(EF_VARIABLE), imm(0), imm(0)});
  OBJECT_T* v = form({});
  start_item_list(v, 1);
  next_entry_item(v, list);
  end_item_list(v);
  EXPECT_EQ(field_list(field(v, 0)), list);
  EXPECT_EQ(ask(v, 178, 0), 0);
  EXPECT_EQ(ask(v, 180, 0), 0);
}

TEST_F(EntryTest, ObjectReferencesResolvedWhenTheirObjectsExist) {
  OBJECT_T* o = form({});
  start_item_list(o, 1);
  interp.current_object = o->id;
  int list = interp.list({imm(0x101), imm(1), imm(0), imm(0), imm(0), imm(-1), imm(0), imm(0), imm(0), imm(0)});
  next_entry_item(o, list);
  end_item_list(o);
  EXPECT_FALSE(error_pending());
  ENTRY_ITEM_T* e = field(o, 0);
  EXPECT_FALSE(e->entry_flags & EF_REF1_RESOLVED);  // child slot 1 of the form: not made yet
  EXPECT_TRUE(e->entry_flags & EF_REF2_RESOLVED);
  EXPECT_EQ(obj_commands.unresolved, 1);
  OBJECT_T* child = make("C", 2, o, 1);
  resolve_object_refs();
  EXPECT_TRUE(e->entry_flags & EF_REF1_RESOLVED);
  EXPECT_EQ(ask(o, 300, 0), child->id);
  EXPECT_EQ(obj_commands.unresolved, 0);
}

TEST_F(EntryTest, OneEntryFlagByItsBitNumber) {
  OBJECT_T* o = form({{0x101}});
  struct { int number, bit; } rows[] = {{0, 0}, {3, 3}, {15, 15}, {0x10, 16}, {0x1D, 29}, {0x2C, 28}};
  for (const auto& r : rows) {
    field(o, 0)->entry_flags = 0;
    ask(o, 185, 1 << 16 | 0, r.number);
    EXPECT_EQ(field(o, 0)->entry_flags, 1u << r.bit) << r.number;
    EXPECT_EQ(ask(o, 186, 0, r.number), 1) << r.number;
    ask(o, 185, 0, r.number);
    EXPECT_EQ(ask(o, 186, 0, r.number), 0) << r.number;
  }
  ask(o, 185, 1 << 16, 0x1D);
  EXPECT_TRUE(field(o, 0)->item.flags & MI_PROGRAM);
  ask(o, 185, 1 << 16, 3);  // protected: disabled
  EXPECT_TRUE(field(o, 0)->item.flags & MI_DISABLED);
  EXPECT_EQ(ask(o, 186, 7 << 16 | 4, 3), 0);  // no field 4
}

TEST_F(EntryTest, AKnownCodeShowsItsRecordAnUnknownOneNone) {
  OBJECT_T* o = customer_form();
  type_code(o, "B2");
  EXPECT_EQ(indicators[126], 0);
  EXPECT_EQ(text_of(o, 1), "Bruno");
  EXPECT_EQ(text_of(o, 2), "30");
  EXPECT_EQ(ask(o, 145, 0), 0);  // shown: no longer changed
  EXPECT_EQ(ask(o, 13), 1);
  EXPECT_EQ(ask(o, 448), NO_PENDING_KEY);
  EXPECT_EQ(ask(o, 211, 1), 1);
  EXPECT_EQ(ask(o, 211, 2), 0);
  EXPECT_FALSE(error_pending());

  // Not found: nothing shown, no file in play, so the fields are free for a new record; a
  // forced validation finds the key field changed without its record (error 90).
  type_code(o, "ZZ");
  EXPECT_EQ(indicators[126], 1);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(text_of(o, 1), "Bruno");
  EXPECT_EQ(ask(o, 13), 1);
  EXPECT_EQ(ask(o, 211, 1), 0);
  EXPECT_EQ(field_text(1, 2), "Bruno");  // the record that was there is read again
  EXPECT_EQ(ask(o, 326, 0), 1);
  EXPECT_EQ(error_number(), 90);
  clear_error();

  // The other file of an entry find: indicator 9.
  variable_8 = 1;
  type_code(o, "A1");
  EXPECT_EQ(text_of(o, 1), "Anna");
  EXPECT_EQ(indicators[9], 1);
}

TEST_F(EntryTest, ALookupAlongARelationWithoutAPath) {
  OBJECT_T* o = customer_form();
  ENTRY_FORM_T* f = entry_form_of(o);
  for (int relate : {2, 300, -5}) {
    f->pending_key = 0;
    put_text(o, 0, "A1");
    ask(o, 189, FIND_EQ, relate);
    EXPECT_EQ(error_number(), 87) << relate;
    EXPECT_EQ(indicators[126], 1) << relate;
    clear_error();
  }
  // A relation from the key field's own file is the plain lookup.
  f->pending_key = 0;
  ask(o, 189, FIND_EQ, 1);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(field_text(1, 2), "Anna");
}

TEST_F(EntryTest, WritingBackByHowAndTheFlags) {
  // NOTES: plain, shown only, shown only and protected, always written, protected.
  OBJECT_T* o = form({{0x201}, {0x202, EF_SHOWN_ONLY}, {0x203, EF_SHOWN_ONLY | EF_PROTECTED},
                      {0x204, EF_ALWAYS_WRITE}, {0x205, EF_PROTECTED}});
  struct Case {
    const char* what;
    int file, how;
    bool changed, in_play;
    const char* written;  // per field: 1 written
  } cases[] = {
      {"how 0, unchanged", 0, 0, false, false, "00010"},
      {"how 0, changed", 0, 0, true, false, "10011"},
      {"how 0 of the field's file", 2, 0, true, false, "10011"},
      {"how 0 of another file", 1, 0, true, false, "00000"},
      {"how 1 ends the record and forces", 2, 1, false, false, "11011"},
      {"how 2 forces", 0, 2, false, false, "11011"},
      {"how 3, not in play", 0, 3, true, false, "00000"},
      {"how 3, in play", 0, 3, true, true, "10011"},
      {"a file number outside the table", 256, 2, true, true, "00000"},
  };
  for (const Case& c : cases) {
    db_find(2, 0, FIND_GE);
    for (int m = 1; m <= 5; ++m) put_field_string(2, m, "old");
    ENTRY_FORM_T* f = entry_form_of(o);
    clear_files_in_play(f);
    if (c.in_play) ask(o, 211, 0, 2);
    for (int n = 0; n < 5; ++n) {
      send_message(o, 18, mv_int(n), mv_text("new"));
      ask(o, 146, n, c.changed);
    }
    ask(o, 187, c.file, c.how);
    std::string got;
    for (int m = 1; m <= 5; ++m) got += field_text(2, m) == "new" ? '1' : '0';
    EXPECT_EQ(got, c.written) << c.what;
    EXPECT_EQ(record_status(2) > RS_DELETED, c.how != 1 || std::string(c.written) == "00000") << c.what;
    EXPECT_FALSE(error_pending()) << c.what;
  }
}

TEST_F(EntryTest, NumbersAndMarkersWrittenBackAndShown) {
  OBJECT_T* o = form({{0x101}, {0x102}, {0x103}}, 0, true);
  db_find(1, 0, FIND_GE);
  send_message(o, 18, mv_int(2), mv_text("1,234"));
  ask(o, 146, 2, 1);
  ask(o, 187, 1, 0);
  uint8_t n[12];
  ASSERT_TRUE(get_field_number(1, 3, n));
  EXPECT_EQ(number_to_long(n), 1234);
  // A marker field writes "1" when marked and shows its value as the mark.
  field(o, 1)->item.flags |= MI_MARKER;
  ask(o, 38, 1, 1);
  ask(o, 187, 1, 2);
  EXPECT_EQ(field_text(1, 2), "1");
  put_field_string(1, 2, "0");
  ask(o, 190, 1, 0);
  EXPECT_EQ(ask(o, 37, 1), 0);
  put_field_string(1, 2, "7");
  ask(o, 190, 0, 1);
  EXPECT_EQ(ask(o, 37, 1), 1);
}

TEST_F(EntryTest, AValidateMethodKeepsTheCursor) {
  int method_class = create_class(nullptr, 21, 0, 0, 0);
  add_class_message(method_class, 600, -40);
  form_class = method_class;
  OBJECT_T* o = customer_form(0, 600);
  int answer = 1;
  interp.method_body = [&answer](FakeInterpreter& f, int, int) { f.result_int(answer); };
  type_code(o, "A1");
  ASSERT_EQ(ask(o, 13), 1);
  ask(o, 14, 2);  // NAME is validated: the method refuses
  EXPECT_EQ(ask(o, 13), 1);
  EXPECT_EQ(interp.methods.back().args.size(), 2u);
  ask(o, 14, 0);  // backwards: no validation
  EXPECT_EQ(ask(o, 13), 0);
  EXPECT_EQ(ask(o, 192), 1);  // the page validated: NAME becomes current
  EXPECT_EQ(ask(o, 13), 1);
  EXPECT_EQ(ask(o, 326, 1), 1);
  EXPECT_EQ(ask(o, 326, 9), 0);  // a missing field is valid
  answer = 0;
  EXPECT_EQ(ask(o, 192), 0);
  ask(o, 14, 2);
  EXPECT_EQ(ask(o, 13), 2);
  // The window's own checks come first.
  refused_text = "Anna";
  EXPECT_EQ(ask(o, 326, 1), 1);
  ask(o, 331, 0);  // validation off
  EXPECT_EQ(ask(o, 326, 1), 0);
  EXPECT_EQ(ask(o, 332), 0);
}

TEST_F(EntryTest, AProtectedOnceFoundKeyIsSkippedWhileItsRecordIsThere) {
  OBJECT_T* o = customer_form(EF_PROTECTED_FOUND);
  type_code(o, "A1");
  ASSERT_EQ(ask(o, 13), 1);
  EXPECT_EQ(ask(o, 272), -1);  // CODE is not enterable now
  ask(o, 14, 0);
  EXPECT_EQ(ask(o, 13), 1);
  db_clear(1);
  ask(o, 191, 1);
  EXPECT_EQ(text_of(o, 1), "");
  EXPECT_EQ(ask(o, 272), 0);
  EXPECT_FALSE(field(o, 0)->item.flags & MI_DISABLED);
  EXPECT_EQ(ask(o, 145, 1), 0);
}

TEST_F(EntryTest, ClearingKeepsWhatTheFlagsKeep) {
  OBJECT_T* o = form({{0x201}, {0x202, EF_KEEP}, {0x203, EF_KEEP_PARTLY}});
  for (int full : {0, 1}) {
    for (int n = 0; n < 3; ++n) send_message(o, 18, mv_int(n), mv_text("x"));
    ask(o, full ? 196 : 191, 1);
    std::string kept;
    for (int n = 0; n < 3; ++n) kept += text_of(o, n) == "x" ? '1' : '0';
    EXPECT_EQ(kept, full ? "010" : "011");
    EXPECT_EQ(ask(o, 145, 1), 1);  // a kept field counts as changed
    EXPECT_EQ(ask(o, 145, 0), 0);
  }
  OBJECT_T* plain = form({{0x201}});
  ask(plain, 101, 1);
  ask(plain, 191, 1);
  EXPECT_EQ(ask(plain, 100), 0);  // nothing kept: 101 (0)
}

TEST_F(EntryTest, TheLogicalPageAndFormsOfSeveralRecords) {
  int list_class = create_class(nullptr, 22, 0, 0, 0);
  std::vector<FieldDef> nine;
  for (int k = 0; k < 9; ++k) nine.push_back({0x201 + k % 3});
  OBJECT_T* o = form(nine, list_class);
  ask(o, 235, 3);
  struct { int message; int32_t a1; int32_t expect; } rows[] = {
      {397, 4, 12}, {397, 0, 0}, {398, 0, 0}, {399, 0, 0}, {402, 0, 3}, {403, 0, 3}, {236, 0, 3},
  };
  for (const auto& r : rows) EXPECT_EQ(ask(o, r.message, r.a1), r.expect) << r.message;
  // A page beyond the items: nothing is written, shown or found invalid.
  db_find(2, 0, FIND_GE);
  ask(o, 233, 50);
  EXPECT_EQ(ask(o, 234), 50);
  EXPECT_EQ(ask(o, 397, 4), 0);
  EXPECT_EQ(ask(o, 192), 0);
  ask(o, 187, 0, 2);
  ask(o, 190, 0, 1);
  EXPECT_EQ(field_text(2, 1), "old");
  OBJECT_T* empty = form({});
  for (int m = 397; m <= 403; ++m) EXPECT_EQ(ask(empty, m, 4), 0) << m;
}

}  // namespace
}  // namespace qx::test
