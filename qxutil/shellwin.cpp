// The generic window handlers of QXMAINT's screens, the closing rules of the current client,
// the placing of an object, the fatal internal-error box and the report of a message that no
// handler accepts.
#include "qxutil/shellwin.h"

#include <cstdio>
#include <cstring>

#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/keyboard.h"
#include "lib/memalloc.h"
#include "lib/screen.h"
#include "lib/textwin.h"
#include "platform/debugtrap.h"
#include "platform/exits.h"
#include "qxfutil/mtext.h"
#include "qxutil/modal.h"
#include "qxutil/msgbox.h"
#include "qxutil/proplist.h"
#include "qxutil/uisubs.h"
#include "ui/children.h"
#include "ui/focus.h"
#include "ui/property.h"
#include "ui/keybind.h"
#include "ui/ui_send.h"
#include "ui/util.h"
#include "ui/uievent.h"

namespace qx {

namespace {

// PROP_MAIN marks windows that MAINAREA_BASE doesn't name as the client to return to. MAIN adds it
// by name, SCREEN_BASE as the plain number 29, so a change here must be made there too.
constexpr int PROP_FLAGS = 16, PROP_MAIN_AREA = 28, PROP_MAIN = 29;
constexpr int MSG_ACTIVATE = 117, MSG_DEACTIVATE = 119, MSG_FORWARD = 289, MSG_SET_VALUE = 18;
constexpr int MSG_CREATE = 219, MSG_DESTROY = 204, MSG_CLIENT = 1380, MSG_CLOSE_ASK = 1012;

// A null window is accepted because callers pass a parent or a looked-up object that may not
// exist.
void forward(OBJECT_T* window) {
  if (window) ask_desktop(MSG_FORWARD, window->id);
}

void clear_status_line() { ask_text(mobj(OBJ_STATUSLINE), MSG_SET_VALUE, 0, ""); }

// Sets or clears `state` on every item of a pull-down, last first, then repaints it.
void apply_item_states(OBJECT_T* pulldown, const uint8_t* states) {
  int count = ask(pulldown, 21);
  // The state array has 50 entries, so an item numbered 50 or above gets 0 instead of a read past
  // the end.
  for (int i = count - 1; i >= 0; --i) ask(pulldown, 35, i, i < 50 ? states[i] : 0);
  ask(pulldown, 49);
}

}  // namespace

// With flag 1, a nonzero answer ends the descent for that child's subtree, but its siblings are
// still asked. Without the flag only direct children get the message.
void broadcast_to_children(OBJECT_T* o, int m, int32_t a1, int32_t a2, int flags) {
  if (!o) return;
  int cursor = 0;
  while (OBJECT_T* child = next_child(o, &cursor)) {
    int32_t got = ask(child, m, a1, a2);
    if ((flags & 1) && got == 0) broadcast_to_children(child, m, a1, a2, flags);
  }
}

bool client_refuses_to_close() {
  OBJECT_T* focus = focus_object();
  // The help window is exempt: when the focus is on it or on something inside it, the client isn't
  // asked at all.
  for (OBJECT_T* p = focus; p; p = p->parent)
    if (p == mobj(OBJ_HELP)) return false;
  OBJECT_T* client = current_client();
  if (!client) return false;
  // The client answers with the id of the object that holds it open, or 0 when it may be left. On
  // a refusal that object is activated after the error box, so callers only have to stop.
  OBJECT_T* first = object_of(ask(client, MSG_CLOSE_ASK));
  if (!first) return false;
  error_box(-1);
  ask(first, MSG_ACTIVATE);
  return true;
}

void close_current_client() {
  OBJECT_T* client = current_client();
  if (!client) return;
  // Unlike client_refuses_to_close, a nonzero answer doesn't stop the closing here: the client is
  // sent 1183 and is then deactivated all the same.
  if (ask(client, MSG_CLOSE_ASK)) ask(client, 1183, 1);
  // Updates are held across the change of focus and the closing. The release below must be reached
  // on every path from here, which is why the null check comes before the hold.
  hold_screen_updates(1);
  OBJECT_T* previous = previous_focus_object(client, 0);
  // A client with no other window to go back to gets null or itself, and the main area takes the
  // focus instead.
  if (!previous || previous == client) previous = mobj(OBJ_MAINAREA);
  forward(previous);
  ask(client, MSG_DEACTIVATE);
  int count = 0;
  release_screen_updates(&count);
}

// Column and row are offsets from the base. The far edge is corrected first and the near edge
// last, so an object larger than the screen keeps its top left corner visible. With base column
// 60, offset 10, width 20 and last column 79, the right edge would be 89, so the offset becomes 0
// and the object fills columns 60 to 79.
void clamp_place(int base_col, int base_row, int width, int height, int last_col, int last_row,
                 int* column, int* row) {
  if (base_col + *column + width - 1 > last_col) *column = last_col - base_col - width + 1;
  if (base_col + *column < 0) *column = -base_col;
  if (base_row + *row + height - 1 > last_row) *row = last_row - base_row - height + 1;
  if (base_row + *row < 0) *row = -base_row;
}

void place_object(int column, int row, int mode, OBJECT_T* object, OBJECT_T* relative) {
  if (!object || !relative) return;
  OBJECT_T* noted = object->parent;
  // Message 3 takes a parent's id: `relative` stands in as the parent while the object is placed,
  // and the noted parent is put back at the end.
  ask(object, 3, relative->id);
  int32_t base = 0;
  // Mode 0 leaves the base at 0, mode 1 takes the position of `relative`, and mode 2 that of the
  // object `relative` names in answer to message 13.
  if (mode == 1) base = ask(relative, 5);
  else if (mode == 2) base = ask(live_object(ask(relative, 13) + 0), 5);
  int32_t size = ask(object, 12);
  // Positions and sizes come packed, row or height in the upper 16 bits and column or width in the
  // lower. 0x0005000A is row 5, column 10; the cast to int16_t keeps a negative column negative.
  int base_row = base >> 16, base_col = int16_t(base & 0xFFFF);
  int height = size >> 16, width = int16_t(size & 0xFFFF);
  clamp_place(base_col, base_row, width, height, 79, 24, &column, &row);
  ask(object, 6, (row << 16) | (mode & 0xFFFF), column);
  if (noted) ask(object, 3, noted->id);
}

MsgValue MAIN(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_CREATE: {
      MsgValue r = ui_pass_to_parent(MAIN, o, m, a1, a2);
      // A create answer of 0 means success, so a window that failed to be created gets no
      // property.
      if (r.integer == 0) property_add(o, PROP_MAIN);
      return r;
    }
    case 47: case 901: case 902: case 903: case 904: {
      // The help object knows 902 as message 47; SCREEN_BASE makes the same translation. An error
      // still pending afterwards is shown at once.
      MsgValue r = ui_send_message(mobj(OBJ_HELP), m == 902 ? 47 : m, a1, a2);
      if (error_pending()) runtime_error_box(1, 24587);
      return r;
    }
    case 1001: {
      OBJECT_T* info = mobj(OBJ_ABOUTINFO);
      ask_text(info, MSG_SET_VALUE, 0, maint_text(8280));
      ask_text(info, MSG_SET_VALUE, 1, maint_text(8274));
      ask_text(info, MSG_SET_VALUE, 2, maint_text(8275));
      // The figure is worked out at each opening of the box, and the sum is made in 64 bits so
      // that two large amounts can't overflow it.
      std::string memory = maint_format(8272, "d", {FORMAT_ARG_T::of(int64_t(largest_dos_block()) + tool_mem_available())});
      ask_text(info, MSG_SET_VALUE, 3, memory.c_str());
      return answer(run_modal(mobj(OBJ_ABOUT)));
    }
    case 1006:
      for (int i = 0; i < 5; ++i) ask_desktop(45);
      return answer(1006);
    case 1009:
      close_current_client();
      return answer(0);
    case 1177: case 1178: case 1506:
      // A screen opens only when the current client can be left; otherwise the user is already
      // back at the object that refused.
      if (!client_refuses_to_close())
        run_modal(mobj(m == 1177 ? OBJ_REINDEX : m == 1178 ? OBJ_CLEANUP : OBJ_FILELIST));
      return answer(0);
    case 1373:
      if (run_shell_command("", 24608)) error_box(20565);
      return answer(0);
    case MSG_CLIENT:
      return answer(o->id);
    case 1382: case 1383: {
      if (client_refuses_to_close()) return answer(0);
      OBJECT_T* client = current_client();
      // 1382 goes forward through the focus ring and 1383 backward; without a current client
      // nothing is activated.
      OBJECT_T* next = client ? (m == 1382 ? next_focus_object(client, 0) : previous_focus_object(client, 0)) : nullptr;
      if (next) ask(next, MSG_ACTIVATE);
      return answer(0);
    }
    // 0 tells client_refuses_to_close that nothing here stands in the way.
    case MSG_CLOSE_ASK:
      return answer(0);
    default:
      return ui_pass_to_parent(MAIN, o, m, a1, a2);
  }
}

