// The convert and recompress dialogs: the files chosen in the file list shown in the dialog's
// list, a work directory or in place, the directory checked by creating a probe file in it,
// and OK running the conversion or the recompression over the chosen files.
#include "qxutil/convdlg.h"

#include <map>

#include "lib/errstat.h"
#include "platform/envtab.h"
#include "platform/files.h"
#include "platform/plat.h"
#include "qxfutil/convert.h"
#include "qxfutil/mtext.h"
#include "qxfutil/rebuild.h"
#include "qxfutil/wrthuff.h"
#include "qxutil/filelist.h"
#include "qxutil/modal.h"
#include "qxutil/msgbox.h"
#include "qxutil/shellwin.h"
#include "qxutil/uisubs.h"
#include "ui/children.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/util.h"

namespace qx {

namespace {

constexpr int MSG_IS_ACTIVE = 1, MSG_CURRENT = 13, MSG_MAKE_CURRENT = 14, MSG_SET_VALUE = 18, MSG_COUNT = 21;
constexpr int MSG_SHADE = 27, MSG_STATE = 35, MSG_STATE_OF = 36, MSG_IS_SELECTED = 37;
constexpr int MSG_SELECT = 38, MSG_TARGET = 62, MSG_ACTIVATE = 117, MSG_CHANGED_ITEM = 145;
constexpr int MSG_VALID = 146, MSG_OK = 1101, MSG_CANCEL = 1009, MSG_VALIDATE = 1157;
constexpr int MSG_CHECK = 1162, MSG_IN_PLACE = 1196, MSG_INTO_DIRECTORY = 1197;
constexpr int MSG_SET_DIRECTORY = 1198, MSG_DIRECTORY = 1199;

// The focus lies in the object or in one of its members.
bool holds_focus(OBJECT_T* o) {
  for (OBJECT_T* f = focus_object(); f; f = f->parent)
    if (f == o) return true;
  return false;
}

// The directory each field holds, by object id ("" = none).
std::map<int, std::string> directories;

// The work directory of the operation that runs.
std::string operation_directory;

int convert_one(FILE_REF_T ref, int) {
  return convert_file(ref, operation_directory.empty() ? nullptr : operation_directory.c_str());
}
int recompress_one(FILE_REF_T ref, int) {
  return recompress_file(ref, operation_directory.empty() ? nullptr : operation_directory.c_str());
}

// The dialog's list shows the file list's files, with its chosen files (or its current one)
// chosen.
void fill_from_file_list(OBJECT_T* o) {
  OBJECT_T* files = mobj(OBJ_FILELISTSELECT);
  fill_list(o, 3, 0);
  int count = ask(files, MSG_COUNT), chosen = 0;
  for (int i = 0; i < count; ++i) {
    if (!ask(files, MSG_IS_SELECTED, i)) continue;
    ++chosen;
    int n = ask(files, MSG_TARGET, i);
    for (int k = 0; k < ask(o, MSG_COUNT); ++k)
      if (ask(o, MSG_TARGET, k) == n) ask(o, MSG_SELECT, k, 1);
  }
  if (!chosen && count) {
    int n = ask(files, MSG_TARGET, ask(files, MSG_CURRENT));
    for (int k = 0; k < ask(o, MSG_COUNT); ++k)
      if (ask(o, MSG_TARGET, k) == n) {
        ask(o, MSG_SELECT, k, 1);
        ask(o, MSG_MAKE_CURRENT, k);
      }
  }
}

// The dialogs' shared part; `self` is the dialog's own handler.
MsgValue dialog_base(CLASS_HANDLER self, OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case 157: {
      MsgValue r = CLIENT_BASE(self, o, m, a1, a2);
      fill_from_file_list(o);
      return r;
    }
    case MSG_ACTIVATE: {
      // The list joins the focus ring with its dialog, so it is already active when the
      // dialog activates it: the client behaviour would only bring a window forward, and the
      // focus would stay behind in the file list. It is taken here instead.
      MsgValue r = ask(o, MSG_IS_ACTIVE) && !holds_focus(o) ? ui_pass_to_parent(self, o, m, a1, a2)
                                                             : CLIENT_BASE(self, o, m, a1, a2);
      ask(o, MSG_INTO_DIRECTORY);
      return r;
    }
    case MSG_CANCEL:
      return answer(MSG_CANCEL);
    case MSG_OK:
      for (int slot : {1, 2})
        if (ask(child(o, slot), MSG_VALIDATE)) {
          error_box(-1);
          return answer(0);
        }
      return answer(MSG_OK);
    case MSG_IN_PLACE:
      ask(child(o, 1), MSG_MAKE_CURRENT, 1);
      ask_text(child(o, 2), MSG_SET_DIRECTORY, 0, "");
      return answer(0);
    case MSG_INTO_DIRECTORY: {
      ask(child(o, 1), MSG_MAKE_CURRENT, 0);
      const char* value = plat::get_env(maint_text(8242));
      std::string dir = value ? value : "";
      if (!value) plat::current_directory(&dir);
      ask_text(child(o, 2), MSG_SET_DIRECTORY, 0, dir.c_str());
      return answer(0);
    }
    default:
      return CLIENT_BASE(self, o, m, a1, a2);
  }
}

// OK of either dialog: the work directory, or none, and the operation over the chosen files.
MsgValue run_dialog(CLASS_HANDLER self, OBJECT_T* o, int m, MsgValue a1, MsgValue a2,
                    const int texts[3], FILE_OPERATION operation) {
  MsgValue r = dialog_base(self, o, m, a1, a2);
  if (m != MSG_OK || r.integer != MSG_OK) return r;
  // The method chosen is the marked item of the choice, which need not be its current one.
  operation_directory.clear();
  if (ask(child(o, 1), MSG_IS_SELECTED, 0)) {
    MsgValue v = ui_send_message(child(o, 2), MSG_DIRECTORY, mv_int(0), mv_int(0));
    operation_directory = v.kind == MV_TEXT && v.text ? v.text : "";
  }
  apply_to_selection(o, 0, texts[0], texts[1], texts[2], operation, 0);
  operation_directory.clear();
  return r;
}

}  // namespace

