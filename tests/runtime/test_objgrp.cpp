// The object commands (group 17) over the real object system and an in-memory program: class
// ids from the program checked, the item counts of 1090, the scan of 1103, the current-object
// stack past 32 levels, references resolved later, 1107 with a negative parent and with no
// class made, 1114 twice, 1117 freeing a slot, the method returns, properties, the object
// section check and finding objects by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "runtime/argstack.h"
#include "runtime/cmdloop.h"
#include "runtime/commands.h"
#include "runtime/interp.h"
#include "runtime/rthooks.h"
#include "runtime/uibind.h"
#include "tests/runtime/support/rtfix.h"
#include "ui/item.h"
#include "ui/keybind.h"
#include "ui/obj_time.h"
#include "ui/objdef.h"
#include "ui/object.h"
#include "ui/property.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"

namespace qx {
namespace {

using test::OPERAND_BYTES_T;
using test::operand;

OPERAND_BYTES_T imm(int v) { return operand(SC_IMMEDIATE, VT_INTEGER, uint16_t(v)); }
OPERAND_BYTES_T var(int n) { return operand(SC_VARIABLE, VT_INTEGER, uint16_t(n)); }

struct Group17 : testing::Test {
  test::MEMORY_PROGRAM_T mem;

  void SetUp() override {
    test::reset_interpreter();
    mem.arglist = {0};  // offset 0: the empty list
    mem.install();
    prog.header[PH_VERSION_FLAG] = 31;
    put_le16(prog.header + 230, 1);  // the second revision word, in the range 1..1
    install_object_system_hooks();
    ASSERT_EQ(ui_startup(), 1);
    ASSERT_NE(create_desktop(), nullptr);
  }
  void TearDown() override {
    ui_shutdown();
    ui_release();
    ui_hooks_defaults();
    edit_key_reader = read_key_number_direct;
    runtime_hooks = RUNTIME_HOOKS_T{};
    test::free_code();
    clear_error();
  }
  // An argument list in the area; its offset as an immediate operand.
  OPERAND_BYTES_T list(const std::vector<OPERAND_BYTES_T>& operands) {
    size_t at = mem.arglist.size();
    mem.arglist.push_back(uint8_t(operands.size()));
    for (const OPERAND_BYTES_T& o : operands) mem.arglist.insert(mem.arglist.end(), o.b, o.b + 3);
    mem.install();
    return imm(int(at));
  }
  OPERAND_BYTES_T text(const std::string& s) {
    uint16_t at = mem.add_string(int(s.size()) + 1, s);
    mem.install();
    return operand(SC_DATA_STRING, VT_STRING, at);
  }
  void run(int command, OPERAND_BYTES_T a = imm(0), OPERAND_BYTES_T b = imm(0)) {
    cmdregs.command = uint16_t(command);
    std::memcpy(cmdregs.op1, a.b, 3);
    std::memcpy(cmdregs.op2, b.b, 3);
    exec_object_command();
  }
  // 1089 of an object of class cls under the current object; its id.
  int create(const std::string& name, int cls, int image = 0) {
    run(1089, list({text(name), imm(cls), imm(image), imm(0), imm(0)}));
    return *ui_hooks.current_object;
  }
  int error() {
    int n = error_pending() ? err_state.number : 0;
    clear_error();
    return n;
  }
};

TEST_F(Group17, ClassIdsFromTheProgramAreChecked) {
  // A private class of an object that is destroyed leaves a free slot.
  int o = create(".P", 2);
  run(1114);
  int freed = live_object(o)->cls;
  send_message(live_object(o), 204, mv_int(0), mv_int(0));
  ASSERT_FALSE(class_in_use(freed));
  run(1102);
  for (int bad : {200, freed}) {
    intvar[50] = 77;
    int depth = obj_commands.depth;
    run(1089, list({text("X"), imm(bad), imm(0), imm(0), imm(0)}));
    EXPECT_EQ(error(), 69) << bad;
    EXPECT_EQ(object_being_defined(), desktop_object());  // as a failed create
    EXPECT_EQ(obj_commands.depth, depth + 1);
    run(1102);
    run(1107, var(50), list({imm(-bad), imm(0), imm(0)}));
    EXPECT_EQ(error(), 69);
    EXPECT_EQ(intvar[50], 77);  // nothing made, nothing stored
    cmdregs.pc = 10;
    run(1108, imm(20), list({imm(600), imm(bad)}));
    EXPECT_EQ(error(), 69);
    EXPECT_EQ(cmdregs.pc, 10);
    run(1112, imm(bad), imm(3));
    EXPECT_EQ(error(), 69);
    run(1121, imm(bad));
    EXPECT_EQ(error(), 69);
    run(1125, list({imm(bad), imm(2), imm(0), imm(0)}));
    EXPECT_EQ(error(), 69);
    run(1125, list({imm(2), imm(bad), imm(0), imm(0)}));
    EXPECT_EQ(error(), 69);
  }
  // A good one: 1108 maps the message to the next instruction and jumps past the end label.
  cmdregs.pc = 10;
  run(1108, imm(20), list({imm(600), imm(2)}));
  EXPECT_EQ(error(), 0);
  int target = 0;
  EXPECT_TRUE(class_message_target(2, 600, &target));
  EXPECT_EQ(target, -10);
  EXPECT_EQ(cmdregs.pc, 21);
}

// 1107 with a negative parent: the new class takes the old one's place, so existing objects
// answer through it; with no class made (the table full) nothing is swapped.
TEST_F(Group17, ClassesAndPrivateClasses) {
  run(1107, var(50), list({imm(2), imm(0), imm(0)}));
  int x = intvar[50];
  ASSERT_GT(x, 27);
  OBJECT_T* o = live_object(create("O", x));
  run(1102);
  EXPECT_EQ(mv_long(send_message(o, 337, mv_int(0), mv_int(0))), 40);
  run(1107, var(51), list({imm(-x), imm(0), imm(0), text("menu_handler")}));
  EXPECT_EQ(intvar[51], x);
  EXPECT_EQ(mv_long(send_message(o, 337, mv_int(0), mv_int(0))), 76);  // MENU_HANDLER's size
  // 1114 twice on one object: one private class.
  *ui_hooks.current_object = o->id;
  run(1114);
  int first = o->cls;
  run(1114);
  EXPECT_EQ(o->cls, first);
  EXPECT_EQ(obj_commands.private_class, first);
  *ui_hooks.current_object = DESKTOP_ID;
  // The table full: 1107 makes no class and swaps nothing.
  while (class_table.count < MAX_CLASSES) ASSERT_GT(create_class(nullptr, 2, 0, 0, 0), 0);
  CLASS_T before = class_table.records[x];
  run(1107, var(52), list({imm(-x), imm(0), imm(0)}));
  EXPECT_EQ(intvar[52], 0);
  EXPECT_EQ(class_table.records[x].handler, before.handler);
  EXPECT_EQ(class_table.records[x].parent, before.parent);
  clear_error();
}

// Item counts outside 1..32767 make no item list: the item commands then give error 68.
TEST_F(Group17, ItemCounts) {
  int m = create("M", 3);
  for (int count : {0, -1, 32768, 40000}) {
    intvar[60] = count;
    run(1090, var(60));
    run(1091, imm(600), text("item"));
    EXPECT_EQ(error(), 68) << count;
  }
  intvar[60] = 2;
  run(1090, var(60));
  for (const char* t : {"one", "two", "three"}) run(1091, imm(600), text(t));  // wraps
  run(1092);
  EXPECT_EQ(error(), 0);
  MENU_OBJECT_T* menu = menu_of(live_object(m));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->item_count, 1);
  EXPECT_STREQ(menu->first_item->mi_name, "three");
  run(1102);
  create("PLAIN", 2);
  run(1090, imm(3));
  EXPECT_EQ(error(), 68);
}

// 1103 writes into the list that the first instruction after its run names; the scan ends
// at the last instruction; a list or index outside the area is error 35, nothing written.
TEST_F(Group17, ArgumentValues) {
  OPERAND_BYTES_T l = list({imm(1), imm(2), imm(3)});
  test::INSTRUCTION_T a, b, c;
  a.command = b.command = 1103;
  c.command = 1089;
  c.op1 = l;
  test::install_code({a, b, c});
  uint32_t at = get_le16(l.b);
  cmdregs.pc = 2;
  run(1103, imm(-5), imm(2));
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(int16_t(get_le16(&mem.arglist[at + 1 + 3 * 2])), -5);
  run(1103, imm(9), imm(3));  // no argument 3
  EXPECT_EQ(error(), 35);
  std::vector<uint8_t> kept = mem.arglist;
  test::install_code({a, b});  // no instruction after the run
  cmdregs.pc = 2;
  run(1103, imm(9), imm(0));
  EXPECT_EQ(error(), 35);
  c.op1 = imm(30000);  // a list outside the area
  test::install_code({a, c});
  cmdregs.pc = 2;
  run(1103, imm(9), imm(0));
  EXPECT_EQ(error(), 35);
  EXPECT_EQ(mem.arglist, kept);
}

// 40 nested definitions: the current-object stack keeps 32 ids; the pops past them give back
// each ended object's parent; a pop at the bottom changes nothing.
TEST_F(Group17, CurrentObjectStackPast32) {
  std::vector<int> ids;
  for (int i = 0; i < 40; ++i) ids.push_back(create("N" + std::to_string(i), 2));
  EXPECT_EQ(obj_commands.depth, 40);
  for (int i = 39; i >= 0; --i) {
    EXPECT_EQ(*ui_hooks.current_object, ids[size_t(i)]);
    run(1102);
    int parent = i ? ids[size_t(i - 1)] : DESKTOP_ID;
    EXPECT_EQ(*ui_hooks.current_object, parent) << i;
    EXPECT_EQ(object_being_defined(), live_object(parent)) << i;
  }
  run(1102);
  EXPECT_EQ(obj_commands.depth, 0);
  EXPECT_EQ(*ui_hooks.current_object, DESKTOP_ID);
}

// A binding's target and an item's object written before the objects exist are resolved by
// 1101 once they do.
TEST_F(Group17, ReferencesResolvedLater) {
  int m = create("M", 3);
  run(1090, imm(1));
  run(1105, text("to B"), list({imm(601), imm(6)}));
  run(1092);
  run(1094, imm(600), list({imm('k'), imm(5)}));
  EXPECT_EQ(obj_commands.unresolved, 2);
  EXPECT_EQ(error(), 0);
  run(1102);
  int a = create("A", 2);
  run(1102);
  int b = create("B", 2);
  run(1102);
  ASSERT_EQ(a, 4);  // the CLIPBOARD and the DESKTOP are 1 and 2, M is 3
  ASSERT_EQ(b, 5);
  run(1101);  // object 6 is still missing: the item stays unresolved
  EXPECT_EQ(obj_commands.unresolved, 1);
  OBJECT_T* mo = live_object(m);
  EXPECT_EQ(mo->keys->entries[0].target, b);
  EXPECT_TRUE(mo->keys->entries[0].flags & KB_RESOLVED);
  EXPECT_EQ(mo->flags_b & FB_RESOLVED, 0);
  int c = create("C", 2);
  run(1102);
  ASSERT_EQ(c, 6);
  run(1101);
  EXPECT_EQ(obj_commands.unresolved, 0);
  MENU_OBJECT_T* menu = menu_of(mo);
  EXPECT_EQ(menu->first_item->value, 6);
  EXPECT_TRUE(menu->first_item->flags2 & MI2_RESOLVED);
  EXPECT_TRUE(mo->flags_b & FB_RESOLVED);
}

TEST_F(Group17, TimersReturnsPropertiesSectionAndNames) {
  int o = create("T", 2);
  // 1117: a slot made and numbered into op1; mode 4 frees it without reading the object.
  intvar[50] = 0;
  run(1117, var(50), list({imm(2), imm(o), imm(600), imm(100)}));
  EXPECT_EQ(intvar[50], 1);
  EXPECT_EQ(timers.head->mode, TIMER_REPEAT);
  run(1117, var(50), list({imm(4), imm(9999)}));
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(timers.head->mode, TIMER_FREE);
  // 1104 and 1109: 2 unless the run stops.
  for (int command : {1104, 1109}) {
    interp.stop = 0;
    run(command);
    EXPECT_EQ(interp.stop, 2);
    interp.stop = 1;
    run(command);
    EXPECT_EQ(interp.stop, 1);
  }
  interp.stop = 0;
  // 1119: a property with its get and set messages and an initial value.
  run(1119, imm(0), list({imm(700), imm(701), imm(VT_INTEGER), imm(42)}));
  OBJECT_T* t = live_object(o);
  EXPECT_EQ(mv_long(send_message(t, 700, mv_int(0), mv_int(0))), 42);
  send_message(t, 701, mv_int(7), mv_int(0));
  EXPECT_EQ(mv_long(send_message(t, 700, mv_int(0), mv_int(0))), 7);
  run(1102);
  // 1111: by dotted name.
  run(1111, text("T"), var(51));
  EXPECT_EQ(intvar[51], o);
  run(1111, text("NOTHERE"), var(51));
  EXPECT_EQ(intvar[51], 0);
  // 1088: format 31 and the second revision word in its range, else 4132.
  run(1088, imm(5));
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(class_table.records[1].child_slots, 5);
  put_le16(prog.header + 230, 2);
  run(1088, imm(6));
  EXPECT_EQ(error(), 4132);
  put_le16(prog.header + 230, 1);
  prog.header[PH_VERSION_FLAG] = 30;
  run(1088, imm(6));
  EXPECT_EQ(error(), 4132);
  EXPECT_EQ(class_table.records[1].child_slots, 5);
}

}  // namespace
}  // namespace qx
