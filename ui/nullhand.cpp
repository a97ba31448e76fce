// The handlers of the NULL and DESK classes and the help hook.
#include "ui/handlers.h"
#include "ui/object.h"
#include "ui/ui_send.h"

namespace qx {

namespace {

constexpr int BASE_RECORD_SIZE = 40;

// 337 of a NULL_HANDLER class: the answer of the nearest ancestor whose handler is another
// one, asked on the DESKTOP with that ancestor's id; 40 at class 0 (or a class not in use).
// The walk is bounded, so neither class 0 nor two NULL_HANDLER classes can recurse.
MsgValue inherited_record_size(int cls) {
  for (int guard = 0; guard < MAX_CLASSES; ++guard) {
    const CLASS_T* c = class_record(cls);
    if (!c || cls == 0) break;
    int parent = c->parent;
    const CLASS_T* p = class_record(parent);
    if (!p || parent == 0) break;
    if (p->handler && p->handler != NULL_HANDLER)
      return p->handler(desktop_object(), 337, mv_int(parent), mv_int(0));
    cls = parent;
  }
  return mv_int(BASE_RECORD_SIZE);
}

}  // namespace

MsgValue NULL_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue) {
  if (message == 218) return mv_int(0);
  if (message == 337) return inherited_record_size(mv_long(a1));
  report_unhandled_message(object, message);
  return mv_int(0);
}

MsgValue DESK_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  if (message == 219) return mv_int(0);
  return default_message_handler(object, message, a1, a2);
}

MsgValue HELP_HANDLER(OBJECT_T*, int, MsgValue, MsgValue) { return mv_int(0); }

}  // namespace qx
