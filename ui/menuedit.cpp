// The current item of a menu edited in place (message 203), and the mouse on the item
// windows: a press or a movement makes the item under it current, a release or a double
// press chooses or marks it.
#include <algorithm>
#include <cstring>

#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/memalloc.h"
#include "ui/defmsg.h"
#include "ui/image.h"
#include "ui/item.h"
#include "ui/keepwin.h"
#include "ui/linkgrp.h"
#include "ui/menu.h"
#include "ui/msgutil.h"
#include "ui/pagehook.h"
#include "ui/palette.h"
#include "ui/uiops.h"
#include "ui/wintext.h"

namespace qx {

namespace {

constexpr int EDIT_ROOM = 256;
constexpr uint32_t OPT_CLEAR_FIRST = 0x2000;
enum : int { RELEASE = 253, DOUBLE_PRESS = 256, PRESS = 259, MOVEMENT = 262 };

// The item under window n of the page, null when there is none.
MENU_ITEM_T* item_at(MENU_OBJECT_T* m, int window) {
  if (window <= 0) return nullptr;
  return nth_item_quiet(m, std::max(top_index(m), 0) + window - 1);
}

// The initial edit column after a click: the clicked column on the current item when it is
// edited in place and enabled, else 0.
void note_edit_column(MENU_OBJECT_T* m, const MENU_ITEM_T* clicked, int column) {
  const MENU_ITEM_T* current = m->current_item;
  if (!current || !(current->flags & MI_EDIT)) return;
  bool on_it = clicked == current && !(current->flags & MI_DISABLED);
  *ui_pages.edit_column = on_it ? column : 0;
}

// A key read without editing, the object told before and after as for any key read.
MsgValue read_key_unedited(OBJECT_T* o) {
  int id = o->id;
  send_ints(o, 213, 1);
  int key = still_alive(o, id) ? event_ops.read_plain_key() : 0;
  if (still_alive(o, id)) send_ints(o, 213, 0);
  return mv_int(key);
}

}  // namespace

MsgValue edit_current_item(MENU_OBJECT_T* m) {
  OBJECT_T* o = &m->base;
  int id = o->id;
  MENU_ITEM_T* item = m->current_item;
  if (!item || (item->flags & MI_DISABLED)) return read_key_unedited(o);
  int n = m->current_position > 0 ? m->current_position : 1;
  set_window_options(o->image, n, OPT_CLEAR_FIRST, (item->flags & MI_PROGRAM) ? 1 : 0);
  KEEP_TEXT_WINDOW_T keep;
  // Without a window to edit in, a key is still read: the event loop must not go round
  // without one.
  if (!select_object_window(o, 1)) return read_key_unedited(o);
  char text[EDIT_ROOM];
  copy_cut(text, sizeof text, item->mi_name ? item->mi_name : "");
  int palette = object_palette(o);
  int start = *ui_pages.edit_column;
  editor.start_position = uint16_t(start > 0 ? start + 1 : 1);
  int changed = 0;
  int key = edit_text_in_window(o->image, n, text, sizeof text, get_palette_entry(palette + 1, 2),
                                item_attribute(item, 0, palette), &changed);
  if (!still_alive(o, id) || m->current_item != item) return mv_int(key);
  if (changed) {
    mem_free(&item->mi_name);
    if (!mem_strdup(&item->mi_name, text)) internal_error("menu : 696 ( item->mi_name != 0L )");
    int index = item_index(m, item);
    send_ints(o, 146, index, 1);
    if (still_alive(o, id) && (item->flags2 & MI2_LINKED)) share_item_text(id, index, text);
  }
  if (editor.start_position == 1) *ui_pages.edit_column = 0;
  return mv_int(key);
}

MsgValue menu_mouse_event(MENU_OBJECT_T* m, int code, int window, int column) {
  OBJECT_T* o = &m->base;
  if (code == PRESS || code == MOVEMENT) {
    int id = o->id;
    int taken = send_ints(desktop_object(), 251, id);
    if (taken || !still_alive(o, id) || window <= 0) return mv_int(0);
    MENU_ITEM_T* item = item_at(m, window);
    if (!item) return mv_int(0);
    send_ints(o, 14, item_index(m, item));
    if (still_alive(o, id)) note_edit_column(m, item, column);
    return mv_int(0);
  }
  MENU_ITEM_T* item = item_at(m, window);
  if (!item) return mv_int(0);
  if (m->current_item && (m->current_item->flags & MI_EDIT)) {
    note_edit_column(m, item, column);
    if (code == RELEASE) return mv_int(0);
  }
  if (item->flags & MI_DISABLED) return mv_int(0);
  int key = code == RELEASE && mark_mode(m) != MARK_NONE ? int(' ') : int(KEY_ENTER);
  return event_ops.dispatch_key(o, key);
}

}  // namespace qx
