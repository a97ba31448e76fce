// The frame: the action bar, its pull-down menus, the titles and the information box.
#include <string>

#include "lib/memalloc.h"
#include "qxquery/qctrl.h"
#include "qxquery/qui.h"
#include "ui/object.h"
#include "ui/uievent.h"

namespace qx {

namespace {

// Answers the messages of the action bar, its pull-down menus, the title and the information box,
// and hands what it does not deal with to the parent class. A pull-down ties itself to the bar by
// storing its own object id as the value of the bar's current item, and finds that item again by
// searching for the id. Choosing an entry toggles the bar first and delivers the entry's message
// afterwards. The help flag in query_controller is shared: while it is set the pull-downs ignore
// 1039, and 1233 on the bar clears it.
constexpr int KEY_ENTER_NUMBER = 257, KEY_LEFT_NUMBER = 260, KEY_RIGHT_NUMBER = 261,
              KEY_DOWN_NUMBER = 273;


// Works both ways. When the bar or a direct child has the focus, 117 goes to the object that 303
// names as the previous one; otherwise it goes to the bar. If the previous object is just the
// desktop or none, a focused child gets 119 instead and a focused bar gets nothing.
void toggle_bar(OBJECT_T* bar) {
  OBJECT_T* focus = focus_object();
  if (focus == bar || (focus && focus->parent == bar)) {
    const int previous = qsend_int(DESKTOP_ID, 303);
    if (previous == DESKTOP_ID || previous == NULL_OBJECT_ID) {
      if (focus != bar && focus) qsend_obj(focus, 119);
    } else {
      qsend_int(previous, 117);
    }
  } else {
    qsend_obj(bar, 117);
  }
}

}  // namespace

MsgValue ACTION_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 55:
      // Down is turned into Enter, so the parent class treats both keys alike on the bar.
      if (mv_long(a1) == KEY_DOWN_NUMBER) a1 = mv_int(KEY_ENTER_NUMBER);
      return query_parent_class(object, message, a1, a2);
    case 1055: toggle_bar(object); return mv_int(0);
    case 153:
      if (qsend_obj(object, 240) == object->id) {
        qsend_obj(object, 45);
        return mv_int(0);
      }
      toggle_bar(object);
      return mv_int(0);
    case 156:
      qsend_obj(object, 67, 1);
      qsend_obj(object, 112, 1);
      qsend_obj(object, 33, 1);
      return query_parent_class(object, message, a1, a2);
    case 259: {
      MsgValue r = query_parent_class(object, 259, a1, a2);
      query_parent_class(object, 253, a1, a2);
      return r;
    }
    case 285:
      broadcast_to_children(object, 119, 0, 0);
      return query_parent_class(object, message, a1, a2);
    case 1059:
      qsend_int(QO_QUERY_MENU, 117);
      // The focus is read after 117 has been sent, so 14 goes to whatever holds the focus by then.
      if (OBJECT_T* focus = focus_object()) qsend_obj(focus, 14, 5);
      return mv_int(0);
    case 1233:
      if (query_controller.help_flag) qsend_int(QO_HELP, 47);
      query_controller.help_flag = 0;
      return mv_int(0);
    default: return query_parent_class(object, message, a1, a2);
  }
}

MsgValue PULLDOWN_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 156: {
      MsgValue r = query_parent_class(object, message, a1, a2);
      qsend_obj(object, 6, 1, -2);
      qsend_obj(object, 67, 1);
      qsend_obj(object, 33, 1);
      object->word_a = 1038;
      object->word_b = 1039;
      // The bar's current item must be the one this menu belongs to, because 1038 searches the bar
      // for this id.
      set_item_value(QO_ACTION_BAR, current_item(QO_ACTION_BAR), object->id);
      return r;
    }
    case 117:
      qsend_obj(object, 279, QO_ACTION_BAR);
      return query_parent_class(object, message, a1, a2);
    case 1038: {
      const int n = item_count(QO_ACTION_BAR);
      for (int i = 0; i < n; ++i)
        if (item_value(QO_ACTION_BAR, i) == object->id) {
          qsend_int(QO_ACTION_BAR, 14, i);
          qsend_int(QO_ACTION_BAR, 38, i, 1);
          break;
        }
      return mv_int(0);
    }
    case 1039:
      if (!query_controller.help_flag) {
        qsend_int(QO_ACTION_BAR, 24, 0);
        qsend_obj(object, 51);
      }
      return mv_int(0);
    case 1047: {
      const int n = qsend_obj(object, 21);
      for (int i = 0; i < n; ++i) qsend_obj(object, 35, i, mv_long(a1) != 0);
      return mv_int(0);
    }
    case 55: {
      const int key = mv_long(a1);
      if (key == KEY_RIGHT_NUMBER) return query_parent_class(object, 53, mv_int(0), mv_int(0));
      if (key == KEY_LEFT_NUMBER) return query_parent_class(object, 54, mv_int(0), mv_int(0));
      if (key == KEY_ENTER_NUMBER) {
        const int c = qsend_obj(object, 13);
        if (c < 0 || qsend_obj(object, 36, c)) return mv_int(0);
        const int m = qsend_obj(object, 19, c);
        const int t = item_value(object->id, c);
        // The entry's message and value are read before this send, which can move the focus. A
        // value of 0 means the object that has the focus after the toggle; another value is the
        // target's id, and if that object is not live the result is 0.
        qsend_int(QO_ACTION_BAR, 1055);
        OBJECT_T* target = t ? live_object(t) : focus_object();
        return target ? query_send(target, m, mv_int(0), mv_int(0)) : mv_int(0);
      }
      return query_parent_class(object, message, a1, a2);
    }
    default: return query_parent_class(object, message, a1, a2);
  }
}

MsgValue CLIENT_TITLE(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  if (message == 156) {
    MsgValue r = query_parent_class(object, message, a1, a2);
    qsend_obj(object, 27, 1);
    qsend_obj(object, 41, 0, 1);
    return r;
  }
  return query_parent_class(object, message, a1, a2);
}

MsgValue ABOUT_CLASS(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 144: return mv_int(2);
    case 157:
      ShowQueryStatus();
      set_item_text(object->id, 1, std::to_string(tool_mem_available()));
      return mv_int(0);
    case 253:
      // A 253 with 3 in a1 goes on to the parent class; with other values it is answered here with
      // 0.
      if (mv_long(a1) == 3) return query_parent_class(object, message, a1, a2);
      return mv_int(0);
    case 1026: qsend_obj(object, 119); return mv_int(0);
    default: return query_parent_class(object, message, a1, a2);
  }
}

}  // namespace qx
