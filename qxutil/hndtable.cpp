// QXMAINT's handler-name table: the names its UI program's classes give and the handlers they
// bind, searched from the first entry to the end mark.
#include <cstring>

#include "qxutil/filelist.h"
#include "qxutil/savedef.h"
#include "qxutil/shellwin.h"
#include "ui/ui_send.h"

namespace qx {

namespace {

// The action bar, pull-down, button bar, modeless dialog and system menu keep the behaviour
// of the classes they derive from until their own handlers are written.
MsgValue DERIVED_ONLY(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  return send_to_parent_class(o, m, a1, a2);
}

}  // namespace

const MAINT_HANDLER_ENTRY_T maint_handler_table[] = {
    {"ACTIONBAR", DERIVED_ONLY},
    {"BUTTONHANDLER", DERIVED_ONLY},
    {"CLEANUP", PENDING_SCREEN},
    {"CLEANUPACTIONBAR", PENDING_SCREEN},
    {"CLEANUPSELFILE", PENDING_SCREEN},
    {"CLEANUPSTATUSLINE", PENDING_SCREEN},
    {"CLEANUPWORK", PENDING_SCREEN},
    {"CLEANUPWORKLIST", PENDING_SCREEN},
    {"CLIENT", CLIENT},
    {"DOUBLECLICKLIST", DOUBLECLICKLIST},
    {"FILELIST", FILELIST},
    {"FILELISTMAINAREA", FILELISTMAINAREA},
    {"FILELISTSELECT", FILELISTSELECT},
    {"FILELISTSELECTCLIENT", FILELISTSELECTCLIENT},
    {"FILELISTSTATUSLINE", FILELISTSTATUSLINE},
    {"FLRECOMPRESSCLIENT", PENDING_SCREEN},
    {"FLCONVERTCLIENT", PENDING_SCREEN},
    {"FILELISTEDIT", FILELISTEDIT},
    {"GETDEFNAME", GETDEFNAME},
    {"GETDISPLAYNAME", GETDISPLAYNAME},
    {"GETFILENUMBER", GETFILENUMBER},
    {"GETFILENUMBERTOMOVE", GETFILENUMBERTOMOVE},
    {"GETVORNNAME", GETVORNNAME},
    {"GETROOTNAME", GETROOTNAME},
    {"HELP_HANDLER", HELP_HANDLER},
    {"HELP_TEXT_HANDLER", HELP_HANDLER},
    {"MAIN", MAIN},
    {"MAINAREA", MAINAREA},
    {"MODELESS_HANDLER", DERIVED_ONLY},
    {"MOUSEFORWARD", MOUSEFORWARD},
    {"PULLDOWN", DERIVED_ONLY},
    {"REINDEX", PENDING_SCREEN},
    {"REINDEXCLIENT", PENDING_SCREEN},
    {"REINDEXFILES", PENDING_SCREEN},
    {"REINDEXFILESSCROLL", PENDING_SCREEN},
    {"REINDEXMAINAREA", PENDING_SCREEN},
    {"REINDEXSTATUSLINE", PENDING_SCREEN},
    {"RESTRUCTUREMETHOD", PENDING_SCREEN},
    {"RESTRUCTUREPATH", PENDING_SCREEN},
    {"SAVEDEFPROMPT", SAVEDEFPROMPT},
    {"SAVEDEFPROMPTDESTINATION", SAVEDEFPROMPTDESTINATION},
    {"SAVEDEFPROMPTPAGEINFO", SAVEDEFPROMPTPAGEINFO},
    {"SYSTEMMENUPD", DERIVED_ONLY},
    {"SYNCEDITOR", PENDING_SCREEN},
    {"TITLE", TITLE},
    {nullptr, NULL_HANDLER},
};

CLASS_HANDLER find_maint_handler(const char* name) {
  const MAINT_HANDLER_ENTRY_T* e = maint_handler_table;
  for (; e->name; ++e)
    if (std::strcmp(e->name, name) == 0) return e->handler;
  return e->handler;
}

}  // namespace qx
