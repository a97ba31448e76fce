// QUERY_HANDLER: the controller's state and messages (start, reset, the choice of the main file
// with its file and field lists, the menu state, the collection of the screens into the query
// tables and the runs), the status line, the error box hand-over and the output commands.
#include "qxquery/qctrl.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lib/argfmt.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/memalloc.h"
#include "lib/seqdev.h"
#include "qxquery/qopen.h"
#include "qxquery/qrun.h"
#include "qxquery/qsubs.h"
#include "qxquery/qui.h"
#include "ui/focus.h"
#include "ui/item.h"
#include "ui/object.h"
#include "ui/uiops.h"
#include "ui/util.h"

namespace qx {

// Shared state of the query being built. main_file is 0 while no main file is chosen,
// main_file_name feeds the status line, and catalogue_present is found out once in start() and
// afterwards decides which menu items and screens are offered.
QUERY_CONTROLLER_T query_controller;

namespace {

// A field-name line longer than this is cut.
constexpr size_t FIELD_NAME_LINE = 256;

// A UI text used as a format: its conversions are taken only where they fit the arguments.
std::string format_ui_text(int n, const char* signature, const std::vector<FORMAT_ARG_T>& args) {
  char out[512];
  format_text(check_text_format(UiText(n), signature), args, out, sizeof out);
  return out;
}

std::string ui_text_or_empty(int n) {
  const char* t = UiText(n);
  return t ? t : "";
}

void activate(int id) { qsend_int(id, 117); }
void deactivate(int id) { qsend_int(id, 119); }

// Brings the screens back to the state without a main file. QM_EMPTY redraws the status line while
// the old file name is still set, so the last call here is needed to show it without the name.
void reset_query() {
  for (int id : {QO_FIELD_SCREEN, QO_SELECT_SCREEN, QO_ORDER_SCREEN, QO_PARAM_SCREEN, QO_OUTPUT})
    deactivate(id);
  qsend_int(QO_CONTROLLER, QM_EMPTY);
  qsend_int(QO_ORDER_SCREEN, 59);
  qsend_int(QO_PRINT_FILES, 1045);
  qsend_int(QO_SELECT_FILES, 1045);
  qsend_int(QO_CONTROLLER, QM_MENUS, 1);
  activate(QO_ACTION_BAR);
  set_item_text(QO_KEEP_ENTRIES, 0, "");
  set_item_text(QO_KEEP_ENTRIES, 1, ui_text_or_empty(0));
  set_item_text(QO_SOURCE_NAME, 0, ui_text_or_empty(0));
  query_controller.loaded_record = 0;
  db_close_all();
  query_controller.main_file_name.clear();
  query_controller.main_file = 0;
  ShowQueryStatus();
}

void empty_lists() {
  qsend_int(QO_FIELD_SCREEN, 59);
  qsend_int(QO_SELECT_SCREEN, 59);
  qsend_int(QO_PARAM_SCREEN, 59);
  ShowQueryStatus();
}

// The catalogue is opened here only to learn whether it can be: an error means it is absent, and
// is cleared so that it isn't reported. QM_MENUS comes last because set_menus reads
// catalogue_present.
void start() {
  query_controller.main_file = 0;
  check_ui_program_version(QUERY_UI_VERSION);
  ShowQueryStatus();
  OBJECT_T* self = live_object(QO_CONTROLLER);
  if (self) {
    qsend_obj(self, 4, 1);
    broadcast_to_children(self, 4, 1, 0);
  }
  activate(QO_ACTION_BAR);
  OpenQueryCatalog();
  query_controller.catalogue_present = !error_pending();
  clear_error();
  if (query_controller.catalogue_present) CloseQueryCatalog();
  qsend_int(QO_CONTROLLER, QM_MENUS, 1);
}

// The fields of file i into the print-field lists: field 0 as text 3, then every field the
// definition does not hide, named by the field-name file's lines or by text 5.
void list_file_fields(int i) {
  qsend(QO_PRINT_FILES, 1032, mv_int(0), mv_text(ui_text_or_empty(3).c_str()));
  char root[FL_ROOT_SIZE] = {}, logical[FL_LOGICAL_SIZE] = {};
  read_filelist_name(i, root, logical);
  // Without this, an error from reading the file list would make have_names false below even when
  // the names file opens.
  clear_error();
  std::string names_file = format_ui_text(4, "s", {FORMAT_ARG_T::of(root)});
  CHANNEL_T names;
  channel_reset(&names);
  open_channel(&names, names_file.c_str(), CHANNEL_INPUT);
  const bool have_names = channel_status(&names) == 0 && !error_pending();
  clear_error();
  const int count = field_count(i);
  for (int j = 1; j <= count; ++j) {
    select_field(i, j);
    std::string name;
    if (have_names) {
      // One line is read for each field, hidden ones included, before the skip tests below. This
      // keeps line j in step with field j; skipping first would shift the later names.
      char line[FIELD_NAME_LINE + 1] = {};
      size_t n = channel_read_line(&names, line, sizeof line);
      name.assign(line, std::min(n, FIELD_NAME_LINE));
    } else {
      name = format_ui_text(5, "d", {FORMAT_ARG_T::of(int64_t(j))});
    }
    clear_error();
    // A name beginning with '@' hides its field, as do the tested bits of the field definition.
    // The item sent carries j, so the visible fields keep their real numbers.
    if (!name.empty() && name[0] == '@') continue;
    if (selected_field.last_byte & 0x09) continue;
    qsend(QO_PRINT_FILES, 1032, mv_int(j), mv_text(name.c_str()));
  }
  close_channel(&names);
  clear_error();
}

// Opens the files for main file f and fills both file lists. If opening fails, main_file goes back
// to 0 and the error is shown before any menu or list has been touched.
void choose_main_file(int f) {
  db_close_all();
  query_controller.main_file = f;
  clear_error_line();
  OpenQueryFiles(f);
  if (error_pending()) {
    query_controller.main_file = 0;
    ShowQueryError();
    return;
  }
  qsend_int(QO_CONTROLLER, QM_MENUS, 0);
  int files = 0;
  for (int i = 1; i <= MAX_FILES; ++i) {
    if (!query_file_used(i)) continue;
    uint8_t entry[FILELIST_ENTRY_SIZE] = {};
    read_filelist_bytes(i, entry);
    select_file(i);
    // One byte longer than the stored names and zeroed, so a name that fills its whole field still
    // ends in a null.
    char display[FL_DISPLAY_SIZE + 1] = {}, logical[FL_LOGICAL_SIZE + 1] = {};
    std::memcpy(display, entry + FL_DISPLAY, FL_DISPLAY_SIZE);
    std::memcpy(logical, entry + FL_LOGICAL, FL_LOGICAL_SIZE);
    if (i == f) query_controller.main_file_name = display;
    // The file's own item goes in before its fields, which list_file_fields then adds.
    qsend(QO_PRINT_FILES, 1040, mv_int(i), mv_text(logical));
    list_file_fields(i);
    ++files;
  }
  // The selection list gets a copy of the print list's items, which saves reading the definitions
  // and name files again. The copy is made only when both objects are live and have a kind.
  OBJECT_T* from = live_object(QO_PRINT_FILES);
  OBJECT_T* to = live_object(QO_SELECT_FILES);
  if (from && to && object_kind(from) && object_kind(to)) {
    qsend_int(QO_SELECT_FILES, 59);
    copy_items(reinterpret_cast<MENU_OBJECT_T*>(from), 0, reinterpret_cast<MENU_OBJECT_T*>(to),
               0, files);
  }
  qsend_int(QO_PRINT_FILES, 1051);
  qsend_int(QO_PRINT_FILES, 14, 0);
  qsend_int(QO_SELECT_FILES, 14, 0);
  qsend_int(QO_ORDER_SCREEN, 1057);
  activate(QO_FIELD_SCREEN);
  ShowQueryStatus();
  if (query_controller.catalogue_present) activate(QO_LOAD_SCREEN);
}

// Item 1 of the query menu gets the opposite of b: with b = 1 the three menus are sent 1 and this
// item 0. The single items are set after the menus as a whole, and items 2 and 4 depend on the
// catalogue.
void set_menus(int b) {
  for (int id : {QO_BUILD_MENU, QO_OUTPUT_MENU, QO_QUERY_MENU}) qsend_int(id, 1047, b);
  qsend_int(QO_QUERY_MENU, 35, 1, b == 0);
  if (!query_controller.catalogue_present) {
    qsend_int(QO_QUERY_MENU, 35, 2, 1);
    qsend_int(QO_QUERY_MENU, 35, 4, 1);
  }
  qsend_int(QO_QUERY_MENU, 35, 5, 0);
}

}  // namespace

// The print list's rows and the criteria list into the query tables.
void CollectQuery(int convert) {
  // A print row takes five items: heading and id at 5 * i, the total switch at + 1, the new-line
  // switch at + 2 and the width at + 4.
  const int n = item_count(QO_PRINT_LIST) / 5;
  const int m = item_count(QO_CRITERIA_LIST);
  const std::string title = item_text(QO_TITLE, 0);
  const int32_t W = item_integer(QO_WIDTH, 0);
  InitQueryTables(n, m, title.c_str(), W, convert);
  int32_t s = 0, L = 0;
  for (int i = 0; i < n; ++i) {
    const std::string heading = item_text(QO_PRINT_LIST, 5 * i);
    const int32_t id = item_value(QO_PRINT_LIST, 5 * i);
    qsend_int(QO_PRINT_FILES, 1049, id);
    // The answer packs two numbers in its low bytes: 0x0203 is handed on as 2 and 3.
    const int32_t at = qsend_int(QO_PRINT_FILES, 1052, id);
    const int32_t w = std::min(item_integer(QO_PRINT_LIST, 5 * i + 4), W);
    const int new_line = qsend_int(QO_PRINT_LIST, 37, 5 * i + 2) ? PF_NEW_LINE : 0;
    const int total = qsend_int(QO_PRINT_LIST, 37, 5 * i + 1) ? 1 : 0;
    // s is the width used so far on the current line. With W = 80, s = 70 and w = 15 the field
    // would end at 85, so it is marked as wrapped and s restarts at 15. A field with the new-line
    // switch restarts s in the same way.
    const int line_flags = (W < w + s ? PF_WRAPPED : 0) | new_line;
    s = (line_flags ? 0 : s) + w;
    L = std::max(L, s);
    SetPrintField(i, heading.c_str(), (at >> 8) & 0xFF, at & 0xFF, w, line_flags, total);
  }
  // The width item ends up holding the widest line really used, which may be less than the W typed
  // in.
  set_item_value(QO_WIDTH, 0, L);
  for (int i = 0; i < m; ++i) {
    // v packs three parts: the top byte is where the value starts in the item's text, the next
    // byte the mode and the low 16 bits the id. 0x0C020005 gives offset 12, mode 2 and id 5. The
    // unsigned shift keeps offsets above 127 positive, and the limit keeps the pointer inside the
    // text.
    const int32_t v = item_value(QO_CRITERIA_LIST, i);
    qsend_int(QO_SELECT_FILES, 1049, v);
    const std::string text = item_text(QO_CRITERIA_LIST, i);
    const size_t offset = std::min(size_t(uint32_t(v) >> 24), text.size());
    const int mode = (v >> 16) & 0xFF;
    const int32_t at = qsend_int(QO_SELECT_FILES, 1052, v & 0xFFFF);
    SetSelectField(i, text.c_str() + offset, (at >> 8) & 0xFF, at & 0xFF, mode, 0);
  }
  ShowQueryStatus();
}

void ShowQueryStatus() {
  std::string line = format_ui_text(
      73, "sd",
      {FORMAT_ARG_T::of(query_controller.main_file_name.c_str()),
       FORMAT_ARG_T::of(int64_t(tool_mem_available()))});
  if (line.size() > QUERY_STATUS_LIMIT) line.resize(QUERY_STATUS_LIMIT);
  set_item_text(QO_STATUS, 0, line);
  qsend_int(QO_STATUS, 49);
}

void ShowQueryError() {
  if (!error_pending()) return;
  send_error_to_object(QO_ERROR_BOX, err_state.number, err_state.line);
}

// Item 2 of the output menu goes through the name screen first; any other choice runs straight to
// "lst:". The layout is 0 to 3, taken from messages 1068 to 1071.
void StartQueryOutput(int layout) {
  qsend_int(QO_LAYOUT_CHOICE, 119);
  if (current_item(QO_OUTPUT_MENU) == 2)
    qsend_int(QO_NAME_SCREEN, 1072, layout);
  else
    qsend(QO_CONTROLLER, QM_OUTPUT_RUN, mv_int(layout), mv_text("lst:"));
}

// Messages not handled here go to the parent class. The handled ones return 0, except QM_KEEP,
// which returns KeepQuery's result.
MsgValue QUERY_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case QM_RESET: reset_query(); break;
    case QM_CHOOSE_MAIN: choose_main_file(mv_long(a1)); break;
    case QM_MENUS: set_menus(mv_long(a1)); break;
    // The query tables live for one run only: collected from the screens with the values
    // converted, used, then freed. a1 is the layout and a2 the output name; QM_SCREEN_RUN and
    // QM_OUTPUT_RUN both come through here.
    case QM_RUN: {
      const int index = item_value(QO_ORDER_LIST, current_item(QO_ORDER_LIST));
      CollectQuery(1);
      RunQuery(query_controller.main_file, index, mv_string(a2), mv_long(a1));
      FreeQueryTables();
      break;
    }
    case QM_SCREEN_RUN:
      qsend_int(QO_OUTPUT, 59);
      qsend_int(QO_OUTPUT, 102, item_integer(QO_WIDTH, 0));
      activate(QO_OUTPUT);
      qsend(QO_CONTROLLER, QM_RUN, a1, mv_text("con:"));
      deactivate(QO_OUTPUT);
      break;
    case QM_COLLECT: CollectQuery(mv_long(a1)); break;
    case QM_KEEP: return mv_int(KeepQuery());
    case QM_EMPTY: empty_lists(); break;
    case 1068: case 1069: case 1070: case 1071: StartQueryOutput(message - 1068); break;
    case QM_START: start(); break;
    case QM_OUTPUT_RUN:
      activate(QO_RUN_COUNTS);
      qsend(QO_CONTROLLER, QM_RUN, a1, a2);
      deactivate(QO_RUN_COUNTS);
      break;
    case QM_CLOSE_SCREEN: {
      // The owner is read before message 305 goes to the desktop, because the ring is asked again
      // afterwards. The action bar is activated before the old owner is deactivated.
      const int owner = focus_ops.recent_ring_owner(0);
      qsend_int(DESKTOP_ID, 305);
      if (focus_ops.recent_ring_owner(0) == DESKTOP_ID) activate(QO_ACTION_BAR);
      if (owner) deactivate(owner);
      ShowQueryStatus();
      break;
    }
    default: return query_parent_class(object, message, a1, a2);
  }
  return mv_int(0);
}

}  // namespace qx
