// Menu and list construction and key navigation: choosing with Enter, the grid moves of the
// arrow keys (with the wrap flag), page and jump keys, marking with Space, and the three
// searches by typed characters.
#include <algorithm>
#include <cstring>

#include "lib/chartab.h"
#include "lib/strutil.h"
#include "ui/image.h"
#include "ui/item.h"
#include "ui/itempnt.h"
#include "ui/menu.h"
#include "ui/msgutil.h"
#include "ui/objgeom.h"
#include "ui/pagehook.h"
#include "ui/uihooks.h"
#include "ui/wildcard.h"
#include "ui/wintext.h"

namespace qx {

namespace {

// Sets up the flag byte of a menu or list and turns keys into messages to the object.
// menu_key_navigation is the entry: Enter goes to choose, arrows go to grid_move_target, and
// characters go to typed, which marks an item or runs the search chosen by the search mode. Moves
// do not set the current item here; they send the new index, mainly with message 14. Between keys,
// search_length keeps how many characters of the pattern search have matched.
constexpr int CURRENT = -99;
constexpr int PATTERN_SIZE = 256;
constexpr uint8_t OPT_UPPER = 0x08;

const char* text_of(const MENU_ITEM_T* item) { return item && item->mi_name ? item->mi_name : ""; }

int page_window_length(MENU_OBJECT_T* m) {
  const uint8_t* wr = image_window_record(m->base.image, m->current_position > 0 ? m->current_position : 1);
  return wr ? wr[winrec::LENGTH] : 0;
}

// Mode 1: the first `length` characters of the current text and `c`, literally, then "*".
int pattern_search(MENU_OBJECT_T* m, int length, int c) {
  char raw[PATTERN_SIZE];
  const char* text = text_of(m->current_item);
  int n = std::min<int>(length, int(std::strlen(text)));
  // At most 254 characters are kept, so the typed character and the terminator still fit in the
  // 256 bytes.
  n = std::min(n, PATTERN_SIZE - 2);
  std::memcpy(raw, text, size_t(n));
  raw[n++] = char(c);
  raw[n] = 0;
  const uint8_t* wr = image_window_record(m->base.image, m->current_position > 0 ? m->current_position : 1);
  if (wr && (wr[winrec::OPTIONS] & OPT_UPPER)) str_upper(raw);
  char pattern[PATTERN_SIZE];
  // Escaping comes before the star is appended, so a typed wildcard matches itself and the star
  // stays the one real wildcard.
  escape_wildcards(raw, pattern, PATTERN_SIZE - 1);
  std::strcat(pattern, "*");
  return mv_long(send_message(&m->base, 61, mv_text(pattern), mv_int(0)));
}

// Modes 0 and 2: from the item after the current one round to it, the first whose first
// character (0) or first capital letter (2) is the typed character, folded.
int letter_search(MENU_OBJECT_T* m, int mode, int c) {
  uint8_t want = to_upper_char(uint8_t(c));
  int start = current_index(m);
  MENU_ITEM_T* item = m->current_item;
  for (int step = 1; step <= m->item_count; ++step) {
    // After the last item the walk goes on at the first, and the final step comes back to the
    // starting item, so that one is tested too.
    item = item && item->next ? item->next : m->first_item;
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text_of(item));
    if (mode == SEARCH_CAPITAL)
      while (*t && !(char_class(*t) & CC_UPPER)) ++t;
    // A text that is empty, or has no capital in mode 2, leaves t at the terminator and cannot
    // match. With 5 items, current index 3 and a match at step 3, the answer is (3 + 3) % 5 = 1.
    if (*t && to_upper_char(*t) == want) return (start + step) % m->item_count;
  }
  return -1;
}

// Step 8: a typed character (or Backspace in mode 1).
MsgValue typed(MENU_OBJECT_T* m, int key) {
  OBJECT_T* o = &m->base;
  MENU_ITEM_T* item = m->current_item;
  int mode = search_mode(m);
  if (mode == SEARCH_NONE) return send_message(o, 14, mv_int(current_index(m)), mv_int(0));
  if ((item->flags & MI_EDIT) && (item->flags & MI_DISABLED)) return mv_int(0);
  // With a mark mode, Space marks instead of searching; on a disabled item it is swallowed.
  if (key == ' ' && mark_mode(m) != MARK_NONE) {
    if (!(item->flags & MI_DISABLED)) send_ints(o, 197, CURRENT, 3);
    return mv_int(0);
  }
  int found;
  if (mode == SEARCH_PATTERN) {
    int length = m->search_length;
    int c = key;
    if (key == KEY_BACKSPACE) {
      if (length <= 1) {
        m->search_length = 0;
        return mv_int(0);
      }
      // Backspace searches again with one character fewer, the last of them passed as the typed
      // one. With 3 matched characters on "Save", length becomes 1 and c is 'a', so the pattern is
      // "Sa*" and a match brings search_length to 2.
      length -= 2;
      const char* text = text_of(item);
      c = length < int(std::strlen(text)) ? uint8_t(text[length]) : ' ';
    }
    found = pattern_search(m, length, c);
    m->search_length = uint16_t(length);
    // The length grows only on a match, so a character that finds nothing is not counted, and it
    // stops at the window length.
    if (found >= 0 && m->search_length < page_window_length(m)) m->search_length++;
  } else {
    if (key == KEY_BACKSPACE) return mv_int(0);
    found = letter_search(m, mode, key);
  }
  // Message 14 can run code that destroys the object, so its id is taken first and checked before
  // m is read again.
  int id = o->id;
  send_ints(o, 14, found >= 0 ? found : current_index(m));
  if (still_alive(o, id) && mode == SEARCH_PATTERN && m->search_length) cursor_to_window_offset(m->search_length);
  return mv_int(0);
}

// Step 2: Enter chooses the current item.
MsgValue choose(MENU_OBJECT_T* m) {
  OBJECT_T* o = &m->base;
  MENU_ITEM_T* item = m->current_item;
  if (item->flags & MI_DISABLED) return mv_int(0);
  if (mark_mode(m) == MARK_CHECK && m->done_message)
    return send_message(o, m->done_message, mv_int(0), mv_int(0));
  OBJECT_T* target = o;
  if (item->flags & MI_OBJECT) {
    // The menu is made the current object only while the id in the item's value is looked up; the
    // old one is back before the message goes out.
    int32_t kept = *ui_hooks.current_object;
    *ui_hooks.current_object = o->id;
    target = object_by_id(int32_t(item->value));
    *ui_hooks.current_object = kept;
  }
  return send_message(target, item->message, mv_int(0), mv_int(0));
}

}  // namespace

