// The file choice, the error box and the overwrite prompt.
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/isam/filetab.h"
#include "qxquery/qctrl.h"
#include "qxquery/qui.h"
#include "ui/evloop.h"
#include "ui/object.h"

namespace qx {

namespace {

// Set at the first fill and not reset here, so the list is read once per run and later changes to
// the file list do not appear in it.
bool file_choice_filled = false;
// The error number the error box shows last.
int last_error_number = 0;
// The error box's event loop is running.
bool error_box_open = false;

// Strips trailing blanks only. A text of nothing but blanks becomes empty, which the error box
// relies on to leave out the detail.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void fill_file_choice() {
  qsend_int(QO_FILE_CHOICE_LIST, 14, 0);
  qsend_int(QO_FILE_CHOICE_LIST, 59);
  for (int n = 1; n <= MAX_FILES; ++n) {
    uint8_t entry[FILELIST_ENTRY_SIZE] = {};
    // The first entry that cannot be read ends the list, even below MAX_FILES.
    if (read_filelist_bytes(n, entry)) break;
    // One byte longer than the fields and zeroed, so a name that fills its whole field is still
    // terminated.
    char root[FL_ROOT_SIZE + 1] = {}, display[FL_DISPLAY_SIZE + 1] = {};
    std::memcpy(root, entry + FL_ROOT, FL_ROOT_SIZE);
    std::memcpy(display, entry + FL_DISPLAY, FL_DISPLAY_SIZE);
    if (!root[0] || display[0] == '@') continue;
    qsend(QO_FILE_CHOICE_LIST, 57, mv_int(52), mv_text(display));
    // Skipped entries make list positions differ from file numbers, so each item carries its
    // number: if file 2 has no root name, file 3 is item 1 with value 3.
    set_item_value(QO_FILE_CHOICE_LIST, item_count(QO_FILE_CHOICE_LIST) - 1, n);
  }
  qsend_int(QO_FILE_CHOICE_LIST, 14, 0);
  ShowQueryStatus();
}

void show_error_in_box(OBJECT_T* box, int32_t packed, const char* detail) {
  // The number is in the upper 16 bits and the lower ones are ignored: 0x004E0003 gives 78. The
  // unsigned shift keeps it from turning negative.
  const int number = int(uint32_t(packed) >> 16);
  last_error_number = number;
  char status[64];
  std::snprintf(status, sizeof status, "Status <<   %d    >>", number);
  set_item_text(box->id, 1, status);
  qsend_int(QO_ERROR_TEXT, 59);
  qsend_int(QO_ERROR_TEXT, 76);
  std::string text = trimmed(mv_string(qsend(DESKTOP_ID, 435, mv_int(number), mv_int(0))));
  const std::string more = trimmed(detail ? detail : "");
  // The detail follows a colon, and a null or blank one adds nothing.
  if (!more.empty()) text += ": " + more;
  qsend(QO_ERROR_TEXT, 92, mv_int(0), mv_text(text.c_str()));
  set_item_value(QO_ERROR_BUTTONS, 0, box->id);
  set_item_value(QO_ERROR_BUTTONS, 1, box->id);
  // A second error while the box is up only replaces its text.
  if (qsend_obj(box, 1) != 1 && !error_box_open) {
    qsend_obj(box, 117);
    qsend_obj(box, 49);
    // Set before the loop runs, because messages handled inside it can report another error, which
    // must not start a second loop. The call returns only when this loop ends.
    error_box_open = true;
    ui_event_loop();
    error_box_open = false;
  }
}

}  // namespace

MsgValue FILELIST_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 157:
      if (!file_choice_filled) {
        file_choice_filled = true;
        fill_file_choice();
      }
      return mv_int(0);
    case 1037:
      // Sent only while the query has no file in its field lists.
      if (query_controller.field_list_count == 0) qsend_obj(object, 118);
      return mv_int(0);
    case 1042: {
      qsend_obj(object, 119);
      // The item's value is the file number stored by fill_file_choice, not its place in the list.
      const int32_t f = item_value(QO_FILE_CHOICE_LIST, current_item(QO_FILE_CHOICE_LIST));
      qsend_int(QO_CONTROLLER, QM_CHOOSE_MAIN, f);
      return mv_int(0);
    }
    default: return query_parent_class(object, message, a1, a2);
  }
}

MsgValue ERROR_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 433: show_error_in_box(object, mv_long(a1), mv_string(a2)); return mv_int(0);
    case 1234: {
      int owner = qsend_int(DESKTOP_ID, 303);
      // With no object named by the desktop, message 289 goes to the desktop itself.
      if (!owner) owner = DESKTOP_ID;
      qsend_int(owner, 289);
      qsend_obj(object, 119);
      qsend_obj(object, 45);
      return mv_int(0);
    }
    case 164: {
      // Static, so the text stays valid after the return, until the next message 164 overwrites
      // it.
      static char context[32];
      std::snprintf(context, sizeof context, "ERROR:%d", last_error_number);
      return mv_text(context);
    }
    case 316: return mv_text("SYSTEM");
    case 318: return mv_text("");
    default: return query_parent_class(object, message, a1, a2);
  }
}

MsgValue DUPLICATE_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 1236:
      set_item_text(QO_OVERWRITE_NAME, 0, mv_string(a1));
      qsend_obj(object, 117);
      // Runs the prompt's own event loop and shifts its result down by one: the 2 answered to 1027
      // becomes 1, and the 1 answered to 1028 becomes 0.
      return mv_int(ui_event_loop() - 1);
    case 1027: qsend_obj(object, 119); return mv_int(2);
    case 1028: qsend_obj(object, 119); return mv_int(1);
    default: return query_parent_class(object, message, a1, a2);
  }
}

}  // namespace qx
