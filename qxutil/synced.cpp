// SYNCEDITOR's handler: after a key or a cursor move its partner is moved to the same top line
// and cursor place, through the partner's edit-window class (never its own, which would move
// this window back); its colour follows focus, and a drag with the left button moves the
// cursor.
#include "qxutil/synced.h"

#include "qxutil/modal.h"
#include "qxutil/proplist.h"
#include "ui/ui_send.h"
#include "ui/util.h"

namespace qx {

namespace {

constexpr int PROP_PARTNER = 33, MSG_COLOUR = 320, MSG_PALETTE = 207, MSG_REPAINT = 220;
constexpr int MSG_SET_TOP = 131, MSG_TOP = 132, MSG_CURSOR = 133, MSG_MOVE_CURSOR = 86;
constexpr int MSG_SET_COLOUR = 1337;

bool has_partner_property(OBJECT_T* o) { return property_present(o, PROP_PARTNER); }

void keep_partner_in_step(OBJECT_T* o) {
  if (!has_partner_property(o)) return;
  OBJECT_T* partner = live_object(property_get(o, PROP_PARTNER));
  if (!partner || partner == o) return;
  int32_t top = ask(o, MSG_TOP), cursor = ask(o, MSG_CURSOR);
  ui_pass_to_parent(SYNCEDITOR, partner, MSG_SET_TOP, mv_int(top >> 16), mv_int(int16_t(top & 0xFFFF)));
  ui_pass_to_parent(SYNCEDITOR, partner, MSG_MOVE_CURSOR, mv_int(cursor >> 16), mv_int(int16_t(cursor & 0xFFFF)));
}

}  // namespace

MsgValue SYNCEDITOR(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case 55: case 68: case 82: case 83: case MSG_MOVE_CURSOR: {
      MsgValue r = ui_pass_to_parent(SYNCEDITOR, o, m, a1, a2);
      keep_partner_in_step(o);
      return r;
    }
    case 157: case 283: case 282: {
      MsgValue r = ui_pass_to_parent(SYNCEDITOR, o, m, a1, a2);
      ask(o, MSG_SET_COLOUR, m == 282 ? 1 : 0);
      return r;
    }
    case MSG_SET_COLOUR: {
      int32_t entry = ask(o, MSG_PALETTE);
      int byte = a1.integer ? 2 : 1;
      ask(o, MSG_COLOUR, (entry >> (8 * byte)) & 0xFF);
      ask(o, MSG_REPAINT);
      return answer(0);
    }
    case 262:
      ask_desktop(251, o->id);
      if (a1.integer > 1) ask(o, MSG_MOVE_CURSOR, int32_t(a1.integer) - 1, int32_t(a2.integer));
      return answer(0);
    case 219: {
      MsgValue r = ui_pass_to_parent(SYNCEDITOR, o, m, a1, a2);
      if (r.integer == 0) property_add(o, PROP_PARTNER);
      return r;
    }
    case 204:
      if (has_partner_property(o)) property_remove(o, PROP_PARTNER);
      return ui_pass_to_parent(SYNCEDITOR, o, m, a1, a2);
    default:
      return ui_pass_to_parent(SYNCEDITOR, o, m, a1, a2);
  }
}

}  // namespace qx
