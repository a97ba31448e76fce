// Steps 8 to 15 of the start-up: the objects looked up, the text windows told to keep their
// texts, the reindex list's class, the text slots, the window flags of the dialogs, the main
// window shown, and then the batch conversion or the event loop.
#include "lib/errstat.h"
#include "qxfutil/mtext.h"
#include "qxutil/qxmaint.h"
#include "qxutil/qxmopts.h"
#include "qxutil/proplist.h"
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

MsgValue send(MAINT_OBJECT o, int m, MsgValue a1 = mv_int(0), MsgValue a2 = mv_int(0)) {
  return ui_send_message(mobj(o), m, a1, a2);
}

}  // namespace

// The batch conversion of -C belongs to the file operations that build on this frame; until
// they are there it reports that it cannot run.
void run_batch_conversion(int file) {
  (void)file;
  set_error(53);
  show_error();
}

void run_maint_screens() {
  property_misuse_hook = internal_error_box;
  find_maint_objects();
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
