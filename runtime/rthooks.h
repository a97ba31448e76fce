// The places where the pieces of QXRUN that build on the command loop plug in: the object
// system's start, desktop and end, message sends, user functions, constraint sets, the
// expression machine and compiler, windows (storage classes 3, 4 and 13), stored expressions
// (class 12), the IMAGE device and nested runs. Each hook is a plain function pointer that
// its module sets once at start-up; a null hook has the least behaviour described with it.
#pragma once
#include <cstdint>

namespace qx {

struct WRAP_WINDOW_T;  // a wrap-window record of the report output

struct RUNTIME_HOOKS_T {
  // ---- the object system ----
  // Start-up of the object system: built-in classes, object list, NULL object, CLIPBOARD.
  // Null: nothing.
  void (*ui_startup)();
  // Builds the program's DESKTOP object and sends it message 219. Null: nothing.
  void (*create_desktop)();
  // Destroys the program's objects and gives the class table back to the built-in classes.
  // Null: nothing.
  void (*ui_shutdown)();
  // Sends `message` to `object` with one argument from an expression; `kind` says what it is:
  // 0 an integer, else 1 + the value type of the value whose copy `argument` addresses. The
  // result as the message's type: the address of a text or a number, or the integer.
  // Null: no send (result 0).
  intptr_t (*send_message)(int object, int message, intptr_t argument, intptr_t kind);
  // Delivers the pending error to the error object as message 433 (it clears the pending
  // flag and packs number and line). Null: an error object counts as none, so the error is
  // reported as without one.
  void (*send_error_to_object)(int object, int number, int line);
  // 1 while the object system's message trace is on. Null: off.
  int (*message_trace_on)();
  // Hands the current instruction to the trace window (message 329). Null: nothing.
  void (*trace_command)();
  // The key number of a waiting key, 0 when none; never waits. Null: the console poll
  // translated to a key number.
  int (*poll_key_event)();
  // Waits for the next key and returns its key number. Null: the keyboard layer's key read
  // translated to a key number.
  int (*get_key_event)();
  // Copies the class colours of the settings into the class table (after the settings file
  // was read again). Null: nothing.
  void (*apply_class_colours)();
  // Waits for the next input event and returns its key number (command 453). Null: the field
  // editor's key reader (edit_key_reader).
  int (*wait_input_event)();
  // Saves the object system's state and leaves a fresh one for a nested program; null when
  // the record cannot be made (error 10). Null hook: the text-window state and the current
  // text window are saved.
  void* (*save_ui_state)();
  // Puts back a state that save_ui_state made and frees its record.
  void (*restore_ui_state)(void* record);
  // Repaints the shown objects' screen images after window input handled an error. Null:
  // nothing.
  void (*restore_screen_image)();

  // ---- expressions ----
  // Creates the evaluation stack (start-up). Null: nothing.
  void (*init_eval_stack)();
  // Compiles `text` for value type `type` (negative: its own type) and runs it, leaving the
  // value in the accumulator. Null: error 54, the text as detail (only plain number
  // constants convert).
  void (*compile_and_run)(const char* text, int type);
  // Runs the stored expression whose code begins at data-area byte `offset` (the operand's
  // offset - 1); returns the value type it left in the accumulator (an indicator result comes
  // back as an integer). Null: error 54, integer 0.
  int (*run_stored_expression)(uint32_t offset);
  // Runs the user function at `label`; returns the result (a pointer to valstr for a string,
  // the integer for an integer, else 0). Null: 0.
  intptr_t (*call_user_function)(int32_t label);

  // ---- windows (storage classes 3, 4 and 13) ----
  // Loads window w's text into valstr (trailing blanks and fill characters cut).
  // Null: the empty string.
  void (*load_window_text)(int w);
  // Stores valstr into window w and shows it. Null: nothing.
  void (*store_window_text)(int w);
  // Loads window w as a number or date (`type` 1 or 2) into the number register.
  // Null: number 0.
  void (*load_window_number)(int w, int type);
  // Shows the number register in window w as a number or date. Null: nothing.
  void (*store_window_number)(int w, int type);
  // Loads window w as a real into the real register. Null: 0.
  void (*load_window_real)(int w);
  // Shows the real register in window w. Null: nothing.
  void (*store_window_real)(int w);
  // Registers the IMAGE channel device (start-up). Null: not registered.
  void (*register_image_device)();

  // ---- database commands and nested runs ----
  // Frees the program's constraint sets and clears the current one. Null: nothing.
  void (*free_constraint_sets)();
  // A nested run keeps the program's current constraint set and set list in its state
  // record: taken away (both cleared for the child) before the child runs, given back
  // afterwards. Null: nothing (the child then shares the parent's sets).
  void (*take_constraint_sets)(void** current, void** list);
  void (*give_constraint_sets)(void* current, void* list);
  // Command 73: a nested run of `program` (the text in altstr, cut to 255) in `mode`.
  // Null: nothing is run.
  void (*run_subprogram)(const char* program, int mode);
  // Frees the wrap-window records (and closes their channels) of a list that a nested program
  // left behind. Null: nothing.
  void (*free_wrap_windows)(WRAP_WINDOW_T* head);
};
extern RUNTIME_HOOKS_T runtime_hooks;

// The hooks with their null behaviour, as named routines for the rest of the interpreter.
void hook_ui_startup();
void hook_create_desktop();
void hook_ui_shutdown();
int hook_poll_key_event();
int hook_get_key_event();

}  // namespace qx
