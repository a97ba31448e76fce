// The tools' UI support: loading a tool's compiled UI program (header, tables and areas read
// whole, the image buffer with every window placed as QXRUN's loader places it, the names),
// its start-up lines with their operand reader, its windows, its texts by number and its
// version check; and the binding of the object system in a tool (the handler-name table, the
// tools' copy of the built-in classes, the direct send, the replacement routines).
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/filepool.h"
#include "lib/progfile.h"
#include "ui/msgval.h"
#include "ui/ui_class.h"

namespace qx {

constexpr size_t UI_INSTRUCTION_SIZE = 12;
constexpr size_t UI_NAME_SIZE = 16;          // 15 characters and the zero
constexpr size_t UI_HEADER_COPY_FIRST = 80;  // the kept copy of header bytes 80-155
constexpr size_t UI_HEADER_COPY_SIZE = 76;
constexpr int UI_INTEGER_VARIABLES = 384;
constexpr size_t UI_VALUE_BUFFER_SIZE = 2049;  // the longest string and its zero
constexpr size_t UI_LINE_BUFFER_SIZE = 256;

// The integer variables of a tool: what the start-up lines set (command 134), and the object
// system's 12 (the last event loop), 85 (current object), 87 (send modifier), 89 (highest id).
extern int32_t ui_intvar[UI_INTEGER_VARIABLES];
// The UI string buffers: the value buffer (the tools' valstr) and the line buffer.
extern char* ui_value_buffer;
extern char* ui_line_buffer;

// Allocates the two UI string buffers from the tool heap. 1 when both were had (error 10
// otherwise, and neither is kept).
int allocate_ui_buffers();
void free_ui_buffers();

// The loader state: one UI program per tool at a time. Every pointer is null while its block
// does not exist; page p (1..page_count) is page record p - 1, window w (1..window_count) is
// window record w.
struct UI_PROGRAM_T {
  POOLED_FILE_T file = {};            // the program file, open while the tool runs
  uint8_t file_open = 0;
  uint8_t header[PROGRAM_HEADER_SIZE] = {};
  uint8_t header_copy[UI_HEADER_COPY_SIZE] = {};
  uint8_t* page_table = nullptr;
  int32_t page_count = 0;
  uint8_t* window_table = nullptr;
  int32_t window_count = 0;
  uint8_t* data = nullptr;            // data_size + 1 bytes
  uint32_t data_size = 0;
  uint8_t* arglist = nullptr;         // the argument-list area, or the data area when it serves
  uint32_t arglist_size = 0;
  uint8_t* code = nullptr;            // (last_instruction + 1) records of 12 bytes
  int32_t last_instruction = 0;
  uint8_t* image = nullptr;
  uint32_t image_size = 0;
  // Display registers.
  int screen_attribute = 1;
  int page_colour = 2;
  int window_colour = 1;              // the default window colour
  int forced_colour = 0;              // 0 none
  int current_page = 0;
  int current_window = 0;
  uint8_t window_record[WINDOW_RECORD_SIZE] = {};  // copy of the current window's record
  uint32_t window_slot = 0;           // its place in the image buffer
  // The current line.
  uint8_t line[UI_INSTRUCTION_SIZE] = {};
  uint16_t command = 0;
  uint8_t operand1[3] = {}, operand2[3] = {};
  int32_t line_number = 1;            // the next line to run
  uint8_t end = 0;
  char pads[8] = {};                  // header bytes 0xDC..0xE3
  char name[UI_NAME_SIZE] = {};       // the title before its first ","
  char second_name[UI_NAME_SIZE] = {};
};
extern UI_PROGRAM_T ui_program;

// Opens `name` + ".VRX" (an empty name is "MENU") along the data path and loads it. Result 1;
// 0 with the error pending and nothing kept: 31 not found (the screen is cleared, the name is
// the detail), 30 a short read or a section or page text outside the file, 35 a format mark
// other than 1 or counts the file cannot hold, 36 an image buffer of 65536 bytes or more or no
// memory for it. A window that a page names past the window count is the loader's fatal stop.
// A failed allocation of a section is the internal-error stop "util : 329 ( vrx_data_p != 0L )".
int open_ui_program_file(const char* name);

// Shows a pending error, closes the program file and frees every table and area.
void close_ui_program_file();

// The page table, the window table and the image buffer (and the areas read with them) freed.
void free_ui_tables();

// When the program's compiler revision (header long 0x90) is not `expected`: error 99 with the
// detail ".EXE : <expected>  - .VRX : <low 16 bits of the revision>" and the fatal stop.
void check_ui_program_version(int expected);

// The compiler revision of the loaded program.
int32_t ui_program_revision();

// Page record p (1..page_count) and window record w (1..window_count); null outside.
uint8_t* ui_page_record(int p);
uint8_t* ui_window_record(int w);

// ---- loading a tool's UI program ----

// The UI buffers, the object system started for the tool (its hooks filled with the tool's
// routines, the tools' copy of the built-in classes) with a DESKTOP, the program file opened
// (open_ui_program_file), the tool's terminating keys, the start-up lines run. 1; 0 when the
// buffers cannot be had (error 10) or the file does not load (its error stays pending).
int load_ui_program(const char* name);

// Clears the screen, then close_ui_program_file.
void unload_ui_program();

// Shows the pending error on the status line and clears it; never stops the tool.
void show_pending_error();

// ---- the start-up lines ----

// A start-up line's operand: its 16-bit value, storage class (bits 0-3 of byte 2) and value
// type (bits 4-6).
struct UI_OPERAND_T {
  int16_t value = 0;
  uint8_t storage = 0;
  uint8_t type = 0;
};
enum : uint8_t { UI_OP_NONE = 0, UI_OP_STRING = 5, UI_OP_IMMEDIATE = 7, UI_OP_VARIABLE = 8 };
enum : int { UI_VT_STRING = 0, UI_VT_INTEGER = 3 };

// Copies instruction record n (the line number) into the current line and advances; sets the
// end flag (result 0) when n lies above the last instruction or is negative.
int ui_fetch_line();
// Command word from bytes 0-1, operand 1 from bytes 2-4, operand 2 from bytes 5-7.
void ui_split_line();
UI_OPERAND_T ui_decode_operand(const uint8_t* operand);

// Loads an operand: class 0 the empty text and 0; class 5 the data area's string constant at
// the value (copied into the value buffer; one outside the data area is error 35 and empty);
// class 7 the value; class 8 integer variable `value` (0 above 383), or for a negative value
// the key number of the key code value & 0x7FFF. Other classes load 0. The text is left in
// the value buffer (empty for an integer), the integer returned (a string's leading number).
// An operand of another value type than `wanted` writes the "invalid getargc conversion"
// line and waits for a key; the loaded value is used anyway.
int32_t getargc(const uint8_t* operand, int wanted_type);
int32_t get_int_argument(const uint8_t* operand);
// The integer value of operand 1 of the current start-up line.
int32_t get_first_int_argument();
// 1 while the start-up lines run (the current line is a start-up line).
int ui_in_startup();

// Runs the start-up lines from the first to the last: group 17 through the tools' object
// commands, 134 stores operand 1 into the variable of operand 2, any other command is error 53
// (the next lines still run). The object references left waiting are resolved at the end.
void RunUiStartup();

// The field editor's terminating keys become the logical keys 1 to 22 and 53 (mouse event).
void set_tool_end_keys();

// The argument of a send in the tools' typing: 0 when bit 2 of `type_bits` is clear, else the
// operand loaded for value type type_bits & 3 (a string: the value buffer's text).
MsgValue ui_convert_argument(const uint8_t* operand, int type_bits);
// Stores `value` into the integer variable the operand names; outside 0..383 it is error 91
// and nothing is written.
void ui_store_operand(const uint8_t* operand, int32_t value);

// ---- windows ----

// Window n (1..window count) becomes the current window (error 12 outside, nothing changed).
void ui_select_window(int n);
// The current window's colour: the forced colour when one is set (stored into the record
// too), else the window's own, its page's window colour for 255, the default colour for 255
// there. Applied when the window's page is shown.
int ui_window_colour();
// Edits the current window with the field editor under its options (capitals, check list:
// error 15, required: error 13), repeating while an error is pending; writes the text back
// unless the edit was abandoned. Returns the key that ended the edit.
int ui_edit_window();
// The current window's slot text into the value buffer (trailing blanks and fill cut).
void ui_get_window_text();
// The value buffer into the current window's slot (cut or padded) and shown when its page is
// the one shown.
void ui_put_window_text(int colour);
// Draws page p into the current text window; p becomes the shown page.
void ui_draw_page(int p);

// ---- texts by number ----

// QXQUERY: the name of item n of object 3; the empty text when there is none.
const char* UiText(int n);
// QXMAINT: text n of a text page of the program file (page (n >> 12) + 1, record n & 0xFFF):
// its last byte dropped, trailing blanks cut, then its last character dropped; one beginning
// "0" from its third character. The empty text for a page or record that does not exist.
// The text lives until the next call.
const char* get_ui_text(int n);

// ---- binding and the tools' replacement routines ----

// One entry of a tool's handler-name table; the table ends with {nullptr, NULL_HANDLER}.
struct UI_HANDLER_NAME_T {
  const char* name;
  CLASS_HANDLER handler;
};
// The shared entries, in the tools' order, ended by {nullptr, NULL_HANDLER}: MENU_HANDLER
// (the tools' build), the library's MESSAGE, LIST, WORD, SCROLL, NULL and VCON handlers,
// ATOM, TRACE and ENTRY as unsupported_exit, HELP_HANDLER and HELP_TEXT_HANDLER.
extern const UI_HANDLER_NAME_T ui_shared_handler_names[];
// The tool's own table (each tool completes the shared entries with its screens'); the
// shared entries until a tool sets it. REQUIRES: the table lives as long as the tool.
void set_tool_handler_names(const UI_HANDLER_NAME_T* table);
// The handler bound to `name` (exact comparison; callers upper-case it) in the tool's table,
// NULL_HANDLER when the table does not hold it.
CLASS_HANDLER find_tool_handler(const char* name);

// The tools' build of the menu handler: MENU_HANDLER without item link groups (203 passes no
// new name on, 452 and 457 go to the default handler) and 194 reading its arguments from the
// current start-up line (outside the start-up lines it copies nothing).
MsgValue TOOL_MENU_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
// The handler of the array, trace and entry-form classes in a tool: unsupported_exit.
MsgValue UNSUPPORTED_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);

