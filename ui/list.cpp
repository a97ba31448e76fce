// LIST_HANDLER: lists that grow and shrink at run time (classes 6, 9, 11, 25, and the entry
// forms' class 22): inserting, appending, deleting, clearing and sorting items, page moves,
// copies from other menus, and the SCROLL_BAR child that every message touching the screen
// passes on. What no row answers goes to MENU_HANDLER.
#include <algorithm>

#include "ui/defmsg.h"
#include "ui/handlers.h"
#include "ui/image.h"
#include "ui/item.h"
#include "ui/itempnt.h"
#include "ui/menu.h"
#include "ui/msgrows.h"
#include "ui/msgutil.h"
#include "ui/scroll.h"

namespace qx {

namespace {

constexpr int CURRENT = -99;
constexpr int EMPTY_ITEM_MESSAGE = 50;
using LIST_ANSWER = MsgValue (*)(MENU_OBJECT_T* m, int message, MsgValue a1, MsgValue a2);

OBJECT_T* obj(MENU_OBJECT_T* m) { return &m->base; }
MsgValue zero() { return mv_int(0); }

// Passes the message to MENU_HANDLER, then the same message to the scroll bar.
MsgValue then_bar(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2, bool find_first) {
  int id = obj(m)->id;
  if (find_first) find_scroll_bar(obj(m));
  if (!still_alive(obj(m), id)) return zero();
  MsgValue r = MENU_HANDLER(obj(m), msg, a1, a2);
  if (still_alive(obj(m), id))
    if (OBJECT_T* bar = owner_scroll_bar(obj(m))) send_message(bar, msg, a1, a2);
  return r;
}

MsgValue bar_first(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  int id = obj(m)->id;
  find_scroll_bar(obj(m));
  if (!still_alive(obj(m), id)) return zero();
  return MENU_HANDLER(obj(m), msg, a1, a2);
}

MsgValue with_bar(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  return then_bar(m, msg, a1, a2, msg == 220 || msg == 221);
}

// 56: a1.lo the message, a1.hi the position (-99 the current item's index), a2 the text.
MsgValue insert(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue a2) {
  int message = mv_lo(a1), hi = mv_hi(a1);
  int position = hi == CURRENT ? current_index(m) : int(uint32_t(mv_long(a1)) >> 16);
  if (position < 0) position = 0;
  MENU_ITEM_T* item = insert_item(m, position, message, mv_string(a2));
  if (!item) return zero();
  int id = obj(m)->id;
  if (m->item_count == 1) {
    send_ints(obj(m), 16, 0);
    return zero();
  }
  if (!still_alive(obj(m), id)) return zero();
  if (page_position(m, position)) {
    if (position == m->item_count - 1) paint_item(m, item);
    else paint_items(m);
  } else {
    tell_scroll_bar(m);
  }
  return zero();
}

MsgValue append(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue a2) {
  uint32_t packed = (uint32_t(mv_long(a1)) & 0xFFFF) | uint32_t(m->item_count) << 16;
  return send_message(obj(m), 56, mv_int(int32_t(packed)), a2);
}

MsgValue remove(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue) {
  int n = mv_long(a1) == CURRENT ? current_index(m) : mv_long(a1);
  int top = std::max(top_index(m), 0), last_on_page = top + page_size(m) - 1;
  delete_item(m, mv_long(a1));
  if (n <= last_on_page) send_ints(obj(m), 49);
  else tell_scroll_bar(m);
  return zero();
}

MsgValue clear(MENU_OBJECT_T* m, int, MsgValue, MsgValue) {
  clear_items(m);
  m->current_position = 1;
  send_ints(obj(m), 49);
  return zero();
}

MsgValue sort(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue) {
  int k = std::max(current_index(m), 0);
  sort_items(m, mv_long(a1) ? -1 : 1);
  if (m->item_count) send_ints(obj(m), 16, k, k);
  return zero();
}

// 68: a page forward (a1 non-zero) or back by a2 items, 0 meaning a page.
MsgValue page(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue a2) {
  int amount = mv_long(a2);
  if (amount == 0) {
    if (m->visible_columns == 0) return zero();
    amount = (image_window_count(obj(m)->image) / m->visible_columns - 1) * m->items_per_row;
  }
  if (amount <= 0 || m->item_count == 0) return zero();
  int step = mv_long(a1) ? amount : -amount;
  int top = std::max(top_index(m), 0) + step, now = std::max(current_index(m), 0) + step;
  if (top < 0) return mv_int(send_ints(obj(m), 16, 0, 0));
  if (top >= m->item_count) return mv_int(send_ints(obj(m), 14, m->item_count - 1));
  now = std::min(now, m->item_count - 1);
  send_ints(obj(m), 16, top, now);
  return zero();
}

MsgValue page_key(MENU_OBJECT_T* m, int msg, MsgValue, MsgValue) {
  return mv_int(send_ints(obj(m), 68, msg == 83, 0));
}

MsgValue bar_visibility(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue) {
  if (OBJECT_T* bar = owner_scroll_bar(obj(m))) send_ints(bar, 29, mv_long(a1));
  return zero();
}

MsgValue destroy(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  int id = obj(m)->id;
  if (mv_long(a1)) obj(m)->flags_b &= uint8_t(~FB_SHOWN);
  m->scroll_bar = nullptr;
  send_ints(obj(m), 59);
  if (!still_alive(obj(m), id)) return zero();
  return MENU_HANDLER(obj(m), msg, a1, a2);
}

// 206: the scroll bar is asked first; a press on one of its arrows pages.
MsgValue hit(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  OBJECT_T* bar = owner_scroll_bar(obj(m));
  int answer = bar ? mv_long(send_message(bar, 206, a1, a2)) : 0;
  if (answer == 0 || answer == -1) return MENU_HANDLER(obj(m), msg, a1, a2);
  if (mv_long(a2) == 259 && answer != -3) send_ints(obj(m), 68, answer - 1, 0);
  return mv_int(-3);
}

MsgValue construct(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  construct_menu_object(m);
  return default_message_handler(obj(m), msg, a1, a2);
}

MsgValue new_bar(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue) {
  set_scroll_bar(obj(m), mv_long(a1));
  return zero();
}

// 404/405: the items of another menu or list (or of this list, taken before it changes)
// appended, or inserted as a block at a2 times their number.
MsgValue copy_from(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  MENU_OBJECT_T* from = menu_of(object_by_id(mv_long(a1)));
  if (!from || from->item_count == 0) return zero();
  int n = from->item_count;
  int at = msg == 405 ? mv_long(a2) * n : m->item_count;
  if (at < 0 || at > m->item_count) return zero();
  ITEM_SNAPSHOT_T items = take_item_snapshot(from, 0, n);
  bool room = items.count == n;
  for (int k = 0; room && msg == 405 && k < n; ++k)
    room = insert_item(m, at + k, EMPTY_ITEM_MESSAGE, "") != nullptr;
  int id = obj(m)->id;
  if (room) copy_item_snapshot(items, m, at);
  release_item_snapshot(&items);
  if (still_alive(obj(m), id)) send_ints(obj(m), 49);
  return zero();
}

struct LIST_ROW_T {
  int message;
  LIST_ANSWER answer;
};
const LIST_ROW_T list_rows[] = {
    {4, bar_first}, {117, bar_first}, {119, bar_first}, {56, insert}, {57, append},
    {58, remove}, {59, clear}, {60, sort}, {68, page}, {82, page_key}, {83, page_key},
    {112, with_bar}, {130, bar_visibility}, {204, destroy}, {206, hit}, {207, with_bar},
    {214, with_bar}, {219, construct}, {220, with_bar}, {221, with_bar}, {243, new_bar},
    {404, copy_from}, {405, copy_from},
};

}  // namespace

MsgValue LIST_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  static const MESSAGE_ROWS_T<LIST_ANSWER> rows(list_rows);
  MENU_OBJECT_T* list = menu_of(o);
  if (LIST_ANSWER answer = list ? rows.find(m) : nullptr) return answer(list, m, a1, a2);
  return MENU_HANDLER(o, m, a1, a2);
}

}  // namespace qx
