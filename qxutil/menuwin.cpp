// Action bars open the pull-down an item names; pull-downs place themselves under their bar
// item and send the chosen item's message; button bars keep a common state and a mask of
// shaded items; modeless dialogs and system menus close on their keys.
#include "qxutil/menuwin.h"

#include <initializer_list>

#include "qxutil/modal.h"
#include "qxutil/proplist.h"
#include "qxutil/shellwin.h"
#include "qxutil/uisubs.h"
#include "ui/children.h"
#include "ui/item.h"
#include "ui/keybind.h"
#include "ui/ui_send.h"
#include "ui/util.h"
#include "ui/uievent.h"

namespace qx {

namespace {

// Messages and keys are separate number ranges that overlap: 289 is both MSG_FORWARD and
// KEY_FOCUS_BACK, and 259 is KEY_ESC as well as a message handled below. Compare message constants
// with m and key constants with the first argument of MSG_KEY.
constexpr int MSG_KEY = 55, MSG_ACTIVATE = 117, MSG_CLOSE = 51, MSG_CURRENT = 13, MSG_MAKE_CURRENT = 14;
constexpr int MSG_TARGET = 62, MSG_STATE = 35, MSG_STATE_OF = 36, MSG_COUNT = 21, MSG_MESSAGE = 19;
constexpr int MSG_IS_BAR = 1374, MSG_FORWARD = 289, MSG_PRESS_TARGET = 251;
constexpr int KEY_ENTER = 257, KEY_ESC = 259, KEY_LEFT = 260, KEY_RIGHT = 261, KEY_UP = 272;
constexpr int KEY_DOWN = 273, KEY_FOCUS_BACK = 289;
constexpr int PROP_POSITION = 7, PROP_STATE = 15, PROP_FLAGS = 16, PROP_SHADED = 20;

// Does nothing when there is no current client, so callers need no check of their own.
void client_forward() {
  if (OBJECT_T* c = current_client()) ask_desktop(MSG_FORWARD, c->id);
}

// Only a focus object that answers message 9 with 51 is closed; any other focus is left as it is.
void end_pending_edit() {
  OBJECT_T* f = focus_object();
  if (f && ask(f, 9) == MSG_CLOSE) ask(f, MSG_CLOSE);
}

// The current item of a menu object, null when none.
MENU_ITEM_T* current_item_of(OBJECT_T* o) {
  MENU_OBJECT_T* m = menu_of(o);
  return m ? m->current_item : nullptr;
}

// Counts from 0; null when the object has no menu.
MENU_ITEM_T* item_at(OBJECT_T* o, int n) {
  MENU_OBJECT_T* m = menu_of(o);
  return m ? nth_item_quiet(m, n) : nullptr;
}

// Goes from the current index to the target's id and then to the object; an item whose id gives no
// object opens nothing.
void open_current(OBJECT_T* bar) {
  if (OBJECT_T* pd = object_of(ask(bar, MSG_TARGET, ask(bar, MSG_CURRENT)))) ask(pd, MSG_ACTIVATE);
}

// The message 455 of a bound key: 51 and 111 go to the binding's target, anything else closes
// the dialog and goes to the focus object.
MsgValue bound_message(OBJECT_T* o, MsgValue a1, MsgValue a2) {
  int message = arg(a2);
  if (message == MSG_CLOSE || message == 111) {
    OBJECT_T* target = object_of(arg(a1));
    return ui_send_message(target ? target : o, message, mv_int(0), mv_int(0));
  }
  // The close comes first, so that focus_object() gives the object that has the focus once the
  // dialog is gone.
  ask(o, MSG_CLOSE);
  return ui_send_message(focus_object(), message, mv_int(0), mv_int(0));
}

}  // namespace

// Keys and presses both end in open_current, which works on the bar's current item, so that item
// has to be set before the call.
MsgValue ACTIONBAR(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_KEY:
      switch (arg(a1)) {
        case KEY_ENTER: case KEY_DOWN:
          open_current(o);
          return answer(0);
        case KEY_ESC:
          if (current_client()) client_forward();
          else ask(o, 1006);
          return answer(0);
        case KEY_UP: {
          // The pull-down must be open before its last item is chosen, because it is reached
          // through the focus. With 5 items, item 4 becomes current.
          open_current(o);
          OBJECT_T* f = focus_object();
          ask(f, MSG_MAKE_CURRENT, ask(f, MSG_COUNT) - 1);
          return answer(0);
        }
        case KEY_FOCUS_BACK:
          client_forward();
          return answer(0);
        default:
          return ui_pass_to_parent(ACTIONBAR, o, m, a1, a2);
      }
    case 157: {
      int cursor = 0, position = 0;
      // Numbers the children 0, 1, 2 and so on in child order; PULLDOWN reads this number back to
      // know which bar item it belongs to.
      while (OBJECT_T* child = next_child(o, &cursor)) {
        property_add(child, PROP_POSITION);
        property_set(child, PROP_POSITION, position++);
      }
      return ui_pass_to_parent(ACTIONBAR, o, m, a1, a2);
    }
    case 219: {
      MsgValue r = ui_pass_to_parent(ACTIONBAR, o, m, a1, a2);
      if (r.integer == 0) {
        ask(o, 33, 1);
        ask(o, 67, 1);
      }
      return r;
    }
    case 259:
      if (arg(a1) > 0 && ask_desktop(MSG_PRESS_TARGET, o->id) == 0) {
        // The pressed position counts from 1 and message 15 supplies an offset: position 2 with
        // offset 3 makes item 4 current.
        ask(o, MSG_MAKE_CURRENT, arg(a1) - 1 + ask(o, 15));
        open_current(o);
      }
      return answer(0);
    case MSG_IS_BAR:
      return answer(1);
    default:
      return ui_pass_to_parent(ACTIONBAR, o, m, a1, a2);
  }
}

