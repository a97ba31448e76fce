// QXMAINT's 61 objects for handler tests, built as its UI program builds them: every object a
// recorder of the texts and values it is given (boxes and windows that never run modally, so
// no test waits for a key), except those a test gives a real handler, base class and items.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "lib/uicolor.h"
#include "qxutil/menuwin.h"
#include "qxutil/modal.h"
#include "qxutil/shellwin.h"
#include "qxutil/uisubs.h"
#include "ui/handlers.h"
#include "ui/item.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/uihooks.h"
#include "ui/uiops.h"
#include "ui/util.h"

namespace qx::test {

// The texts (92) and item values (18) each recorder object received, by object id.
inline std::map<int, std::vector<std::string>>& recorded_lines() {
  static std::map<int, std::vector<std::string>> lines;
  return lines;
}
// Every text each object was given, also those a clear (59) took away again.
inline std::map<int, std::vector<std::string>>& recorded_history() {
  static std::map<int, std::vector<std::string>> lines;
  return lines;
}
inline std::map<int, std::map<int, std::string>>& recorded_values() {
  static std::map<int, std::map<int, std::string>> values;
  return values;
}

inline MsgValue RECORDER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  auto text = [](const MsgValue& v) { return std::string(v.kind == MV_TEXT && v.text ? v.text : ""); };
  switch (m) {
    case 92:  // the text is the first argument
      recorded_lines()[o->id].push_back(text(a1));
      recorded_history()[o->id].push_back(text(a1));
      return mv_int(0);
    case 59: recorded_lines()[o->id].clear(); return mv_int(0);
    case 18: recorded_values()[o->id][int(a1.integer)] = text(a2); return mv_int(0);
    case 124: return mv_int(1);  // its own runner: a modal run finds it inactive and returns
    case 337: case 204: case 219: return ui_pass_to_parent(RECORDER, o, m, a1, a2);
    default: return mv_int(0);
  }
}

// One object with its own handler: the base class, the parent object and its items.
struct TREE_NODE_T {
  CLASS_HANDLER handler;
  int base;
  OBJECT_T* parent = nullptr;
  std::vector<std::string> items = {};
};

class MaintTree {
 public:
  void build() {
    ui_hooks_defaults();
    ui_ops_defaults();
    ui_settings_defaults();
    ui_startup();
    create_desktop();
    recorded_lines().clear();
    recorded_values().clear();
    recorded_history().clear();
    recorder_class = create_class(RECORDER, 2, 0, 0, 0);
    for (int i = 0; i < MAINT_OBJECT_COUNT; ++i)
      maint_objects[i] = create_object(desktop_object(), 40, recorder_class, maint_object_names[i], -9999, 0, 0);
  }
  // Replaces object `o` by one of the node's class (its label kept).
  OBJECT_T* replace(MAINT_OBJECT o, const TREE_NODE_T& node) {
    return maint_objects[o] = make(maint_object_names[o], node);
  }
  OBJECT_T* make(const char* label, const TREE_NODE_T& node) {
    int cls = node.handler ? create_class(node.handler, node.base, 0, 0, 0) : node.base;
    OBJECT_T* parent = node.parent ? node.parent : desktop_object();
    OBJECT_T* o = create_object(parent, node.base == 2 ? 40 : 76, cls, label, -9999, 0, 0);
    if (!node.items.empty()) {
      MENU_OBJECT_T* m = reinterpret_cast<MENU_OBJECT_T*>(o);
      for (const std::string& t : node.items) insert_item(m, m->item_count, 0, t.c_str());
    }
    return o;
  }
  void release() {
    ui_shutdown();
    ui_release();
    ui_hooks_defaults();
    for (OBJECT_T*& o : maint_objects) o = nullptr;
  }
  static const std::vector<std::string>& lines(MAINT_OBJECT o) { return recorded_lines()[mobj(o)->id]; }
  static const std::vector<std::string>& history(MAINT_OBJECT o) { return recorded_history()[mobj(o)->id]; }
  static std::string value(MAINT_OBJECT o, int item) { return recorded_values()[mobj(o)->id][item]; }
  static std::vector<std::string> items(OBJECT_T* o) {
    std::vector<std::string> v;
    int n = ask(o, 21);
    for (int i = 0; i < n; ++i) {
      MsgValue t = ui_send_message(o, 17, mv_int(i), mv_int(0));
      v.push_back(t.kind == MV_TEXT && t.text ? t.text : "");
    }
    return v;
  }
  int recorder_class = 0;
};

}  // namespace qx::test