// A tool handler's message it does not answer, sent to the handler of the nearest class
// above the object's class whose handler is not `self` (NULL_HANDLER at the top).
MsgValue ui_pass_to_parent(CLASS_HANDLER self, OBJECT_T* object, int message, MsgValue a1, MsgValue a2);

// Message counters of ui_send_message.
struct UI_SEND_COUNTERS_T {
  uint16_t sent = 0;
  int depth = 0, deepest = 0;
};
extern UI_SEND_COUNTERS_T ui_send_counters;

// The tools' send: less than 1024 bytes of machine stack left is error 89 and the fatal stop;
// the message counted and the handler of the object's class called directly.
MsgValue ui_send_message(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
// The send step of 1098-1100 in a start-up line: receiver operand 1, message argument 0 of
// the list operand 2 names, arguments typed by the message's descriptor (1..460; others 0);
// no result stored; the object being defined current again. The answer.
MsgValue ui_send_program_message();

// Ends the tool with exit code 999 (the parent process sees 231), the terminal restored.
[[noreturn]] void unsupported_exit();

// The terminal attribute switch as the set-attribute operation of screen modes 0 to 3.
void SetTerminalAttribute(int attribute);

// The end of the program's UI in a tool: 205 to the DESKTOP through the default handler, the
// class table back to the 28 built-in classes, the virtual images freed.
void ui_shutdown_tool();

// The tools' object commands of a start-up line (the current line's command word).
void exec_tool_object_command();

// Fills the object system's hooks with the tools' routines (integer variables, value buffer,
// argument lists of the UI program, pages and windows, the replacements) and makes the
// tools' handlers those of the built-in classes in the class table (classes 3, 7, 8, 10, 14
// and 24 TOOL_MENU_HANDLER, 19 to 22 UNSUPPORTED_HANDLER). load_ui_program calls it.
void install_tool_ui_hooks();
void apply_tool_class_handlers();

}  // namespace qx
