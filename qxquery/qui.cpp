// The sends and item accessors of the query tool's handlers.
#include "qxquery/qui.h"

#include <cstdlib>

#include "ui/children.h"
#include "ui/handlers.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/util.h"

namespace qx {

MsgValue query_send(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  return ui_send_message(object, message, a1, a2);
}

MsgValue qsend(int id, int message, MsgValue a1, MsgValue a2) {
  OBJECT_T* o = live_object(id);
  // An id without a live object answers integer 0, so a caller cannot tell it from an object that
  // really answered 0.
  if (!o) return mv_int(0);
  return query_send(o, message, a1, a2);
}

int32_t qsend_int(int id, int message, int32_t a1, int32_t a2) {
  return mv_long(qsend(id, message, mv_int(a1), mv_int(a2)));
}

int32_t qsend_obj(OBJECT_T* object, int message, int32_t a1, int32_t a2) {
  return mv_long(query_send(object, message, mv_int(a1), mv_int(a2)));
}

std::string item_text(int id, int n) {
  MsgValue t = qsend(id, 17, mv_int(n), mv_int(0));
  // An answer that is not text, such as the integer 0 qsend gives for a missing object, becomes an
  // empty string and never reaches mv_string.
  return t.kind == MV_TEXT ? std::string(mv_string(t)) : std::string();
}

void set_item_text(int id, int n, const std::string& text) {
  qsend(id, 18, mv_int(n), mv_text(text.c_str()));
}

int32_t item_value(int id, int n) { return mv_long(qsend(id, 62, mv_int(n), mv_int(0))); }
void set_item_value(int id, int n, int32_t value) { qsend_int(id, 63, n, value); }
int item_count(int id) { return qsend_int(id, 21); }
int current_item(int id) { return qsend_int(id, 13); }

int32_t item_integer(int id, int n) {
  std::string t = item_text(id, n);
  return int32_t(std::strtol(t.c_str(), nullptr, 10));
}

MsgValue query_parent_class(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  // Without an object or a class record, a null handler is handed on in place of the class's own.
  const CLASS_T* c = object ? class_record(object->cls) : nullptr;
  return ui_pass_to_parent(c ? c->handler : nullptr, object, message, a1, a2);
}

void broadcast_to_children(OBJECT_T* object, int message, int32_t a1, int32_t a2) {
  // next_child_object gets the cursor by address to keep its place between calls. The child count
  // is read once, so the loop stays bounded whatever the children's handlers do.
  int cursor = 1;
  for (int left = child_count(object); left > 0; --left) {
    OBJECT_T* child = next_child_object(object, &cursor);
    // No child, the desktop or the null object ends the walk early, so none of them gets the
    // message.
    if (!child || child == desktop_object() || child == null_object()) break;
    qsend_obj(child, message, a1, a2);
  }
}

}  // namespace qx
