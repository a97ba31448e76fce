// The file-list screen's handlers and actions: list lines by layout, the selection loop with
// its progress and exit-status windows, new, edit, move and remove of entries with the checks
// of the dialog's fields, check definitions, and print or save definitions.
#include "qxutil/filelist.h"

#include <cstdlib>
#include <vector>
#include <string>

#include "lib/errstat.h"
#include "lib/fname.h"
#include "lib/isam/filetab.h"
#include "platform/files.h"
#include "qxfutil/defrept.h"
#include "qxfutil/delfiles.h"
#include "qxfutil/mtext.h"
#include "qxsort/iload.h"
#include "qxutil/flaction.h"
#include "qxutil/flnames.h"
#include "qxutil/modal.h"
#include "qxutil/msgbox.h"
#include "qxutil/shellwin.h"
#include "qxutil/uisubs.h"
#include "ui/ui_send.h"
#include "ui/util.h"

namespace qx {

namespace {

constexpr int MSG_VALUE = 17, MSG_SET_VALUE = 18, MSG_CURRENT = 13, MSG_MAKE_CURRENT = 14;
constexpr int MSG_COUNT = 21, MSG_SELECTED = 23, MSG_SELECT_ALL = 24, MSG_STATE = 35, MSG_STATE_OF = 36;
constexpr int MSG_IS_SELECTED = 37, MSG_SELECT = 38, MSG_INSERT = 56, MSG_APPEND = 57, MSG_DELETE = 58;
constexpr int MSG_CLEAR = 59, MSG_TARGET = 62, MSG_SET_TARGET = 63, MSG_CHANGED = 100, MSG_UNCHANGED = 101;
constexpr int MSG_OK = 1101, MSG_CANCEL = 1009, MSG_VALIDATE = 1157, MSG_LEAVE_FIELD = 1015;
constexpr int LINE_LIMIT = 50;

using ARG = FORMAT_ARG_T;

// Returns the text of item n as a copy. A null object or an answer that is not text gives "", so a
// caller cannot tell these from an empty field.
std::string item_text(OBJECT_T* o, int n) {
  if (!o) return "";
  MsgValue v = ui_send_message(o, MSG_VALUE, mv_int(n), mv_int(0));
  return v.kind == MV_TEXT && v.text ? v.text : "";
}

void set_item_text(OBJECT_T* o, int n, const std::string& text) { ask_text(o, MSG_SET_VALUE, n, text.c_str()); }

OBJECT_T* select_list() { return mobj(OBJ_FILELISTSELECT); }

// A line's target is the file number that fill_list and update_line attach to it, so this gives
// the file of the current line whatever text the line shows.
int current_file() {
  OBJECT_T* list = select_list();
  return ask(list, MSG_TARGET, ask(list, MSG_CURRENT));
}

// Selected lines are enough by themselves. Without any, the current line stands in for them,
// provided the list is not empty and that line's state is 0; fill_list gives lines of loaded files
// state 1.
bool selection_usable() {
  OBJECT_T* list = select_list();
  if (ask(list, MSG_SELECTED) > 0) return true;
  return ask(list, MSG_COUNT) > 0 && ask(list, MSG_STATE_OF, ask(list, MSG_CURRENT)) == 0;
}

void refresh_status() { ask(mobj(OBJ_FILELISTSTATUSLINE), 364); }

// The error text that a field's check put into the error box during validation (0: none, as
// after a question that the user answered).
int validation_text = 0;

// Message 1157 through the dialog: each child is asked in turn; the first that refuses (a
// non-zero answer other than the message's own number, which means nobody answered it) is
// returned, after the error box has shown the text its check prepared.
OBJECT_T* dialog_refuses(OBJECT_T* dialog) {
  int cursor = 0;
  while (OBJECT_T* child = next_child(dialog, &cursor)) {
    // Reset before each child, so that a text prepared by an earlier field is not shown for a
    // later one that refuses without a text.
    validation_text = 0;
    int32_t got = ask(child, MSG_VALIDATE);
    if (got != 0 && got != MSG_VALIDATE) {
      // A refusal that leaves validation_text at 0 comes from a question the user has just
      // answered, and a second box would only repeat it.
      if (validation_text) error_box(-1);
      return child;
    }
  }
  return nullptr;
}

// The root part of a name: no directory, no extension.
std::string root_part(const std::string& name) {
  FILE_NAME_PARTS_T parts;
  split_file_name(name.c_str(), &parts);
  return parts.root;
}

int remove_one(FILE_REF_T ref, int with_files);

}  // namespace

// The number's text is brought to exactly five characters, by padding or cutting, so that the
// names line up. With the limit of 50 this leaves 45 characters for the name. A null display gives
// the number column alone.
std::string list_line(int n, const char* display) {
  std::string line = maint_format(8213, "d", {ARG::of(int64_t(n))});
  line.resize(5, ' ');
  line += display ? display : "";
  if (line.size() > size_t(LINE_LIMIT)) line.resize(LINE_LIMIT);
  return line;
}

// Files go in by ascending number, an order that update_line relies on. Layout 3 shows number and
// name and marks loaded files; layout 5 shows names only and leaves loaded files out. The return
// value is the number of lines, 0 when there was nothing to list.
int fill_list(OBJECT_T* list, int layout, int flags) {
  ask(list, MSG_CLEAR);
  int lines = 0;
  for (int n = 1; n <= DD_LIST_FILES; ++n) {
    if (!lpDDFiles[n]) continue;
    bool loaded = test_status(file_ref(n), ST_LOADED);
    if (layout == 5 && loaded) continue;
    std::string text = layout == 3 ? list_line(n, display_name(file_ref(n))) : display_name(file_ref(n));
    ask_text(list, MSG_APPEND, flags, text.c_str());
    // State 1 marks the line of a loaded file as not available. selection_usable and
    // check_definitions read this state back to pass over it.
    if (layout == 3) ask(list, MSG_STATE, lines, loaded ? 1 : 0);
    // The list was cleared above and skipped files do not count, so the counter is also the index
    // of the line just appended. The target ties the line to its file, since index and number
    // differ as soon as the table has a gap.
    ask(list, MSG_SET_TARGET, lines, n);
    ++lines;
  }
  if (lines) ask(list, MSG_MAKE_CURRENT, 0);
  return lines;
}

// Adds, replaces or, with a null display, removes the line of file n, keeping the lines in
// ascending order of number. Each line needs its target set for the search to work.
void update_line(OBJECT_T* list, int n, const char* display) {
  // The place starts at the end and moves to the first line whose number is not below n. With
  // files 2, 5 and 9 listed, 7 gets place 2, before 9; 5 gets place 1 and is found present; 12
  // keeps place 3 and is appended.
  int count = ask(list, MSG_COUNT), at = count;
  for (int i = 0; i < count; ++i) {
    int t = ask(list, MSG_TARGET, i);
    if (t >= n) {
      at = i;
      break;
    }
  }
  bool present = at < count && ask(list, MSG_TARGET, at) == n;
  if (!display) {
    if (present) ask(list, MSG_DELETE, at);
  } else {
    // A present line is replaced by deleting it and inserting a new one at the same place. The
    // count is asked again afterwards because the deletion may have made that place the end of the
    // list.
    if (present) ask(list, MSG_DELETE, at);
    std::string text = list_line(n, display);
    // 56 takes the place in its high word and the item's message in its low word.
    if (at < ask(list, MSG_COUNT)) ask_text(list, MSG_INSERT, at << 16, text.c_str());
    else ask_text(list, MSG_APPEND, 0, text.c_str());
    // The target goes with the line, so a newly inserted one has to be given its file number
    // again.
    ask(list, MSG_SET_TARGET, at, n);
  }
  // The line at the changed place becomes current. If the last line was removed, that place is now
  // one past the end and the new last line is taken; an emptied list gets no current line.
  if (ask(list, MSG_COUNT)) ask(list, MSG_MAKE_CURRENT, at < ask(list, MSG_COUNT) ? at : ask(list, MSG_COUNT) - 1);
}

// Runs operation over the chosen files, with one result line for each file worked on. A question
// of 0 starts without asking. progress, done and failed are text numbers, each given the file's
// logical name; argument is passed on unchanged, and a non-zero result from operation counts as
// failure.
void apply_to_selection(OBJECT_T* list, int question, int progress, int done, int failed,
                        FILE_OPERATION operation, int argument) {
  // The files of the selected lines (or of the current line), taken before the first one is
  // worked on: removing a line moves the lines after it and the list keeps no selection
  // across that.
  std::vector<int> files;
  int count = ask(list, MSG_COUNT);
  for (int i = 0; i < count; ++i)
    if (ask(list, MSG_IS_SELECTED, i)) files.push_back(ask(list, MSG_TARGET, i));
  if (files.empty()) {
    int current = ask(list, MSG_CURRENT);
    // An empty list, or one without a current line, ends here before any question or window
    // appears.
    if (current < 0 || current >= count) return;
    files.push_back(ask(list, MSG_TARGET, current));
  }
  if (question && question_box(question) != MSG_OK) return;
  exit_status_open();
  progress_open(8214);
  for (size_t k = 0; k < files.size(); ++k) {
    int n = files[k];
    // Copied before the operation runs, because the result line below still needs the name after
    // the operation may have removed the entry.
    std::string logical = logical_name(file_ref(n));
    progress_text(progress, "s", {ARG::of(logical.c_str())});
    // The line is looked up by file number, not by its old index, because removals of earlier
    // files may have shifted it. It is deselected before the operation, so a file that fails loses
    // its mark too.
    for (int i = 0; i < ask(list, MSG_COUNT); ++i)
      if (ask(list, MSG_TARGET, i) == n) ask(list, MSG_SELECT, i, 0);
    int result = operation(file_ref(n), argument);
    // A failure without a pending error gets only its result line. The error is cleared next, so
    // that it cannot be reported against the following file.
    if (result && error_pending()) error_line(error_number(), mobj(OBJ_EXITSTATUSTEXT));
    clear_error();
    exit_status_line(result ? failed : done, logical.c_str());
    // A stop is noticed only between files: the operation in hand is completed, and after the last
    // file there is nothing left to stop.
    if (k + 1 < files.size() && progress_poll() == 1) break;
  }
  progress_close();
  if (ask(mobj(OBJ_EXITSTATUS), 1)) exit_status_show();
}

// Stores an entry in the file list, then in the table in memory, then on the screen, and returns 0
// on success. The number used throughout is the one next_free_number gives for ref; 0 means there
// is none.
int set_entry(FILE_REF_T ref, const char* root, const char* display, const char* logical) {
  int n = next_free_number(ref);
  if (!n) return 1;
  // Written first, so that a failed write leaves both the table and the displayed list as they
  // were.
  if (write_filelist_entry(n, root, display, logical)) {
    filelist_error_box();
    return 1;
  }
  if (!new_work_record(n)) return 1;
  SetFileRootName(file_ref(n), root);
  SetFileDisplayName(file_ref(n), display);
  SetFileVornName(file_ref(n), logical);
  update_line(select_list(), n, display);
  return 0;
}

namespace {

// The callback for delete_definition_files, which puts what it reports into the same exit status
// window as the results of apply_to_selection.
void exit_status_deleted(int text, const char* name) { exit_status_line(text, name); }

// The operation behind both kinds of removal. Files are deleted before the entry, so when that
// deletion fails the entry is still listed and the removal can be tried again.
int remove_one(FILE_REF_T ref, int with_files) {
  if (file_in_use(ref)) {
    set_error(8275);
    return 1;
  }
  if (with_files && delete_definition_files(ref, exit_status_deleted)) {
    // Makes sure that an error is pending, since apply_to_selection shows a reason only when there
    // is one.
    if (!error_pending()) set_error(4118);
    return 1;
  }
  if (remove_entry(ref.file)) return 1;
  update_line(select_list(), ref.file, nullptr);
  return 0;
}

// Returns 1 when the definition cannot be opened, 0 otherwise. Error 62 is not counted as a
// failure; print_definitions likewise treats it apart and lets the user decide whether to go on.
int check_one(FILE_REF_T ref) {
  open_definition(ref, false);
  bool failed = error_pending() && error_number() != 62;
  clear_error();
  // A failed open may have left no block, so the definition is released only if one is there.
  // Errors are cleared before and after, so that none carries over to the next file checked.
  if (open_file_block(ref.file)) release_definition(ref);
  clear_error();
  return failed ? 1 : 0;
}

}  // namespace

// The last argument reaches remove_one as with_files. The two cases also differ in their question,
// progress text and result texts.
void remove_entries(bool with_files) {
  if (with_files)
    apply_to_selection(select_list(), 12295, 16443, 24618, 24620, remove_one, 1);
  else
    apply_to_selection(select_list(), 12314, 20536, 24619, 24621, remove_one, 0);
}

// Reports its result through the selection: all marks are taken off, then each definition that
// failed is selected. If only the second of three lines fails, it alone is selected at the end,
// ready for an action on the selection.
void check_definitions() {
  OBJECT_T* list = select_list();
  ask(list, MSG_SELECT_ALL, 0);
  progress_open(8214);
  int count = ask(list, MSG_COUNT);
  for (int i = 0; i < count; ++i) {
    if (ask(list, MSG_STATE_OF, i)) continue;
    int n = ask(list, MSG_TARGET, i);
    progress_text(16425, "s", {ARG::of(logical_name(file_ref(n)))});
    // check_one's 1 or 0 serves directly as the select flag. A line left unselected has therefore
    // passed, or was skipped as unavailable, or was not reached before a stop.
    ask(list, MSG_SELECT, i, check_one(file_ref(n)));
    if (progress_poll() == 1) break;
  }
  progress_close();
  ask(list, MSG_MAKE_CURRENT, 0);
}

// Asks what to write and where, then takes the selected lines in turn, or the current line if none
// is selected. Each definition is opened, written as a report, an FD file or both, and released
// before the next.
void print_definitions() {
  OBJECT_T* what = mobj(OBJ_SAVEDEFPROMPTWHAT);
  ask(what, MSG_SELECT, 0, 1);
  ask(what, MSG_SELECT, 1, 1);
  int32_t answer_of = run_modal(mobj(OBJ_SAVEDEFPROMPT));
  if (answer_of == 1009 || answer_of == 1006) return;
  const bool to_files = ask(mobj(OBJ_SAVEDEFPROMPTDESTINATION), MSG_IS_SELECTED, 1) != 0;
  const int directory = ask(mobj(OBJ_SAVEDEFPROMPTDIRECTORY), MSG_CURRENT);
  const bool report = ask(what, MSG_IS_SELECTED, 0) != 0, fd = ask(what, MSG_IS_SELECTED, 1) != 0;
  // The page field counts only for printing; output to files passes 0. Text that is not a number
  // also gives 0.
  const int page = to_files ? 0 : std::atoi(item_text(mobj(OBJ_SAVEDEFPROMPTPAGEINFO), 0).c_str());
  OBJECT_T* list = select_list();
  int count = ask(list, MSG_COUNT), line = -1;
  for (int i = 0; i < count && line < 0; ++i)
    if (ask(list, MSG_IS_SELECTED, i)) line = i;
  bool only_current = line < 0;
  if (only_current) line = ask(list, MSG_CURRENT);
  progress_open(8214);
  bool stop = false, show_box = false;
  // The bounds also cover an empty list, where the current line taken above is no valid index.
  while (!stop && line >= 0 && line < count) {
    FILE_REF_T ref = file_ref(ask(list, MSG_TARGET, line));
    std::string logical = logical_name(ref);
    progress_text(24579, "s", {ARG::of(logical.c_str())});
    open_definition(ref, false);
    // Error 62 leaves the choice to the user: going on writes the definition all the same, while
    // 1009 ends the whole run, not just this file.
    if (error_number() == 62) {
      clear_error();
      if (question_box(12306, "s", {ARG::of(logical.c_str())}) == 1009) {
        release_definition(ref);
        break;
      }
    } else if (error_pending()) {
      // The message is only prepared here. It is shown once, after the loop, when the progress
      // window has been closed.
      set_text(20520, mobj(OBJ_ERRORMESSAGETEXT), "s", {ARG::of(logical.c_str())});
      stop = show_box = true;
    }
    if (!stop) {
      std::string dir;
      // Choice 0 takes the directory from a text, choice 1 the one where the definition's data
      // file lies, and any other leaves it empty, so that the names are relative to the current
      // directory.
      if (directory == 0) dir = maint_text(8195);
      else if (directory == 1) {
        std::string dat = def_dat_path(ref);
        // The separator is kept, so that a name can be appended directly: for "/data/CUST.DAT" the
        // cut is at 5 and the directory becomes "/data/". A path without a separator gives "".
        size_t cut = dat.find_last_of("/\\:");
        dir = cut == std::string::npos ? "" : dat.substr(0, cut + 1);
      }
      std::string root = root_part(root_name(ref) ? root_name(ref) : "");
      // Only the report can go to the printer, under the name held in text 8222. The FD file is
      // always written into the chosen directory.
      std::string def_name = to_files ? dir + root + ".DEF" : maint_text(8222);
      std::string fd_name = dir + logical + ".FD";
      if (report) {
        progress_text(20529);
        if (write_definition_report(ref, def_name.c_str(), page)) {
          set_text(16440, mobj(OBJ_ERRORMESSAGETEXT), "s", {ARG::of(logical.c_str())});
          stop = show_box = true;
        }
      }
      // An error left by the report keeps the FD file from being written.
      if (!error_pending() && fd) {
        progress_text(20530);
        if (write_fd_file(ref, fd_name.c_str())) {
          set_text(16470, mobj(OBJ_ERRORMESSAGETEXT), "s", {ARG::of(logical.c_str())});
          stop = show_box = true;
        }
      }
    }
    // The first error is set aside while the definition is released and then made pending again,
    // so that an error from the release can neither replace it nor be taken for a failure of the
    // next file.
    int kept = error_number();
    clear_error();
    release_definition(ref);
    clear_error();
    if (kept) set_error(kept);
    ask(list, MSG_SELECT, line, 0);
    if (only_current || progress_poll() == 1) break;
    // Searching only after the current line is enough, because this loop neither adds nor removes
    // lines and the indexes stay valid.
    int next = -1;
    for (int i = line + 1; i < count && next < 0; ++i)
      if (ask(list, MSG_IS_SELECTED, i)) next = i;
    line = next;
  }
  progress_close();
  if (show_box) error_box(-1);
}

// ---- handlers ----

MsgValue FILELIST(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case 117: {
      // The base activates the screen first; the main area and then the list's client follow, so
      // the list comes last in the sequence.
      MsgValue r = SCREEN_BASE(FILELIST, o, m, a1, a2);
      ask(mobj(OBJ_FILELISTMAINAREA), 117);
      ask(mobj(OBJ_FILELISTSELECTCLIENT), 117);
      return r;
    }
    case 1486:
      return answer(20501);
    case 1373:
      if (run_shell_command("", 24608)) error_box(20565);
      return answer(0);
    default:
      return SCREEN_BASE(FILELIST, o, m, a1, a2);
  }
}

