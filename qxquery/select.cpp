// The criteria screen: the criteria list (field, operator and value in one item, the packed
// list id, operator and value offset in its value), the criterion panel with its operator list
// and value entry, and adding, changing and deleting criteria.
#include <algorithm>
#include <string>

#include "lib/fieldedt.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/errstat.h"
#include "qxquery/qctrl.h"
#include "qxquery/qscreens.h"
#include "qxquery/qui.h"
#include "ui/focus.h"
#include "ui/object.h"
#include "ui/uiops.h"

namespace qx {

namespace {

constexpr int CURRENT = -99;
// Index of the last operator add_or_change accepts; the panel enables it only for value kind 0.
constexpr int CONTAINS_ITEM = 6;
// The value offset lives in 8 bits: a field name is cut so that it fits.
constexpr size_t VALUE_OFFSET_LIMIT = 255;

// The criterion value's kind while the panel is open.
int value_kind = 0;
// The criterion a change started from, -1 while none is being changed.
int changing_item = -1;

bool change_in_progress() { return qsend_int(QO_SELECT_BUTTONS2, 100) != 0; }

void add_or_change() {
  const int32_t id = qsend_int(QO_SELECT_FILES, 1050) & 0xFFFF;
  const int n = item_count(QO_CRITERIA_LIST);
  // A negative current index, when no operator is chosen, becomes operator 0.
  const int op = std::clamp(current_item(QO_OPERATORS), 0, 6);
  std::string name = item_text(QO_SELECT_FIELDS, std::max(current_item(QO_SELECT_FIELDS), 0));
  const std::string op_text = item_text(QO_OPERATORS, op).substr(0, 2);
  // With a two-character operator the name gets 255 - 2 - 2 = 251 characters, so the head with its
  // two blanks is at most 255 long.
  const size_t room = VALUE_OFFSET_LIMIT - op_text.size() - 2;
  if (name.size() > room) name.resize(room);
  const std::string head = name + " " + op_text + " ";
  const std::string text = head + item_text(QO_VALUE_ENTRY, 0);
  // Bits 24-31 hold the value's offset, 16-23 the operator and 0-15 the id. A four-character name
  // with a two-character operator gives offset 8; with operator 1 and id 0x0203 the result is
  // 0x08010203.
  const int32_t packed = int32_t(uint32_t(head.size()) << 24 | uint32_t(op) << 16 | uint32_t(id));
  qsend_int(QO_CRITERION_PANEL, 119);
  // The count was taken before anything is added, so it is also the index a new item will have.
  int at = n;
  // An index that no longer lies in the list falls through to adding a new criterion.
  if (change_in_progress() && changing_item >= 0 && changing_item < n) {
    at = changing_item;
    set_item_text(QO_CRITERIA_LIST, at, text);
  } else {
    // The new item is added with 1058, the message SELECT_SCREEN_HANDLER answers by starting a
    // change.
    qsend(QO_CRITERIA_LIST, 57, mv_int(1058), mv_text(text.c_str()));
  }
  set_item_value(QO_CRITERIA_LIST, at, packed);
  qsend_int(QO_CRITERIA_LIST, 14, at);
  qsend_int(QO_SELECT_BUTTONS2, 101, 0);
  changing_item = -1;
  ShowQueryStatus();
}

void start_change(OBJECT_T* screen) {
  const int at = current_item(QO_CRITERIA_LIST);
  if (at < 0) return;
  const int32_t v = item_value(QO_CRITERIA_LIST, at);
  const std::string text = item_text(QO_CRITERIA_LIST, at);
  // The shift is unsigned so that offsets of 128 and more do not turn negative; the minimum keeps
  // substr from throwing when the text is shorter than the offset.
  const std::string value = text.substr(std::min(size_t(uint32_t(v) >> 24), text.size()));
  // The panel comes first: SELECT_HANDLER's 157 resets the operator and sends 59 to the value
  // entry, so the old value and operator are put in afterwards.
  qsend_obj(screen, 1043);
  set_item_text(QO_VALUE_ENTRY, 0, value);
  qsend_int(QO_VALUE_ENTRY, 49);
  qsend_int(QO_OPERATORS, 14, (v >> 16) & 0xFF);
  qsend_int(QO_SELECT_BUTTONS2, 101, 1);
  changing_item = at;
  ShowQueryStatus();
}

void enable_buttons(bool on) {
  // Message 35 takes the opposite sense, 1 to disable, hence the negation.
  qsend_int(QO_SELECT_BUTTONS1, 35, 0, !on);
  for (int i = 0; i < 3; ++i) qsend_int(QO_SELECT_BUTTONS2, 35, i, !on);
}

int kind_type(int kind) { return kind == 1 ? FT_N : kind == 2 ? FT_D : FT_A; }

}  // namespace

MsgValue SELECT_SCREEN_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 1034: add_or_change(); return mv_int(0);
    case 1058: start_change(object); return mv_int(0);
    case 1035: {
      // The index is read before the deletion and then limited to the new last item: deleting item
      // 2 of items 0 to 2 leaves two, so item 1 becomes current. An emptied list gets no
      // selection.
      const int old = current_item(QO_CRITERIA_LIST);
      qsend_int(QO_CRITERIA_LIST, 58, CURRENT);
      const int count = item_count(QO_CRITERIA_LIST);
      if (count > 0) qsend_int(QO_CRITERIA_LIST, 14, std::min(old, count - 1));
      ShowQueryStatus();
      return mv_int(0);
    }
    case 1043: qsend_int(QO_CRITERION_PANEL, 117); return mv_int(0);
    case 59:
      qsend_int(QO_CRITERIA_LIST, 59);
      ShowQueryStatus();
      return mv_int(0);
    case 284:
      // Sending 144 for the current item again lets the list's handler bring the file list back to
      // that criterion's field.
      if (item_count(QO_CRITERIA_LIST) > 0) {
        const int c = current_item(QO_CRITERIA_LIST);
        qsend_int(QO_CRITERIA_LIST, 144, c, c);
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

MsgValue SELECT_LIST_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  if (message == 253) return mv_int(0);
  // The low 16 bits of the item's value are the id packed by add_or_change; the file list gets it
  // before the parent class handles the move.
  if (message == 144)
    qsend_int(QO_SELECT_FILES, 1049,
              mv_long(query_send(object, 62, a2, mv_int(0))) & 0xFFFF);
  return query_parent_class(object, message, a1, a2);
}

MsgValue SELECT_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  if (message == 157) {
    qsend_int(QO_OPERATORS, 14, 0);
    qsend_int(QO_VALUE_ENTRY, 59);
    // The answer packs the file in the high byte and the field in the low one: 0x0203 is file 2,
    // field 3.
    const int32_t at = qsend_int(QO_SELECT_FILES, 1052, qsend_int(QO_SELECT_FILES, 1050));
    const int file = (at >> 8) & 0xFF, field = at & 0xFF;
    select_field(file, field);
    // An error left by select_field is dropped; a file without an open block is treated as type
    // FT_A.
    clear_error();
    const FCB_T* f = open_file_block(file);
    const int type = f ? field_type(f, field) : FT_A;
    const int length_byte = field == 0 ? 4 : selected_field.length;
    // Decimals go in the high byte and the length in the low one, times 16: length 10 with 2
    // decimals gives 522 * 16 = 8352.
    const int units = 16 * ((selected_field.decimals << 8) | length_byte);
    const CRITERION_ENTRY_T entry = criterion_entry(type, length_byte, units);
    value_kind = entry.kind;
    qsend_int(QO_OPERATORS, 35, CONTAINS_ITEM, value_kind != 0);
    qsend_int(QO_VALUE_ENTRY, 102, entry.limit + 1);
    return mv_int(0);
  }
  if (message == 119) {
    // The kind returns to 0 before the parent class handles the message, and the ring owner is
    // looked up only after that.
    value_kind = 0;
    MsgValue r = query_parent_class(object, message, a1, a2);
    if (const int owner = focus_ops.recent_ring_owner(0)) qsend_int(owner, 214);
    return r;
  }
  return query_parent_class(object, message, a1, a2);
}

MsgValue SKIP_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  // When 36 answers nonzero for this item, a1 is returned and the parent class never sees the
  // move.
  if (message == 144 && mv_long(a2) == CONTAINS_ITEM && qsend_obj(object, 36, CONTAINS_ITEM))
    return a1;
  return query_parent_class(object, message, a1, a2);
}

MsgValue CRITERIA_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  const int c = mv_long(a1);
  // Only codes 0 to 255 are checked against the value's kind; larger ones go straight to the
  // parent class. A refused character triggers 48 and goes no further.
  if (message == 55 && c >= 0 && c < 256 && !entry_char_allowed(c, kind_type(value_kind))) {
    qsend_obj(object, 48);
    return mv_int(0);
  }
  return query_parent_class(object, message, a1, a2);
}

}  // namespace qx