// Works with its parent, which may be an action bar or another object; the answer to MSG_IS_BAR
// decides how the pull-down is placed and what happens to the parent on message 119.
MsgValue PULLDOWN(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  OBJECT_T* bar = o->parent;
  switch (m) {
    case MSG_KEY:
      switch (arg(a1)) {
        case KEY_ENTER: {
          MENU_ITEM_T* item = current_item_of(o);
          // Enter is ignored, with the pull-down left open, when there is no current item or its
          // state is not 0.
          if (!item || ask(o, MSG_STATE_OF, ask(o, MSG_CURRENT)) != 0) return answer(0);
          OBJECT_T* target = (item->flags & MI_OBJECT) ? object_of(int32_t(item->value)) : nullptr;
          // An item with message 1378 activates its target directly, without closing this
          // pull-down first.
          if (target && item->message == 1378) {
            activate_object(target);
            return answer(0);
          }
          // The message is copied before the close, so the item is not read afterwards. Without a
          // target object, the receiver is whatever has the focus after the close.
          int message = item->message;
          client_forward();
          ask(o, MSG_CLOSE);
          return ui_send_message(target ? target : focus_object(), message, mv_int(0), mv_int(0));
        }
        case KEY_ESC: case KEY_FOCUS_BACK:
          client_forward();
          ask(o, MSG_CLOSE);
          return answer(0);
        case KEY_LEFT: case KEY_RIGHT:
          // The bar gets the arrow key to move its current item, then Enter to open the pull-down
          // of the item it now stands on.
          ask(o, MSG_CLOSE);
          ask(bar, MSG_KEY, arg(a1));
          ask(bar, MSG_KEY, KEY_ENTER);
          return answer(0);
        default:
          return ui_pass_to_parent(PULLDOWN, o, m, a1, a2);
      }
    case 119: {
      MsgValue r = ui_pass_to_parent(PULLDOWN, o, m, a1, a2);
      if (r.integer == 0 && bar) {
        ask(bar, 24, 0);
        // The value read with 168 is put back with 169 once the parent has been asked whether it
        // is a bar; a parent that is not one is closed too.
        int kept = ask(bar, 168);
        ask(bar, 169, 1);
        bool is_bar = ask(bar, MSG_IS_BAR) != 0;
        ask(bar, 169, kept);
        if (!is_bar) ask(bar, MSG_CLOSE);
      }
      return r;
    }
    case 157: {
      int column = 10;
      if (bar && ask(bar, MSG_IS_BAR)) {
        // Makes the bar's current item agree with this pull-down, using the position the bar
        // stored; without properties, item 0 is taken.
        ask(bar, MSG_MAKE_CURRENT, o->property ? property_get(o, PROP_POSITION) : 0);
        column = -2;
      }
      place_object(column, 1, 2, o, bar);
      // The current item is remembered across the activation and set again, so the same item is
      // current afterwards.
      int current = ask(o, MSG_CURRENT);
      ask(o, 38, current, 1);
      ask(o, MSG_ACTIVATE);
      ask(o, MSG_MAKE_CURRENT, current);
      return answer(0);
    }
    case 204:
      if (o->property) property_remove(o, PROP_POSITION);
      return ui_pass_to_parent(PULLDOWN, o, m, a1, a2);
    case 219: {
      MsgValue r = ui_pass_to_parent(PULLDOWN, o, m, a1, a2);
      ask(o, 307, 1);
      ask(o, 10, MSG_CLOSE);
      ask(o, 33, 1);
      ask(o, 67, 1);
      property_add(o, PROP_POSITION);
      return r;
    }
    case 1472:
      return answer(1);
    default:
      return ui_pass_to_parent(PULLDOWN, o, m, a1, a2);
  }
}