void construct_menu_object(MENU_OBJECT_T* m) {
  OBJECT_T* o = &m->base;
  int base = object_base_class(o);
  int mark, search;
  bool to_top, as_fields;
  if (is_list(m)) {
    search = SEARCH_PATTERN;
    mark = base == 9 ? MARK_CHECK : base == 25 ? MARK_RADIO : MARK_NONE;
    clear_items(m);
    m->current_position = 1;
    to_top = false;
    as_fields = base == 11 || base == 22;
  } else {
    search = SEARCH_CAPITAL;
    mark = base == 8 ? MARK_CHECK : base == 24 ? MARK_RADIO : MARK_NONE;
    to_top = mark != MARK_RADIO && base != 21;
    as_fields = base == 7 || base == 10 || base == 21;
  }
  m->visible_columns = 1;
  // The whole byte is replaced, so flags set before construction, the wrap flag among them, do not
  // survive it.
  m->menu_flags = uint8_t(search | mark << 2 | (to_top ? MF_BACK_TO_TOP : 0));
  if (as_fields) o->flags_b |= FB_ITEMS_AS_FIELDS;
  set_item_grid(o);
}

// Works by correcting the steps dr and dc, not the target cell: after each correction recompute
// derives the cell again from the current item k. The order matters, since wrapping one direction
// can add a step in the other that the later stages must then bound.
int grid_move_target(MENU_OBJECT_T* m, int dr, int dc) {
  int w = grid_width(m), mm = std::max<int>(w, m->visible_columns), n = m->item_count;
  if (w <= 0 || mm <= 0 || n == 0) return -1;
  bool column_move = dc != 0, wrap = m->menu_flags & MF_WRAP;
  int t = std::max(top_index(m), 0), k = current_index(m);
  // A full last row must not count as one more: with 3 columns, 7 items give last row 2 and 6
  // items give last row 1.
  int last_col = mm - 1, last_row = n / mm - (n % mm == 0 ? 1 : 0);
  int last_vis_row = std::min(t / w + m->visible_rows - 1, last_row);
  int last_vis_col = std::min(t % w + m->visible_columns - 1, last_col);
  // a.
  int tr = k / w + dr, tc = k % w + dc, ti = tr * w + tc;
  auto recompute = [&] { tr = k / w + dr, tc = k % w + dc, ti = tr * w + tc; };
  // b. The target cell lies beyond the last item.
  if (ti >= n && tr <= last_row) {
    // The bound shrinks to the last filled cell in this direction. With 7 items in 3 columns,
    // Right from item 6 aims at the empty cell 7, so the last column becomes 0 for this move.
    if (column_move) last_col = last_vis_col = tc - 1;
    else last_row = last_vis_row = tr - 1;
  }
  // c. Leaving a row at its end continues in the next row, a column at its bottom at the top
  // of the next column.
  if (wrap) {
    // Both tests use the cell as it was before either step changed. With 3 columns, Right from
    // item 2 gives column 3, so dr becomes 1; the next stage sets dc to -2 and the move ends on
    // item 3.
    int r = tr, c = tc;
    if (c < 0) dr = -1;
    else if (c > last_col) dr = 1;
    if (r < 0) dc = -1;
    else if (r > last_row) dc = 1;
    recompute();
  }
  // d.
  if (dc != 0) {
    // Without wrap the step becomes 0, so the move ends on the current item itself.
    if (tc < 0) dc = wrap ? last_col : 0;
    else if (tc > last_vis_col && tc > last_col) dc = wrap ? -(k % w) : 0;
    recompute();
  }
  // e.
  if (dr != 0) {
    if (tr < 0) dr = wrap ? last_row : 0;
    else if (tr > last_vis_row && tr > last_row) dr = wrap ? -(k / w) : 0;
    recompute();
  }
  // f.
  if (ti >= n) {
    // Wrapping backwards can land in the empty part of the last row. With 7 items in 3 columns,
    // Left from item 0 reaches cell 8 and is cut to 6, while Up from item 0 goes one row higher,
    // to item 5.
    if (column_move) return n - 1;
    if (dr <= 0) return -1;
    dr -= 1;
    recompute();
  }
  return ti >= 0 && ti < n ? ti : -1;
}