// `self` is the handler of the calling class and must be passed on unchanged: ui_pass_to_parent
// uses it to find the class above.
MsgValue CLIENT_BASE(CLASS_HANDLER self, OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case 101:
      broadcast_to_children(o, 101, 0, 1, 1);
      return answer(0);
    case MSG_ACTIVATE: {
      MsgValue r = mv_int(0);
      // A client that is already active is only brought forward, and the answer stays 0. The
      // status line is cleared in both cases.
      if (ask(o, 1)) forward(o);
      else r = ui_pass_to_parent(self, o, m, a1, a2);
      clear_status_line();
      return r;
    }
    case MSG_DESTROY:
      // The property goes first: the parent class frees the object.
      if (o->property) property_remove(o, PROP_FLAGS);
      return ui_pass_to_parent(self, o, m, a1, a2);
    case MSG_CREATE: {
      MsgValue r = ui_pass_to_parent(self, o, m, a1, a2);
      // A failed creation returns before any property or key is set on the object.
      if (r.integer != 0) return r;
      for (int msg : {307, 249, 123, 294}) ask(o, msg, 1);
      ask(o, 320, 1, ask(o, 330) >> 16);
      property_add(o, PROP_FLAGS);
      // Key 4633 sends the client 1473, which opens the system menu below.
      bind_key_to(o, 4633, 1473, o->id);
      return answer(0);
    }
    case 259:
      // A first argument of 1 is the window's top row in the coordinates MOUSEFORWARD produces,
      // and it opens the same menu as the key.
      if (arg(a1) == 1) {
        ask(o, 1473);
        return answer(0);
      }
      return ui_pass_to_parent(self, o, m, a1, a2);
    case 1126:
      return answer(0);
    case 1246: {
      int32_t at = arg(a1);
      // The argument is packed like a position, row above column; mode 0 makes it absolute on the
      // screen.
      place_object(int16_t(at & 0xFFFF), at >> 16, 0, o, desktop_object());
      return answer(0);
    }
    case 1320:
      return answer(ask(o, 12));
    case MSG_CLIENT:
      if (is_desktop(o)) return answer(0);
      return ui_pass_to_parent(self, o, m, a1, a2);
    case 1473: {
      OBJECT_T* menu = mobj(OBJ_GLOBALSYSTEMMENU);
      if (menu && o->property) {
        // The one system menu is shared by all clients, so it takes over this client's flags each
        // time it opens. The property has to exist before it can be set.
        if (!menu->property) property_add(menu, PROP_FLAGS);
        property_set(menu, PROP_FLAGS, property_get(o, PROP_FLAGS));
      }
      forward(o);
      place_object(1, 1, 1, menu, o);
      activate_object(menu);
      return answer(0);
    }
    case 1474: {
      // A set bit withholds a key: 8 the next window (1382), 4 the previous one (1383), 2 closing
      // (1009). Flags of 10, which is 8 + 2, leave only key 286 bound.
      int32_t flags = arg(a1);
      property_add(o, PROP_FLAGS);
      property_set(o, PROP_FLAGS, flags);
      if (!(flags & 8)) bind_key_to(o, 285, 1382, o->id);
      if (!(flags & 4)) bind_key_to(o, 286, 1383, o->id);
      if (!(flags & 2)) bind_key_to(o, 6163, 1009, o->id);
      return answer(0);
    }
    default:
      return ui_pass_to_parent(self, o, m, a1, a2);
  }
}

