// TRACE_HANDLER: switching the trace, the lines of message sends and commands, and the
// writing of one line into the trace window, which types it into its editor and, in single
// step, waits for a key that stops the program or lets it go on.
#include "ui/trace.h"

#include <cstdio>
#include <cstring>

#include "lib/errstat.h"
#include "lib/keytab.h"
#include "lib/memalloc.h"
#include "lib/svchook.h"
#include "lib/textwin.h"
#include "ui/handlers.h"
#include "ui/keepwin.h"
#include "ui/keyread.h"
#include "ui/msgutil.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"
#include "ui/uistate.h"

namespace qx {

// Turns message sends and commands into text lines and types them into the trace window.
// trace_message_send and trace_command_line call TRACE_HANDLER directly with 159 or 329; both
// build a line and pass it to trace_write_line, which sends 161 to the window, where write_line
// types it and may wait for a key. A stop travels back the same way as the result 1. The busy flag
// is raised while a line is typed, and 329 answers 0 at once while it is up.
TRACE_STATE_T trace_state;

namespace {

constexpr int KN_STOP_STEP = 282;  // Alt+F4 in the default key table

// The busy flag lives in the dispatch state, so it is kept here beside trace_state and both go and
// come back together.
struct KEPT_TRACE_T {
  TRACE_STATE_T state;
  uint8_t busy;
};

// After the copy the nested run starts with no trace window, no single step and the busy flag
// down. memcpy is used because the buffer is untyped and promises no alignment.
void keep_trace(void* copy) {
  KEPT_TRACE_T k = {trace_state, dispatch.trace_busy};
  std::memcpy(copy, &k, sizeof k);
  trace_state = TRACE_STATE_T{};
  dispatch.trace_busy = 0;
}

void give_back_trace(const void* copy) {
  KEPT_TRACE_T k;
  std::memcpy(&k, copy, sizeof k);
  trace_state = k.state;
  dispatch.trace_busy = k.busy;
}

int window_id() { return trace_state.window ? trace_state.window->id : 0; }

// A null text is copied as an empty one; a failed copy ends in the internal error named by check.
char* copy_or_stop(const char* text, const char* check) {
  char* c = nullptr;
  if (!mem_strdup(&c, text ? text : "")) internal_error(check);
  return c;
}

// 159: "(depth) #instruction  (<sender> message) --> (<receiver> target)".
MsgValue message_line(OBJECT_T* receiver, MsgValue a1, MsgValue a2) {
  // The first three texts are copied so that later calls of the same two functions cannot disturb
  // them. The last is used directly, as no further name is asked for before the line is built.
  char* source_object = copy_or_stop(object_full_name(current_object()), "trace : 117 ( source_object != 0L )");
  char* source_message = copy_or_stop(ui_hooks.symbol_name(mv_long(a1)), "trace : 120 ( source_message != 0L )");
  char* target_object = copy_or_stop(object_full_name(receiver), "trace : 117 ( source_object != 0L )");
  // The target is read as a signed 16-bit number, so 0xFFF6 is looked up as -10, the form a
  // program method's label has.
  const char* target_message = ui_hooks.symbol_name(int16_t(mv_long(a2) & 0xFFFF));
  // The 64 spare bytes cover the 21 fixed characters, two numbers of up to 11 characters each and
  // the ending zero, 44 in all.
  size_t size = std::strlen(source_object) + std::strlen(source_message) + std::strlen(target_object) +
                std::strlen(target_message) + 64;
  char* line = nullptr;
  int result = 0;
  // Without memory for the line the result stays 0 and the send goes on untraced.
  if (mem_alloc(&line, size)) {
    std::snprintf(line, size, "(%2d) #%5d  (<%s> %s) --> (<%s> %s)", dispatch.send_depth,
                  ui_hooks.current_command(), source_object, source_message, target_object, target_message);
    result = trace_write_line(line);
  }
  mem_free(&line);
  mem_free(&source_object);
  mem_free(&source_message);
  mem_free(&target_object);
  return mv_int(result);
}

// 161: the line typed into this window, then the single step's key.
MsgValue write_line(OBJECT_T* o, MsgValue a1) {
  KEEP_TEXT_WINDOW_T keep;
  if (o->window) {
    front_text_window(o->window);
    textwin_flush(o->window);
  }
  uint8_t nested = trace_state.nested_save;
  trace_state.nested_save = 1;
  int id = o->id;
  send_message(o, 92, a1, mv_int(0));
  // Typing the text may have destroyed the window, so Enter is sent only to a window that is still
  // there.
  if (still_alive(o, id)) send_ints(o, 55, KN_ENTER);
  int result = 0;
  if (trace_state.single_step) {
    int key = get_key_event();
    // The stop key, or input that ended, stops the program after this line.
    if (key == KN_STOP_STEP || key == 0 || ui_hooks.run_stopping()) {
      stop_program_hook();
      result = 1;
    } else {
      ui_hooks.clear_stop();
    }
  }
  trace_state.nested_save = nested;
  return mv_int(result);
}

// The window is registered last, after the base class has built it and the set-up messages have
// left it alive. A later TRACE object takes the place of an earlier one.
MsgValue construct(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  MsgValue r = WORD_HANDLER(o, m, a1, a2);
  int id = o->id;
  send_ints(o, 27, 1);
  if (still_alive(o, id)) send_ints(o, 6, 20, 0);
  if (still_alive(o, id)) send_ints(o, 11, 4, 76);
  if (still_alive(o, id)) trace_state.window = o;
  return r;
}

MsgValue switches(OBJECT_T* o, MsgValue a1, MsgValue a2) {
  int on = mv_long(a1) != 0, id = o->id;
  // Tracing is off while the window is switched, so the two messages below are not traced
  // themselves. Afterwards bit 0 of a1 sets the message trace and bit 1 the command trace: 1 is
  // messages, 2 commands, 3 both.
  dispatch.trace_on = 0;
  send_ints(o, 4, on);
  if (still_alive(o, id)) send_ints(o, 112, on);
  dispatch.trace_on = uint8_t(mv_long(a1) & 1);
  ui_hooks.set_command_trace((mv_long(a1) >> 1) & 1);
  trace_state.single_step = uint8_t(mv_long(a2) & 0xFF);
  return mv_int(window_id());
}

}  // namespace

int trace_write_line(const char* text) {
  OBJECT_T* w = trace_state.window;
  if (!w || live_object(w->id) != w) return 0;
  uint8_t nested = trace_state.nested_save, busy = dispatch.trace_busy;
  int32_t modifier = *ui_hooks.send_modifier, current = *ui_hooks.current_object;
  int count = ui_hooks.open_plain_frame();
  *ui_hooks.current_object = NULL_OBJECT_ID;
  trace_state.nested_save = dispatch.trace_busy = 1;
  *ui_hooks.send_modifier = 0;
  int result = mv_long(send_message(w, 161, mv_text(text), mv_int(0))) != 0;
  if (result) stop_program_hook();
  *ui_hooks.send_modifier = modifier;
  // The earlier value is put back instead of 0, so a line written inside another leaves the flag
  // up for the outer one.
  dispatch.trace_busy = busy;
  trace_state.nested_save = nested;
  *ui_hooks.current_object = current;
  ui_hooks.close_plain_frame(count);
  return result;
}

int trace_message_send(OBJECT_T* receiver, int m, int t) {
  return mv_long(TRACE_HANDLER(receiver, 159, mv_int(m), mv_int(t))) != 0;
}

int trace_command_line(int command_word) {
  // The window may be null here: 329 does not use its object, and trace_write_line answers 0
  // without a window.
  return mv_long(TRACE_HANDLER(trace_state.window, 329, mv_int(command_word), mv_int(0))) != 0;
}

void install_trace_state() {
  trace_state = TRACE_STATE_T{};
  ui_state_ops.trace = {sizeof(KEPT_TRACE_T), keep_trace, give_back_trace};
}

MsgValue TRACE_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case 158: return switches(o, a1, a2);
    case 159: return message_line(o, a1, a2);  // o is the receiver, of any class
    case 160:
      trace_state.single_step = uint8_t(mv_long(a1) & 0xFF);
      return mv_int(window_id());
    case 161: return write_line(o, a1);
    case 204: {
      // Tracing stops before the base class takes the window down, so the sends of that work are
      // not written to it.
      dispatch.trace_on = 0;
      if (o == trace_state.window) trace_state.window = nullptr;
      return WORD_HANDLER(o, m, a1, a2);
    }
    case 219: return construct(o, m, a1, a2);
    case 329: {
      if (dispatch.trace_busy) return mv_int(0);
      char line[64];
      std::snprintf(line, sizeof line, "(%2d) #%5d  Command: %x", dispatch.send_depth,
                    ui_hooks.current_command(), unsigned(mv_long(a1)) & 0xFFFF);
      return mv_int(trace_write_line(line));
    }
    default: return WORD_HANDLER(o, m, a1, a2);
  }
}

}  // namespace qx
