// QXRUN's binding of the object system, both ways.
#include "runtime/uibind.h"

#include <cstring>

#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/memalloc.h"
#include "runtime/argstack.h"
#include "runtime/convert.h"
#include "runtime/entry.h"
#include "runtime/errtrap.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"
#include "runtime/methcall.h"
#include "runtime/operand.h"
#include "runtime/rthooks.h"
#include "runtime/runsym.h"
#include "ui/defmsg.h"
#include "ui/entry.h"
#include "ui/keyread.h"
#include "ui/msgdesc.h"
#include "ui/object.h"
#include "ui/pagehook.h"
#include "ui/trace.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"
#include "ui/uistate.h"

namespace qx {

namespace {

// Fills four tables of function pointers, ui_hooks, ui_pages, runtime_hooks and entry_hooks,
// through which the interpreter and the object system call each other. Most of the small functions
// adapt one side's signature or result to what the other side expects. Some entries are addresses
// of interpreter variables, so both sides then work on the same accumulator and integer variables,
// with no copying between them. Code that runs in the middle of other work saves the shared
// registers first and puts them back afterwards: the asynchronous state, the display registers and
// the decoded operand are handled this way.
constexpr int IV_CURRENT_OBJECT = 85, IV_SEND_MODIFIER = 87, IV_HIGHEST_OBJECT = 89;
constexpr int IV_CURRENT_WINDOW = 7, IV_PAGE_SHOWN = 9, IV_EDIT_COLUMN = 82;

// ---- the interpreter in the object system's hooks ----

int max_length() { return max_string_length; }
// A negative type loads the argument in its own type.
void list_load(int offset, int b, int type) {
  if (type >= 0) {
    arg_list_load(uint32_t(offset), b, type);
    return;
  }
  uint8_t d[OPERAND_SIZE];
  // load_operand works on this local copy, so the list's own operand bytes are not handed to it.
  std::memcpy(d, arg_list_operand(uint32_t(offset), b), sizeof d);
  load_operand(d);
}
void list_store(int offset, int b, int type) { arg_list_store(uint32_t(offset), b, type); }
int list_count(int offset) { return arg_list_count(uint32_t(offset)); }
int list_type(int offset, int b) {
  // Positions count from 0: a list of 3 arguments takes 0 to 2, and 3 sets error 35. The returned
  // 0 is then only a filler.
  if (b < 0 || b >= arg_list_count(uint32_t(offset))) {
    set_error(35);
    return 0;
  }
  return arg_list_operand(uint32_t(offset), b)[2];
}
void method(int message, int label) { call_method(message, label); }
int stopping() { return interp.stop != 0; }
int command_number() { return cmdregs.current; }
void set_command_number(int n) { cmdregs.current = n; }
int revision() { return intvar[IV_REVISION]; }

// A database field as text (storage class 1) as the list names it, indirect ones resolved.
int edit_list_field(int offset, int b, int* file, int* field) {
  // A position outside the list is a plain "no field" here and sets no error, unlike in list_type.
  if (b < 0 || b >= arg_list_count(uint32_t(offset))) return 0;
  uint8_t d[3];
  std::memcpy(d, arg_list_operand(uint32_t(offset), b), sizeof d);
  decode_operand(d);
  // On failure *file and *field keep what the caller had in them. Number fields are refused here,
  // while list_field accepts them.
  if (decoded.failed || decoded.storage_class != 1) return 0;
  *file = decoded.file;
  *field = decoded.field;
  return 1;
}
int command_trace() { return interp.trace; }
void set_command_trace(int on) { interp.trace = on ? 1 : 0; }
void clear_stop() { interp.stop = 0; }
// The trace line's frame: the arguments pushed so far for a coming call stay out of it.
int open_plain_frame() {
  int32_t pushed = arg_count;
  // With 2 arguments already pushed, the new frame starts from a count of 0 and the 2 goes back to
  // the caller, who must hand it to close_plain_frame.
  arg_count = 0;
  push_frame(0);
  return pushed;
}
void close_plain_frame(int pushed) {
  pop_frame();
  // Set after pop_frame, so the count from before the trace line holds whatever the pop leaves in
  // arg_count.
  arg_count = pushed;
}

// The display registers: what a page's drawing and the window output change.
struct DISPLAY_REGISTERS_T {
  DISPLAY_STATE_T display;
  WINDOW_REGS_T window;
  PAGE_REGS_T page;
  int32_t current_window, page_shown;
};
// The object system sees this record only as a block of bytes: the buffer it passes must have at
// least the size published in display_registers_size.
void save_registers(void* copy) {
  DISPLAY_REGISTERS_T* r = static_cast<DISPLAY_REGISTERS_T*>(copy);
  r->display = display;
  r->window = winreg;
  r->page = pagereg;
  r->current_window = intvar[IV_CURRENT_WINDOW];
  r->page_shown = intvar[IV_PAGE_SHOWN];
}
// Puts back variables only and draws nothing. A caller that needs the old page on the screen must
// show it itself, as restore_async does.
void restore_registers(const void* copy) {
  const DISPLAY_REGISTERS_T* r = static_cast<const DISPLAY_REGISTERS_T*>(copy);
  display = r->display;
  winreg = r->window;
  pagereg = r->page;
  intvar[IV_CURRENT_WINDOW] = r->current_window;
  intvar[IV_PAGE_SHOWN] = r->page_shown;
}
// The colours in display and the variable for the page shown stay as they are; of the page
// registers only the row is reset.
void clear_registers() {
  display.current_page = display.current_window = 0;
  display.origin_row = display.origin_col = 0;
  winreg = WINDOW_REGS_T{};
  pagereg.row = 0;
}

// What a message from outside the program's flow finds and leaves: both string
// accumulators, the value type and the display registers; the page on the screen is shown
// again when the message showed another.
struct ASYNC_STATE_T {
  DISPLAY_REGISTERS_T registers;
  int16_t type;
  uint16_t valstr_length, altstr_length;
  char* valstr_copy;
  char* altstr_copy;
};
// Returns null when memory runs out, with nothing left allocated. restore_async accepts that null
// and restores nothing, so the message's changes then stay. Otherwise the record belongs to the
// caller until restore_async frees it.
void* save_async() {
  ASYNC_STATE_T* s = nullptr;
  if (!mem_alloc(&s, sizeof *s)) return nullptr;
  // Cleared before the first allocation, because the failure branch passes valstr_copy to mem_free
  // even when its own allocation was the one that failed.
  s->valstr_copy = s->altstr_copy = nullptr;
  if (!mem_alloc(&s->valstr_copy, valstr_length + 1u) ||
      !mem_alloc(&s->altstr_copy, altstr_length + 1u)) {
    // altstr_copy is allocated last, so when this branch runs it holds no memory to give back.
    mem_free(&s->valstr_copy);
    mem_free(&s);
    return nullptr;
  }
  // The extra byte carries the closing NUL: a text of 5 characters copies 6 bytes, an empty one
  // copies 1.
  std::memcpy(s->valstr_copy, valstr, valstr_length + 1u);
  std::memcpy(s->altstr_copy, altstr, altstr_length + 1u);
  s->valstr_length = valstr_length;
  s->altstr_length = altstr_length;
  // Only the type is kept; acc.number, acc.integer and acc.real are not part of the saved state.
  s->type = acc.type;
  save_registers(&s->registers);
  return s;
}
void restore_async(void* saved) {
  ASYNC_STATE_T* s = static_cast<ASYNC_STATE_T*>(saved);
  if (!s) return;
  // Read before restore_registers overwrites the variable, since it tells which page the message
  // left on the screen.
  int32_t shown = intvar[IV_PAGE_SHOWN];
  restore_registers(&s->registers);
  if (shown != s->registers.page_shown && s->registers.page_shown > 0) {
    // show_page must find the page that is really on the screen. If page 3 was shown before and
    // the message showed 7, the restore has set the variable to 3; it goes back to 7 here and then
    // page 3 is shown. A saved page of 0 means there is nothing to show again.
    intvar[IV_PAGE_SHOWN] = shown;
    show_page(s->registers.page_shown);
  }
  // The texts come back after show_page, so anything the drawing leaves in the accumulators is
  // overwritten.
  std::memcpy(valstr, s->valstr_copy, s->valstr_length + 1u);
  std::memcpy(altstr, s->altstr_copy, s->altstr_length + 1u);
  valstr_length = s->valstr_length;
  altstr_length = s->altstr_length;
  acc.type = s->type;
  // Both copies go before the record, which holds the only pointers to them.
  mem_free(&s->valstr_copy);
  mem_free(&s->altstr_copy);
  mem_free(&s);
}

void fill_ui_hooks() {
  UI_HOOKS_T& h = ui_hooks;
  // valstr is entered as the buffer's present address, the other members as addresses of
  // variables. Only the first goes stale when the buffer is replaced; refresh_accumulator_hooks
  // renews it. The values are positional and must follow the member order.
  h.acc = {valstr, &valstr_length, acc.number, &acc.integer, &acc.real, &acc.type};
  h.max_string_length = max_length;
  h.convert_value = convert_value;
  h.push_argument = push_argument;
  h.arg_list_count = list_count;
  h.arg_list_type = list_type;
  h.arg_list_load = list_load;
  h.arg_list_store = list_store;
  h.call_method = method;
  h.current_object = &intvar[IV_CURRENT_OBJECT];
  h.send_modifier = &intvar[IV_SEND_MODIFIER];
  h.highest_object = &intvar[IV_HIGHEST_OBJECT];
  h.run_stopping = stopping;
  h.symbol_name = symbol_name;
  h.handle_pending_error = handle_pending_error;
  h.current_command = command_number;
  h.set_current_command = set_command_number;
  h.compiler_revision = revision;
  h.save_async_state = save_async;
  h.restore_async_state = restore_async;
  h.arg_list_field = edit_list_field;
  h.command_trace = command_trace;
  h.set_command_trace = set_command_trace;
  h.clear_stop = clear_stop;
  h.open_plain_frame = open_plain_frame;
  h.close_plain_frame = close_plain_frame;
}

// ---- the program's pages and windows as the object system draws them ----

int pages() { return prog.page_count; }
int windows() { return prog.window_count; }
// Window numbers start at 1: in a program with 10 windows, 0 and 11 give null.
uint8_t* window_of(int w) { return w >= 1 && w <= prog.window_count ? window_record(w) : nullptr; }
void select_program_window(int w) { select_window(w); }
void put_text(int colour) { put_window_text_in(colour); }
void select_program_page(int p) {
  // Must come before the assignment, because clear_registers sets the current page to 0.
  clear_registers();
  display.current_page = p;
}
int default_colour() { return display.window_colour; }

void fill_page_hooks() {
  UI_PAGE_HOOKS_T& h = ui_pages;
  h.page_count = pages;
  h.window_count = windows;
  h.page_record = page_record;
  h.window_record = window_of;
  h.select_window = select_program_window;
  h.get_window_text = get_window_text;
  h.put_window_text = put_text;
  h.draw_page = draw_page_in_window;
  h.select_page = select_program_page;
  h.default_window_colour = default_colour;
  h.display_registers_size = sizeof(DISPLAY_REGISTERS_T);
  h.save_display_registers = save_registers;
  h.restore_display_registers = restore_registers;
  h.clear_display_registers = clear_registers;
  h.edit_column = &intvar[IV_EDIT_COLUMN];
}

// ---- the object system in the interpreter's hooks ----

// A failed start leaves no usable object system: the start-up's own consistency check.
void start_objects() {
  if (ui_startup()) return;
  char check[80];
  internal_check_text(check, sizeof check, "start", __LINE__, "ui_startup()");
  internal_error(check);
}

void desktop_for_program() {
  // The text slots are set from the program's name first, so they are in place while the desktop
  // is being created.
  set_program_text_slots(prog.name);
  create_desktop();
}

// A send from an expression: the argument as what the expression made of it.
intptr_t expression_send(int object, int message, intptr_t argument, intptr_t kind) {
  MsgValue a1 = mv_int(int32_t(argument));
  // kind is the value type plus 1, and 0 marks a plain integer, which keeps the a1 set above. For
  // the other kinds the argument is an address: VT_STRING + 1 makes it a text.
  switch (kind - 1) {
    case -1: break;
    case VT_STRING: a1 = mv_text(reinterpret_cast<const char*>(argument)); break;
    case VT_NUMBER:
    case VT_DATE: a1 = mv_number(reinterpret_cast<const uint8_t*>(argument)); break;
    case VT_REAL: a1 = mv_real(reinterpret_cast<const double*>(argument)); break;
    // Any other type is taken as the address of a 16-bit word, so the argument must point to one.
    default: a1 = mv_out_word(reinterpret_cast<int16_t*>(argument)); break;
  }
  MsgValue r = send_message(object_by_id(object), message, a1, mv_int(0));
  // The expression reads the result by the message's result type (integer without a
  // descriptor): a value of another kind reads as 0, so that a text's address never becomes
  // a number and a number never an address.
  int d = message_descriptor(int16_t(message));
  int type = d >= 0 ? desc_result_type(d) : VT_INTEGER;
  switch (r.kind) {
    // The expression gets the address held in the result, not a copy of the text.
    case MV_TEXT: return type == VT_STRING ? reinterpret_cast<intptr_t>(r.text) : 0;
    case MV_NUMBER: return type == VT_NUMBER ? reinterpret_cast<intptr_t>(r.number) : 0;
    case MV_INTEGER:
      // An integer 5 from a message declared to return text gives 0, so the expression never
      // follows 5 as an address.
      return type == VT_STRING || type == VT_NUMBER ? 0 : intptr_t(int32_t(r.integer));
    default: return 0;
  }
}

int message_trace_on() { return dispatch.trace_on; }
void trace_command() { trace_command_line(cmdregs.command); }

void error_to_object(int object, int number, int line) {
  // A zero result means the object did not take the error, which is then reported in the ordinary
  // way.
  if (!send_error_to_object(object, number, line)) report_pending_error();
}

void* keep_ui_state() { return save_ui_state(); }
void give_back_ui_state(void* record) { restore_ui_state(static_cast<UI_STATE_T*>(record)); }

void fill_runtime_hooks() {
  RUNTIME_HOOKS_T& h = runtime_hooks;
  h.ui_startup = start_objects;
  h.create_desktop = desktop_for_program;
  h.ui_shutdown = ui_shutdown;
  h.send_message = expression_send;
  h.send_error_to_object = error_to_object;
  h.poll_key_event = poll_key_event;
  // Waiting and reading use the same routine, which install_object_system_hooks also puts into
  // edit_key_reader. show_chained_pages falls back on that reader when this hook is empty.
  h.wait_input_event = get_key_event;
  h.get_key_event = get_key_event;
  h.save_ui_state = keep_ui_state;
  h.restore_ui_state = give_back_ui_state;
  h.message_trace_on = message_trace_on;
  h.trace_command = trace_command;
}

// ---- what the entry forms ask of the interpreter ----

int list_field(int list, int b, int* file, int* field) {
  const uint8_t* shared = arg_list_operand(uint32_t(list), b);
  if (!shared) return 0;
  uint8_t d[OPERAND_SIZE];
  std::memcpy(d, shared, sizeof d);
  // decode_operand leaves its result in the shared `decoded`, which the interrupted command may
  // still need. File and field are therefore read out before the old contents return.
  DECODED_OPERAND_T kept = decoded;
  decode_operand(d);
  bool is_field = !decoded.failed && (decoded.storage_class == SC_FIELD_TEXT ||
                                      decoded.storage_class == SC_FIELD_NUMBER);
  if (is_field) {
    *file = decoded.file;
    *field = decoded.field;
  }
  decoded = kept;
  return is_field ? 1 : 0;
}

int check_window_text(int window, const char* text) {
  DECODED_OPERAND_T kept = decoded;
  // store_window_text_checked takes no window argument, so the number is passed in the decoded
  // operand for the length of the call.
  decoded.value = window;
  int invalid = store_window_text_checked(text);
  decoded = kept;
  return invalid;
}

void set_entry_indicator(int n, int on) {
  // A number outside the table is ignored, and any non-zero value is stored as 1.
  if (n >= 0 && n < INDICATORS) indicator[n] = on ? 1 : 0;
}
// A number outside the table reads as 0, the same as a variable that holds 0.
int32_t entry_variable(int n) { return n >= 0 && n < INT_VARIABLES ? intvar[n] : 0; }

void fill_entry_hooks() {
  // Filled by position: a change in the order of the table's members must be repeated here.
  entry_hooks = {list_field, check_window_text, set_entry_indicator, entry_variable};
}

}  // namespace

void refresh_accumulator_hooks() { ui_hooks.acc.valstr = valstr; }

void install_object_system_hooks() {
  fill_ui_hooks();
  fill_page_hooks();
  fill_runtime_hooks();
  fill_entry_hooks();
  edit_key_reader = get_key_event;
}

}  // namespace qx