MsgValue CLIENT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) { return CLIENT_BASE(CLIENT, o, m, a1, a2); }

MsgValue MAINAREA_BASE(CLASS_HANDLER self, OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_CREATE: {
      MsgValue r = ui_pass_to_parent(self, o, m, a1, a2);
      if (r.integer != 0) return r;
      for (int msg : {249, 307, 123, 419}) ask(o, msg, 1);
      property_add(o, PROP_MAIN_AREA);
      return r;
    }
    case 285:
      if (OBJECT_T* f = focus_object(); f && ask(f, 9) == 51) ask(f, 51);
      return answer(0);
    case MSG_CLIENT: {
      // The desktop names an owner and the owner names its client; 0 at either step means there is
      // nothing to return to. A client that answers with its own id, as REINDEXCLIENT does, is
      // handed back unless it carries PROP_MAIN.
      OBJECT_T* owner = object_of(ask_desktop(303));
      if (!owner) return answer(0);
      OBJECT_T* back = object_of(ask(owner, MSG_CLIENT));
      if (!back) return answer(0);
      PROPERTY_TABLE_T* t = back->property;
      for (int i = 0; t && i < t->count; ++i)
        if (t->data_ptr[i].id == PROP_MAIN) return answer(0);
      return answer(back->id);
    }
    default:
      return ui_pass_to_parent(self, o, m, a1, a2);
  }
}

