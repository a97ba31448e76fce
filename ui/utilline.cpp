// The tools' start-up line reader: lines fetched and split, operands loaded by storage class
// (with the tools' conversion warning), the argument lists of the UI program as the object
// system reads them, integer stores, and the run of the start-up lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/keytab.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "ui/objdef.h"
#include "ui/util.h"
#include "ui/utilint.h"

namespace qx {

namespace {

constexpr int OBJECT_GROUP = 17;
constexpr int MOVE_INTEGER = 134;
constexpr int NOT_RUN_ERROR = 53;
constexpr int AREA_ERROR = 35;
constexpr int VARIABLE_ERROR = 91;
constexpr int OPERAND_SIZE = 3;

uint8_t running_startup = 0;

// The value buffer holding `text` (cut to the longest string).
void set_value_text(const char* text, size_t n) {
  if (!ui_value_buffer) return;
  if (n > UI_VALUE_BUFFER_SIZE - 1) n = UI_VALUE_BUFFER_SIZE - 1;
  std::memmove(ui_value_buffer, text, n);
  ui_value_buffer[n] = '\0';
}

// The string constant of the data area at `at`: its length is the byte before it.
bool load_string_constant(uint16_t at) {
  if (!ui_program.data || at < 1 || at > ui_program.data_size) return false;
  size_t n = ui_program.data[at - 1];
  if (size_t(at) + n > size_t(ui_program.data_size) + 1) return false;
  set_value_text(reinterpret_cast<const char*>(ui_program.data + at), n);
  return true;
}

// The conversion warning of an operand loaded as another type, and a key wait.
void conversion_warning(const UI_OPERAND_T& o, int wanted) {
  char line[96];
  std::snprintf(line, sizeof line, "invalid getargc conversion type = %d class = %d cvt = %d on line %d",
                o.type, o.storage, wanted, int(ui_program.line_number - 1));
  screen_goto(terminal.last_row, 0);
  screen_write_string(line);
  if (edit_key_reader) edit_key_reader();
}

}  // namespace

int ui_fetch_line() {
  int32_t n = ui_program.line_number;
  if (!ui_program.code || n < 0 || n > ui_program.last_instruction) {
    ui_program.end = 1;
    return 0;
  }
  std::memcpy(ui_program.line, ui_program.code + size_t(n) * UI_INSTRUCTION_SIZE, UI_INSTRUCTION_SIZE);
  ui_program.line_number = n + 1;
  return 1;
}

void ui_split_line() {
  ui_program.command = get_le16(ui_program.line);
  std::memcpy(ui_program.operand1, ui_program.line + 2, OPERAND_SIZE);
  std::memcpy(ui_program.operand2, ui_program.line + 5, OPERAND_SIZE);
}

UI_OPERAND_T ui_decode_operand(const uint8_t* operand) {
  UI_OPERAND_T o;
  o.value = int16_t(get_le16(operand));
  o.storage = operand[2] & 0x0F;
  o.type = (operand[2] >> 4) & 0x07;
  return o;
}

int32_t getargc(const uint8_t* operand, int wanted_type) {
  UI_OPERAND_T o = ui_decode_operand(operand);
  int32_t integer = 0;
  set_value_text("", 0);
  switch (o.storage) {
    case UI_OP_STRING:
      if (!load_string_constant(uint16_t(o.value))) set_error(AREA_ERROR);
      else integer = int32_t(std::strtol(ui_value_buffer, nullptr, 10));
      break;
    case UI_OP_IMMEDIATE: integer = o.value; break;
    case UI_OP_VARIABLE:
      if (o.value < 0) integer = key_logical(uint16_t(o.value & 0x7FFF));
      else if (o.value < UI_INTEGER_VARIABLES) integer = ui_intvar[o.value];
      break;
    default: break;
  }
  // An empty operand has no type of its own to disagree with.
  if (o.storage != UI_OP_NONE && o.type != wanted_type) conversion_warning(o, wanted_type);
  return integer;
}

int32_t get_int_argument(const uint8_t* operand) { return getargc(operand, UI_VT_INTEGER); }

int32_t get_first_int_argument() { return get_int_argument(ui_program.operand1); }

int ui_in_startup() { return running_startup; }

void ui_store_operand(const uint8_t* operand, int32_t value) {
  int16_t n = int16_t(get_le16(operand));
  if (n < 0 || n >= UI_INTEGER_VARIABLES) {
    set_error(VARIABLE_ERROR);
    return;
  }
  ui_intvar[n] = value;
}

MsgValue ui_convert_argument(const uint8_t* operand, int type_bits) {
  if (!(type_bits & 4)) return mv_int(0);
  int type = type_bits & 3;
  int32_t v = getargc(operand, type);
  return type == UI_VT_STRING ? mv_text(ui_value_buffer) : mv_int(v);
}

void RunUiStartup() {
  running_startup = 1;
  ui_program.line_number = 1;
  ui_program.end = 0;
  while (ui_fetch_line()) {
    ui_split_line();
    uint16_t command = ui_program.command;
    if (command >> 6 == OBJECT_GROUP) {
      exec_tool_object_command();
    } else if (command == MOVE_INTEGER) {
      int32_t v = get_int_argument(ui_program.operand1);
      ui_store_operand(ui_program.operand2, v);
    } else {
      set_error(NOT_RUN_ERROR);
    }
  }
  if (obj_commands.unresolved > 0) resolve_object_refs();
  ui_program.end = 0;
  running_startup = 0;
}

void set_tool_end_keys() {
  std::memset(editor.terminating_keys, 0, sizeof editor.terminating_keys);
  for (int k = 1; k <= 22; ++k) editor_set_terminating_key(256 + k, 1);
  editor_set_terminating_key(256 + 53, 1);
}

// ---- the argument lists of the UI program, as the object system's hooks read them ----

size_t ui_arglist_bytes() {
  if (!ui_program.arglist) return 0;
  return size_t(ui_program.arglist == ui_program.data ? ui_program.data_size : ui_program.arglist_size) + 1;
}

int ui_arg_list_count(int offset) {
  if (offset < 0 || size_t(offset) >= ui_arglist_bytes()) {
    set_error(AREA_ERROR);
    return 0;
  }
  return ui_program.arglist[offset];
}

// The descriptor of argument b of the list at `offset`; zeros (and error 35) outside.
const uint8_t* ui_arg_list_operand(int offset, int b) {
  static uint8_t none[OPERAND_SIZE];
  std::memset(none, 0, sizeof none);
  if (offset < 0 || b < 0) {
    set_error(AREA_ERROR);
    return none;
  }
  uint64_t at = uint64_t(offset) + 1 + uint64_t(OPERAND_SIZE) * uint64_t(b);
  if (at + OPERAND_SIZE > ui_arglist_bytes()) {
    set_error(AREA_ERROR);
    return none;
  }
  return ui_program.arglist + at;
}

int32_t ui_list_integer(int offset, int b) {
  if (b >= ui_arg_list_count(offset)) return 0;
  return get_int_argument(ui_arg_list_operand(offset, b));
}

const char* ui_list_string(int offset, int b) {
  if (b >= ui_arg_list_count(offset)) {
    set_value_text("", 0);
    return ui_value_buffer ? ui_value_buffer : "";
  }
  getargc(ui_arg_list_operand(offset, b), UI_VT_STRING);
  return ui_value_buffer ? ui_value_buffer : "";
}

}  // namespace qx