std::string work_directory_value(const std::string& typed, const char* separator) {
  if (typed.empty()) return "";
  std::string dir = typed;
  char last = dir.back();
  if (last != '\\' && last != '/') dir += separator;
  return dir;
}

MsgValue FLCONVERTCLIENT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  static const int texts[3] = {24609, 24616, 24617};
  return run_dialog(FLCONVERTCLIENT, o, m, a1, a2, texts, convert_one);
}

MsgValue FLRECOMPRESSCLIENT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  static const int texts[3] = {20595, 24614, 24615};
  return run_dialog(FLRECOMPRESSCLIENT, o, m, a1, a2, texts, recompress_one);
}

MsgValue RESTRUCTUREMETHOD(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == MSG_VALIDATE) return answer(0);  // either choice is valid
  MsgValue r = ui_pass_to_parent(RESTRUCTUREMETHOD, o, m, a1, a2);
  // The item chosen is the one the parent class has just marked: a move by the arrow keys
  // chooses its new item before it becomes the current one.
  if (m == 197 && ask(o, MSG_STATE_OF, 0) == 0)
    ask(o->parent, ask(o, MSG_IS_SELECTED, 0) ? MSG_INTO_DIRECTORY : MSG_IN_PLACE);
  return r;
}

MsgValue RESTRUCTUREPATH(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_SET_DIRECTORY: {
      std::string typed = a1.kind == MV_TEXT && a1.text ? a1.text : a2.kind == MV_TEXT && a2.text ? a2.text : "";
      std::string dir = work_directory_value(typed, maint_text(8239));
      directories[o->id] = dir;
      ask_text(o, MSG_SET_VALUE, 0, dir.empty() ? maint_text(8224) : dir.c_str());
      ask(o, MSG_STATE, 0, dir.empty() ? 1 : 0);
      ask(o, MSG_SHADE, dir.empty() ? 1 : 0);
      return answer(0);
    }
    case MSG_DIRECTORY: {
      static std::string value;
      value = directories[o->id];
      return mv_text(value.c_str());
    }
    case MSG_CHECK:
      if (ask(o, MSG_VALIDATE)) error_box(-1);
      return answer(0);
    case MSG_VALIDATE: {
      if (!ask(o, MSG_CHANGED_ITEM, 0)) return answer(0);
      MsgValue v = ui_send_message(o, 17, mv_int(0), mv_int(0));
      std::string typed = v.kind == MV_TEXT && v.text ? v.text : "", dir;
      if (check_restructure_path(typed, &dir)) {
        clear_error();
        set_text(16394, mobj(OBJ_ERRORMESSAGETEXT), "s", {FORMAT_ARG_T::of(typed.c_str())});
        return answer(1);
      }
      clear_error();
      ask_text(o, MSG_SET_DIRECTORY, 0, dir.c_str());
      ask(o, MSG_VALID, 0, 0);
      return answer(0);
    }
    default:
      return ui_pass_to_parent(RESTRUCTUREPATH, o, m, a1, a2);
  }
}

}  // namespace qx
