// The print-field screen: the print list of five items per field (name, total box, new-line
// box, start column, width), adding, inserting and deleting rows, and the width check of the
// row being left.
#include <algorithm>
#include <cstdio>
#include <string>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "qxquery/qctrl.h"
#include "qxquery/qscreens.h"
#include "qxquery/qui.h"
#include "ui/item.h"
#include "ui/object.h"

namespace qx {

namespace {

// Keeps the print list as a flat run of items, five to a row, so item numbers are turned into rows
// by dividing by ROW. The field screen adds and deletes whole rows, while the list's own handler
// checks the width of the row being left and moves the mark to the new row. Each start column
// depends on the row above, so a change of width or order has to be followed by a recalculation
// from that row down. Dividing and multiplying by ROW again gives a row's first item, which most
// steps need.
constexpr int ROW = 5;
// Offsets within a row: the width of row 2 is item 2 * 5 + 4 = 14.
enum : int { ROW_NAME = 0, ROW_TOTAL = 1, ROW_NEW_LINE = 2, ROW_START = 3, ROW_WIDTH = 4 };
constexpr int KEY_DOWN_ARROW = 273;

int32_t start_column(int r) {
  if (r <= 0) return 1;
  // The new-line box belongs to row r itself, while start and width come from the row above. The
  // count is tested first because r may be the row after the last: with two rows, row 2 would need
  // item 12 of 10, so it counts as having no new line.
  const bool new_line = r * ROW + ROW_NEW_LINE < item_count(QO_PRINT_LIST) &&
                        qsend_int(QO_PRINT_LIST, 37, r * ROW + ROW_NEW_LINE) != 0;
  return print_row_start(r, new_line, item_integer(QO_PRINT_LIST, (r - 1) * ROW + ROW_START),
                         item_integer(QO_PRINT_LIST, (r - 1) * ROW + ROW_WIDTH));
}

void set_start_columns(int from_row) {
  const int rows = item_count(QO_PRINT_LIST) / ROW;
  // Rows must go upwards, since start_column reads the start text just written for the row above.
  for (int r = std::max(from_row, 0); r < rows; ++r)
    set_item_text(QO_PRINT_LIST, r * ROW + ROW_START, std::to_string(start_column(r)));
}

// A check box item: empty, a marker, not edited in place; disabled when asked.
void insert_item(int at, const std::string& text, int32_t value) {
  // The item number goes into the upper 16 bits and 50 into the lower: item 3 gives 3 * 65536 + 50
  // = 196658.
  qsend(QO_PRINT_LIST, 56, mv_int(int32_t(uint32_t(at) << 16 | 50)), mv_text(text.c_str()));
  set_item_value(QO_PRINT_LIST, at, value);
}

void check_box(int at, bool disabled) {
  insert_item(at, "", 0);
  qsend_int(QO_PRINT_LIST, 43, at, 1);
  qsend_int(QO_PRINT_LIST, 138, at, 0);
  qsend_int(QO_PRINT_LIST, 35, at, disabled);
}

// Inserts the row at item p, which must be a multiple of ROW, and returns 0, or 1 if the field is
// refused and the list is left as it was. Rows below p keep their old start columns, so a caller
// that inserts in the middle must recalculate them.
int add_field(int p) {
  const int32_t id = qsend_int(QO_PRINT_FILES, 1050);
  const int32_t at = qsend_int(QO_PRINT_FILES, 1052, id);
  // The file is in the second byte and the field in the lowest: 0x0203 is file 2, field 3.
  const int file = (at >> 8) & 0xFF, field = at & 0xFF;
  const int shown = current_item(QO_PRINT_FIELDS);
  const std::string name = item_text(QO_PRINT_FIELDS, std::max(shown, 0));
  select_field(file, field);
  clear_error();
  // Field 0 skips this test, and below it takes a length of 4 instead of one from selected_field.
  if (field != 0 && (selected_field.last_byte & 0x09)) return 1;
  const FCB_T* f = open_file_block(file);
  const int type = f ? field_type(f, field) : FT_A;
  const int length_byte = field == 0 ? 4 : selected_field.length;
  const int capacity = f ? field_length(f, field) : length_byte;
  const int width = print_field_width(type, length_byte, capacity, name.size());
  qsend_int(QO_PRINT_LIST, 112, 0);
  insert_item(p + ROW_NAME, name, id);
  // The name is the column's heading as the field lists show it: it is not edited in place,
  // so that the keys move along the row.
  qsend_int(QO_PRINT_LIST, 138, p + ROW_NAME, 0);
  check_box(p + ROW_TOTAL, type != FT_N);
  check_box(p + ROW_NEW_LINE, false);
  insert_item(p + ROW_START, "", 0);
  qsend_int(QO_PRINT_LIST, 35, p + ROW_START, 1);
  insert_item(p + ROW_WIDTH, std::to_string(width), 0);
  // Written once the row's items are in place, because start_column looks at this row's new-line
  // box.
  set_item_text(QO_PRINT_LIST, p + ROW_START, std::to_string(start_column(p / ROW)));
  qsend_int(QO_PRINT_LIST, 14, p);
  qsend_int(QO_PRINT_LIST, 112, 1);
  ShowQueryStatus();
  return 0;
}

void delete_row() {
  qsend_int(QO_PRINT_LIST, 112, 0);
  const int at = std::max(current_item(QO_PRINT_LIST), 0) / ROW * ROW;
  // The same item number serves five times, as the following items move up after each deletion.
  // With item 12 current, at is 10 and the old items 10 to 14 go.
  for (int k = 0; k < ROW; ++k) qsend_int(QO_PRINT_LIST, 58, at);
  const int count = item_count(QO_PRINT_LIST);
  if (count > 0) {
    // After the last row is deleted the new last row is taken: 15 items with at 10 leave 10, so
    // now is min(10, 5) = 5.
    const int now = std::max(std::min(at, count - ROW), 0);
    qsend_int(QO_PRINT_LIST, 14, now);
    qsend_int(QO_PRINT_LIST, 1081);
    qsend_int(QO_PRINT_LIST, 1238, now / ROW * ROW);
    set_start_columns(at / ROW);
  }
  qsend_int(QO_PRINT_LIST, 112, 1);
  ShowQueryStatus();
}

void enable_buttons(bool on) {
  qsend_int(QO_FIELD_BUTTONS1, 35, 0, !on);
  for (int i = 0; i < 4; ++i) qsend_int(QO_FIELD_BUTTONS2, 35, i, !on);
}

}  // namespace

MsgValue FIELD_SCREEN_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 1030: return mv_int(start_column(mv_long(a1)));
    case 1031: set_start_columns(0); return mv_int(0);
    case 1084: return mv_int(add_field(mv_long(a1)));
    case 1032: return mv_int(add_field(item_count(QO_PRINT_LIST)));
    case 1043:
      add_field(item_count(QO_PRINT_LIST));
      qsend_int(QO_PRINT_FIELDS, 55, KEY_DOWN_ARROW);
      return mv_int(0);
    case 1083: {
      const int r5 = std::max(current_item(QO_PRINT_LIST), 0) / ROW * ROW;
      add_field(r5);
      set_start_columns(0);
      // The inserted row pushed the current one down by five items, so this goes back to the same
      // field as before.
      qsend_int(QO_PRINT_LIST, 14, r5 + ROW);
      return mv_int(0);
    }
    case 1033: delete_row(); return mv_int(0);
    case 59:
      qsend_int(QO_PRINT_LIST, 59);
      ShowQueryStatus();
      return mv_int(0);
    case 284:
      if (item_count(QO_PRINT_LIST) > 0) {
        const int c = current_item(QO_PRINT_LIST);
        // Old and new item are the same, so the width check runs but the row mark does not move.
        qsend_int(QO_PRINT_LIST, 144, c, c);
      }
      enable_buttons(true);
      return query_parent_class(object, message, a1, a2);
    case 285:
      enable_buttons(false);
      return query_parent_class(object, message, a1, a2);
    case 1232:
      if (query_controller.field_list_count) qsend_obj(object, 117);
      return mv_int(0);
    default: return query_parent_class(object, message, a1, a2);
  }
}

