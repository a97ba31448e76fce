// The table through which the object system reaches the interpreter that runs the compiled
// program: the accumulator, argument lists and the argument stack, method calls, the
// integer variables it shares, the stop flag, symbol names, the error handling, the command
// number and the command trace. QXRUN fills it with its interpreter, the tools with their
// own routines; until then it holds the routines of a program without an interpreter.
#pragma once
#include <cstdint>

namespace qx {

struct OBJECT_T;

// The interpreter's accumulator registers, all live at once (pointers into its state).
struct UI_ACCUMULATOR_T {
  char* valstr;            // the string accumulator: room for max_string_length() + 1 bytes
  uint16_t* valstr_length; // its current length
  uint8_t* number;         // the 12-byte number register (numbers and dates)
  int32_t* integer;        // the integer register
  double* real;            // the real register
  int16_t* value_type;     // the accumulator's value type: 0 string, 1 number, 2 date,
                           // 3 integer, 5 real, 6 indicator
};

struct UI_HOOKS_T {
  UI_ACCUMULATOR_T acc;

  // The current maximum string length (2047 unless the program changed it), at most the
  // room of acc.valstr minus 1.
  int (*max_string_length)();

  // Converts the accumulator from value type `from` to `to` and makes `to` its type; the
  // string length is set from the text after a conversion to a string. Failures set the
  // pending error (e.g. 16 for a bad date).
  void (*convert_value)(int from, int to);

  // Pushes the accumulator, in its value type, as the next argument of the coming method
  // call (counted). Out of memory: error 10, nothing pushed.
  void (*push_argument)();

  // Argument lists in the program's argument-list area, by offset: a count byte and operand
  // descriptors numbered from 0. An offset or index outside the area is error 35 and gives
  // the neutral value (count 0, type byte 0, nothing loaded or stored).
  // The count byte of the list at `offset`.
  int (*arg_list_count)(int offset);
  // The type byte of argument b's descriptor (bits 0-3 storage class, 4-6 value type).
  int (*arg_list_type)(int offset, int b);
  // Loads argument b into the accumulator, converted to `type` (type < 0: its own type).
  void (*arg_list_load)(int offset, int b, int type);
  // Stores the accumulator, of value type `type`, into argument b (converted to the
  // operand's own type).
  void (*arg_list_store)(int offset, int b, int type);

  // Runs the program's method at abs(label) for `message` (variable 88 meanwhile) on a fresh
  // call frame with the arguments pushed for it, until its method return; its result is left
  // in the accumulator. Nothing runs while the run is stopping. REQUIRES: the current object
  // (variable 85) is the receiver.
  void (*call_method)(int message, int label);

  // Integer variables of the running program: 85 the current object, 87 the send modifier,
  // 89 the highest object id in use. Never null.
  int32_t* current_object;
  int32_t* send_modifier;
  int32_t* highest_object;

  // 1 while the run is stopping (the interpreter's stop flag is set).
  int (*run_stopping)();

  // The name of a symbol number (a message, property or label) from the program's debug
  // symbols, or a made-up name ("MSG_500"). The text lives until the next call.
  const char* (*symbol_name)(int number);

  // Lets the interpreter handle the pending error (error object, error label or display);
  // nothing when none is pending.
  void (*handle_pending_error)();

  // The number of the instruction being run, and setting it back.
  int (*current_command)();
  void (*set_current_command)(int number);

  // The program's compiler revision: above 24 keys are read by the event loop's reader.
  int (*compiler_revision)();

  // The interpreter's state that a message from outside the program's flow of control (a
  // timer, the key supplier, the raw-key hook) must find and leave as it was: its page and
  // display registers, the value type and both string accumulators, saved into a record of
  // its own (null with error 10 when memory is short), then put back and released.
  void* (*save_async_state)();
  void (*restore_async_state)(void* saved);

  // Argument b of the list at `offset` when it names a database field as text (storage class
  // 1, an indirect field resolved): 1 with its file and field numbers, else 0.
  int (*arg_list_field)(int offset, int b, int* file, int* field);

  // The interpreter's command trace switch (the one command 68 toggles).
  int (*command_trace)();
  void (*set_command_trace)(int on);
  // Clears the interpreter's stop flag (the single step goes on after a key).
  void (*clear_stop)();
  // Around a trace line: the current argument frame's count saved and cleared and a frame
  // without locals opened (the answer is the saved count); then that frame closed and the
  // count given back.
  int (*open_plain_frame)();
  void (*close_plain_frame)(int saved_count);
};

extern UI_HOOKS_T ui_hooks;

// Puts back the routines of a program without an interpreter: an accumulator of its own
// (2048 bytes of string), no conversions, no argument lists (count 0), no methods, variables
// of its own, never stopping, names "MSG_n", a pending error shown on the status line,
// compiler revision 30, the string accumulator kept around asynchronous sends.
void ui_hooks_defaults();

}  // namespace qx
