// The keep, load and program-source screens: KEEP_HANDLER keeps the query under a name,
// KEEP_LOADER_HANDLER lists the main file's kept queries and loads one, SAVE_HANDLER writes
// the query as 4GL source. Each opens only when there is a query to keep or write, and the
// catalogue where it is needed.
#include <cstring>
#include <string>

#include "lib/fname.h"
#include "qxquery/qctrl.h"
#include "qxquery/qgen.h"
#include "qxquery/qrun.h"
#include "qxquery/qsubs.h"
#include "qxquery/qui.h"
#include "ui/focus.h"

namespace qx {

namespace {

bool have_fields() { return query_controller.field_list_count != 0; }

bool valid_name(const std::string& name) {
  return !name.empty() && valid_file_name(name.c_str());
}

int current_order_index() { return item_value(QO_ORDER_LIST, current_item(QO_ORDER_LIST)); }

void activate_if(OBJECT_T* object, bool allowed) {
  if (allowed) qsend_obj(object, 117);
}

// The screen and the printer are output names of their own: the source extension goes only
// onto a file name without one.
bool is_output_device(const std::string& name) { return name == "con:" || name == "lst:"; }

void write_program_source() {
  qsend_int(QO_CONTROLLER, QM_COLLECT, 0);
  std::string name = item_text(QO_SOURCE_NAME, 0);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.find('.') == std::string::npos && !is_output_device(name)) {
    const char* extension = query_ui.ui_text ? query_ui.ui_text(65) : nullptr;
    name += extension ? extension : "";
  }
  // On the screen the text goes into the output window, emptied first and closed after, as a
  // screen run does.
  const bool on_screen = name == "con:";
  if (on_screen) qsend_int(QO_OUTPUT, 59);
  GenerateProgram(current_item(QO_SOURCE_FORM), name.c_str(), query_controller.main_file,
                  current_order_index());
  if (on_screen) qsend_int(QO_OUTPUT, 119);
  FreeQueryTables();
  ShowQueryError();
  ShowQueryStatus();
}

// The OK buttons' rules: a query name and a valid definition file name; a valid program-source
// name. Each button is disabled while its rule fails.
bool check_keep_names() {
  const bool ok =
      !item_text(QO_KEEP_ENTRIES, 0).empty() && valid_name(item_text(QO_KEEP_ENTRIES, 1));
  qsend_int(QO_KEEP_OK, 35, 0, !ok);
  return ok;
}
bool check_source_name() {
  const bool ok = valid_name(item_text(QO_SOURCE_NAME, 0));
  qsend_int(QO_SOURCE_OK, 35, 0, !ok);
  return ok;
}

}  // namespace

MsgValue SAVE_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 157: return mv_int(have_fields() ? 0 : 1);
    case 1027: qsend_obj(object, 119); return mv_int(0);
    case 1028:
      // An entry left without Enter has not had its rule applied: a name that fails it
      // writes nothing.
      if (!check_source_name()) return mv_int(0);
      qsend_obj(object, 1027);
      write_program_source();
      return mv_int(0);
    case 1232: activate_if(object, have_fields()); return mv_int(0);
    case 1235: check_source_name(); return mv_int(0);
    default: return query_parent_class(object, message, a1, a2);
  }
}

MsgValue KEEP_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  const bool allowed = have_fields() && query_controller.catalogue_present;
  switch (message) {
    case 157: {
      if (!allowed) return mv_int(1);
      const bool loaded = query_controller.loaded_record != 0;
      qsend_int(QO_KEEP_REPLACE, 35, 0, !loaded);
      qsend_int(QO_KEEP_REPLACE, 38, 0, loaded);
      ShowQueryStatus();
      return mv_int(0);
    }
    case 1027: qsend_obj(object, 119); return mv_int(0);
    case 1028:
      // As on the program-source screen: names that fail the OK rule keep nothing.
      if (!check_keep_names()) return mv_int(0);
      if (qsend_int(QO_CONTROLLER, QM_KEEP) != 0) qsend_obj(object, 1027);
      ShowQueryStatus();
      return mv_int(0);
    case 1232: activate_if(object, allowed); return mv_int(0);
    case 1235: check_keep_names(); return mv_int(0);
    default: return query_parent_class(object, message, a1, a2);
  }
}

MsgValue KEEP_LOADER_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 157:
      if (!query_controller.catalogue_present) return mv_int(1);
      ListKeptQueries();
      return mv_int(0);
    case 1042:
      if (LoadKeptQuery()) qsend_obj(object, 1066);
      return mv_int(0);
    case 1066:
      qsend_obj(object, 119);
      if (const int owner = focus_ops.recent_ring_owner(0)) qsend_int(owner, 214);
      qsend_int(QO_KEPT_LIST, 59);
      ShowQueryStatus();
      return mv_int(0);
    case 1232: activate_if(object, query_controller.catalogue_present != 0); return mv_int(0);
    default: return query_parent_class(object, message, a1, a2);
  }
}

}  // namespace qx