MsgValue MAINAREA(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == 1064 || m == 1084) {
    // All states are zero, so this clears the state of every item in the pull-down.
    uint8_t states[50] = {};
    apply_item_states(mobj(m == 1064 ? OBJ_MAINFILELISTPD : OBJ_MAINHELPPD), states);
    return answer(0);
  }
  return MAINAREA_BASE(MAINAREA, o, m, a1, a2);
}

MsgValue TITLE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_CREATE: {
      MsgValue r = ui_pass_to_parent(TITLE, o, m, a1, a2);
      ask(o, 27, 2);
      ask(o, 41, 0, 1);
      return r;
    }
    case 253: case 254: case 256: case 257: case 259: case 260: case 262: case 263:
      // The title does nothing with the mouse itself except bring its window forward.
      forward(o->parent);
      return answer(0);
    case 1425:
      return answer(ask(o, 35, 0, arg(a1)));
    default:
      return ui_pass_to_parent(TITLE, o, m, a1, a2);
  }
}

MsgValue MOUSEFORWARD(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case 253: case 254: case 256: case 257: case 259: case 260: case 262: case 263: {
      OBJECT_T* p = o->parent;
      if (!p) return answer(0);
      int32_t at = ask(p, 5);
      int prow = at >> 16, pcol = int16_t(at & 0xFFFF);
      // The row is made relative to the parent counting from 1, the column counting from 0. With
      // the parent at row 5, column 10, a message at row 7, column 14 arrives as 3 and 4.
      return ui_send_message(p, m, mv_int(arg(a1) - prow + 1), mv_int(arg(a2) - pcol));
    }
    default:
      return ui_pass_to_parent(MOUSEFORWARD, o, m, a1, a2);
  }
}

MsgValue DOUBLECLICKLIST(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  // Message 197 is swallowed here; everything else gets the plain list behaviour.
  if (m == 197) return answer(0);
  return LIST_HANDLER(o, m, a1, a2);
}

