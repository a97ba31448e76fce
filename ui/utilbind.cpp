// The object system bound into a tool: the handler-name table and its lookup, the tools'
// handlers of the built-in classes, the direct send and the send of a start-up line, the
// replacement routines filled into the object system's hooks, and the end of a tool's UI.
#include <cstring>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/screen.h"
#include "platform/exits.h"
#include "platform/stackroom.h"
#include "ui/defmsg.h"
#include "ui/handlers.h"
#include "ui/keyread.h"
#include "ui/msgdesc.h"
#include "ui/objdef.h"
#include "ui/object.h"
#include "ui/pagehook.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"
#include "ui/util.h"
#include "ui/utilhelp.h"
#include "ui/utilint.h"
#include "ui/virtimg.h"

namespace qx {

namespace {

constexpr int UNSUPPORTED_EXIT_CODE = 999;
constexpr int STACK_ERROR = 89;
constexpr int IV_CURRENT_OBJECT = 85, IV_SEND_MODIFIER = 87, IV_HIGHEST_OBJECT = 89;
constexpr int IV_EDIT_COLUMN = 82;
// The buffer size counts the closing zero, so the longest string is 2049 - 1 = 2048 characters.
constexpr int MAX_STRING = int(UI_VALUE_BUFFER_SIZE) - 1;
constexpr int LAST_TYPED_MESSAGE = 460;

// Not null at any time: set_tool_handler_names puts the shared table in place of a null one, and
// find_tool_handler reads through this pointer unchecked.
const UI_HANDLER_NAME_T* tool_names = ui_shared_handler_names;

// The tools' accumulator: the value buffer is its string.
uint16_t value_length;
uint8_t value_number[12];
int32_t value_integer;
double value_real;
int16_t value_type;

int max_length() { return MAX_STRING; }
// Only the type mark changes; the number and the text stay as the last load left them.
void no_conversion(int, int to) { value_type = int16_t(to); }
void list_load(int offset, int b, int type) {
  if (type == UI_VT_STRING) {
    ui_list_string(offset, b);
    value_length = uint16_t(std::strlen(ui_value_buffer));
  } else {
    value_integer = ui_list_integer(offset, b);
  }
  // A negative type has taken the integer branch above, so it is recorded as 3; type 0 stays 0, a
  // string.
  value_type = int16_t(type < 0 ? UI_VT_INTEGER : type);
}
// A string result is not stored in a tool; an integer goes into the variable the argument
// names.
void list_store(int offset, int b, int type) {
  if (type == UI_VT_STRING) return;
  if (b >= ui_arg_list_count(offset)) return;
  ui_store_operand(ui_arg_list_operand(offset, b), value_integer);
}
int list_type(int offset, int b) {
  if (b < 0 || b >= ui_arg_list_count(offset)) return 0;
  // The raw third operand byte, not a bare type number: 0x37 means storage class 7 (immediate)
  // with value type 3 (integer).
  return ui_arg_list_operand(offset, b)[2];
}
int revision() { return ui_program_revision(); }
int current_line() { return ui_program.line_number - 1; }
void set_line(int) {}

// A program without the interpreter has no state to keep around the focus object's key
// send: key-read mode 1 ends the tool.
MsgValue no_focus_key_send(OBJECT_T*, int, MsgValue, MsgValue) { unsupported_exit(); }

// ---- pages and windows ----
int pages() { return ui_program.page_count; }
int windows() { return ui_program.window_count; }
void select_page(int p) { ui_program.current_page = p; }
int default_colour() { return ui_program.window_colour; }
// The object system keeps this snapshot in untyped memory of the size given in
// display_registers_size, so it must stay plain data.
struct DISPLAY_COPY_T {
  int page, window, forced;
};
void save_registers(void* copy) {
  *static_cast<DISPLAY_COPY_T*>(copy) = {ui_program.current_page, ui_program.current_window,
                                         ui_program.forced_colour};
}
void restore_registers(const void* copy) {
  const DISPLAY_COPY_T* c = static_cast<const DISPLAY_COPY_T*>(copy);
  ui_program.current_page = c->page;
  // Window 0 means none was selected; ui_select_window would raise error 12 for it. In that case
  // the present window stays current.
  if (c->window) ui_select_window(c->window);
  ui_program.forced_colour = c->forced;
}
void clear_registers() { ui_program.current_page = 0; }

}  // namespace

const UI_HANDLER_NAME_T ui_shared_handler_names[] = {
    {"MENU_HANDLER", TOOL_MENU_HANDLER},
    {"MESSAGE_HANDLER", MESSAGE_HANDLER},
    {"LIST_HANDLER", LIST_HANDLER},
    {"WORD_HANDLER", WORD_HANDLER},
    {"SCROLL_HANDLER", SCROLL_HANDLER},
    {"NULL_HANDLER", NULL_HANDLER},
    {"ATOM_HANDLER", UNSUPPORTED_HANDLER},
    {"TRACE_HANDLER", UNSUPPORTED_HANDLER},
    {"HELP_HANDLER", TOOL_HELP_HANDLER},
    {"ENTRY_HANDLER", UNSUPPORTED_HANDLER},
    {"VCON_HANDLER", VCON_HANDLER},
    {"HELP_TEXT_HANDLER", HELP_TEXT_HANDLER},
    {nullptr, NULL_HANDLER},
};

void set_tool_handler_names(const UI_HANDLER_NAME_T* table) {
  tool_names = table ? table : ui_shared_handler_names;
}

CLASS_HANDLER find_tool_handler(const char* name) {
  const UI_HANDLER_NAME_T* e = tool_names;
  for (; e->name; ++e)
    if (name && std::strcmp(e->name, name) == 0) return e->handler;
  // The loop has stopped on the end entry, whose handler is the answer for an unknown or null
  // name. A table without that entry would be read past its end.
  return e->handler;
}

void unsupported_exit() {
  finish_run();
  plat::exit_process(UNSUPPORTED_EXIT_CODE);
}

MsgValue UNSUPPORTED_HANDLER(OBJECT_T*, int, MsgValue, MsgValue) { unsupported_exit(); }

MsgValue ui_pass_to_parent(CLASS_HANDLER self, OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  const CLASS_T* c = class_record(object ? object->cls : 0);
  // The root, record 0, ends the walk below; the guard ends it after MAX_CLASSES steps should the
  // parent links form a ring.
  for (int guard = 0; c && guard < MAX_CLASSES; ++guard) {
    if (c->handler && c->handler != self) return c->handler(object, message, a1, a2);
    if (c == &class_table.records[0]) break;
    c = class_record(c->parent);
  }
  return NULL_HANDLER(object, message, a1, a2);
}

UI_SEND_COUNTERS_T ui_send_counters;

MsgValue ui_send_message(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  // The guard leaves the object system's own margin: the frames of the handlers below a
  // send need far more than a DOS stack did.
  if (plat::stack_room() < SEND_STACK_MARGIN) {
    // Clearing first drops an error already pending, so that 89 is the one standing at the fatal
    // stop.
    clear_error();
    set_error(STACK_ERROR);
    fatal_exit();
  }
  UI_SEND_COUNTERS_T& n = ui_send_counters;
  n.sent++;
  // depth counts the sends still running, and deepest keeps its highest value. A handler that
  // sends again raises depth to 2 until the inner send returns.
  if (++n.depth > n.deepest) n.deepest = n.depth;
  // Must come before the class lookup, which reads the object's class number.
  if (!object) object = null_object();
  const CLASS_T* c = class_record(object->cls);
  CLASS_HANDLER h = c && c->handler ? c->handler : NULL_HANDLER;
  MsgValue answer = h(object, message, a1, a2);
  n.depth--;
  return answer;
}

MsgValue ui_send_program_message() {
  int32_t receiver = get_int_argument(ui_program.operand1);
  int list = int(get_int_argument(ui_program.operand2));
  int m = ui_list_integer(list, 0);
  MsgValue a1 = mv_int(0), a2 = mv_int(0);
  // Each string argument gets its own copy: both would otherwise point at the value buffer.
  static char text1[UI_VALUE_BUFFER_SIZE], text2[UI_VALUE_BUFFER_SIZE];
  // Outside 1 to 460 there is no descriptor to type the arguments by, so d is -1 and both stay 0:
  // message 905 arrives with 0, 0.
  int d = m >= 1 && m <= LAST_TYPED_MESSAGE ? message_descriptor(m) : -1;
  auto argument = [&](int b, int field, char* copy) {
    // An argument the list does not hold counts as 0, so a short list is no error.
    if (b >= ui_arg_list_count(list)) return mv_int(0);
    MsgValue v = ui_convert_argument(ui_arg_list_operand(list, b), field);
    if (v.kind == MV_TEXT) {
      std::strcpy(copy, v.text);
      v = mv_text(copy);
    }
    return v;
  };
  if (d >= 0) {
    a1 = argument(1, desc_arg_field(d, 1), text1);
    if (d & DESC_PACKED) {
      // Argument 3 goes into the high word, argument 1 keeps only its low word, so that a
      // negative argument 1 cannot carry into argument 3.
      int32_t high = mv_long(argument(3, desc_arg_field(d, 3), text2));
      // With argument 1 = -1 and argument 3 = 2 this gives 0xFFFF | 0x20000 = 0x2FFFF. Without the
      // mask, -1 would set every high bit and argument 3 would be lost.
      a1 = mv_int(int32_t((uint32_t(mv_long(a1)) & 0xFFFF) | (uint32_t(high) << 16)));
    }
    // text2 can be used again here, since argument 3 has already been reduced to a number.
    a2 = argument(2, desc_arg_field(d, 2), text2);
  }
  // The list is current only during the send; putting the old one back lets an outer send go on
  // with its own list when a handler has caused this one.
  int32_t saved = dispatch.handler_list;
  dispatch.handler_list = list;
  MsgValue answer = ui_send_message(object_by_id(receiver), m, a1, a2);
  dispatch.handler_list = saved;
  set_object_being_defined(current_object());
  return answer;
}

MsgValue TOOL_MENU_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 452:
    case 457: return default_message_handler(object, message, a1, a2);
    case 194:
      // After start-up the current line no longer belongs to this send, so its operands must not
      // be taken as arguments.
      if (!ui_in_startup()) return mv_int(0);
      break;
    default: break;
  }
  return MENU_HANDLER(object, message, a1, a2);
}

