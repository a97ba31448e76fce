// The class table: message-table hashing, probing and growth; class creation, resizing and
// subclassing in place; the copy of mappings; colours and palettes; the handler names and
// the message descriptor table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "lib/errstat.h"
#include "lib/uicolor.h"
#include "tests/ui/fakeinterp.h"
#include "ui/handlers.h"
#include "ui/msgdesc.h"
#include "ui/object.h"
#include "ui/palette.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"

namespace qx::test {
namespace {

using ClassTest = UiTest;

int target_of(int cls, int m) {
  int t = 0;
  return class_message_target(cls, m, &t) ? t : -99999;
}

TEST(MessageHash, SignedMessageNumbersAndProbing) {
  struct { int m, mask, slot; } cases[] = {
      {1, 7, 2}, {4, 7, 0}, {0x100, 7, 1}, {0x105, 15, 11}, {-1, 7, (-1 + -2) & 7},
      {int16_t(0x8000), 7, ((-128) + 2 * -32768) & 7}, {461, 15, (1 + 922) & 15},
  };
  for (auto c : cases) EXPECT_EQ(message_hash(c.m, c.mask), c.slot) << c.m;
  // 4 and 8 both hash to slot 0 of 8: the second probes on to slot 1.
  MSG_ENTRY_T table[8] = {};
  EXPECT_EQ(message_table_insert(table, 7, 4, 40), 1);
  EXPECT_EQ(message_table_insert(table, 7, 8, 80), 1);
  EXPECT_EQ(table[1].message, 8);
  EXPECT_EQ(message_table_insert(table, 7, 8, 81), 0);  // replaced
  EXPECT_EQ(table[1].target, 81);
}

TEST_F(ClassTest, TableDoublesBeforeItFillsAndKeepsEveryMapping) {
  int cls = create_class(nullptr, 2, 0, 0, 0);
  ASSERT_GT(cls, 27);
  struct { int entries, capacity; } steps[] = {{6, 8}, {7, 16}, {12, 16}, {13, 32}};
  int added = 0;
  for (auto s : steps) {
    while (added < s.entries) {
      ++added;
      ASSERT_EQ(add_class_message(cls, 500 + added * 256, -added), 1);
    }
    EXPECT_EQ(class_table.records[cls].capacity, s.capacity) << s.entries;
    EXPECT_EQ(class_table.records[cls].used, s.entries);
  }
  for (int i = 1; i <= added; ++i) EXPECT_EQ(target_of(cls, 500 + i * 256), -i);
  EXPECT_EQ(find_class_message(cls, 499), -1);
  EXPECT_EQ(add_class_message(cls, 0, 5), 0);  // message 0 marks an empty entry
  add_class_message(cls, 756, 9);              // a replacement does not count
  EXPECT_EQ(class_table.records[cls].used, added);
}

TEST_F(ClassTest, CreateClassCopiesTheParentAndTakesTheFirstFreeSlot) {
  CLASS_T word = class_table.records[4];
  int a = create_class(nullptr, 4, 0x1F, 0, 1);
  ASSERT_EQ(a, 28);
  CLASS_T c = class_table.records[a];
  EXPECT_EQ(c.handler, word.handler);
  EXPECT_EQ(c.parent, 4);
  EXPECT_EQ(c.base, 4);
  EXPECT_EQ(class_kind(c), KIND_EDIT);
  EXPECT_EQ(c.colour1, 0x1F);
  EXPECT_EQ(c.colour2, word.colour2);
  EXPECT_TRUE(c.kind_flags & CLASS_PRIVATE);
  EXPECT_EQ(c.capacity, 8);
  int b = create_class(HELP_HANDLER, a, 0, 0, 0);
  EXPECT_EQ(class_table.records[b].handler, HELP_HANDLER);
  EXPECT_FALSE(class_table.records[b].kind_flags & CLASS_PRIVATE);
  class_table.records[a].capacity = 0;  // a freed slot is taken again
  EXPECT_EQ(create_class(nullptr, 2, 0, 0, 0), a);
  // A parent not in use, and a 257th class, make no class.
  EXPECT_EQ(create_class(nullptr, 200, 0, 0, 0), 0);
  while (class_table.count < MAX_CLASSES) ASSERT_NE(create_class(nullptr, 2, 0, 0, 0), 0);
  EXPECT_EQ(create_class(nullptr, 2, 0, 0, 0), 0);
  EXPECT_EQ(class_table.count, MAX_CLASSES);
}

TEST_F(ClassTest, ShrinkingReleasesTablesAndGivesSubclassedBuiltinsTheirRecordsBack) {
  add_class_message(3, 600, -10);  // a program's mapping in a built-in class
  int mine = create_class(RECORDING_HANDLER, 3, 0, 0, 0);
  add_class_message(mine, 601, -11);
  OBJECT_T* menu = make("M", 3);
  EXPECT_EQ(subclass_in_place(mine, 3), 3);
  // Id 3 is now the new class; its parent is the old MENU record at `mine`.
  EXPECT_EQ(class_table.records[3].handler, RECORDING_HANDLER);
  EXPECT_EQ(class_table.records[3].parent, mine);
  EXPECT_EQ(class_table.records[mine].parent, 1);
  EXPECT_EQ(target_of(3, 601), -11);
  EXPECT_EQ(target_of(mine, 600), -10);
  received.clear();
  send_message(menu, 700, mv_int(0), mv_int(0));
  ASSERT_FALSE(received.empty());  // the object of class 3 answers through the new class
  // At the program's end the table shrinks: MENU is back at id 3, no mapping survives.
  OBJECT_T* other = make("O", mine);
  ASSERT_EQ(resize_class_table(BUILTIN_CLASSES), 1);
  EXPECT_EQ(class_table.records[3].handler, MENU_HANDLER);
  EXPECT_EQ(class_table.records[3].parent, 1);
  EXPECT_EQ(class_table.records[3].messages, nullptr);
  EXPECT_EQ(class_table.records[3].capacity, 8);
  EXPECT_LT(other->cls, BUILTIN_CLASSES);  // its class is gone: it takes its base class
  EXPECT_EQ(other->cls, 3);
  EXPECT_EQ(subclass_in_place(5, 5), 0);   // a class made its own parent: refused
  EXPECT_EQ(subclass_in_place(90, 5), 0);  // not a class
}

TEST_F(ClassTest, CopyingMappingsPutsAncestorsFirstAndKeepsWhenAsked) {
  int grand = create_class(nullptr, 2, 0, 0, 0);
  int parent = create_class(nullptr, grand, 0, 0, 0);
  int from = create_class(nullptr, parent, 0, 0, 0);
  add_class_message(grand, 510, -1);
  add_class_message(grand, 511, -2);
  add_class_message(parent, 511, -3);
  add_class_message(from, 512, -4);
  struct { int message, flags, preset; int expect510, expect511, expect512; } cases[] = {
      {0, 0, 0, -99999, -99999, -4},   // own table only
      {0, 1, 0, -1, -3, -4},           // ancestors first, nearer ones override
      {0, 3, 511, -1, -77, -4},        // bit 1 keeps the mapping `to` has
      {511, 1, 0, -99999, -3, -99999}, // one message, found up the chain
      {510, 0, 0, -99999, -99999, -99999},
      {511, 3, 511, -99999, -77, -99999},
  };
  for (auto c : cases) {
    int to = create_class(nullptr, 2, 0, 0, 0);
    if (c.preset) add_class_message(to, c.preset, -77);
    copy_class_messages(from, to, c.message, c.flags);
    EXPECT_EQ(target_of(to, 510), c.expect510) << c.message << " " << c.flags;
    EXPECT_EQ(target_of(to, 511), c.expect511) << c.message << " " << c.flags;
    EXPECT_EQ(target_of(to, 512), c.expect512) << c.message << " " << c.flags;
  }
}

TEST_F(ClassTest, ColoursComeFromTheSettingsButClass27KeepsItsOwn) {
  ui_settings.class_colour1[4] = 0x1E;
  ui_settings.class_colour2[4] = 0x0E;
  ui_settings.class_palette[4] = 5;
  ui_settings.class_colour1[14] = 0;
  ui_settings.palette[3 * 8 + 2] = 0x4F;
  apply_class_colours();
  EXPECT_EQ(get_class_colours(4), 0x1E << 16 | 0x0E);
  EXPECT_EQ(get_class_palette(4), 5);
  EXPECT_EQ(class_table.records[14].colour1, 0);  // configured colours replace the built-in ones
  EXPECT_EQ(get_class_palette(14), 3);            // a configured palette 0 leaves it
  EXPECT_EQ(get_class_colours(27), 0x70 << 16 | 0x02);
  EXPECT_EQ(get_class_palette(27), 1);
  EXPECT_EQ(get_palette_entry(4, 2), 0x4F);
  EXPECT_EQ(get_palette_entry(1, 2), 0x70);
  // Bounds: nothing happens, reads give 0.
  set_palette_entry(9, 0, 1);
  set_palette_entry(1, 8, 1);
  EXPECT_EQ(get_palette_entry(0, 0), 0);
  EXPECT_EQ(get_palette_entry(3, 8), 0);
  set_class_palette(0, 0);
  EXPECT_EQ(get_class_palette(0), 1);
  set_class_palette(2, 9);
  EXPECT_EQ(get_class_palette(2), 0);
  EXPECT_EQ(get_class_colours(250), 0);
}

TEST_F(ClassTest, RecolouringAClassRepaintsItsObjects) {
  int cls = recording_class();
  OBJECT_T* a = make("A", cls);
  make("B", 2);
  received.clear();
  set_class_colours(cls, 0x17, 0x71);
  set_class_palette(cls, 4);
  std::vector<int> got;
  for (const Received& r : received)
    if (r.object_id == a->id) got.push_back(r.message);
  // 207 recolours (asking 222 and answering 273 on the way), 49 repaints.
  std::vector<int> order;
  for (int m : got)
    if (m == 207 || m == 49) order.push_back(m);
  EXPECT_EQ(order, (std::vector<int>{207, 49, 49}));
}

TEST(HandlerNames, TheTableInOrderAndUnknownNames) {
  struct { const char* name; CLASS_HANDLER h; } cases[] = {
      {"MENU_HANDLER", MENU_HANDLER}, {"DESK_HANDLER", DESK_HANDLER},
      {"HELP_HANDLER", HELP_HANDLER}, {"BROADCAST_HANDLER", BROADCAST_HANDLER},
      {"DATA_SET_HANDLER", NULL_HANDLER}, {"menu_handler", NULL_HANDLER},
      {"", NULL_HANDLER}, {nullptr, NULL_HANDLER},
  };
  for (auto c : cases) EXPECT_EQ(find_class_handler(c.name), c.h) << (c.name ? c.name : "null");
  // The data sets' entry binds what the program above the object system puts there.
  data_set_handler = HELP_HANDLER;
  EXPECT_EQ(find_class_handler("DATA_SET_HANDLER"), HELP_HANDLER);
  data_set_handler = NULL_HANDLER;
  EXPECT_EQ(mv_long(HELP_HANDLER(nullptr, 47, mv_int(1), mv_int(2))), 0);
}

TEST(MessageDescriptors, EveryBuiltinMessageStandsInExactlyOneRow) {
  std::multiset<int> seen;
  for (const MSG_DESC_ROW_T* row = message_descriptor_rows; row->messages; ++row) {
    std::string s = row->messages;
    size_t pos = 0;
    while (pos < s.size()) {
      size_t end = s.find(',', pos);
      std::string item = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      int lo = std::stoi(item), hi = lo;
      if (size_t dash = item.find('-'); dash != std::string::npos) hi = std::stoi(item.substr(dash + 1));
      for (int m = lo; m <= hi; ++m) {
        seen.insert(m);
        EXPECT_EQ(message_descriptor(m), row->descriptor) << m;
      }
      pos = end == std::string::npos ? s.size() : end + 1;
    }
  }
  for (int m = 0; m <= LAST_BUILTIN_MESSAGE; ++m) EXPECT_EQ(seen.count(m), 1u) << m;
  EXPECT_EQ(seen.size(), 462u);
  EXPECT_EQ(message_descriptor(462), -1);
  EXPECT_EQ(message_descriptor(-1), -1);
  // The fields of a few words.
  int d = message_descriptor(56);  // integer, string, integer packed
  EXPECT_TRUE(d & DESC_PACKED);
  EXPECT_EQ(desc_arg_type(d, 2), 0);
  EXPECT_EQ(desc_arg_type(d, 3), 3);
  EXPECT_EQ(desc_result_type(message_descriptor(46)), 0);
  EXPECT_EQ(desc_result_arg(message_descriptor(46)), 2);
  EXPECT_EQ(desc_result_type(message_descriptor(92)), 3);  // no receiving argument: integer
  EXPECT_EQ(desc_result_type(message_descriptor(229)), 1);
  EXPECT_TRUE(message_descriptor(194) & DESC_CURRENT_KEPT);
}

}  // namespace
}  // namespace qx::test