MsgValue FILELISTMAINAREA(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == 1063 || m == 1485) {
    // State 1 makes a menu item unavailable. In the options menu only items 1 to 3 depend on a
    // usable selection; in the other menu everything but item 3 does.
    uint8_t states[50] = {};
    bool unusable = !selection_usable();
    if (m == 1063) {
      if (unusable) states[1] = states[2] = states[3] = 1;
    } else {
      for (uint8_t& s : states) s = unusable ? 1 : 0;
      states[3] = 0;
    }
    OBJECT_T* pd = mobj(m == 1063 ? OBJ_FILELISTOPTIONPD : OBJ_FILELISTDBPD);
    int count = ask(pd, MSG_COUNT);
    for (int i = count - 1; i >= 0; --i) ask(pd, MSG_STATE, i, i < 50 ? states[i] : 0);
    ask(pd, 49);
    return answer(0);
  }
  return MAINAREA_BASE(FILELISTMAINAREA, o, m, a1, a2);
}

MsgValue FILELISTSELECT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  // These commands work on the selected or current files and are quietly ignored when there is
  // none. A new entry (1005), selecting all (1185) and checking definitions (1144) are left out
  // because they need no selection.
  const bool needs = m == 1186 || m == 1034 || m == 1125 || m == 1039 || m == 1050 || m == 1093 ||
                     m == 1106 || m == 1470 || m == 1504 || m == 1507;
  if (needs && !selection_usable()) return answer(0);
  switch (m) {
    case 38: case 58: {
      // The parent makes the change first, so that the status line counts the selection as it is
      // afterwards.
      MsgValue r = ui_pass_to_parent(FILELISTSELECT, o, m, a1, a2);
      refresh_status();
      return r;
    }
    case 157:
      refresh_status();
      fill_list(o, 3, 0);
      return answer(0);
    case 1185: case 1186:
      ask(o, MSG_SELECT_ALL, m == 1185 ? 1 : 0);
      refresh_status();
      return answer(0);
    case 1034: remove_entries(true); return answer(0);
    case 1125: remove_entries(false); return answer(0);
    case 1144: check_definitions(); return answer(0);
    case 1106: print_definitions(); return answer(0);
    case 1005: case 1039: case 1093: {
      // The entry dialogs: a new entry, the current one edited, or moved.
      int n = m == 1005 ? 0 : current_file();
      if (m != 1005 && file_in_use(file_ref(n))) {
        info_box(24611, "ss", {ARG::of(m == 1039 ? "edit" : "move"), ARG::of(logical_name(file_ref(n)))});
        return answer(0);
      }
      if (m == 1093) {
        OBJECT_T* info = mobj(OBJ_FILELISTMOVEINFO);
        // Item 0 is the source number and item 1 the target, the same numbering that
        // GETFILENUMBERTOMOVE checks by.
        set_item_text(info, 0, std::to_string(n));
        set_item_text(info, 1, "");
        // The source is shown, not edited: the focus goes to the target.
        ask(info, MSG_STATE, 0, 1);
        ask(info, MSG_MAKE_CURRENT, 1);
        if (run_modal(mobj(OBJ_FILELISTMOVE)) != MSG_OK) return answer(0);
        int target = std::atoi(item_text(info, 1).c_str());
        if (target == n) {
          error_box(24577);
          return answer(0);
        }
        if (!new_work_record(target)) {
          runtime_error_box(1);
          return answer(0);
        }
        // Copies, so that the names do not depend on the source's record while the target's is
        // being written.
        std::string root = root_name(file_ref(n)), display = display_name(file_ref(n)),
                    logical = logical_name(file_ref(n));
        // The target is stored before the source is removed. Moving 7 to 12 writes entry 12 first,
        // and if that fails entry 7 is still there.
        if (set_entry(file_ref(target), root.c_str(), display.c_str(), logical.c_str())) return answer(0);
        update_line(o, n, nullptr);
        if (remove_entry(n)) filelist_error_box();
        return answer(0);
      }
      OBJECT_T* edit = mobj(OBJ_FILELISTEDIT);
      set_text(m == 1005 ? 8278 : 8277, mobj(OBJ_FILELISTEDITTITLE));
      int proposal = m == 1005 ? next_free_number(file_ref(0)) : n;
      clear_error();
      ask_text(mobj(OBJ_FILELISTEDITFILENUMBER), MSG_SET_VALUE, 0, std::to_string(proposal).c_str());
      // The number can be edited only for a new entry. This comes after the value is set because
      // GETFILENUMBER works out the item's state anew whenever it receives a value.
      ask(mobj(OBJ_FILELISTEDITFILENUMBER), MSG_STATE, 0, m == 1005 ? 0 : 1);
      ask_text(mobj(OBJ_FILELISTEDITROOTNAME), MSG_SET_VALUE, 0, m == 1005 ? "" : root_name(file_ref(n)));
      ask_text(mobj(OBJ_FILELISTEDITDISPLAYNAME), MSG_SET_VALUE, 0, m == 1005 ? "" : display_name(file_ref(n)));
      ask_text(mobj(OBJ_FILELISTEDITVORNNAME), MSG_SET_VALUE, 0, m == 1005 ? "" : logical_name(file_ref(n)));
      // The dialog runs again, from the field that refused, until it is left or accepted.
      int32_t result;
      OBJECT_T* start = edit;
      do {
        result = run_modal(start);
        start = result == MSG_OK ? dialog_refuses(edit) : nullptr;
      } while (start);
      if (result == MSG_OK) {
        int chosen = ask(mobj(OBJ_FILELISTEDITFILENUMBER), MSG_VALUE);
        std::string root = item_text(mobj(OBJ_FILELISTEDITROOTNAME), 0);
        std::string display = item_text(mobj(OBJ_FILELISTEDITDISPLAYNAME), 0);
        std::string logical = item_text(mobj(OBJ_FILELISTEDITVORNNAME), 0);
        if (display.empty()) display = root_part(root);
        // A non-zero return means that the name cannot be used; the root part of the file name
        // then takes its place.
        if (valid_logical_name(&logical)) logical = root_part(root);
        // Tested again here because GETFILENUMBER skips its check for a number that the user did
        // not change.
        if (chosen >= 1 && chosen <= DD_LIST_FILES && file_in_use(file_ref(chosen))) {
          info_box(24611, "ss", {ARG::of(m == 1005 ? "overwrite" : "edit"), ARG::of(logical_name(file_ref(chosen)))});
        } else if (chosen >= 1 && chosen <= DD_LIST_FILES && new_work_record(chosen)) {
          set_entry(file_ref(chosen), root.c_str(), display.c_str(), logical.c_str());
        }
      }
      ask(edit, 119);
      return answer(0);
    }
    case 1050: empty_files(o); return answer(0);
    case 1470: run_modal(mobj(OBJ_FLRECOMPRESS)); return answer(0);
    case 1504:
      if (question_box(12326) == MSG_OK) check_headers_action(o);
      return answer(0);
    case 1507: run_modal(mobj(OBJ_FLCONVERT)); return answer(0);
    default:
      return ui_pass_to_parent(FILELISTSELECT, o, m, a1, a2);
  }
}

