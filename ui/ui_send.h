// Message dispatch: send_message, the one way a message reaches an object (lookup through
// the class chain, argument conversion between the interpreter's argument lists and message
// values, handler or program method, property or child object, typed result), the send to
// the parent class, the send command of the object commands and the report of a message
// nobody answers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;

// The dispatch state. The flags are consumed by the first send that follows their setting.
struct DISPATCH_STATE_T {
  uint8_t start_at_parent = 0;
  uint8_t raw_send = 0;
  uint8_t last_dispatch_parent = 0;  // parent of the class that dispatched the last message
  uint8_t arg_list_mode = 0;         // p1 is an argument-list offset, p2 the result slots
  int send_depth = 0;
  uint8_t unresolved_ref = 0;        // a child-object target was removed or missing
  uint8_t trace_on = 0, trace_busy = 0;
  int32_t handler_list = -1;         // the argument list of the message being answered
                                     // from one, -1 for none
};
extern DISPATCH_STATE_T dispatch;

// The room a send leaves on the machine stack for a handler's frames and the fatal path.
constexpr size_t SEND_STACK_MARGIN = 64 * 1024;

// Delivers message m to the object (null = the NULL object) with two arguments, in the
// argument-list mode when the dispatch state says so (a1 = list offset, a2 = result slots),
// else as message values. Less stack left than SEND_STACK_MARGIN is error 89 and the fatal
// exit (exit code 223).
MsgValue send_message(OBJECT_T* object, int m, MsgValue a1, MsgValue a2);

// send_message with the lookup starting at the parent of the class that dispatched the
// message being handled.
MsgValue send_to_parent_class(OBJECT_T* object, int m, MsgValue a1, MsgValue a2);

// The send step of the object commands 1098-1100: message = argument 0 of the list at
// `list` as an integer, sent to the object of `receiver_id` in the argument-list mode, with
// `with_result` trailing list entries receiving the result; the send modifier (variable 87)
// is taken and cleared: bit 2 broadcasts (bits 4, 6, 7 the mode; bit 5 over the focus ring),
// bit 0 starts at the parent class, bit 1 sends raw, bit 3 sends to the receiver's parent.
// A list of count 0 is error 35 and sends nothing. Returns the send's result.
MsgValue exec_send_command(int32_t receiver_id, int list, int with_result);

// Reports m as unhandled: its name (the DESKTOP's answer to 46; without a DESKTOP the symbol
// name itself) becomes the detail of error 98, which the interpreter then handles.
void report_unhandled_message(OBJECT_T* object, int m);

// The result `v` typed as value type `type` (0 string, 1 number, 3 integer): a string that
// is not a text reads as the empty text, an integer that is not an integer as 0.
MsgValue typed_result(MsgValue v, int type);

}  // namespace qx
