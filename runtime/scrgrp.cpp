// The screen and keyboard command group: one handler per command word 320 to 332. Keys come
// through the object system's key readers (get_key_event, poll_key_event); the ending key of
// an input goes through the key-label step of data entry.
#include "runtime/scrgrp.h"

#include <cstring>
#include <iterator>

#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/rdini.h"
#include "lib/screen.h"
#include "runtime/changrp.h"
#include "runtime/entry.h"
#include "runtime/errtrap.h"
#include "runtime/interp.h"
#include "runtime/nestwin.h"
#include "runtime/operand.h"
#include "runtime/rthooks.h"

namespace qx {

namespace {

int32_t operand_integer(const uint8_t* descriptor) {
  load_operand_as(descriptor, VT_INTEGER);
  return acc.integer;
}

size_t string_room() {
  size_t room = acc_string_size ? acc_string_size - 1 : 0;
  return max_string_length < room ? max_string_length : room;
}

// 320: a line entered at the cursor, asked again until it can be stored; then the key-label
// step for the key that ended it.
void cmd_prompted_input() {
  int key = 0;
  do {
    if (error_pending()) handle_pending_error();
    if (interp.stop) return;
    int32_t n = operand_integer(cmdregs.op2);
    size_t length = n <= 0 ? 0 : size_t(n) < string_room() ? size_t(n) : string_room();
    enter_string(valstr, int(length), &key);
    intvar[IV_LAST_KEY] = key;
    screen_new_line();
    set_valstr_length();
    store_operand(cmdregs.op1, VT_STRING);
  } while (error_pending());
  key_label_jump(key);
}

void cmd_write_line() {
  load_operand_as(cmdregs.op1, VT_STRING);
  screen_write(reinterpret_cast<const uint8_t*>(valstr), valstr_length);
  screen_new_line();
}

void cmd_write() {
  load_operand_as(cmdregs.op1, VT_STRING);
  screen_write(reinterpret_cast<const uint8_t*>(valstr), valstr_length);
}

void cmd_new_line() { screen_new_line(); }

// 324: the screen cleared (in operand 1's attribute when given); no page is current.
void cmd_clear_screen() {
  if (operand_present(cmdregs.op1)) screen.clear_attribute = operand_integer(cmdregs.op1);
  screen_clear();
  display.current_page = 0;
  intvar[9] = 0;
}

void cmd_cursor() {
  int32_t row = operand_integer(cmdregs.op1);
  int32_t col = operand_integer(cmdregs.op2);
  screen_goto(row, col);
}

void cmd_clear_to_end() {
  int32_t row = operand_integer(cmdregs.op1);
  int32_t col = operand_integer(cmdregs.op2);
  screen_clear_to_end(row, col);
}

// 327 and 329: the key (0 when none) into the last-key register and indicator 123, the
// key-label step when one came, and a one-character string of it into operand 1.
void take_key(int key) {
  intvar[IV_LAST_KEY] = key;
  if (key) {
    key_label_jump(key);
  } else {
    int32_t previous = intvar[IV_KEY_INDEX];
    if (previous >= 1 && previous <= 19) indicator[100 + previous] = 0;
  }
  indicator[IND_KEY_WAITING] = uint8_t(key & 0xFF);
  if (!operand_present(cmdregs.op1)) return;
  valstr[0] = char(key & 0xFF);
  valstr[1] = '\0';
  valstr_length = key ? 1 : 0;
  store_operand(cmdregs.op1, VT_STRING);
}

void cmd_read_key() { take_key(hook_get_key_event()); }
void cmd_poll_key() { take_key(hook_poll_key_event()); }

// 328: bit 17 sets the forced window colour to bit 18; without bit 16 the low word becomes
// the default window attribute and the screen's attribute. Variable 34 tells the result.
void cmd_attributes() {
  int32_t a = operand_integer(cmdregs.op1);
  if (a & 0x20000) display.forced_colour = (a & 0x40000) ? 1 : 0;
  bool kept = (a & 0x10000) != 0;
  if (!kept) {
    display.window_colour = int16_t(a & 0xFFFF);
    screen_set_attribute(uint16_t(display.window_colour));
  }
  int32_t high = 0x2 | (display.forced_colour ? 0x4 : 0) | (kept ? 0x1 : 0);
  intvar[IV_WINDOW_COLOURS] = int32_t(uint32_t(uint16_t(display.window_colour)) | uint32_t(high) << 16);
}

// 330: a terminal entry from operand 2's file when it begins with "." or above, else from the
// default file.
void cmd_load_terminal() {
  int32_t n = operand_integer(cmdregs.op1);
  const char* file = nullptr;
  if (operand_present(cmdregs.op2)) {
    load_operand_as(cmdregs.op2, VT_STRING);
    if (valstr_length && static_cast<unsigned char>(valstr[0]) >= '.') file = valstr;
  }
  intvar[12] = load_terminal(file, n);
}

void cmd_window_back() {
  if (intvar[IV_NESTING_DEPTH] > 0) restack_nested_text_window();
}

// 332: the settings file read again (an empty name: its default lookup), then the class
// colours into the class table.
void cmd_reload_settings() {
  load_operand_as(cmdregs.op1, VT_STRING);
  read_ini_file(valstr_length ? valstr : nullptr);
  if (runtime_hooks.apply_class_colours) runtime_hooks.apply_class_colours();
}

using SCREEN_HANDLER = void (*)();

const SCREEN_HANDLER screen_commands[] = {
    cmd_prompted_input,   // 320 prompted input (target, length)
    cmd_write_line,       // 321 write a text and a new line (text)
    cmd_write,            // 322 write a text (text)
    cmd_new_line,         // 323 new line
    cmd_clear_screen,     // 324 clear the screen (attribute)
    cmd_cursor,           // 325 cursor to (row, column)
    cmd_clear_to_end,     // 326 clear from (row, column) to the end
    cmd_read_key,         // 327 read a key, waiting (target)
    cmd_attributes,       // 328 screen attributes (attribute word)
    cmd_poll_key,         // 329 read a key without waiting (target)
    cmd_load_terminal,    // 330 load a terminal entry (entry, file)
    cmd_window_back,      // 331 the nested program's text window back in its place
    cmd_reload_settings,  // 332 read the settings file again (file)
};

}  // namespace

void exec_screen_command() {
  size_t i = size_t(cmdregs.command) - 320;
  if (i >= std::size(screen_commands)) return;
  screen_commands[i]();
}

}  // namespace qx
