// The trace: TRACE objects (class 20) are edit windows that the run time types a line into
// for every message send while message tracing is on and for every command while command
// tracing is on, with a single step that waits for a key after each line. The message trace
// switch and the busy flag are the dispatch state's; the rest is kept here.
#pragma once
#include <cstdint>

namespace qx {

struct OBJECT_T;

struct TRACE_STATE_T {
  uint8_t single_step = 0;
  uint8_t nested_save = 0;     // the nested-call save flag, set while a trace line is sent
  OBJECT_T* window = nullptr;  // the TRACE object constructed last, null once destroyed
};
extern TRACE_STATE_T trace_state;

// Types `text` into the trace window as one line (message 161) with the current object the
// NULL object, the send modifier cleared and a call frame of its own; 1 (the stop flag set)
// when the user stopped the program at the single step, else 0. Nothing without a window.
int trace_write_line(const char* text);

// The step of send_message that traces a send of m (mapped to t) to the receiver; 1 holds
// the message back.
int trace_message_send(OBJECT_T* receiver, int m, int t);

// The command loop's line for the command `command_word` of the current instruction, while
// the command trace and the message trace are on; 1 when the user stopped the program.
int trace_command_line(int command_word);

// Empties the trace state and makes it a piece of the state a nested program run keeps.
void install_trace_state();

}  // namespace qx
