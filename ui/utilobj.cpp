// The object commands of a tool's start-up lines: the commands that build classes, objects,
// items and key bindings, sends and virtual images, run on the object system's own routines
// through the tools' operand reader. Every other object command is skipped without error.
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "lib/bytes.h"
#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/strutil.h"
#include "lib/textwin.h"
#include "ui/handlers.h"
#include "ui/item.h"
#include "ui/keybind.h"
#include "ui/objcmd.h"
#include "ui/objdef.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/util.h"
#include "ui/utilint.h"
#include "ui/virtimg.h"

namespace qx {

namespace {

constexpr int FIRST_COMMAND = 1088;
constexpr int AREA_ERROR = 35;
constexpr int NO_ITEMS_ERROR = 68;
constexpr int OBJECT_SECTION_ERROR = 4132;
constexpr int OBJECT_SECTION_FORMAT = 31;  // byte 0xFD of the program header
constexpr int MAX_ITEM_COUNT = 32767;
constexpr int DESK_CLASS = 1;
constexpr int ARGUMENT_VALUE = 1103;

int32_t op1_integer() { return get_int_argument(ui_program.operand1); }
int32_t op2_integer() { return get_int_argument(ui_program.operand2); }

bool class_ok(int id) { return objcmd_class_ok(id) != 0; }

OBJECT_T* being_defined() { return object_being_defined(); }

// 1088: the object section's format and the second version word, then the DESKTOP's slots.
void cmd_object_section() {
  int32_t slots = op1_integer();
  if (ui_program.header[PH_VERSION_FLAG] != OBJECT_SECTION_FORMAT || !revision_in_range(ui_program.header, 1)) {
    set_error(OBJECT_SECTION_ERROR);
    return;
  }
  class_table.records[DESK_CLASS].child_slots = uint8_t(slots);
}

// 1089: an object under the current object; it becomes the current object.
void cmd_create() {
  int list = int(op1_integer());
  char name[256];
  const char* text = ui_list_string(list, 0);
  if (text[0] == '.') ++text;
  std::strncpy(name, text, sizeof name - 1);
  name[sizeof name - 1] = 0;
  int cls = ui_list_integer(list, 1);
  int image = ui_list_integer(list, 2);
  int slot = std::abs(ui_list_integer(list, 3));
  int access = ui_list_integer(list, 4);
  // A list outside its area makes nothing.
  if (error_pending()) return;
  objcmd_create(name, cls, image, slot, access);
}

// 1090: an item table for a menu; a list makes its items as they come; others hold none.
void cmd_items() {
  int32_t n = op1_integer();
  OBJECT_T* o = being_defined();
  int kind = object_kind(o);
  if (kind == KIND_LIST) return;
  if (kind != KIND_MENU) {
    set_error(NO_ITEMS_ERROR);
    return;
  }
  start_item_list(o, n < 1 || n > MAX_ITEM_COUNT ? 0 : int(n));
}

// 1091: the next item: message op1, text op2.
void cmd_item() {
  int message = op1_integer();
  getargc(ui_program.operand2, UI_VT_STRING);
  objcmd_item(ui_value_buffer, message, "utilobj : 90 ( item->mi_name != 0L )");
}

void cmd_end_items() { end_item_list(being_defined()); }

// 1094: a key binding of the current object, its target resolved now when it can be.
void cmd_key() {
  int message = op1_integer();
  int list = int(op2_integer());
  int count = ui_arg_list_count(list);
  int key = ui_list_integer(list, 0);
  bool has_target = count > 1 && ui_list_integer(list, 1) >= 0;
  bool local = count > 2;
  if (!error_pending()) objcmd_key(message, list, key, has_target, local);
}

void cmd_send() { ui_send_program_message(); }

// 1102: the end of the object being defined.
void cmd_end_object() { objcmd_end_object(ui_send_message); }

// 1103: op1's 16-bit value into argument op2 of the list that the next line other than 1103
// names in its first operand.
void cmd_argument_value() {
  int16_t value = int16_t(op1_integer());
  int32_t index = op2_integer();
  const uint8_t* target = nullptr;
  for (int32_t n = ui_program.line_number; n >= 0 && n <= ui_program.last_instruction; ++n) {
    const uint8_t* r = ui_program.code + size_t(n) * UI_INSTRUCTION_SIZE;
    if (get_le16(r) != ARGUMENT_VALUE) {
      target = r;
      break;
    }
  }
  if (!target) {
    set_error(AREA_ERROR);
    return;
  }
  int list = int(get_int_argument(target + 2));
  int count = ui_arg_list_count(list);
  uint64_t at = uint64_t(list) + 1 + 3 * uint64_t(index < 0 ? 0 : index);
  if (error_pending() || index < 0 || index >= count || at + 2 > ui_arglist_bytes()) {
    set_error(AREA_ERROR);
    return;
  }
  put_le16(ui_program.arglist + at, uint16_t(value));
}

// 1105: the next item, whose value is an object.
void cmd_item_object() {
  int list = int(op2_integer());
  int message = ui_list_integer(list, 0);
  getargc(ui_program.operand1, UI_VT_STRING);
  objcmd_item_object(ui_value_buffer, message, list, "utilobj : 143 ( item->mi_name != 0L )");
}

// 1107: a class bound by its handler's name; a negative parent takes the parent's place.
void cmd_class() {
  int list = int(op2_integer());
  int count = ui_arg_list_count(list);
  int parent = ui_list_integer(list, 0);
  int base = std::abs(parent);
  if (error_pending() || !class_ok(base)) return;
  int colour1 = ui_list_integer(list, 1), colour2 = ui_list_integer(list, 2);
  CLASS_HANDLER handler = nullptr;
  if (count > 3) {
    const char* name = ui_list_string(list, 3);
    if (name[0]) handler = find_tool_handler(str_upper(ui_value_buffer));
  }
  // The variable is checked first, so that a class whose id cannot be stored is not made.
  int16_t v = int16_t(get_le16(ui_program.operand1));
  if (v < 0 || v >= UI_INTEGER_VARIABLES) {
    set_error(91);
    return;
  }
  ui_store_operand(ui_program.operand1, objcmd_class(handler, parent, colour1, colour2));
}

// 1112: the class's default child slots.
void cmd_slots() {
  int cls = op1_integer();
  int slots = op2_integer();
  objcmd_slots(cls, slots);
}

// 1113, 1124: a virtual image, new or extended; its number into op1.
void cmd_virtual_image() {
  int extend = ui_program.command == 1124 ? op1_integer() : 0;
  int n = define_virtual_image(int(op2_integer()), extend);
  ui_store_operand(ui_program.operand1, n);
}

void cmd_hold() { hold_screen_updates(op1_integer() != 0 ? 1 : 0); }

void skipped() {}

using TOOL_COMMAND = void (*)();
// Commands 1088 to 1124; numbers without a row and those above are skipped.
const TOOL_COMMAND tool_object_commands[] = {
    cmd_object_section,  // 1088 start of the object section
    cmd_create,          // 1089 create an object
    cmd_items,           // 1090 start of an item list
    cmd_item,            // 1091 next item
    cmd_end_items,       // 1092 end of the item list
    skipped,             // 1093
    cmd_key,             // 1094 key binding
    skipped,             // 1095
    skipped,             // 1096 abort
    skipped,             // 1097 the event loop
    cmd_send,            // 1098 send
    cmd_send,            // 1099 send (no result stored in a tool)
    cmd_send,            // 1100 send
    skipped,             // 1101 resolve object references
    cmd_end_object,      // 1102 end of the object being defined
    cmd_argument_value,  // 1103 a value into an argument of the next list
    skipped,             // 1104 method return
    cmd_item_object,     // 1105 next item whose value is an object
    skipped,             // 1106 activate and run
    cmd_class,           // 1107 define a class
    skipped,             // 1108 method
    skipped,             // 1109 method return
    skipped,             // 1110 locals
    skipped,             // 1111 find an object by name
    cmd_slots,           // 1112 default child slots of a class
    cmd_virtual_image,   // 1113 define a virtual image
    skipped,             // 1114 private class
    skipped,             // 1115 entry item
    skipped,             // 1116 operands only
    skipped,             // 1117 timer
    skipped,             // 1118 text-window screen mode
    skipped,             // 1119 property
    cmd_hold,            // 1120 hold or release screen updates
    skipped,             // 1121 message 395 to a class
    skipped,             // 1122 link group
    skipped,             // 1123 link
    cmd_virtual_image,   // 1124 extend a virtual image
};

}  // namespace

void exec_tool_object_command() {
  int k = int(ui_program.command) - FIRST_COMMAND;
  if (k >= 0 && k < int(std::size(tool_object_commands))) tool_object_commands[k]();
}

}  // namespace qx
