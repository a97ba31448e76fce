// The order screen: the list of the main file's orders (record-number order, then every
// defined index by its segments' field names, a "-" before a descending one).
#include <string>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "qxquery/qctrl.h"
#include "qxquery/qui.h"
#include "ui/util.h"

namespace qx {

namespace {

// Fills the order list and answers the order screen's messages. Each item carries its index number
// as its value, with 0 for record-number order, which is added first. Undefined indexes are
// skipped, so position and value can differ: with indexes 1 and 3 defined, the values are 0, 1 and
// 3. An order is therefore looked up by value, not by position. If the main file has no open
// block, record-number order is the one item added.
void fill_order_list() {
  const int main_file = query_controller.main_file;
  select_file(main_file);
  clear_error();
  const char* record_order = UiText(3);
  qsend(QO_ORDER_LIST, 57, mv_int(0), mv_text(record_order ? record_order : ""));
  set_item_value(QO_ORDER_LIST, item_count(QO_ORDER_LIST) - 1, 0);
  const FCB_T* f = open_file_block(main_file);
  for (int i = 1; f && i <= MAX_INDEXES; ++i) {
    if (index_def(f, i)[0] == 0) continue;
    std::string text;
    const int segments = index_segment_count(f, i);
    for (int s = 0; s < segments; ++s) {
      if (s) text += ", ";
      if (index_segment_flags(f, i, s) & SEG_DESCENDING) text += "-";
      text += mv_string(qsend(QO_PRINT_FILES, 1056, mv_int(main_file),
                              mv_int(index_segment_field(f, i, s))));
    }
    qsend(QO_ORDER_LIST, 57, mv_int(0), mv_text(text.c_str()));
    set_item_value(QO_ORDER_LIST, item_count(QO_ORDER_LIST) - 1, i);
  }
  qsend_int(QO_ORDER_LIST, 14, 0);
}

}  // namespace

MsgValue ORDER_SCREEN_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 1057: fill_order_list(); return mv_int(0);
    case 1065: {
      const int n = item_count(QO_ORDER_LIST);
      // Stays 0 when no item has the wanted value, so the choice falls back to the first item,
      // which fill_order_list makes record-number order.
      int found = 0;
      for (int i = n - 1; i >= 0; --i)
        if (item_value(QO_ORDER_LIST, i) == mv_long(a1)) {
          found = i;
          break;
        }
      qsend_int(QO_ORDER_LIST, 14, found);
      return mv_int(0);
    }
    case 59:
      qsend_int(QO_ORDER_LIST, 59);
      ShowQueryStatus();
      return mv_int(0);
    case 284: case 285: {
      // Both messages share this code: 285 disables the three buttons and 284 enables them again.
      const bool off = message == 285;
      qsend_int(QO_ORDER_BUTTONS1, 35, 0, off);
      qsend_int(QO_ORDER_BUTTONS2, 35, 0, off);
      qsend_int(QO_ORDER_BUTTONS2, 35, 1, off);
      return query_parent_class(object, message, a1, a2);
    }
    case 1232:
      if (query_controller.field_list_count) qsend_obj(object, 117);
      return mv_int(0);
    default: return query_parent_class(object, message, a1, a2);
  }
}

}  // namespace qx
