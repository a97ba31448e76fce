// CLIP_HANDLER: the class of the CLIPBOARD (object id 1), an edit window whose text message 59
// does not clear (the copy and cut keys empty it themselves) and whose colours are always its
// class's.
#include "ui/handlers.h"
#include "ui/object.h"
#include "ui/ui_class.h"

namespace qx {

MsgValue CLIP_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == 59) return mv_int(0);
  if (m == 207) {
    const CLASS_T* c = o ? class_record(o->cls) : nullptr;
    int colour1 = c && c->colour1 ? c->colour1 : 1, colour2 = c && c->colour2 ? c->colour2 : 2;
    return WORD_HANDLER(o, m, mv_int(colour1), mv_int(colour2));
  }
  return WORD_HANDLER(o, m, a1, a2);
}

}  // namespace qx
