// The handlers of the classes whose behaviour their own modules give: until those answer
// more, each answers message 337 with its record size and passes every other message to the
// default handler.
#include "ui/handlers.h"
#include "ui/object.h"

namespace qx {

namespace {

MsgValue sized(int size, OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == 337) return mv_int(size);
  return default_message_handler(o, m, a1, a2);
}

}  // namespace

MsgValue WORD_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(44, o, m, a1, a2); }
MsgValue TRACE_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(44, o, m, a1, a2); }
MsgValue CLIP_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(44, o, m, a1, a2); }
MsgValue VCON_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(40, o, m, a1, a2); }

}  // namespace qx
