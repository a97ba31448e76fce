// Steps 8 to 15 of the start-up: the objects looked up, the text windows told to keep their
// texts, the reindex list's class, the text slots, the window flags of the dialogs, the main
// window shown, and then the batch conversion or the event loop; and the work model's window
// hooks pointed at the tool's boxes and windows.
#include "lib/errstat.h"
#include "lib/screen.h"
#include "platform/console.h"
#include "qxfutil/convert.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/mtext.h"
#include "qxutil/modal.h"
#include "qxutil/msgbox.h"
#include "qxutil/qxmaint.h"
#include "qxutil/qxmopts.h"
#include "qxutil/proplist.h"
#include "qxutil/rstatus.h"
#include "qxutil/shellwin.h"
#include "qxutil/uisubs.h"
#include "ui/ui_class.h"
#include "ui/evloop.h"
#include "ui/ui_send.h"
#include "ui/util.h"

namespace qx {

namespace {

constexpr int MSG_KEEP_TEXT = 130;
constexpr int MSG_WINDOW_FLAGS = 1474;
constexpr int MSG_SET_VALUE = 18;
constexpr int MSG_ACTIVATE = 117;
constexpr int MSG_WRITE_CHANNEL = 141;
constexpr int MSG_REPAINT_ALL = 114;

MsgValue send(MAINT_OBJECT o, int m, MsgValue a1 = mv_int(0), MsgValue a2 = mv_int(0)) {
  return ui_send_message(mobj(o), m, a1, a2);
}

void exit_status_text_line(const std::string& line) { add_line(mobj(OBJ_EXITSTATUSTEXT), line); }

bool stop_requested() { return progress_poll() == 1; }

// A box about the work: the run-time error box while an error is pending, else the error box.
int work_box(int text, const char* argument, int) {
  BOX_ARGS args = {FORMAT_ARG_T::of(argument ? argument : "")};
  if (error_pending()) return runtime_error_box(0x7, text ? text : -1, "s", args);
  return error_box(text, "s", args);
}

void wait_box(bool show, int text, const char* program) {
  if (show) please_wait_show(text, "s", {FORMAT_ARG_T::of(program)});
  else please_wait_hide();
}

void child_console(bool give_back) {
  if (give_back) {
    console_restore();
    return;
  }
  console_prepare();
  plat::console_invalidate();
  ask_desktop(MSG_REPAINT_ALL, 1);
}

void task_window(int kind, const std::string& text) {
  if (kind == TASK_OPEN) progress_open_text(text);
  else if (kind == TASK_TEXT) progress_set_text(text);
  else progress_close();
}

void exit_status(int kind, const char* name) {
  if (kind == EXIT_OPEN) exit_status_open();
  else if (kind == EXIT_SHOW) exit_status_show();
  else ui_send_message(mobj(OBJ_EXITSTATUSTEXT), MSG_WRITE_CHANNEL, mv_text(name), mv_int(0));
}

int question(int text, long number, int) { return question_box(text, "d", {FORMAT_ARG_T::of(int64_t(number))}); }

}  // namespace

void connect_maint_hooks() {
  maint_hooks.progress = restructure_window;
  maint_hooks.cancelled = stop_requested;
  maint_hooks.error_box = work_box;
  maint_hooks.status_line = exit_status_text_line;
  maint_hooks.please_wait = wait_box;
  maint_hooks.console = child_console;
  maint_hooks.task_window = task_window;
  maint_hooks.exit_status = exit_status;
  maint_hooks.question = question;
}

// Option -C: the conversion of one file or of all, reported into qxmaint.log.
void run_batch_conversion(int file) { convert_files_batch(file, maint_options.in_place); }

void run_maint_screens() {
  property_misuse_hook = internal_error_box;
  find_maint_objects();
  connect_maint_hooks();
  for (MAINT_OBJECT o : {OBJ_EXITSTATUS, OBJ_PROMPTMESSAGE, OBJ_ERRORMESSAGETEXT, OBJ_STATUSTEXT,
                         OBJ_STATUSMESSAGETEXT})
    send(o, MSG_KEEP_TEXT);
  create_class(find_maint_handler("REINDEXFILESSCROLL"), 5, 0, 0, 0);
  fill_text_slots();
  for (MAINT_OBJECT o : {OBJ_FILELISTSELECTCLIENT, OBJ_REINDEXCLIENT, OBJ_ABOUT, OBJ_ERRORMESSAGE,
                         OBJ_EXITSTATUS, OBJ_PROMPT, OBJ_RUNTIMEERROR, OBJ_STATUSMESSAGE})
    send(o, MSG_WINDOW_FLAGS, mv_int(14));
  for (MAINT_OBJECT o : {OBJ_CLEANUPSELFILE, OBJ_SAVEDEFPROMPT, OBJ_FILELISTEDIT, OBJ_FILELISTMOVE,
                         OBJ_FLRECOMPRESS, OBJ_FLCONVERT})
    send(o, MSG_WINDOW_FLAGS, mv_int(12));
  send(OBJ_MAINHEADING, MSG_SET_VALUE, mv_int(0), mv_text(maint_text(24607)));
  send(OBJ_MAIN, MSG_ACTIVATE);
  send(OBJ_MAINAREA, MSG_ACTIVATE);
  send(OBJ_STATUSLINE, MSG_SET_VALUE, mv_int(0), mv_text(""));
  end_quiet_start();
  if (maint_options.convert) run_batch_conversion(maint_options.convert_file);
  else ui_event_loop();
}

}  // namespace qx
