// The default message handler's rows: the behaviour every object has, grouped by what it
// concerns (identity and flags, display and geometry, focus and events, system services,
// destruction), and what happens to a message nobody answers (the delegation modes).
#pragma once
#include <cstddef>

#include "ui/handlers.h"

namespace qx {

// One answered message: the routine that answers it.
struct DEF_ROW_T {
  int message;
  CLASS_HANDLER answer;
};

// The rows of each group, ending with message -1.
extern const DEF_ROW_T identity_rows[];
extern const DEF_ROW_T display_rows[];
extern const DEF_ROW_T focus_rows[];
extern const DEF_ROW_T event_rows[];
extern const DEF_ROW_T system_rows[];
extern const DEF_ROW_T destroy_rows[];

// The answer to a message no row answers, by the object's delegation mode; the DESKTOP
// always reports it (error 98).
MsgValue delegate_message(OBJECT_T* self, int message, MsgValue a1, MsgValue a2);

// Where the default handler's help requests (47 and 217) go: HELP_HANDLER, which answers 0;
// the tools put their context help here.
extern MsgValue (*help_request_handler)(OBJECT_T* self, int message, MsgValue a1, MsgValue a2);

// The two program text slots of messages 315-318 (15 characters each).
constexpr size_t PROGRAM_TEXT_SIZE = 16;
extern char program_text_slot[2][PROGRAM_TEXT_SIZE];
// At each program load: the first slot emptied, the second the program's name (the header
// title up to its first ","), cut at 15 characters.
void set_program_text_slots(const char* program_name);

// Copies text into a buffer of `size` bytes, cut at size - 1 characters.
void copy_cut(char* buffer, size_t size, const char* text);

}  // namespace qx
