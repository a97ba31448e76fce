// send_message in its eight steps and its six paths (A, B, C, D: handler or method, with an
// argument list or direct values; O: a child object; P: a property), the send command and
// the report of an unhandled message.
#include "ui/ui_send.h"

#include <cstring>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/svchook.h"
#include "platform/stackroom.h"
#include "ui/children.h"
#include "ui/handlers.h"
#include "ui/msgargs.h"
#include "ui/msgdesc.h"
#include "ui/object.h"
#include "ui/property.h"
#include "ui/trace.h"
#include "ui/ui_class.h"
#include "ui/uihooks.h"
#include "ui/uiops.h"

namespace qx {

DISPATCH_STATE_T dispatch;

namespace {

// Too little machine stack left for another send: the program ends with the stack error.
[[noreturn]] void stack_exhausted() {
  clear_error();
  set_error(89);
  stop_program_hook();
  fatal_exit();
}

struct ROUTE_T {
  int target;          // the message as mapped
  int dispatch_class;  // the class whose handler answers
  bool mapped;         // a class's table gave the target
};

// Step 3: the mapping of m along the class chain from `start` (class 0 is never searched).
ROUTE_T look_up(int start, int m) {
  ROUTE_T r = {m, start, false};
  if (dispatch.raw_send) return r;
  if (int16_t(m) == 0) return r;
  int k = start;
  for (int guard = 0; k > 0 && guard < MAX_CLASSES && class_in_use(k); ++guard) {
    const CLASS_T& c = class_table.records[k];
    int slot = probe_messages(c, m);
    if (slot >= 0) {
      r.target = c.messages[slot].target;
      r.dispatch_class = k;
      r.mapped = true;
      return r;
    }
    k = c.parent;
  }
  return r;
}

CLASS_HANDLER handler_of(int cls) {
  const CLASS_T* c = class_record(cls);
  return c && c->handler ? c->handler : NULL_HANDLER;
}

// A: a method with its arguments from the list; the result, in its value type, into the
// list's last entry when r > 0.
MsgValue method_with_list(OBJECT_T* o, int m, int label, int list, int r) {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  int count = ui_hooks.arg_list_count(list);
  for (int n = count - r - 1; n >= 1; --n) {
    ui_hooks.arg_list_load(list, n, -1);
    ui_hooks.push_argument();
  }
  *ui_hooks.current_object = o->id;
  ui_hooks.call_method(m, label);
  MsgValue result = mv_int(ui_hooks.run_stopping() ? 1 : *acc.integer);
  if (r > 0 && count > 0) ui_hooks.arg_list_store(list, count - 1, *acc.value_type);
  return result;
}

// B: a built-in message with its arguments fetched from the list by t's descriptor.
MsgValue handler_with_list(OBJECT_T* o, CLASS_HANDLER h, int t, MsgValue p1, MsgValue p2) {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  if (t < 0 || t > LAST_BUILTIN_MESSAGE) {
    *ui_hooks.current_object = o->id;
    int32_t outer_list = dispatch.handler_list;
    dispatch.handler_list = mv_long(p1);
    MsgValue result = h(o, t, p1, p2);
    dispatch.handler_list = outer_list;
    *acc.integer = mv_long(result);
    return result;
  }
  int list = mv_long(p1), d = message_descriptor(t);
  MsgValue a[3];
  void* copies[3];
  for (int n = 1; n <= 3; ++n) a[n - 1] = fetch_list_argument(list, n, d, &copies[n - 1]);
  MsgValue h1 = a[0], h2 = a[1];
  if (d & DESC_PACKED) h1 = mv_int(int32_t((uint32_t(mv_long(a[0])) & 0xFFFF) |
                                           (uint32_t(mv_long(a[2])) << 16)));
  if (!(d & DESC_CURRENT_KEPT)) *ui_hooks.current_object = o->id;
  int32_t outer_list = dispatch.handler_list;
  dispatch.handler_list = list;
  MsgValue result = h(o, t, h1, h2);
  dispatch.handler_list = outer_list;
  *acc.integer = mv_long(result);
  int rn = desc_result_arg(d);
  if (rn && ui_hooks.arg_list_count(list) > rn)
    store_list_result(list, rn, result, desc_result_type(d));
  for (void*& c : copies) mem_free(&c);
  return result;
}

// C: a method with direct arguments, pushed last to first as m's descriptor passes them.
MsgValue method_direct(OBJECT_T* o, int m, int label, MsgValue p1, MsgValue p2) {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  int d = message_descriptor(m);
  if (d < 0) {  // no descriptor: both arguments, each as its own kind
    push_message_argument(p2, -1);
    push_message_argument(p1, -1);
  } else {
    bool packed = d & DESC_PACKED;
    for (int n = 3; n >= 1; --n) {
      if (!desc_arg_passed(d, n)) continue;
      MsgValue v = n == 1 ? (packed ? mv_int(mv_lo(p1)) : p1)
                 : n == 2 ? p2
                          : (packed ? mv_int(mv_hi(p1)) : mv_int(0));
      push_message_argument(v, desc_arg_type(d, n));
    }
  }
  *ui_hooks.current_object = o->id;
  ui_hooks.call_method(m, label);
  if (ui_hooks.run_stopping()) return mv_int(1);
  int type = *acc.value_type;
  if (d >= 0) {
    int want = desc_result_type(d);
    if (want != type) ui_hooks.convert_value(type, want);
    type = want;
  }
  if (type == VT_STRING) return mv_text(acc.valstr);
  if (type == VT_INTEGER || type == VT_INDICATOR) return mv_int(*acc.integer);
  return mv_int(0);
}

// O: the child registered under the access value t, searched from the receiver upwards.
MsgValue child_object(OBJECT_T* o, int t) {
  int guard = 0;
  for (OBJECT_T* p = o; p && guard < OBJ_LIST_MAX; p = p->parent, ++guard) {
    const CHILD_TABLE_T* table = p->children;
    for (int s = 1; table && s <= table->highest; ++s) {
      const CHILD_ENTRY_T& e = table->entries()[s - 1];
      if (e.id == 0 || e.access != uint16_t(t)) continue;
      if (e.id < 0) {
        dispatch.unresolved_ref = 1;
        return mv_int(0);
      }
      return mv_int(e.id);
    }
  }
  dispatch.unresolved_ref = 1;
  return mv_int(0);
}

// P: a get or a set of the property t & 0xFFF.
MsgValue property_access(OBJECT_T* o, int m, int t, bool list_mode, MsgValue p1) {
  PROPERTY_CELL_T* pc = find_property(o, t & 0xFFF);
  if (!pc) {
    report_unhandled_message(o, m);
    return mv_int(0);
  }
  int list = mv_long(p1);
  bool has_arg = list_mode && ui_hooks.arg_list_count(list) > 1;
  int type = pc->cell.type;
  if (t & TARGET_PROPERTY_SET) {
    if (list_mode) {
      if (!has_arg) return mv_int(0);
      ui_hooks.arg_list_load(list, 1, type);
    } else {
      int from = message_value_to_accumulator(p1);
      if (from != type) ui_hooks.convert_value(from, type);
    }
    store_value_cell(&pc->cell);
    return mv_int(0);
  }
  load_value_cell(&pc->cell, type);
  if (has_arg) ui_hooks.arg_list_store(list, 1, type);
  return value_as_long(type);
}

}  // namespace

MsgValue typed_result(MsgValue v, int type) {
  if (type == VT_STRING) return v.kind == MV_TEXT ? v : mv_text("");
  if (type == VT_INTEGER) return v.kind == MV_INTEGER ? v : mv_int(0);
  return v;
}

MsgValue send_message(OBJECT_T* object, int message, MsgValue p1, MsgValue p2) {
  // 1. The stack guard.
  if (plat::stack_room() < SEND_STACK_MARGIN) stack_exhausted();
  OBJECT_T* o = object ? object : null_object();
  if (!o) return mv_int(0);  // no object system yet
  int m = int16_t(message);
  // 2.
  dispatch.send_depth++;
  int32_t saved_current = *ui_hooks.current_object;
  uint8_t saved_last_parent = dispatch.last_dispatch_parent;
  int start = dispatch.start_at_parent ? dispatch.last_dispatch_parent : o->cls;
  if (!class_in_use(start)) start = class_in_use(o->cls) ? o->cls : 0;
  // 3, 4.
  ROUTE_T route = look_up(start, m);
  int t = route.target;
  const CLASS_T* dc = class_record(route.dispatch_class);
  dispatch.last_dispatch_parent = dc ? dc->parent : 0;
  CLASS_HANDLER h = handler_of(route.dispatch_class);
  // 5.
  bool list_mode = dispatch.arg_list_mode;
  dispatch.start_at_parent = dispatch.raw_send = dispatch.arg_list_mode = 0;
  bool sets_list_mode = false;
  MsgValue result;
  // 6. The trace may hold the message back.
  if (dispatch.trace_on && !dispatch.trace_busy && !ui_hooks.run_stopping() &&
      trace_message_send(o, m, t)) {
    result = mv_int(1);
  } else if (t > 0 && (t & TARGET_PROPERTY)) {  // 7. P
    result = property_access(o, m, t, list_mode, p1);
    sets_list_mode = list_mode;
  } else if (t > 0 && (t & TARGET_CHILD)) {  // O
    result = child_object(o, t);
  } else if (t < 0 && route.mapped) {  // A, C: only a mapping names a method
    if (list_mode) {
      result = method_with_list(o, m, t, mv_long(p1), mv_long(p2));
      sets_list_mode = true;
    } else {
      result = method_direct(o, m, t, p1, p2);
    }
  } else if (list_mode) {  // B
    result = handler_with_list(o, h, t, p1, p2);
    sets_list_mode = true;
  } else {  // D
    *ui_hooks.current_object = o->id;
    int32_t outer_list = dispatch.handler_list;
    dispatch.handler_list = -1;
    result = h(o, t, p1, p2);
    dispatch.handler_list = outer_list;
    int d = message_descriptor(m);
    if (d >= 0) result = typed_result(result, desc_result_type(d));
  }
  // 8.
  *ui_hooks.current_object = saved_current;
  dispatch.last_dispatch_parent = saved_last_parent;
  dispatch.send_depth--;
  if (sets_list_mode) dispatch.arg_list_mode = 1;
  return result;
}

MsgValue send_to_parent_class(OBJECT_T* object, int m, MsgValue a1, MsgValue a2) {
  dispatch.start_at_parent = 1;
  return send_message(object, m, a1, a2);
}

MsgValue exec_send_command(int32_t receiver_id, int list, int with_result) {
  OBJECT_T* receiver = object_by_id(receiver_id);
  int modifier = *ui_hooks.send_modifier;
  *ui_hooks.send_modifier = 0;
  if (ui_hooks.arg_list_count(list) == 0) {
    set_error(35);
    return mv_int(0);
  }
  ui_hooks.arg_list_load(list, 0, VT_INTEGER);
  int message = int16_t(*ui_hooks.acc.integer);
  dispatch.arg_list_mode = 1;
  MsgValue result = mv_int(0);
  if (modifier & 0x04) {
    int mode = ((modifier & 0x40) ? 2 : 0) + ((modifier & 0x10) ? 1 : 0) +
               ((modifier & 0x80) ? 4 : 0);
    if (modifier & 0x20) broadcast_ops.to_ring(receiver, message, list, with_result, mode);
    else broadcast_ops.to_children(receiver, message, list, with_result, mode);
  } else {
    if (modifier & 0x01) dispatch.start_at_parent = 1;
    if (modifier & 0x02) dispatch.raw_send = 1;
    if ((modifier & 0x08)) receiver = receiver->parent ? receiver->parent : null_object();
    result = send_message(receiver, message, mv_int(list), mv_int(with_result));
  }
  dispatch.arg_list_mode = 0;
  return result;
}

void report_unhandled_message(OBJECT_T*, int m) {
  dispatch.arg_list_mode = 0;
  char name[ERROR_DETAIL_SIZE];
  OBJECT_T* desk = desktop_object();
  const char* text = desk == null_object()
                         ? ui_hooks.symbol_name(m)
                         : mv_string(send_message(desk, 46, mv_int(m), mv_int(0)));
  std::strncpy(name, text ? text : "", sizeof name - 1);
  name[sizeof name - 1] = 0;
  set_error(98);
  set_error_detail(name, 40);
  ui_hooks.handle_pending_error();
}

}  // namespace qx