void SetTerminalAttribute(int attribute) { terminal_set_attribute(attribute); }

void apply_tool_class_handlers() {
  // The highest record written below is 24, so a table that is absent or shorter than the built-in
  // classes is left alone.
  if (!class_table.records || class_table.count < BUILTIN_CLASSES) return;
  for (int c : {3, 7, 8, 10, 14, 24}) class_table.records[c].handler = TOOL_MENU_HANDLER;
  for (int c = 19; c <= 22; ++c) class_table.records[c].handler = UNSUPPORTED_HANDLER;
}

void install_tool_ui_hooks() {
  // Defaults come first; called later, they would wipe out the routines set below.
  ui_hooks_defaults();
  UI_HOOKS_T& h = ui_hooks;
  // The buffer's address is taken as it is now, so allocate_ui_buffers must have run before, and
  // new buffers need this routine run again.
  h.acc = {ui_value_buffer, &value_length, value_number, &value_integer, &value_real, &value_type};
  h.max_string_length = max_length;
  h.convert_value = no_conversion;
  h.arg_list_count = ui_arg_list_count;
  h.arg_list_type = list_type;
  h.arg_list_load = list_load;
  h.arg_list_store = list_store;
  // The object system works directly on the tool's variables: a start-up line that stores into
  // variable 85 changes the current object at once.
  h.current_object = &ui_intvar[IV_CURRENT_OBJECT];
  h.send_modifier = &ui_intvar[IV_SEND_MODIFIER];
  h.highest_object = &ui_intvar[IV_HIGHEST_OBJECT];
  h.handle_pending_error = show_pending_error;
  h.current_command = current_line;
  h.set_current_command = set_line;
  h.compiler_revision = revision;
  focus_key_send = no_focus_key_send;
  help_request_handler = tool_help_request;

  UI_PAGE_HOOKS_T& p = ui_pages;
  p.page_count = pages;
  p.window_count = windows;
  p.page_record = ui_page_record;
  p.window_record = ui_window_record;
  p.select_window = ui_select_window;
  p.get_window_text = ui_get_window_text;
  p.put_window_text = ui_put_window_text;
  p.draw_page = ui_draw_page;
  p.select_page = select_page;
  p.default_window_colour = default_colour;
  p.display_registers_size = sizeof(DISPLAY_COPY_T);
  p.save_display_registers = save_registers;
  p.restore_display_registers = restore_registers;
  p.clear_display_registers = clear_registers;
  p.edit_column = &ui_intvar[IV_EDIT_COLUMN];

  // The loop takes in both end drivers and relies on their numbers being consecutive.
  for (int d = DRV_TERMINAL; d <= DRV_VIDEO_SYNCED; ++d) screen_drivers[d].set_attribute = SetTerminalAttribute;
}

void ui_shutdown_tool() {
  // Sent while the tool's own classes still exist, and straight to the default handler, so neither
  // the DESKTOP's class handler nor the send counters see it.
  default_message_handler(desktop_object(), 205, mv_int(0), mv_int(0));
  resize_class_table(BUILTIN_CLASSES);
  apply_tool_class_handlers();
  free_virtual_images();
}

}  // namespace qx