// Two properties decide the items' states: PROP_STATE is common to the whole bar and, while not 0,
// overrides the per-item bits in PROP_SHADED.
MsgValue BUTTONHANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_KEY:
      if (arg(a1) == ' ') return ui_pass_to_parent(BUTTONHANDLER, o, m, mv_int(KEY_ENTER), a2);
      return ui_pass_to_parent(BUTTONHANDLER, o, m, a1, a2);
    case 204:
      if (o->property) {
        property_remove(o, PROP_SHADED);
        // Tested again because removing the first property may leave the object with none.
        if (o->property) property_remove(o, PROP_STATE);
      }
      return ui_pass_to_parent(BUTTONHANDLER, o, m, a1, a2);
    case 219: {
      property_add(o, PROP_SHADED);
      property_add(o, PROP_STATE);
      MsgValue r = ui_pass_to_parent(BUTTONHANDLER, o, m, a1, a2);
      if (r.integer == 0) ask(o, 148);
      return r;
    }
    case 253: case 256: {
      // A pending edit is ended before the owner is activated, while the edit still has the focus.
      end_pending_edit();
      OBJECT_T* owner = o->parent;
      if (owner && owner != focus_object()) ask(owner, MSG_ACTIVATE);
      // The button number counts from 1, items from 0. A button whose state is not 0 sends
      // nothing; one without a target object sends its message to the owner.
      int n = arg(a1) - 1;
      MENU_ITEM_T* item = item_at(o, n);
      if (!item || ask(o, MSG_STATE_OF, n) != 0) return answer(0);
      OBJECT_T* target = (item->flags & MI_OBJECT) ? object_of(int32_t(item->value)) : owner;
      return ui_send_message(target, ask(o, MSG_MESSAGE, n), mv_int(0), mv_int(0));
    }
    case 259:
      ask_desktop(MSG_PRESS_TARGET, o->id);
      return answer(0);
    case 262:
      return answer(0);
    case 1425: {
      int32_t s = arg(a1);
      property_set(o, PROP_STATE, s);
      if (s) {
        // A common state other than 0 goes to every item without touching the mask, so setting it
        // back to 0 restores the separate states through message 1440.
        for (int n = ask(o, MSG_COUNT) - 1; n >= 0; --n) ask(o, MSG_STATE, n, s);
      } else {
        ask(o, 1440);
      }
      return answer(0);
    }
    case 1426: {
      int n = arg(a1), v = arg(a2);
      uint32_t mask = uint32_t(property_get(o, PROP_SHADED));
      // Item n has bit n & 31: shading item 3 in an empty mask gives 8. The mask is kept even
      // while a common state is set, but the item itself changes only when that state is 0.
      mask = v ? (mask | (1u << (n & 31))) : (mask & ~(1u << (n & 31)));
      property_set(o, PROP_SHADED, int32_t(mask));
      if (property_get(o, PROP_STATE) == 0) ask(o, MSG_STATE, n, v ? 1 : 0);
      return answer(0);
    }
    case 1440:
      if (property_get(o, PROP_STATE) == 0) {
        uint32_t mask = uint32_t(property_get(o, PROP_SHADED));
        // Mask 5 gives items 0 and 2 state 1 and the others state 0.
        for (int n = 0; n < ask(o, MSG_COUNT); ++n) ask(o, MSG_STATE, n, (mask >> (n & 31)) & 1);
      }
      return answer(0);
    default:
      return ui_pass_to_parent(BUTTONHANDLER, o, m, a1, a2);
  }
}