MsgValue FILELISTSELECTCLIENT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == 1380) return answer(o->id);
  return CLIENT_BASE(FILELISTSELECTCLIENT, o, m, a1, a2);
}

MsgValue FILELISTSTATUSLINE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  // The count is asked from the list each time and not kept here, so any change to the selection
  // has to be followed by message 364.
  if (m == 364) {
    set_item_text(o, 0, std::to_string(ask(select_list(), MSG_SELECTED)));
    return answer(0);
  }
  return ui_pass_to_parent(FILELISTSTATUSLINE, o, m, a1, a2);
}

// Answers what the fields ask of their dialog: 1220 with 1 lets them be edited, 1223 and 1224 with
// 0 accept a display or logical name, and 1163 supplies the root name for defaults.
MsgValue FILELISTEDIT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case 1016: case 1223: case 1224: return answer(0);
    case 1220: return answer(1);
    case 1163: {
      // Static, so that the pointer in the answer stays valid after the return. The next 1163
      // overwrites it, which is why the callers copy the text at once.
      static std::string root;
      root = item_text(mobj(OBJ_FILELISTEDITROOTNAME), 0);
      return mv_text(root.c_str());
    }
    default: return CLIENT_BASE(FILELISTEDIT, o, m, a1, a2);
  }
}

