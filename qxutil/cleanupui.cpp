// The clean-up screen's handlers: a file chosen, its .BAD report's duplicate groups walked one
// by one into the group list, any two records of a group side by side, one kept and the
// others deleted, a group skipped, or every group cleaned automatically; Finish tells what
// became of the report.
#include "qxutil/cleanupui.h"

#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/seqdev.h"
#include "qxfutil/cleanbad.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/mtext.h"
#include "qxutil/filelist.h"
#include "qxutil/modal.h"
#include "qxutil/msgbox.h"
#include "qxutil/proplist.h"
#include "qxutil/shellwin.h"
#include "qxutil/uisubs.h"
#include "ui/children.h"
#include "ui/ui_send.h"
#include "ui/util.h"

namespace qx {

namespace {

constexpr int MSG_ACTIVE = 1, MSG_CURRENT = 13, MSG_MAKE_CURRENT = 14, MSG_VALUE = 17;
constexpr int MSG_SET_VALUE = 18, MSG_COUNT = 21, MSG_SELECTED = 23, MSG_STATE = 35;
constexpr int MSG_IS_SELECTED = 37, MSG_SELECT = 38, MSG_PAINT = 49, MSG_CLOSE = 51;
constexpr int MSG_APPEND = 57, MSG_CLEAR = 59, MSG_TARGET = 62, MSG_SET_TARGET = 63;
constexpr int MSG_ACTIVATE = 117, MSG_DEACTIVATE = 119;
constexpr int MSG_CLEAR_STATUS = 342, MSG_STATUS = 364, MSG_OK = 1101, MSG_CANCEL = 1009;
constexpr int MSG_SKIP = 1200, MSG_DELETE_ALL = 1206, MSG_FILE_CHOSEN = 1495;
constexpr int MSG_NEXT_GROUP = 1496, MSG_FINISH = 1497;
constexpr int PROP_UNRESOLVED = 31, PROP_HAS_BAD = 32, PROP_PARTNER = 33;

OBJECT_T* work() { return mobj(OBJ_CLEANUPWORK); }
OBJECT_T* group_list() { return child(work(), 1); }
OBJECT_T* pane(int k) { return child(work(), k + 1); }

// The clean-up in progress: its file and its report.
struct CLEANUP_STATE_T {
  int file = 0;
  CHANNEL_T report;
};
CLEANUP_STATE_T state;

FILE_REF_T ref() { return file_ref(state.file); }

// Properties 31 and 32 of the work area, present only while a clean-up runs.
bool work_flag(int n) {
  OBJECT_T* w = work();
  return w && property_present(w, n) && property_get(w, n) != 0;
}
void set_work_flag(int n, bool on) {
  OBJECT_T* w = work();
  if (!w) return;
  property_add(w, n);
  property_set(w, n, on ? 1 : 0);
}
void drop_work_flag(int n) {
  OBJECT_T* w = work();
  if (w && property_present(w, n)) property_remove(w, n);
}

void status(int item, const std::string& text) {
  ask_text(mobj(OBJ_CLEANUPSTATUSLINE), MSG_STATUS, item, text.c_str());
}

void finish(bool quiet) { ask(mobj(OBJ_CLEANUP), MSG_FINISH, quiet ? 1 : 0); }

// The group's records in the group list, the first current and chosen.
void list_group(const std::vector<int32_t>& records) {
  OBJECT_T* list = group_list();
  ask(list, MSG_CLEAR);
  for (size_t i = 0; i < records.size(); ++i) {
    ask_text(list, MSG_APPEND, 0, std::to_string(records[i]).c_str());
    ask(list, MSG_SET_TARGET, int(i), records[i]);
  }
  ask(list, MSG_MAKE_CURRENT, 0);
  ask(list, MSG_SELECT, 0, 1);
}

// Loads the next group that can be shown into the group list; a group over the limit that
// the user had cleaned at once is passed, and the work goes on with the one after it.
void load_next_group() {
  std::vector<int32_t> records;
  int outcome;
  while ((outcome = next_group(ref(), &state.report, &records)) == NEXT_ENDED) {
  }
  if (outcome != NEXT_SHOWN) return finish(false);
  list_group(records);
  status(0, logical_name(ref()));
  status(3, std::to_string(records.size()));
}

// Record r in pane k (1 or 2): a line per field; a read that fails shows its error.
void record_to_pane(int k, int32_t r) {
  OBJECT_T* target = pane(k);
  if (r < 1 || !state.file || !target) return;  // -1 leaves the pane; 0 is no record
  std::vector<std::string> lines;
  if (show_record(ref(), r, &lines)) {
    runtime_error_box(1);
    return;
  }
  ask(target, MSG_CLEAR);
  for (const std::string& line : lines) add_line(target, line);
  ask(target, MSG_PAINT);
}

int32_t list_record(OBJECT_T* list, int item) { return item < 0 ? -1 : ask(list, MSG_TARGET, item); }

void file_chosen(int n) {
  FILE_REF_T chosen = file_ref(n);
  if (file_in_use(chosen)) {
    info_box(24611, "ss", {FORMAT_ARG_T::of("cleanup"), FORMAT_ARG_T::of(logical_name(chosen))});
    return;
  }
  channel_reset(&state.report);
  bool has_bad = false;
  int result = open_cleanup(chosen, &state.report, &has_bad);
  if (result == CLEAN_READY) {
    state.file = n;
    set_work_flag(PROP_HAS_BAD, has_bad);
    set_work_flag(PROP_UNRESOLVED, false);
    activate_object(work());
    ask(work(), MSG_NEXT_GROUP);
  } else if (result == CLEAN_NO_DUPLICATES) {
    error_box(20598, "s", {FORMAT_ARG_T::of(logical_name(chosen))});
  } else if (result == CLEAN_NO_REPORT) {
    error_box(16412, "s", {FORMAT_ARG_T::of(root_name(chosen))});
  }
}

void finish_action(bool quiet) {
  if (!state.file) return;
  FILE_REF_T r = ref();
  const std::string logical = logical_name(r);
  const bool has_bad = work_flag(PROP_HAS_BAD), unresolved = work_flag(PROP_UNRESOLVED);
  int text = finish_cleanup(r, &state.report, unresolved, has_bad);
  state.file = 0;
  if (!quiet) {
    if (text == 16459) info_box(text, "s", {FORMAT_ARG_T::of(logical.c_str())});
    else error_box(text, "s", {FORMAT_ARG_T::of(logical.c_str())});
  }
  drop_work_flag(PROP_UNRESOLVED);
  drop_work_flag(PROP_HAS_BAD);
  ask(work(), MSG_DEACTIVATE);
  ask(mobj(OBJ_CLEANUPSTATUSLINE), MSG_CLEAR_STATUS);
}

}  // namespace

int cleanup_file() { return state.file; }

MsgValue CLEANUP(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_ACTIVATE: {
      // The file choice opens with the screen. The screen takes the focus back whenever the
      // file choice or the work area closes: opening it again then would trap the focus in
      // the file choice, and a chosen file could never be worked on.
      const bool opening = !ask(o, MSG_ACTIVE);
      MsgValue r = SCREEN_BASE(CLEANUP, o, m, a1, a2);
      if (opening) activate_object(mobj(OBJ_CLEANUPSELFILE));
      return r;
    }
    case 1006:
      ask(o, MSG_DEACTIVATE);
      return answer(0);
    case MSG_DEACTIVATE:
      // Leaving the screen in the middle leaves the report as it is, quietly.
      if (state.file) {
        set_work_flag(PROP_UNRESOLVED, true);
        finish_action(true);
      }
      return SCREEN_BASE(CLEANUP, o, m, a1, a2);
    case MSG_CANCEL:
      // Without a clean-up running there is nothing to keep: the screen closes.
      if (!state.file) return SCREEN_BASE(CLEANUP, o, m, a1, a2);
      if (question_box(12324) == MSG_OK) {
        set_work_flag(PROP_UNRESOLVED, true);
        finish_action(false);
      }
      return answer(0);
    case MSG_DELETE_ALL:
      if (state.file) {
        delete_all_duplicates(ref(), &state.report);
        finish_action(false);
      }
      return answer(0);
    case 1373:
      if (run_shell_command("", 24608)) error_box(20565);
      return answer(0);
    case 1486:
      return answer(20599);
    case MSG_FILE_CHOSEN:
      file_chosen(arg(a1));
      return answer(0);
    case MSG_FINISH:
      finish_action(arg(a1) != 0);
      return answer(0);
    default:
      return SCREEN_BASE(CLEANUP, o, m, a1, a2);
  }
}