MsgValue SCREEN_BASE(CLASS_HANDLER self, OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_ACTIVATE: {
      // The owner is noted before the parent class activates the screen, and MSG_DEACTIVATE brings
      // that object forward again from property 30.
      int32_t owner = ask_desktop(288);
      property_add(o, 30);
      property_set(o, 30, owner);
      MsgValue r = ui_pass_to_parent(self, o, m, a1, a2);
      // The heading changes only after a successful activation; each screen supplies its text
      // number by answering 1486.
      if (r.integer == 0)
        ask_text(mobj(OBJ_MAINHEADING), MSG_SET_VALUE, 0, maint_text(ask(o, 1486)));
      return r;
    }
    case MSG_DEACTIVATE:
      // The noted owner comes forward before the screen is deactivated, then the heading returns
      // to the main window's text.
      if (o->property) forward(object_of(property_get(o, 30)));
      ui_pass_to_parent(self, o, m, a1, a2);
      ask_text(mobj(OBJ_MAINHEADING), MSG_SET_VALUE, 0, maint_text(24607));
      return answer(1);
    case MSG_CREATE: {
      MsgValue r = CLIENT_BASE(self, o, m, a1, a2);
      property_add(o, 29);
      property_add(o, 30);
      for (int msg : {249, 307, 294, 106}) ask(o, msg, 1);
      return r;
    }
    case 901: case 903: case 904:
      return ui_send_message(mobj(OBJ_HELP), m, a1, a2);
    case 902:
      return ui_send_message(mobj(OBJ_HELP), 47, a1, a2);
    case 1009:
      // The deactivation's answer (1) ends the screen's modal run: answering 0 would leave
      // its event loop running under the main window's, one more for every screen closed.
      return answer(ask(o, MSG_DEACTIVATE));
    case MSG_CLIENT:
      return answer(o->id);
    default:
      // Unanswered messages go to CLIENT_BASE, not straight to the parent class, so screens keep
      // the client's menu and key handling.
      return CLIENT_BASE(self, o, m, a1, a2);
  }
}

void internal_error_box(const char* message) {
  // The window is opened once and afterwards only hidden and shown again. If it can't be opened
  // the function returns without a report and the caller goes on.
  static TEXT_WINDOW_T* box = nullptr;
  TEXT_WINDOW_T* previous = current_text_window();
  // The text window, attribute and line mark in use are noted here and restored after the key, so
  // the interrupted output can continue.
  const int kept_attribute = screen.attribute;
  const uint8_t kept_line = err_state.line_marked;
  if (!box) box = open_text_window(5, 5, 10, 70, 112, TW_WRAP);
  if (!box) return;
  textwin_set_flags(box, textwin_flags(box) & ~TW_HIDDEN);
  front_text_window(box);
  select_text_window(box);
  textwin_set_attribute(box, 79);
  textwin_set_cursor(box, 0, 0);
  textwin_clear(box);
  for (const char* line : {"Internal Error!!!", "", message, "", "<D>=Debugger, <X>=Exit, any other key to continue..."}) {
    textwin_write(box, reinterpret_cast<const uint8_t*>(line), int(std::strlen(line)));
    textwin_new_line(box);
  }
  // Only the low byte is compared, as a character. The key is read directly here, so the call
  // blocks until one is pressed.
  int key = read_key_code() & 0xFF;
  if (key == 'D' || key == 'd') plat::break_into_debugger();
  textwin_set_flags(box, textwin_flags(box) | TW_HIDDEN);
  select_text_window(previous);
  screen.attribute = kept_attribute;
  err_state.line_marked = kept_line;
  // The box is already hidden and the state restored by now; X also gives the console back before
  // the process ends. After D the program goes on as with any other key.
  if (key == 'X' || key == 'x') {
    screen_set_attribute(ATTR_LEAVE);
    console_restore();
    plat::exit_process(999);
  }
}

MsgValue invalid_message(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  char text[160];
  // A long label is cut to fit the buffer, and a missing object or label prints as empty text. If
  // the user chooses to go on, the sender gets 0.
  std::snprintf(text, sizeof text, "Invalid Msg # %d ( p1 = %ld, p2 = %ld ) sent to %s", m,
                long(arg(a1)), long(arg(a2)), o && o->label ? o->label : "");
  internal_error_box(text);
  return answer(0);
}

}  // namespace qx