MsgValue PRINT_LIST_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 144: {
      qsend_obj(object, 1081);
      const int old_item = mv_long(a1), new_item = mv_long(a2);
      // Moving from item 7 to 9 stays in row 1; moving to 11 takes the mark from item 5 and gives
      // it to item 10.
      if (old_item / ROW != new_item / ROW) {
        qsend_obj(object, 38, old_item / ROW * ROW, 0);
        qsend_obj(object, 1238, new_item / ROW * ROW);
      }
      return query_parent_class(object, message, a1, a2);
    }
    case 1238: {
      const int first = mv_long(a1);
      qsend_int(QO_PRINT_FILES, 1049, mv_long(query_send(object, 62, mv_int(first), mv_int(0))));
      qsend_obj(object, 38, first, 1);
      return mv_int(0);
    }
    case 1081: {
      const int count = qsend_obj(object, 21);
      if (count == 0) return mv_int(0);
      // Whichever item of the row is current, its width is checked: item 12 leads to 10 + 4 = 14.
      const int at = std::max(qsend_obj(object, 13), 0) / ROW * ROW + ROW_WIDTH;
      if (at >= count || !qsend_obj(object, 145, at)) return mv_int(0);
      if (!print_width_valid(item_integer(object->id, at))) {
        // Replaced before 1031 is sent, so that the start columns are worked out from 1 and not
        // from the refused width.
        set_item_text(object->id, at, "1");
        set_error(17);
        show_error();
        clear_error();
      } else {
        clear_error_line();
      }
      qsend_obj(object, 1031);
      qsend_obj(object, 146, at, 0);
      return mv_int(0);
    }
    case 197: {
      MsgValue r = query_parent_class(object, message, a1, a2);
      qsend_obj(object, 1031);
      return r;
    }
    case 164: {
      static char context[160];
      // The buffer is static so that it outlives the call; the next 164 overwrites it. The suffix
      // is the column counted from 1: item 12 gives 12 % 5 + 1 = 3, and no current item gives 1.
      std::snprintf(context, sizeof context, "%s.%ld", object_full_name(object),
                    long(std::max(qsend_obj(object, 13), 0) % ROW + 1));
      return mv_text(context);
    }
    default: return query_parent_class(object, message, a1, a2);
  }
}

}  // namespace qx