namespace {

// A field's check on leaving it or validating the dialog: refusal keeps the focus there.
MsgValue field_check(CLASS_HANDLER self, OBJECT_T* o, int m, MsgValue a1, MsgValue a2,
                     bool (*check)(OBJECT_T*, int m)) {
  if (m != MSG_LEAVE_FIELD && m != MSG_VALIDATE) return ui_pass_to_parent(self, o, m, a1, a2);
  // Leaving an unchanged field needs no check, whereas validation of the dialog checks it
  // regardless.
  if (m == MSG_LEAVE_FIELD && !ask(o, MSG_CHANGED)) return answer(0);
  if (!check(o, m)) return answer(1);
  // An accepted value counts as unchanged, so leaving the field again does not repeat the check or
  // its question.
  ask(o, MSG_UNCHANGED);
  return answer(0);
}

bool check_number(OBJECT_T* o, int m) {
  int n = ask(o, MSG_VALUE);
  int text = 0;
  if (n < 1 || n > DD_LIST_FILES) text = 16455;
  else if (test_status(file_ref(n), ST_LOADED)) text = 16421;
  if (text) {
    set_text(text, mobj(OBJ_ERRORMESSAGETEXT), "ds", {ARG::of(int64_t(n)), ARG::of(logical_name(file_ref(n)))});
    // On leaving the field the message appears at once. During validation it is only noted, and
    // dialog_refuses shows it after the refusal, so the user sees it once.
    if (m != MSG_VALIDATE) error_box(-1);
    else validation_text = text;
    // The refused number is replaced by a free one, which gives the user a usable proposal to go
    // on from.
    set_item_text(o, 0, std::to_string(next_free_number(file_ref(0))));
    clear_error();
    return false;
  }
  // A number already in the table is allowed if the user agrees to overwrite it. Declining sets no
  // validation_text, so the field refuses without a further box.
  if (lpDDFiles[n] && question_box(12307, "ds", {ARG::of(int64_t(n)), ARG::of(logical_name(file_ref(n)))}) == 1009)
    return false;
  return true;
}

bool check_root(OBJECT_T* o, int m) {
  if (!item_text(o, 0).empty()) return true;
  if (m != MSG_VALIDATE) error_box(16397);
  else set_text(validation_text = 16397, mobj(OBJ_ERRORMESSAGETEXT));
  return false;
}

bool check_display(OBJECT_T* o, int) {
  std::string text = item_text(o, 0);
  if (text.empty()) {
    // An empty display name is filled from the root name, which the dialog supplies: "CUST.DAT"
    // there gives "CUST".
    MsgValue root = ui_send_message(o->parent, 1163, mv_int(0), mv_int(0));
    text = root_part(root.kind == MV_TEXT && root.text ? root.text : "");
    set_item_text(o, 0, text);
  }
  return ask_text(o->parent, 1223, 0, text.c_str()) == 0;
}

bool check_logical(OBJECT_T* o, int m) {
  std::string text = item_text(o, 0);
  if (text.empty()) {
    MsgValue root = ui_send_message(o->parent, 1163, mv_int(0), mv_int(0));
    std::string whole = root.kind == MV_TEXT && root.text ? root.text : "";
    if (!whole.empty()) text = root_part(whole);
    // A copy is tested because valid_logical_name takes its argument by pointer, and the root name
    // is still needed as typed.
    std::string probe = whole;
    if (whole.empty() || valid_logical_name(&probe)) ask_text(o->parent, 1366, 0, whole.c_str());
  }
  std::string full;
  if (valid_logical_name(&text) || can_create(text, ".FD", &full) == 4) {
    set_text(16483, mobj(OBJ_ERRORMESSAGETEXT));
    if (m != MSG_VALIDATE) error_box(-1);
    else validation_text = 16483;
    return false;
  }
  // The text is written back because it may have been filled in from the root name above, and the
  // dialog is then told the name the field now shows.
  set_item_text(o, 0, text);
  ask_text(o->parent, 1224, 0, text.c_str());
  return true;
}

}  // namespace

