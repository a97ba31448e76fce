// Objects: the object list's ids, growth and limit; child tables; the ids a program writes;
// dotted names; value cells and properties under the sanitizers; the delivery of an error.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "tests/ui/fakeinterp.h"
#include "ui/children.h"
#include "ui/object.h"
#include "ui/property.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"

namespace qx::test {
namespace {

using ObjectTest = UiTest;

void destroy(OBJECT_T* o) { send_message(o, 204, mv_int(0), mv_int(0)); }

TEST_F(ObjectTest, FixedIdsAndTheStartUpRecords) {
  OBJECT_T* null_obj = null_object();
  EXPECT_STREQ(null_obj->label, "NULL");
  EXPECT_EQ(null_obj->cls, 0);
  EXPECT_EQ(null_obj->flags_b, 0x05);
  OBJECT_T* clip = live_object(CLIPBOARD_ID);
  ASSERT_NE(clip, nullptr);
  EXPECT_STREQ(clip->label, "CLIPBOARD");
  EXPECT_EQ(clip->cls, 27);
  EXPECT_EQ(clip->parent, null_obj);
  EXPECT_EQ(null_obj->children, nullptr);  // created without a parent: no table holds it
  OBJECT_T* desk = desktop_object();
  EXPECT_EQ(desk->id, DESKTOP_ID);
  EXPECT_STREQ(desk->label, "DESKTOP");
  EXPECT_EQ(desk->flags_a, 0x60);
  EXPECT_EQ(desk->flags_b, 0x41);
  EXPECT_EQ(desk->flags_c, 0x01);
  EXPECT_EQ(obj_list.highest, 2);
  EXPECT_EQ(interp.highest_object, 2);
  EXPECT_EQ(interp.current_object, 2);
  EXPECT_EQ(ui_event.focus, desk);
  EXPECT_EQ(ui_event.press_target, desk);
}

TEST_F(ObjectTest, IdsAreReusedTheListGrowsBy512AndStopsAt4096) {
  OBJECT_T* a = make("A");
  OBJECT_T* b = make("B");
  EXPECT_EQ(a->id, 3);
  EXPECT_EQ(b->id, 4);
  destroy(a);
  EXPECT_EQ(obj_list.slots[3], null_object());
  EXPECT_EQ(make("C")->id, 3);
  while (obj_list.highest < OBJ_LIST_START - 1) ASSERT_NE(make("x"), desktop_object());
  EXPECT_EQ(obj_list.capacity, 512);
  OBJECT_T* grown = make("x");  // the 513th live object
  EXPECT_EQ(grown->id, 512);
  EXPECT_EQ(obj_list.capacity, 1024);
  EXPECT_EQ(interp.highest_object, 512);
  while (obj_list.highest < OBJ_LIST_MAX - 1) ASSERT_NE(make("x"), desktop_object());
  EXPECT_FALSE(error_pending());
  uint32_t blocks = heap_blocks();
  EXPECT_EQ(make("x"), desktop_object());  // the 4097th
  EXPECT_EQ(error_number(), 4138);
  EXPECT_EQ(obj_list.capacity, 4096);
  EXPECT_EQ(heap_blocks(), blocks);  // everything taken was given back
  EXPECT_EQ(obj_list.highest, 4095);
}

TEST_F(ObjectTest, CreationTakesItsKindsRecordAndItsImage) {
  // A class that answers 337 below the base record still gets a whole object record.
  OBJECT_T* small = create_object(desktop_object(), 4, 2, "S", -9999, 0, 0);
  EXPECT_EQ(small->flags_a & FA_NO_AUTO_DISPLAY, FA_NO_AUTO_DISPLAY);
  EXPECT_EQ(small->image, 0);
  EXPECT_TRUE(small->flags_b & FB_NO_IMAGE);
  small->word_b = 7;  // the last field of the record: writable under the sanitizer
  EXPECT_NE(small->keys, nullptr);
  OBJECT_T* paged = create_object(desktop_object(), 40, 19, "P", 3, 0, 0);
  EXPECT_EQ(paged->image, 3);
  EXPECT_FALSE(paged->flags_b & FB_NO_IMAGE);
  EXPECT_EQ(paged->keys, nullptr);  // an array has no key bindings
  EXPECT_EQ(create_object(desktop_object(), 40, 99, "bad", 0, 0, 0), desktop_object());
  EXPECT_EQ(error_number(), 69);
}

TEST_F(ObjectTest, ChildTablesExchangeGrowAndReparent) {
  OBJECT_T* desk = desktop_object();
  class_table.records[2].child_slots = 3;
  OBJECT_T* p = make("P");
  OBJECT_T* a = make("A", 2, p, 0, 0x4001);  // no table yet: appends after the 3 default slots
  EXPECT_EQ(child_slot_id(p, 4), a->id);
  EXPECT_EQ(child_slot_id(p, 1), NO_CHILD);
  OBJECT_T* b = make("B", 2, p, 2);
  OBJECT_T* c = make("C", 2, p, 2);  // takes slot 2; B moves after the last slot
  EXPECT_EQ(child_slot_id(p, 2), c->id);
  EXPECT_EQ(child_slot_id(p, 5), b->id);
  EXPECT_EQ(child_count(p), 3);
  // Slots beyond the 16-bit highest slot append (and the size never wraps).
  for (int slot : {INT_MIN, -5, 0x10000}) {
    int before = p->children->highest;
    OBJECT_T* x = make("X", 2, p, slot);
    EXPECT_EQ(child_slot_id(p, before + 1), x->id) << slot;
  }
  int cursor = 1;
  std::string order;
  for (OBJECT_T* o = next_child_object(p, &cursor); o != desk; o = next_child_object(p, &cursor))
    order += o->label;
  EXPECT_EQ(order, "CABXXX");
  // Moving A away marks its entry; moving it back reuses the entry with its access value.
  ASSERT_EQ(reparent_object(a, desk), 1);
  EXPECT_EQ(child_slot_id(p, 4), int16_t(a->id | 0x8000));
  EXPECT_EQ(child_count(p), 5);
  ASSERT_EQ(reparent_object(a, p), 1);
  EXPECT_EQ(child_slot_id(p, 4), a->id);
  EXPECT_EQ(p->children->entries()[3].access, 0x4001);
  // The object itself or a descendant as its new parent: refused, nothing moves.
  EXPECT_EQ(reparent_object(p, a), 0);
  EXPECT_EQ(reparent_object(p, p), 0);
  EXPECT_EQ(p->parent, desk);
  class_table.records[2].child_slots = 0;
}

TEST_F(ObjectTest, ProgramIdsResolveAsATable) {
  OBJECT_T* desk = desktop_object();
  OBJECT_T* top1 = make("T1", 2, nullptr, 1);
  OBJECT_T* top3 = make("T3", 2, nullptr, 3);
  OBJECT_T* x = make("X");  // DESKTOP slot 4
  OBJECT_T* kid2 = make("K2", 2, x, 2);
  OBJECT_T* kid4 = make("K4", 2, x, 4);
  make("K5", 2, x, 5);
  reparent_object(kid4, desk);  // slot 4 of X now marks a moved child
  interp.current_object = x->id;
  struct { int32_t id; OBJECT_T* expect; int error; } cases[] = {
      {-2, kid2, 0}, {0x1003, top3, 0}, {0x1001, top1, 0}, {0x1004, x, 0}, {x->id, x, 0},
      {0, null_object(), 0}, {2, desk, 0},
      {-4, null_object(), 0},          // a moved entry: negative, then 0
      {-1, null_object(), 69},         // an empty slot: 9999
      {0x1002, null_object(), 69},
      {INT_MIN, null_object(), 69},
      {obj_list.highest + 1, null_object(), 69},
  };
  for (auto c : cases) {
    clear_error();
    EXPECT_EQ(object_by_id(c.id), c.expect) << c.id;
    EXPECT_EQ(error_number(), c.error) << c.id;
  }
  // The current object in variable 85 is checked like any id.
  for (int32_t bad : {-3, 5000}) {
    clear_error();
    interp.current_object = bad;
    EXPECT_EQ(object_by_id(-2), null_object());
    EXPECT_EQ(error_number(), 69);
  }
}

TEST_F(ObjectTest, DottedNamesFindTheRightObjectAndAreCut) {
  OBJECT_T* main_obj = make("MAIN");
  OBJECT_T* other = make("OTHER");
  make("OK", 2, other);
  OBJECT_T* ok = make("OK", 2, main_obj);
  EXPECT_STREQ(object_full_name(ok), "MAIN.OK");
  EXPECT_STREQ(object_full_name(main_obj), "MAIN");
  EXPECT_STREQ(object_full_name(desktop_object()), "DESKTOP");
  EXPECT_STREQ(object_full_name(live_object(CLIPBOARD_ID)), "NULL.CLIPBOARD");
  EXPECT_EQ(find_object_by_name("MAIN.OK"), ok);
  EXPECT_EQ(find_object_by_name("OK"), nullptr);
  EXPECT_EQ(find_object_by_name("MAIN.NO"), nullptr);
  // A chain longer than the name's buffer is cut, never overrun.
  OBJECT_T* deep = main_obj;
  std::string label(40, 'L');
  for (int i = 0; i < 20; ++i) deep = make(label.c_str(), 2, deep);
  std::string full = object_full_name(deep);
  EXPECT_EQ(full.size(), FULL_NAME_SIZE - 1);
  EXPECT_EQ(full.substr(0, 8), "MAIN.LLL");
}

// The accumulator of the fake interpreter as a value of one type.
void accumulate(FakeInterpreter& f, int type, const std::string& text, int32_t v) {
  f.value_type = int16_t(type);
  if (type == VT_STRING) {
    std::memcpy(f.valstr, text.data(), text.size());
    f.valstr[text.size()] = 0;
    f.valstr_length = uint16_t(text.size());
  } else if (type == VT_NUMBER || type == VT_DATE) {
    number_from_long(v, f.number);
  } else if (type == VT_REAL) {
    f.real = v + 0.5;
  } else {
    f.integer = v;
  }
}

TEST_F(ObjectTest, ValueCellsStoreReuseAndLoadAsATable) {
  uint32_t blocks = heap_blocks();
  VALUE_CELL_T cell;
  struct Step {
    int type;
    std::string text;
    int32_t v;
    int blocks_after;   // blocks the cell owns afterwards
    bool same_block;    // the block of the step before is kept
  } steps[] = {
      {VT_STRING, "abc", 0, 1, false},
      {VT_STRING, "xyz", 0, 1, true},     // equal length: reused
      {VT_STRING, "longer", 0, 1, false}, // replaced
      {VT_STRING, "", 0, 0, false},       // the empty string: no block
      {VT_NUMBER, "", 42, 1, false},
      {VT_NUMBER, "", 43, 1, true},
      {VT_DATE, "", 7, 1, false},         // another type: a new block
      {VT_REAL, "", 2, 1, false},
      {VT_INTEGER, "", -5, 0, false},
      {VT_INDICATOR, "", 1, 0, false},
      {VT_NONE, "", 9, 0, false},         // no value: integer 0
      {VT_STRING, "end", 0, 1, false},
  };
  void* last = nullptr;
  for (const Step& s : steps) {
    accumulate(interp, s.type, s.text, s.v);
    store_value_cell(&cell);
    EXPECT_EQ(heap_blocks() - blocks, uint32_t(s.blocks_after)) << s.type << s.text;
    if (s.same_block) {
      EXPECT_EQ(cell.block, last) << s.type << s.text;
    }
    last = cell.block;
    // Read back through the accumulator.
    accumulate(interp, VT_INTEGER, "", 12345);
    load_value_cell(&cell, -1);
    int want_type = s.type == VT_NONE ? VT_INTEGER : s.type;
    EXPECT_EQ(interp.value_type, want_type);
    if (s.type == VT_STRING) {
      EXPECT_EQ(interp.text(), s.text);
    }
    if (s.type == VT_NUMBER || s.type == VT_DATE) {
      EXPECT_EQ(number_to_long(interp.number), s.v);
    }
    if (s.type == VT_REAL) {
      EXPECT_EQ(interp.real, s.v + 0.5);
    }
    if (s.type == VT_INTEGER) {
      EXPECT_EQ(interp.integer, s.v);
    }
    if (s.type == VT_NONE) {
      EXPECT_EQ(interp.integer, 0);
    }
  }
  release_value_cell(&cell);
  EXPECT_EQ(heap_blocks(), blocks);
  // A cell of a type without a block never takes its value for a pointer.
  for (int type : {3, 4, 6, 7, 9}) {
    VALUE_CELL_T odd;
    odd.type = uint8_t(type);
    odd.block = reinterpret_cast<void*>(0x1234);  // garbage: never freed or reused
    odd.value = 77;
    accumulate(interp, VT_STRING, "text", 0);
    store_value_cell(&odd);
    EXPECT_EQ(odd.type, VT_STRING);
    release_value_cell(&odd);
  }
  EXPECT_EQ(heap_blocks(), blocks);
}

TEST_F(ObjectTest, LoadingAStringCutsItToTheMaximumLength) {
  VALUE_CELL_T cell;
  accumulate(interp, VT_STRING, std::string(300, 'q'), 0);
  store_value_cell(&cell);
  interp.max_string = 256;
  load_value_cell(&cell, -1);
  EXPECT_EQ(interp.valstr_length, 256);
  EXPECT_EQ(std::strlen(interp.valstr), 256u);
  load_value_cell(&cell, VT_INTEGER);  // converted afterwards
  EXPECT_EQ(interp.value_type, VT_INTEGER);
  release_value_cell(&cell);
}

TEST_F(ObjectTest, PropertiesArePrependedFoundAndReleased) {
  OBJECT_T* o = make("P");
  uint32_t blocks = heap_blocks();
  EXPECT_EQ(define_property(o, 5, 700, VT_STRING, 0x1000), 0);
  EXPECT_EQ(define_property(o, 0x3006, 701, VT_INTEGER, 0x3000), 0);  // the low 12 bits
  int t = 0;
  ASSERT_TRUE(class_message_target(o->cls, 701, &t));
  EXPECT_EQ(t, 0x3006);
  EXPECT_EQ(o->property->count, 2);
  EXPECT_EQ(o->property->data_ptr[0].id, 6);  // newest first
  EXPECT_EQ(define_property(o, 5, 702, VT_STRING, 0x3000), 1);  // exists: its index
  EXPECT_EQ(o->property->count, 2);
  accumulate(interp, VT_STRING, "held", 0);
  store_value_cell(&find_property(o, 5)->cell);
  release_properties(o);
  EXPECT_EQ(o->property, nullptr);
  // The class table kept its mappings; the cells and their blocks are gone.
  EXPECT_EQ(heap_blocks(), blocks + 1);  // the class's message table
}

TEST_F(ObjectTest, AnErrorGoesToItsObjectAsMessage433) {
  int cls = recording_class();
  OBJECT_T* handler = make("ERRORS", cls);
  answers[433] = mv_int(0);
  interp.command = 17;
  set_error(25);
  set_error_detail("CUSTOMER");
  err_state.line = 41;
  received.clear();
  interp.command = 99;  // the handler's sends move the command number
  EXPECT_EQ(send_error_to_object(handler->id, 25, 41), 1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, 433);
  EXPECT_EQ(mv_long(received[0].a1), 25 << 16 | 41);
  EXPECT_STREQ(mv_string(received[0].a2), "CUSTOMER");
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(interp.command, 99);
  // The NULL object (also an id out of range) takes nothing: the error stays pending.
  set_error(26);
  EXPECT_EQ(send_error_to_object(0, 26, 1), 0);
  EXPECT_EQ(send_error_to_object(9000, 26, 1), 0);
  EXPECT_EQ(error_number(), 26);
}

}  // namespace
}  // namespace qx::test
