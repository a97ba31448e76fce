// The routines of a program without an interpreter, which the object system uses until the
// program that links it fills the table.
#include "ui/uihooks.h"

#include <cstdio>
#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"

namespace qx {

// Gives ui_hooks a complete set of stand-alone routines, registers and shared variables. A static
// object installs the table during static initialisation, and ui_hooks_defaults can be called
// later to put it back. The table points into variables of this file, so a reinstalled table finds
// their last values, not zeros. The two asynchronous-state routines form a pair: one hands out an
// allocated record, the other copies it back and frees it.
UI_HOOKS_T ui_hooks;

namespace {

constexpr int OWN_STRING_SIZE = 2048;
constexpr int DEFAULT_REVISION = 30;

char own_valstr[OWN_STRING_SIZE];
uint16_t own_valstr_length;
uint8_t own_number[12];
int32_t own_integer;
double own_real;
int16_t own_value_type;
int32_t own_current_object, own_send_modifier, own_highest_object;
int own_command;

int own_max_string_length() { return OWN_STRING_SIZE - 1; }
// The type tag changes but the registers keep their contents, so text stays text even when `to`
// says number.
void no_conversion(int, int to) { own_value_type = int16_t(to); }
void no_push() {}
int no_list_count(int) { return 0; }
int no_list_type(int, int) { return 0; }
void no_list_load(int, int, int) {}
void no_list_store(int, int, int) {}
void no_method(int, int) {}
int never_stopping() { return 0; }

// For a positive number with bit 0x1000 set, the low 12 bits are used: 4596 (0x11F4) becomes
// "MSG_500". Other numbers, negative ones included, are printed as they are.
const char* made_up_name(int number) {
  static char name[24];
  int b = number > 0 && (number & 0x1000) ? number & 0xFFF : number;
  std::snprintf(name, sizeof name, "MSG_%d", b);
  return name;
}

int own_current_command() { return own_command; }
int own_revision() { return DEFAULT_REVISION; }

// The string accumulator and the value type, kept around an asynchronous send.
struct OWN_ASYNC_T {
  int16_t value_type;
  uint16_t length;
  char text[OWN_STRING_SIZE];
};
void* own_save_async() {
  OWN_ASYNC_T* s = nullptr;
  if (!mem_alloc(&s, sizeof *s)) return nullptr;
  s->value_type = own_value_type;
  s->length = own_valstr_length;
  // The whole buffer is copied, not just the current length, so bytes beyond the length come back
  // too.
  std::memcpy(s->text, own_valstr, sizeof s->text);
  return s;
}
void own_restore_async(void* saved) {
  OWN_ASYNC_T* s = static_cast<OWN_ASYNC_T*>(saved);
  // A null record comes from a save that ran out of memory; the accumulator then stays as the
  // message left it.
  if (!s) return;
  own_value_type = s->value_type;
  own_valstr_length = s->length;
  std::memcpy(own_valstr, s->text, sizeof s->text);
  mem_free(&s);
}
void own_set_current_command(int n) { own_command = n; }
int no_field(int, int, int*, int*) { return 0; }
int own_trace;
int own_command_trace() { return own_trace; }
void own_set_command_trace(int on) { own_trace = on; }
void no_clear_stop() {}
int no_frame() { return 0; }
void no_frame_back(int) {}

struct Init {
  Init() { ui_hooks_defaults(); }
} init;

}  // namespace

void ui_hooks_defaults() {
  // h starts with indeterminate members, so a hook added to UI_HOOKS_T needs an assignment here
  // too.
  UI_HOOKS_T h;
  h.acc = {own_valstr, &own_valstr_length, own_number, &own_integer, &own_real, &own_value_type};
  h.max_string_length = own_max_string_length;
  h.convert_value = no_conversion;
  h.push_argument = no_push;
  h.arg_list_count = no_list_count;
  h.arg_list_type = no_list_type;
  h.arg_list_load = no_list_load;
  h.arg_list_store = no_list_store;
  h.call_method = no_method;
  h.current_object = &own_current_object;
  h.send_modifier = &own_send_modifier;
  h.highest_object = &own_highest_object;
  h.run_stopping = never_stopping;
  h.symbol_name = made_up_name;
  h.handle_pending_error = show_error;
  h.current_command = own_current_command;
  h.set_current_command = own_set_current_command;
  h.compiler_revision = own_revision;
  h.save_async_state = own_save_async;
  h.restore_async_state = own_restore_async;
  h.arg_list_field = no_field;
  h.command_trace = own_command_trace;
  h.set_command_trace = own_set_command_trace;
  h.clear_stop = no_clear_stop;
  h.open_plain_frame = no_frame;
  h.close_plain_frame = no_frame_back;
  ui_hooks = h;
}

}  // namespace qx