MsgValue GETFILENUMBER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == MSG_VALUE) {
    // The number in the field's text, read as the menu holds it.
    MsgValue text = ui_pass_to_parent(GETFILENUMBER, o, m, a1, a2);
    // Gives callers an integer instead of text. An empty or non-numeric field becomes 0, which
    // check_number refuses as below 1.
    return answer(text.kind == MV_TEXT && text.text ? std::atoi(text.text) : 0);
  }
  if (m == MSG_SET_VALUE) {
    MsgValue r = ui_pass_to_parent(GETFILENUMBER, o, m, a1, a2);
    ask(o, MSG_STATE, 0, ask(o->parent, 1220) == 0 ? 1 : 0);
    return r;
  }
  // The number is checked on leaving the field and on validation only when it was changed.
  if ((m == MSG_LEAVE_FIELD || m == MSG_VALIDATE) && !ask(o, MSG_CHANGED)) return answer(0);
  return field_check(GETFILENUMBER, o, m, a1, a2, check_number);
}

MsgValue GETROOTNAME(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == MSG_SET_VALUE) {
    MsgValue r = ui_pass_to_parent(GETROOTNAME, o, m, a1, a2);
    ask(o, MSG_STATE, 0, ask(o->parent, 1220) == 0 ? 1 : 0);
    return r;
  }
  // Leaving the field is not checked here, so the user may move on with an empty root name and is
  // stopped only when the dialog is validated.
  if (m == MSG_LEAVE_FIELD) return ui_pass_to_parent(GETROOTNAME, o, m, a1, a2);
  return field_check(GETROOTNAME, o, m, a1, a2, check_root);
}

