// The handlers of the classes whose behaviour their own modules give: until those answer
// more, each answers message 337 with its record size and passes every other message to the
// default handler.
#include "ui/handlers.h"

namespace qx {

namespace {

MsgValue sized(int size, OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == 337) return mv_int(size);
  return default_message_handler(o, m, a1, a2);
}

}  // namespace

MsgValue MENU_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(76, o, m, a1, a2); }
MsgValue LIST_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(76, o, m, a1, a2); }
MsgValue ENTRY_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(76, o, m, a1, a2); }
MsgValue WORD_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(44, o, m, a1, a2); }
MsgValue TRACE_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(44, o, m, a1, a2); }
MsgValue CLIP_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(44, o, m, a1, a2); }
MsgValue SCROLL_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(48, o, m, a1, a2); }
MsgValue ATOM_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(46, o, m, a1, a2); }
MsgValue MESSAGE_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(40, o, m, a1, a2); }
MsgValue VCON_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(40, o, m, a1, a2); }
MsgValue BROADCAST_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return sized(40, o, m, a1, a2); }

}  // namespace qx
