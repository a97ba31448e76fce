// Command group 17, the object commands (1088-1125): one handler per command word. They
// define classes and methods, create objects nested inside the object being defined, fill
// menus with items, bind keys, define properties and timers, send messages and run the
// event loop. Class ids a program writes are checked against the class table first.
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "lib/bytes.h"
#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/screen.h"
#include "lib/strutil.h"
#include "lib/textwin.h"
#include "runtime/argstack.h"
#include "runtime/cmdloop.h"
#include "runtime/commands.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "ui/evloop.h"
#include "ui/handlers.h"
#include "ui/item.h"
#include "ui/keybind.h"
#include "ui/linkgrp.h"
#include "ui/obj_time.h"
#include "ui/objcmd.h"
#include "ui/objdef.h"
#include "ui/object.h"
#include "ui/property.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/virtimg.h"

namespace qx {

namespace {

constexpr int FIRST_COMMAND = 1088;
constexpr int CLASS_ERROR = 69;           // a class id outside the table or on a free slot
constexpr int ARGUMENT_LIST_ERROR = 35;
constexpr int OBJECT_SECTION_ERROR = 4132;
constexpr int OBJECT_SECTION_FORMAT = 31;  // byte 0xFD of the program header
constexpr int MAX_ITEM_COUNT = 32767;      // an item count is a 16-bit number
constexpr int DESK_CLASS = 1;
constexpr int IV_LOOP_RESULT = 12;         // integer variable 12: the event loop's result

int32_t op1_integer() {
  load_operand_as(cmdregs.op1, VT_INTEGER);
  return acc.integer;
}
int32_t op2_integer() {
  load_operand_as(cmdregs.op2, VT_INTEGER);
  return acc.integer;
}
// The command's argument list: the offset that operand 2 gives.
uint32_t op2_list() { return uint32_t(op2_integer()); }
// Argument b of the list as an integer; 0 for an argument the list does not have.
int32_t list_integer(uint32_t list, int b) {
  if (b >= arg_list_count(list)) return 0;
  arg_list_load(list, b, VT_INTEGER);
  return acc.integer;
}
void store_op1_integer(int32_t v) {
  acc.integer = v;
  acc.type = VT_INTEGER;
  store_operand(cmdregs.op1, VT_INTEGER);
}

bool class_ok(int id) { return objcmd_class_ok(id) != 0; }
// 0 in a class argument means the private class.
int class_or_private(int id) { return id == 0 ? obj_commands.private_class : id; }

CLASS_HANDLER handler_of(int cls) { return objcmd_handler_of(cls); }

OBJECT_T* being_defined() { return object_being_defined(); }

// 1088: the start of the object section.
void cmd_object_section() {
  int32_t slots = op1_integer();
  if (prog.header[PH_VERSION_FLAG] != OBJECT_SECTION_FORMAT || !revision_in_range(prog.header, 1)) {
    set_error(OBJECT_SECTION_ERROR);
    return;
  }
  class_table.records[DESK_CLASS].child_slots = uint8_t(slots);
}

// 1089: create an object under the current object; it becomes the object being defined.
void cmd_create() {
  uint32_t list = uint32_t(op1_integer());
  arg_list_load(list, 0, VT_STRING);
  char name[256];
  const char* text = valstr[0] == '.' ? valstr + 1 : valstr;
  std::strncpy(name, text, sizeof name - 1);
  name[sizeof name - 1] = 0;
  int cls = list_integer(list, 1);
  int image = list_integer(list, 2);
  int slot = std::abs(list_integer(list, 3));
  int access = list_integer(list, 4);
  objcmd_create(name, cls, image, slot, access);
}

// 1090: room for op1 items; a count outside 1..32767 makes no item list.
void cmd_items() {
  int32_t n = op1_integer();
  start_item_list(being_defined(), n < 1 || n > MAX_ITEM_COUNT ? 0 : int(n));
}

// 1091: the next item: message op1, text op2.
void cmd_item() {
  int message = op1_integer();
  load_operand_as(cmdregs.op2, VT_STRING);
  objcmd_item(valstr, message, "objgrp : 324 ( item->mi_name != 0L )");
}

void cmd_end_items() { end_item_list(being_defined()); }

// 1094: a key binding of the current object, its target resolved at once when it can be.
void cmd_key() {
  int message = op1_integer();
  uint32_t list = op2_list();
  int count = arg_list_count(list);
  int key = list_integer(list, 0);
  bool has_target = count > 1 && list_integer(list, 1) >= 0;
  bool local = count > 2;
  objcmd_key(message, int(list), key, has_target, local);
}

void cmd_abort() { interp.stop = 1; }

void resolve_pending() {
  if (obj_commands.unresolved > 0) resolve_object_refs();
}

// 1097: the event loop; its result into variable 12.
void cmd_run() {
  resolve_pending();
  intvar[IV_LOOP_RESULT] = ui_event_loop();
}

// 1098-1100: a send; 1099 stores the result in the list's last argument.
void cmd_send() {
  int32_t receiver = op1_integer();
  int list = int(op2_list());
  exec_send_command(receiver, list, cmdregs.command == 1099 ? 1 : 0);
  set_object_being_defined(current_object());
}

void cmd_resolve() { resolve_object_refs(); }

// 1102: the end of the object being defined.
void cmd_end_object() { objcmd_end_object(send_message); }

// 1103: op1's 16-bit value into argument op2 of the list that the first instruction after
// this run of 1103 instructions names in its first operand. The scan ends at the program's
// last instruction; a list or argument outside the argument-list area is error 35.
void cmd_argument_value() {
  int16_t value = int16_t(op1_integer());
  int32_t index = op2_integer();
  const uint8_t* target = nullptr;
  for (int32_t n = cmdregs.pc; n <= cmdregs.last; ++n) {
    const uint8_t* r = instruction_record(n);
    if (!r) break;
    if (get_le16(r) != 1103) {
      target = r;
      break;
    }
  }
  if (!target) {
    set_error(ARGUMENT_LIST_ERROR);
    return;
  }
  uint8_t operand[OPERAND_SIZE];
  std::memcpy(operand, target + 2, OPERAND_SIZE);
  load_operand_as(operand, VT_INTEGER);
  uint32_t list = uint32_t(acc.integer);
  int count = arg_list_count(list);
  uint64_t at = uint64_t(list) + 1 + uint64_t(OPERAND_SIZE) * uint64_t(index < 0 ? 0 : index);
  if (error_pending() || index < 0 || index >= count || at + 2 > arglist_area_bytes()) {
    set_error(ARGUMENT_LIST_ERROR);
    return;
  }
  put_le16(prog.arglist + at, uint16_t(value));
}

// 1104, 1109: the method return.
void cmd_method_return() {
  if (interp.stop != 1) interp.stop = 2;
}

// 1105: the next item, whose value is an object.
void cmd_item_object() {
  uint32_t list = op2_list();
  int message = list_integer(list, 0);
  load_operand_as(cmdregs.op1, VT_STRING);
  objcmd_item_object(valstr, message, int(list), "objgrp : 389 ( item->mi_name != 0L )");
}

// 1106: the object activated and its event loop run; the result into L1.
void cmd_activate() {
  int32_t id = op1_integer();
  uint32_t list = op2_list();
  int mode = list_integer(list, 0);
  resolve_pending();
  OBJECT_T* o = object_by_id(id);
  int32_t result = o == null_object() ? 0 : activate_and_run(o, mode);
  acc.integer = result;
  acc.type = VT_INTEGER;
  arg_list_store(list, 1, VT_INTEGER);
}

// 1107: a class; a negative parent makes the new class take the parent's place.
void cmd_class() {
  uint32_t list = op2_list();
  int count = arg_list_count(list);
  int parent = list_integer(list, 0);
  if (!class_ok(std::abs(parent))) return;
  int colour1 = list_integer(list, 1), colour2 = list_integer(list, 2);
  CLASS_HANDLER handler = nullptr;
  if (count > 3) {
    arg_list_load(list, 3, VT_STRING);
    if (valstr[0]) handler = find_class_handler(str_upper(valstr));
  }
  store_op1_integer(objcmd_class(handler, parent, colour1, colour2));
}

// 1108: a method of the class: the message maps to the next instruction; execution goes on
// after the method's last instruction.
void cmd_method() {
  int32_t end = op1_integer();
  uint32_t list = op2_list();
  int message = list_integer(list, 0);
  int cls = class_or_private(list_integer(list, 1));
  if (!class_ok(cls)) return;
  if (message != 0) add_class_message(cls, message, -cmdregs.pc);
  cmdregs.pc = end + 1;
}

// 1110: op1 empty values pushed (up to the first that cannot be).
void cmd_locals() { push_empty_values(op1_integer()); }

// 1111: the object of a dotted name, 0 when there is none.
void cmd_find() {
  load_operand_as(cmdregs.op1, VT_STRING);
  OBJECT_T* o = find_object_by_name(valstr);
  acc.integer = o ? o->id : 0;
  acc.type = VT_INTEGER;
  store_operand(cmdregs.op2, VT_INTEGER);
}

// 1112: the class's default child slots.
void cmd_slots() {
  int cls = op1_integer();
  int slots = op2_integer();
  objcmd_slots(cls, slots);
}

// 1113, 1124: a virtual image, new or extended; its number into op1.
void cmd_virtual_image() {
  int extend = cmdregs.command == 1124 ? op1_integer() : 0;
  int n = define_virtual_image(int(op2_list()), extend);
  store_op1_integer(n);
}

// 1114: the current object's private class, made once.
void cmd_private_class() {
  OBJECT_T* o = current_object();
  if (o == null_object()) return;
  if (obj_commands.private_class && o->cls == obj_commands.private_class) return;
  int id = create_class(nullptr, o->cls, 0, 0, 1);
  if (!id) return;
  o->cls = uint8_t(id);
  obj_commands.private_class = id;
}

// 1115: the next entry item of an entry form.
void cmd_entry_item() { entry_form_hooks.next_entry_item(being_defined(), int(op2_list())); }

// 1116: its operands are read, nothing else.
void cmd_operands_only() {
  load_operand(cmdregs.op1);
  load_operand(cmdregs.op2);
}

// 1117: a timer; mode 4 frees the slot without reading the rest.
void cmd_timer() {
  int slot = op1_integer();
  uint32_t list = op2_list();
  int mode = list_integer(list, 0);
  int n;
  if (mode == TIMER_FREE) {
    n = set_timer(slot, nullptr, 0, 0, TIMER_FREE);
  } else {
    OBJECT_T* target = object_by_id(list_integer(list, 1));
    int message = list_integer(list, 2);
    int32_t interval = list_integer(list, 3);
    n = set_timer(slot, target == null_object() ? nullptr : target, message, interval, mode);
  }
  if (n) store_op1_integer(n);
}

void cmd_text_mode() { switch_window_driver(0, op1_integer() != 0 ? 1 : 0); }

// 1119: a property of the current object: its set and get mappings, and an initial value.
void cmd_property() {
  uint32_t list = op2_list();
  int count = arg_list_count(list);
  int get = list_integer(list, 0), id = list_integer(list, 1), type = list_integer(list, 2);
  OBJECT_T* o = current_object();
  if (o == null_object()) return;
  define_property(o, id, id, type, TARGET_PROPERTY | TARGET_PROPERTY_SET);
  define_property(o, id, get, type, TARGET_PROPERTY);
  if (count > 3) {
    arg_list_load(list, 3, type);
    if (PROPERTY_CELL_T* cell = find_property(o, id & 0xFFF)) store_value_cell(&cell->cell);
  }
}

void cmd_hold() { hold_screen_updates(op1_integer() != 0 ? 1 : 0); }

// 1121: message 395 to the class's handler; the answer is dropped.
void cmd_class_message() {
  int cls = op1_integer();
  if (class_ok(cls)) handler_of(cls)(desktop_object(), 395, mv_int(cls), mv_int(0));
}

void cmd_link_group() { start_link_group(op1_integer()); }

void cmd_link() {
  OBJECT_T* o = object_by_id(op1_integer());
  int index = op2_integer();
  if (o != null_object()) add_to_link_group(o->id, index);
}

// 1125: mappings copied from class to class.
void cmd_copy_messages() {
  uint32_t list = op2_list();
  int from = list_integer(list, 0);
  int to = class_or_private(list_integer(list, 1));
  int message = list_integer(list, 2), flags = list_integer(list, 3);
  if (class_ok(from) && class_ok(to)) copy_class_messages(from, to, message, flags);
}

void nothing() {}

// Commands 1088 to 1125; the numbers without a row, and 1126 to 1151, do nothing.
const COMMAND_HANDLER object_commands[] = {
    cmd_object_section,  // 1088 start of the object section
    cmd_create,          // 1089 create an object
    cmd_items,           // 1090 start of an item list
    cmd_item,            // 1091 next item
    cmd_end_items,       // 1092 end of the item list
    nothing,             // 1093
    cmd_key,             // 1094 key binding
    nothing,             // 1095
    cmd_abort,           // 1096 abort: every event loop ends
    cmd_run,             // 1097 the event loop
    cmd_send,            // 1098 send
    cmd_send,            // 1099 send, the result into the list
    cmd_send,            // 1100 send
    cmd_resolve,         // 1101 resolve object references
    cmd_end_object,      // 1102 end of the object being defined
    cmd_argument_value,  // 1103 a value into an argument of the next list
    cmd_method_return,   // 1104 method return
    cmd_item_object,     // 1105 next item whose value is an object
    cmd_activate,        // 1106 activate an object and run it
    cmd_class,           // 1107 define a class
    cmd_method,          // 1108 define a method
    cmd_method_return,   // 1109 method return
    cmd_locals,          // 1110 empty values onto the argument stack
    cmd_find,            // 1111 an object by its dotted name
    cmd_slots,           // 1112 default child slots of a class
    cmd_virtual_image,   // 1113 define a virtual image
    cmd_private_class,   // 1114 private class
    cmd_entry_item,      // 1115 next entry item
    cmd_operands_only,   // 1116 operands read only
    cmd_timer,           // 1117 timer
    cmd_text_mode,       // 1118 text-window screen mode on or off
    cmd_property,        // 1119 property
    cmd_hold,            // 1120 hold or release screen updates
    cmd_class_message,   // 1121 message 395 to a class's handler
    cmd_link_group,      // 1122 start an item link group
    cmd_link,            // 1123 an item into the link group
    cmd_virtual_image,   // 1124 extend a virtual image
    cmd_copy_messages,   // 1125 copy class mappings
};

}  // namespace

void exec_object_command() {
  int k = int(cmdregs.command) - FIRST_COMMAND;
  if (k >= 0 && k < int(std::size(object_commands))) object_commands[k]();
}

}  // namespace qx