MsgValue GETDISPLAYNAME(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == 259 && client_refuses_to_close()) return answer(0);
  if (m == MSG_LEAVE_FIELD || m == MSG_VALIDATE) {
    // Called for the default it fills in; its answer is not used, so this field does not hold up
    // the dialog.
    check_display(o, m);
    ask(o, MSG_UNCHANGED);
    return answer(0);
  }
  return ui_pass_to_parent(GETDISPLAYNAME, o, m, a1, a2);
}

MsgValue GETVORNNAME(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == 259 && client_refuses_to_close()) return answer(0);
  if (m == MSG_VALIDATE || (m == MSG_LEAVE_FIELD && ask(o, MSG_CHANGED))) {
    if (!check_logical(o, m)) return answer(1);
    ask(o, MSG_UNCHANGED);
    return answer(0);
  }
  return ui_pass_to_parent(GETVORNNAME, o, m, a1, a2);
}

// Brings the name to the extension DEF, so "CUST.DAT" becomes "CUST.DEF"; an empty field starts
// from the dialog's root name. Message 1308 leaves an unchanged name alone, while validation goes
// through every time.
MsgValue GETDEFNAME(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == 1308 || m == MSG_VALIDATE) {
    std::string text = item_text(o, 0);
    if (text.empty()) {
      MsgValue root = ui_send_message(o->parent, 1163, mv_int(0), mv_int(0));
      text = root.kind == MV_TEXT && root.text ? root.text : "";
    } else if (!ask(o, MSG_CHANGED) && m == 1308) {
      return answer(0);
    }
    char name[260];
    change_extension(text.c_str(), name, "DEF");
    set_item_text(o, 0, name);
    ask(o, MSG_UNCHANGED);
    // The file has to exist only on validation; 1308 merely completes the name.
    if (m == MSG_VALIDATE && !find_file_path(name)) {
      error_box(16413, "s", {ARG::of(name)});
      return answer(1);
    }
    return answer(0);
  }
  return ui_pass_to_parent(GETDEFNAME, o, m, a1, a2);
}