MsgValue CLEANUPACTIONBAR(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m != 1494) return ui_pass_to_parent(CLEANUPACTIONBAR, o, m, a1, a2);
  // Item 0 chooses a file; the others work on the running clean-up.
  OBJECT_T* pd = mobj(OBJ_CLEANUPOPTIONSPD);
  const int inactive = ask(work(), MSG_ACTIVE) ? 0 : 1;
  for (int i = ask(pd, MSG_COUNT) - 1; i >= 0; --i) ask(pd, MSG_STATE, i, i == 0 ? 0 : inactive);
  ask(pd, MSG_PAINT);
  return answer(0);
}

MsgValue CLEANUPSELFILE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  OBJECT_T* list = child(o, 1);
  switch (m) {
    case MSG_ACTIVATE: {
      MsgValue r = CLIENT_BASE(CLEANUPSELFILE, o, m, a1, a2);
      if (fill_list(list, 5, 0) == 0) {
        ask_text(list, MSG_APPEND, 0, maint_text(8224));
        ask(list, MSG_STATE, 0, 1);
      }
      return r;
    }
    case MSG_OK: {
      int at = ask(list, MSG_CURRENT);
      int n = at >= 0 && at < ask(list, MSG_COUNT) && ask(list, 36, at) == 0 ? ask(list, MSG_TARGET, at) : 0;
      ask(list, MSG_CLEAR);
      ask(o, MSG_CLOSE);
      if (n > 0) ask(mobj(OBJ_CLEANUP), MSG_FILE_CHOSEN, n);
      return answer(0);
    }
    case MSG_DEACTIVATE:
      ask(list, MSG_CLEAR);
      return CLIENT_BASE(CLEANUPSELFILE, o, m, a1, a2);
    case MSG_CANCEL:
      ask(list, MSG_CLEAR);
      ask(o, MSG_CLOSE);
      return answer(0);
    default:
      return CLIENT_BASE(CLEANUPSELFILE, o, m, a1, a2);
  }
}