// Keys are bound to the dialog itself at creation and come back as message 455, which
// bound_message carries out.
MsgValue MODELESS_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_ACTIVATE: {
      MsgValue r = ui_pass_to_parent(MODELESS_HANDLER, o, m, a1, a2);
      ask(o, 449, ask(o, 301));
      return r;
    }
    case 219: {
      MsgValue r = ui_pass_to_parent(MODELESS_HANDLER, o, m, a1, a2);
      ask(o, 169, 4);
      ask(o, 10, MSG_CLOSE);
      ask(o, 292, 1);
      ask(o, 33, 1);
      ask(o, 148);
      // Esc is among the keys that close the dialog; Enter is among those in the next loop that
      // send it message 111.
      for (int key : {259, 296, 262}) bind_key_to(o, key, MSG_CLOSE, o->id);
      for (int key : {257, 4107, 4108}) bind_key_to(o, key, 111, o->id);
      return r;
    }
    case 455:
      return bound_message(o, a1, a2);
    default:
      return ui_pass_to_parent(MODELESS_HANDLER, o, m, a1, a2);
  }
}

// PROP_FLAGS holds one bit for each of the first four items, applied at every activation, so a
// change to the property shows the next time the menu is activated.
MsgValue SYSTEMMENUPD(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  // Shared by all system menus: the id of the one activated last, or 0 after message 259.
  static int opened_by_activation = 0;
  switch (m) {
    case MSG_ACTIVATE: {
      int32_t flags = o->property ? property_get(o, PROP_FLAGS) : 0;
      MsgValue r = ui_pass_to_parent(SYSTEMMENUPD, o, m, a1, a2);
      ask(o, 449, ask(o, 301));
      // Flags 5 give items 0 and 2 state 1, and items 1 and 3 state 0.
      for (int i = 0; i < 4; ++i) ask(o, MSG_STATE, i, (flags >> i) & 1);
      opened_by_activation = o->id;
      return r;
    }
    case 204:
      // The property goes first: the parent class frees the object.
      if (o->property) property_remove(o, PROP_FLAGS);
      return ui_pass_to_parent(SYSTEMMENUPD, o, m, a1, a2);
    case 219: {
      MsgValue r = ui_pass_to_parent(SYSTEMMENUPD, o, m, a1, a2);
      if (r.integer == 0) {
        ask(o, 207);
        property_add(o, PROP_FLAGS);
      }
      return r;
    }
    case 256: {
      int32_t flags = o->property ? property_get(o, PROP_FLAGS) : 0;
      // Message 1009 follows only if this menu was the last one activated and bit 1 of its flags,
      // the one that shades item 1, is clear.
      if (opened_by_activation == o->id && !(flags & 2)) return SYSTEMMENUPD(o, 1009, a1, a2);
      return answer(0);
    }
    case 259:
      opened_by_activation = 0;
      return ui_pass_to_parent(SYSTEMMENUPD, o, m, a1, a2);
    case 455:
      return bound_message(o, a1, a2);
    case 1009: case 1094: case 1382: case 1383: {
      OBJECT_T* menu = focus_object();
      // The menu closes first, so the second focus_object() finds what lies beneath it. The
      // message then goes to the object named by that one's answer to 324, or to the focus object
      // itself when there is none.
      ask(menu, MSG_CLOSE);
      OBJECT_T* now = focus_object();
      OBJECT_T* owner = now ? object_of(ask(now, 324)) : nullptr;
      return ui_send_message(owner ? owner : now, m, a1, a2);
    }
    default:
      return ui_pass_to_parent(SYSTEMMENUPD, o, m, a1, a2);
  }
}

}  // namespace qx