MsgValue GETFILENUMBERTOMOVE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  // Item 0 is the source and item 1 the target. Both must lie from 1 to DD_LIST_FILES and not be
  // in use. The source must also have an entry, while a target that has one needs the user's
  // consent to be overwritten.
  auto valid = [o](int item) {
    int n = std::atoi(item_text(o, item).c_str());
    if (n < 0 || n > DD_LIST_FILES) {
      error_box(24581, "d", {ARG::of(int64_t(n))});
      return false;
    }
    if (n == 0) {
      error_box(16455);
      return false;
    }
    if (file_in_use(file_ref(n))) {
      info_box(24611, "ss", {ARG::of(item == 0 ? "move" : "overwrite"), ARG::of(logical_name(file_ref(n)))});
      return false;
    }
    if (item == 0 && !lpDDFiles[n]) {
      error_box(20548, "d", {ARG::of(int64_t(n))});
      return false;
    }
    if (item == 1 && lpDDFiles[n] &&
        question_box(12322, "ds", {ARG::of(int64_t(n)), ARG::of(logical_name(file_ref(n)))}) == 1009)
      return false;
    return true;
  };
  switch (m) {
    case MSG_CANCEL: return answer(MSG_CANCEL);
    // The source is checked first and a refusal ends the check, so the user gets one message at a
    // time.
    case MSG_LEAVE_FIELD: return answer(valid(0) && valid(1) ? 0 : 1);
    case MSG_OK: return answer(valid(0) && valid(1) ? MSG_OK : 0);
    case MSG_VALIDATE: {
      // An argument of 0 means the current item, so the source field is checked this way when it
      // is current, not by its number.
      int item = a1.integer ? int(a1.integer) : ask(o, MSG_CURRENT);
      if (!valid(item)) return answer(1);
      ask(o, 146, item);
      return answer(0);
    }
    default: return ui_pass_to_parent(GETFILENUMBERTOMOVE, o, m, a1, a2);
  }
}

}  // namespace qx