MsgValue menu_key_navigation(MENU_OBJECT_T* m, int key) {
  OBJECT_T* o = &m->base;
  // A key that is not a character ends the pattern being typed, so the next character starts a new
  // one.
  if (key > 255 && key != KEY_BACKSPACE) m->search_length = 0;
  switch (key) {
    case KEY_ENTER:
      return choose(m);
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_UP:
    case KEY_DOWN: {
      bool across = key == KEY_LEFT || key == KEY_RIGHT;
      if (across ? m->visible_columns <= 1 : m->visible_rows < 2) return mv_int(0);
      int step = key == KEY_LEFT || key == KEY_UP ? -1 : 1;
      int target = grid_move_target(m, across ? 0 : step, across ? step : 0);
      if (target >= 0) send_ints(o, 14, target);
      return mv_int(0);
    }
    case KEY_PGUP:
    case KEY_PGDN:
      if (is_list(m)) send_ints(o, 68, key == KEY_PGDN, 0);
      return mv_int(0);
    case KEY_HOME:
      *ui_pages.edit_column = 0;
      return mv_int(0);
    case KEY_END:
      *ui_pages.edit_column = int32_t(std::strlen(text_of(m->current_item))) + 1;
      return mv_int(0);
    case KEY_PAGE_TOP:
      send_ints(o, 14, std::max(top_index(m), 0));
      return mv_int(0);
    case KEY_PAGE_BOTTOM:
      // The last item bounds a page that is not full: top 10, page size 8 and 15 items give index
      // 14, not 17.
      send_ints(o, 14, std::min(std::max(top_index(m), 0) + page_size(m) - 1, m->item_count - 1));
      return mv_int(0);
    case KEY_FIRST:
      send_ints(o, 328, 3);
      return mv_int(0);
    case KEY_LAST_PAGE: {
      // The last page is filled where possible: 15 items in 8 windows give top 7, and fewer items
      // than windows give top 0.
      int top = std::max(m->item_count - image_window_count(o->image), 0);
      send_ints(o, 16, top, m->item_count - 1);
      return mv_int(0);
    }
    default:
      if (key >= 0 && key <= 255) return typed(m, key);
      if (key == KEY_BACKSPACE && search_mode(m) == SEARCH_PATTERN) return typed(m, key);
      return mv_int(0);
  }
}

}  // namespace qx
