// MENU_HANDLER: the messages of menu objects (classes 3, 7, 8, 10, 14, 24, the entry forms'
// class 21, and every list through LIST_HANDLER), one row each; what no row answers goes to
// the default handler.
#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/defmsg.h"
#include "ui/handlers.h"
#include "ui/image.h"
#include "ui/item.h"
#include "ui/itempnt.h"
#include "ui/keepwin.h"
#include "ui/linkgrp.h"
#include "ui/menu.h"
#include "ui/msgrows.h"
#include "ui/msgutil.h"
#include "ui/objgeom.h"
#include "ui/palette.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"
#include "ui/wintext.h"

namespace qx {

namespace {

// Answers the messages sent to menu objects: MENU_HANDLER looks the number up in menu_rows and
// calls the function of that row, which reads or changes the menu record, its item chain and its
// flags. Rows often reach one another by sending a message to the same object instead of calling
// directly, so LIST_HANDLER can answer first for lists. Such a send can destroy the object, which
// is why several rows save its id and test still_alive before going on. The marking rows keep
// marked_count in step with the MI_MARKED bits.
constexpr int CURRENT = -99;
constexpr int RADIO_MARK = 1;
using MENU_ANSWER = MsgValue (*)(MENU_OBJECT_T* m, int message, MsgValue a1, MsgValue a2);

OBJECT_T* obj(MENU_OBJECT_T* m) { return &m->base; }
// Hands the number on as it is, -99 included. Rows that need the real index, to compare it or send
// it on, use index_of.
MENU_ITEM_T* item_of(MENU_OBJECT_T* m, MsgValue n) { return nth_item(m, mv_long(n)); }
int index_of(MENU_OBJECT_T* m, MsgValue n) {
  int i = mv_long(n);
  return i == CURRENT ? current_index(m) : i;
}
MsgValue zero() { return mv_int(0); }
void repaint(MENU_OBJECT_T* m) { send_ints(obj(m), 49); }

void set_flag(uint8_t& byte, uint8_t bit, bool on) { byte = uint8_t(on ? byte | bit : byte & ~bit); }

// Item flag rows: the setter takes bit 0 of a2 (of a1 for the whole-object flags).
MsgValue item_flag(MENU_OBJECT_T* m, MsgValue n, MsgValue a2, uint8_t bit, bool set, bool paint) {
  MENU_ITEM_T* item = item_of(m, n);
  if (!item) return zero();
  if (!set) return mv_int((item->flags & bit) != 0);
  set_flag(item->flags, bit, mv_long(a2) & 1);
  // An item that becomes a marker loses its edit flag; clearing the marker later does not bring
  // that flag back.
  if (bit == MI_MARKER && (mv_long(a2) & 1)) item->flags &= uint8_t(~MI_EDIT);
  if (paint) paint_item(m, item);
  return zero();
}

MsgValue current(MENU_OBJECT_T* m, int msg, MsgValue, MsgValue) {
  int i = msg == 13 ? current_index(m) : top_index(m);
  // No current or top item is reported as 0, so this answer alone does not tell an empty menu from
  // one standing on its first item.
  return mv_int(i < 0 ? 0 : i);
}

MsgValue make_current(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue) {
  int n = index_of(m, a1), old = current_index(m);
  if (!nth_item_quiet(m, n)) return zero();
  int id = obj(m)->id;
  if (msg == 14) {
    // Message 14 first announces the move by 144, whose answer replaces the wanted index. The
    // answer is checked anew, since it may name no item and the handler may have destroyed the
    // object. Message 274 skips this step and moves at once.
    n = send_ints(obj(m), 144, old, n);
    if (!still_alive(obj(m), id) || !nth_item_quiet(m, n)) return zero();
  }
  return mv_int(set_current_item(m, n, old));
}

MsgValue moving(MENU_OBJECT_T* m, int, MsgValue, MsgValue a2) {
  int n = mv_long(a2);
  MENU_ITEM_T* item = nth_item_quiet(m, n);
  // In radio mode the mark follows the current item. Sending 197 marks the new item through 38 and
  // flags it as changed through 146; a disabled item is refused there and stays unmarked. The move
  // itself is accepted, as a2 is returned unaltered.
  if (mark_mode(m) == MARK_RADIO && item && !(item->flags & MI_MARKED)) send_ints(obj(m), 197, n, RADIO_MARK);
  return a2;
}

MsgValue top(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue a2) {
  int n = index_of(m, a1), then = mv_long(a2);
  if (!nth_item(m, n)) return zero();
  int id = obj(m)->id;
  m->top_item = nth_item_quiet(m, n);
  paint_items(m);
  // A second argument of 0 makes the top item current as well: (5, 0) shows item 5 on top and
  // selects it, (5, 7) selects item 7. Index 0 therefore cannot be asked for separately when
  // another item is on top.
  if (still_alive(obj(m), id)) send_ints(obj(m), 14, then ? then : n);
  return zero();
}

MsgValue text(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  MENU_ITEM_T* item = item_of(m, a1);
  if (!item) return msg == 17 ? mv_text("") : zero();
  if (msg == 17) return mv_text(item->mi_name ? item->mi_name : "");
  char* copy = nullptr;
  // The copy is made before the old name is freed, because the new text may be the very pointer
  // that message 17 returned for this item.
  mem_strdup(&copy, mv_string(a2));
  mem_free(&item->mi_name);
  item->mi_name = copy;
  paint_item(m, item);
  return zero();
}

MsgValue message(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  MENU_ITEM_T* item = item_of(m, a1);
  if (!item) return zero();
  if (msg == 19) return mv_int(item->message);
  // Only the low 16 bits are kept, so 65537 is stored as 1.
  item->message = uint16_t(mv_long(a2));
  return zero();
}

MsgValue counts(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue) {
  switch (msg) {
    case 21: return mv_int(m->item_count);
    case 23: return mv_int(m->marked_count);
    case 25: return mv_int(m->done_message);
    case 26: m->done_message = uint16_t(mv_long(a1)); return zero();
    case 128: return mv_int(m->visible_columns);
    case 129: return mv_int(image_window_count(obj(m)->image));
    case 193: return mv_int(m->current_position);
    case 337: return mv_int(MENU_RECORD_SIZE);
    case 457: return mv_int(obj(m)->id);
    default: return zero();  // 22
  }
}

MsgValue mark_all(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue) {
  bool on = mv_long(a1) != 0;
  m->marked_count = 0;
  for (MENU_ITEM_T* i = m->first_item; i; i = i->next) {
    // Disabled items lose their mark even when all are being marked, and the count is rebuilt from
    // zero along the chain.
    set_flag(i->flags, MI_MARKED, on && !(i->flags & MI_DISABLED));
    if (i->flags & MI_MARKED) m->marked_count++;
  }
  repaint(m);
  return zero();
}

MsgValue mark_mode_row(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue) {
  if (msg == 32) return mv_int(mark_mode(m));
  int mode = mv_long(a1) & 3;
  // The mode sits in bits 2 and 3 of menu_flags: mode 2 is stored as 8.
  m->menu_flags = uint8_t((m->menu_flags & ~MF_MARK) | mode << 2);
  if (object_base_class(obj(m)) == 8 && mode == MARK_CHECK) obj(m)->flags_b |= FB_ITEMS_AS_FIELDS;
  // Setting the mark mode also resets this flag, so a choice made by message 148 holds only if it
  // is sent after 31.
  set_flag(m->menu_flags, MF_BACK_TO_TOP, !is_list(m) && mode != MARK_RADIO);
  return zero();
}

// A menu flag bit: the setter takes a1 (non-zero).
MsgValue menu_flag(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  struct { int set, get; uint8_t bit; } rows[] = {
      {33, 34, MF_WRAP}, {67, 66, MF_PAGE_COLOURED}, {101, 100, MF_PROPAGATE},
      {148, 147, MF_BACK_TO_TOP}, {415, 416, PF_SELF_PAINT}};
  for (auto r : rows) {
    // The byte is picked by the value of the bit, so a new row for menu_flags must not use a bit
    // equal to PF_SELF_PAINT.
    uint8_t& byte = r.bit == PF_SELF_PAINT ? m->paint_flags : m->menu_flags;
    if (msg == r.get) return mv_int((byte & r.bit) != 0);
    if (msg != r.set) continue;
    // MF_PROPAGATE looks at bit 0 alone, the other flags at the whole number: an argument of 2
    // switches propagation off but the others on.
    bool on = r.bit == MF_PROPAGATE ? (mv_long(a1) & 1) : mv_long(a1) != 0;
    set_flag(byte, r.bit, on);
    // With a non-zero second argument, 101 also gives the changed flag of each item the new state;
    // with 0 the items keep theirs.
    if (msg == 101 && mv_long(a2))
      for (MENU_ITEM_T* i = m->first_item; i; i = i->next) set_flag(i->flags, MI_CHANGED, mv_long(a1) & 1);
    // Only switching the colouring on recolours the image and sends 220; switching it off just
    // clears the bit.
    if (msg == 67 && on) {
      int colour = get_palette_entry(object_palette(obj(m)) + 1, 0);
      set_image_colours(obj(m)->image, colour, colour);
      send_ints(obj(m), 220, 2);
    }
    return zero();
  }
  return zero();
}

MsgValue disabled(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  // 37 reads the mark and not the disabled flag; marks are set through 38, which also keeps the
  // count.
  if (msg == 37) return item_flag(m, a1, a2, MI_MARKED, false, false);
  return item_flag(m, a1, a2, MI_DISABLED, msg == 35, true);
}

// 38: the mark of item n; outside check-box mode a change clears every other mark first.
MsgValue mark(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue a2) {
  MENU_ITEM_T* item = nth_item_quiet(m, mv_long(a1));
  if (!item) return mv_int(1);
  int how = mv_long(a2);
  bool was = item->flags & MI_MARKED;
  // 0 clears, 1 sets, 3 toggles, and other values leave the mark as it was.
  bool now = how == 0 ? false : how == 1 ? true : how == 3 ? !was : was;
  int mode = mark_mode(m);
  if (mode != MARK_CHECK && now != was) {
    for (MENU_ITEM_T* i = m->first_item; i; i = i->next)
      if (i != item && (i->flags & MI_MARKED)) {
        i->flags &= uint8_t(~MI_MARKED);
        paint_item(m, i);
      }
    m->marked_count = 0;
    // The count has just gone to zero, so the old mark must not be counted off again below. Moving
    // a radio mark from item 2 to item 5 clears 2, sets the count to 0 and then raises it to 1.
    was = false;
    // A radio menu keeps its mark: clearing the marked item turns back into marking it.
    if (mode == MARK_RADIO) now = true;
  }
  if (now && !was) m->marked_count++;
  if (!now && was && m->marked_count) m->marked_count--;
  set_flag(item->flags, MI_MARKED, now);
  if (mode != MARK_CHECK) m->marked_count = now ? 1 : 0;
  paint_item(m, item);
  return zero();
}

// Message 38 does the marking and 146 then flags the item as changed. Disabled items are refused
// here; 38 itself does not test for them. The index is resolved first because it is sent on twice.
MsgValue mark_and_change(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue a2) {
  int n = index_of(m, a1);
  MENU_ITEM_T* item = nth_item(m, n);
  if (!item || (item->flags & MI_DISABLED)) return zero();
  int id = obj(m)->id;
  send_ints(obj(m), 38, n, mv_long(a2));
  if (still_alive(obj(m), id)) send_ints(obj(m), 146, n, 1);
  return zero();
}

MsgValue flags_row(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  switch (msg) {
    case 39: case 40: return item_flag(m, a1, a2, MI_PROGRAM, msg == 39, false);
    case 43: case 44: return item_flag(m, a1, a2, MI_MARKER, msg == 43, true);
    case 138: case 139: return item_flag(m, a1, a2, MI_EDIT, msg == 138, false);
    case 145: return item_flag(m, a1, a2, MI_CHANGED, false, false);
    default: {  // 146
      MENU_ITEM_T* item = item_of(m, a1);
      if (!item) return zero();
      bool on = mv_long(a2) & 1;
      // A changed item needs propagation on. The 0 as second argument keeps 101 from touching the
      // changed flags of all items. Clearing the changed flag leaves propagation as it is.
      if (on && !(m->menu_flags & MF_PROPAGATE)) send_ints(obj(m), 101, 1, 0);
      set_flag(item->flags, MI_CHANGED, on);
      return zero();
    }
  }
}

MsgValue value(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  if (msg == 62) {
    MENU_ITEM_T* item = item_of(m, a1);
    if (!item) return zero();
    // MI_OWNED tells what value holds: a pointer to text when set, a plain integer otherwise.
    if (item->flags & MI_OWNED) return mv_text(reinterpret_cast<const char*>(item->value));
    return mv_int(int32_t(item->value));
  }
  MENU_ITEM_T* item = nth_item(m, mv_lo(a1));
  // The low word of a1 names the item, and a high word of 1 is passed on as the last argument:
  // 65539 means item 3 with that argument true.
  if (item) set_item_value(item, a2, mv_hi(a1) == 1);
  return zero();
}

MsgValue centring(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  // The default handler gets the position stored in current_position in place of -99.
  if (mv_long(a1) == CURRENT) a1 = mv_int(m->current_position);
  return default_message_handler(obj(m), msg, a1, a2);
}

MsgValue paint_all(MENU_OBJECT_T* m, int, MsgValue, MsgValue) {
  paint_items(m);
  return zero();
}

// 53/54: the focus object lets go, then this menu moves to its neighbour and chooses it.
MsgValue neighbour(MENU_OBJECT_T* m, int msg, MsgValue, MsgValue) {
  int id = obj(m)->id;
  send_ints(focus_object(), 119);
  if (!still_alive(obj(m), id)) return zero();
  // 53 goes forward and 54 back; the arrow that does so depends on whether items run across or
  // down.
  int key = m->horizontal ? (msg == 53 ? KEY_RIGHT : KEY_LEFT) : (msg == 53 ? KEY_DOWN : KEY_UP);
  send_ints(obj(m), 55, key);
  if (!still_alive(obj(m), id)) return zero();
  return send_message(obj(m), 55, mv_int(KEY_ENTER), mv_int(0));
}

MsgValue key(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue) {
  if (!m->current_item) return zero();
  return menu_key_navigation(m, mv_long(a1));
}

// Items stay and only their texts become empty strings. Lists never get here through LIST_HANDLER,
// whose own row for 59 removes the items.
MsgValue empty_texts(MENU_OBJECT_T* m, int, MsgValue, MsgValue) {
  for (MENU_ITEM_T* i = m->first_item; i; i = i->next) {
    mem_free(&i->mi_name);
    if (!mem_strdup(&i->mi_name, "")) internal_error("menu : 169 ( item->mi_name != 0L )");
  }
  repaint(m);
  return zero();
}

MsgValue find(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue a2) {
  return mv_int(find_item_matching(m, mv_string(a1), mv_long(a2)));
}

MsgValue search(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  if (msg == 64) return mv_int(search_mode(m));
  // Only the MF_SEARCH bits of a1 are taken over, so a larger number cannot disturb the
  // neighbouring flags.
  m->menu_flags = uint8_t((m->menu_flags & ~MF_SEARCH) | (mv_long(a1) & MF_SEARCH));
  m->search_length = uint16_t(mv_long(a2));
  return zero();
}

MsgValue move_key(MENU_OBJECT_T* m, int msg, MsgValue, MsgValue) {
  return send_message(obj(m), 55, mv_int(msg == 72 ? KEY_UP : KEY_DOWN), mv_int(0));
}

MsgValue activate(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  // Both gaining (117) and losing (119) activity drop a half-typed search.
  m->search_length = 0;
  if (msg == 117) {
    if ((m->menu_flags & MF_BACK_TO_TOP) && m->top_item) {
      m->current_item = m->top_item;
      // The position must be reset along with the item, since 1 stands for the top of the page.
      m->current_position = 1;
    }
    // A radio menu should not become active without a mark on its current item. Sending 38 instead
    // of 197 marks it without flagging it as changed.
    if (mark_mode(m) == MARK_RADIO && m->current_item && !(m->current_item->flags & MI_MARKED))
      send_ints(obj(m), 38, current_index(m), 1);
  }
  return default_message_handler(obj(m), msg, a1, a2);
}

MsgValue visible(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue a2) {
  // A zero argument leaves that dimension alone, so rows can be set without knowing the columns.
  if (mv_long(a1)) m->visible_columns = uint8_t(mv_long(a1));
  if (mv_long(a2)) m->visible_rows = uint8_t(mv_long(a2));
  return zero();
}

// 194: from the sending instruction's own list: 1 from index, 2 destination, 3 to index, 4 count.
MsgValue copy(MENU_OBJECT_T* m, int, MsgValue, MsgValue) {
  int list = dispatch.handler_list;
  // Entries 1 to 4 are read below, so the list must hold at least five, counting entry 0. Without
  // a list nothing is copied.
  if (list < 0 || ui_hooks.arg_list_count(list) < 5) return zero();
  int32_t arg[5] = {};
  for (int b = 1; b <= 4; ++b) {
    ui_hooks.arg_list_load(list, b, 3);
    // Each value is taken from the accumulator straight after its load, before the next load can
    // replace it.
    arg[b] = *ui_hooks.acc.integer;
  }
  MENU_OBJECT_T* to = menu_of(object_by_id(arg[2]));
  if (to) copy_items(m, arg[1], to, arg[3], arg[4]);
  return zero();
}

MsgValue edit(MENU_OBJECT_T* m, int, MsgValue, MsgValue) { return edit_current_item(m); }

MsgValue destroy(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  // The items are released first, so the default handler deals with a menu that no longer holds
  // them. A list arrives here after its own row has dropped the scroll bar and sent 59.
  release_items(obj(m));
  m->current_position = 1;
  m->search_length = 0;
  return default_message_handler(obj(m), msg, a1, a2);
}

// 213: the current item highlighted while the event loop waits for a key, plain after it.
MsgValue key_wait(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue) {
  int on = mv_long(a1) == 1;
  paint_current_item(m, on);
  if (on && m->current_item) {
    KEEP_TEXT_WINDOW_T keep;
    // The cursor stands on the last character matched by the search: length 3 gives offset 2, and
    // no search gives offset 0.
    if (select_object_window(obj(m), 0)) cursor_to_window_offset(m->search_length ? m->search_length - 1 : 0);
  }
  return zero();
}

MsgValue construct(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  construct_menu_object(m);
  return default_message_handler(obj(m), msg, a1, a2);
}

MsgValue bar_place(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue a2) {
  int row = 0, col = 0;
  int height = scroll_bar_place(obj(m), &row, &col);
  // The arguments are places to store the row and column; the height is the answer.
  mv_store_word(a1, row);
  mv_store_word(a2, col);
  return mv_int(height);
}

MsgValue mouse(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  return menu_mouse_event(m, msg, mv_long(a1), mv_long(a2));
}

MsgValue window_colour(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  // The caller counts from 0 and the image's windows from 1, so 0 means window 1.
  int n = mv_long(a1) + 1;
  if (msg == 321) return mv_int(get_window_colour(obj(m)->image, n));
  set_window_colour(obj(m)->image, n, mv_long(a2));
  return zero();
}

MsgValue first_or_last(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue) {
  int how = mv_long(a1);
  // Bit 1 forces the move; without it, only a menu whose items act as fields and which is not in
  // radio mode moves. Bit 0 then picks the end: 3 goes to the first item, 2 to the last.
  if (!(how & 2) && (!(obj(m)->flags_b & FB_ITEMS_AS_FIELDS) || mark_mode(m) == MARK_RADIO)) return zero();
  if (m->item_count) send_ints(obj(m), 14, (how & 1) ? 0 : m->item_count - 1);
  return zero();
}

// 413/414: the default painting for a self-painting object; the bit then takes a2's bit 0.
MsgValue self_paint(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  m->paint_flags &= uint8_t(~PF_SELF_PAINT);
  if (msg == 413) paint_items(m);
  else if (MENU_ITEM_T* item = item_of(m, a1)) paint_item(m, item);
  // The former state of the bit is not restored: a caller that wants self-painting to go on must
  // pass 1.
  set_flag(m->paint_flags, PF_SELF_PAINT, mv_long(a2) & 1);
  return zero();
}

MsgValue grid(MENU_OBJECT_T* m, int msg, MsgValue a1, MsgValue a2) {
  // The getter packs the direction first and the items per row second, while 417 takes them the
  // other way round.
  if (msg == 418) return mv_int(pack_words(m->horizontal, m->items_per_row));
  m->items_per_row = uint8_t(mv_long(a1));
  m->horizontal = mv_long(a2) != 0;
  return zero();
}

MsgValue window_place(MENU_OBJECT_T* m, int, MsgValue a1, MsgValue) {
  int row = 0, col = 0;
  window_position(obj(m)->image, mv_long(a1), &row, &col);
  return mv_int(pack_words(row, col));
}

MsgValue refresh(MENU_OBJECT_T* m, int, MsgValue, MsgValue) {
  // Comes back to this handler as messages 18 and 146 for each visible linked item that takes over
  // a text.
  refresh_linked_items(obj(m));
  return zero();
}

struct MENU_ROW_T {
  int message;
  MENU_ANSWER answer;
};
// Several messages share one function, which tells them apart by number. A new message needs its
// row here and, in a shared function, its own case, or it falls into that function's last branch.
const MENU_ROW_T menu_rows[] = {
    {13, current}, {15, current}, {14, make_current}, {274, make_current}, {144, moving},
    {16, top}, {17, text}, {18, text}, {19, message}, {20, message},
    {21, counts}, {22, counts}, {23, counts}, {25, counts}, {26, counts}, {128, counts},
    {129, counts}, {193, counts}, {337, counts}, {457, counts},
    {24, mark_all}, {31, mark_mode_row}, {32, mark_mode_row},
    {33, menu_flag}, {34, menu_flag}, {66, menu_flag}, {67, menu_flag}, {100, menu_flag},
    {101, menu_flag}, {147, menu_flag}, {148, menu_flag}, {415, menu_flag}, {416, menu_flag},
    {35, disabled}, {36, disabled}, {37, disabled}, {38, mark}, {197, mark_and_change},
    {39, flags_row}, {40, flags_row}, {43, flags_row}, {44, flags_row}, {138, flags_row},
    {139, flags_row}, {145, flags_row}, {146, flags_row}, {62, value}, {63, value},
    {41, centring}, {42, centring}, {49, paint_all}, {53, neighbour}, {54, neighbour},
    {55, key}, {59, empty_texts}, {61, find}, {64, search}, {65, search}, {72, move_key},
    {73, move_key}, {117, activate}, {119, activate}, {127, visible}, {194, copy},
    {203, edit}, {204, destroy}, {213, key_wait}, {219, construct}, {223, bar_place},
    {253, mouse}, {256, mouse}, {259, mouse}, {262, mouse}, {320, window_colour},
    {321, window_colour}, {328, first_or_last}, {413, self_paint}, {414, self_paint},
    {417, grid}, {418, grid}, {440, window_place}, {452, refresh},
};

}  // namespace

MsgValue MENU_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  // The lookup is built from the table on the first call and kept for later ones.
  static const MESSAGE_ROWS_T<MENU_ANSWER> rows(menu_rows);
  MENU_OBJECT_T* menu = menu_of(o);
  if (MENU_ANSWER answer = menu ? rows.find(m) : nullptr) return answer(menu, m, a1, a2);
  // Reached when menu_of gives no menu for the object: the record size can still be asked for,
  // while a real menu answers 337 through its row.
  if (m == 337) return mv_int(MENU_RECORD_SIZE);
  return default_message_handler(o, m, a1, a2);
}

}  // namespace qx