MsgValue CLEANUPSTATUSLINE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_CLEAR_STATUS:
      for (int i = 0; i < 4; ++i) ask_text(o, MSG_SET_VALUE, i, "");
      return answer(0);
    case MSG_STATUS: {
      int item = arg(a1);
      if (item < 0 || item > 3) return answer(0);
      std::string text;
      if (a2.kind == MV_TEXT && a2.text) text = a2.text;
      else text = std::to_string(arg(a2));
      ask_text(o, MSG_SET_VALUE, item, text.c_str());
      return answer(0);
    }
    default:
      return ui_pass_to_parent(CLEANUPSTATUSLINE, o, m, a1, a2);
  }
}

MsgValue CLEANUPWORK(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case 157: {
      MsgValue r = CLIENT_BASE(CLEANUPWORK, o, m, a1, a2);
      for (int k : {1, 2}) {
        OBJECT_T* p = pane(k);
        OBJECT_T* other = pane(3 - k);
        ask(p, MSG_CLEAR);
        if (p && other) {
          property_add(p, PROP_PARTNER);
          property_set(p, PROP_PARTNER, other->id);
        }
      }
      return r;
    }
    case MSG_STATUS:
      record_to_pane(1, arg(a1));
      record_to_pane(2, arg(a2));
      return answer(0);
    case MSG_OK: {
      if (!state.file) return answer(0);
      OBJECT_T* list = group_list();
      int keep_at = -1;
      for (int i = 0; i < ask(list, MSG_COUNT) && keep_at < 0; ++i)
        if (ask(list, MSG_IS_SELECTED, i)) keep_at = i;
      if (keep_at < 0) keep_at = ask(list, MSG_CURRENT);
      int32_t keep = list_record(list, keep_at);
      if (delete_group_except(ref(), &state.report, keep, true) == CLEAN_GROUP_DONE) ask(o, MSG_NEXT_GROUP);
      else finish(false);
      return answer(0);
    }
    case MSG_SKIP:
      if (!state.file) return answer(0);
      skip_group(&state.report, ref());
      set_work_flag(PROP_UNRESOLVED, true);
      ask(o, MSG_NEXT_GROUP);
      return answer(0);
    case MSG_NEXT_GROUP:
      if (state.file) load_next_group();
      return answer(0);
    default:
      return CLIENT_BASE(CLEANUPWORK, o, m, a1, a2);
  }
}

MsgValue CLEANUPWORKLIST(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  MsgValue r = ui_pass_to_parent(CLEANUPWORKLIST, o, m, a1, a2);
  if (m == MSG_MAKE_CURRENT) {
    int32_t rec = list_record(o, ask(o, MSG_CURRENT));
    if (rec < 1) return r;
    ask(work(), MSG_STATUS, -1, rec);
    status(2, std::to_string(rec));
  } else if (m == MSG_SELECT && a2.integer) {
    int32_t rec = list_record(o, arg(a1));
    if (rec < 1) return r;
    ask(work(), MSG_STATUS, rec, -1);
    status(1, std::to_string(rec));
  }
  return r;
}

}  // namespace qx
