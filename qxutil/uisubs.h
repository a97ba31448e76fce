// QXMAINT's view of its UI program's objects: the 61 objects the tool looks up by label at
// start-up, the lookup itself and the label setter.
#pragma once
#include "ui/object.h"

namespace qx {

// The objects in the order of their names (maint_object_names).
enum MAINT_OBJECT {
  OBJ_STATUSLINE, OBJ_EXITSTATUS, OBJ_EXITSTATUSTEXT, OBJ_EXITSTATUSBUTTONS, OBJ_PROMPT,
  OBJ_PROMPTMESSAGE, OBJ_ERRORMESSAGE, OBJ_ERRORMESSAGETEXT, OBJ_ERRORMESSAGEPROMPT,
  OBJ_STATUSMESSAGE, OBJ_STATUSMESSAGETEXT, OBJ_STATUSMESSAGEPROMPT, OBJ_STATUS, OBJ_STATUSTITLE,
  OBJ_STATUSTEXT, OBJ_STATUSBUTTONS, OBJ_PLEASEWAIT, OBJ_RUNTIMEERROR, OBJ_ABOUT, OBJ_ABOUTINFO,
  OBJ_HELP, OBJ_MAIN, OBJ_MAINHEADING, OBJ_MAINAREA, OBJ_GLOBALSYSTEMMENU, OBJ_MAINFILELISTPD,
  OBJ_MAINHELPPD, OBJ_FILELIST, OBJ_FILELISTMAINAREA, OBJ_FILELISTOPTIONPD, OBJ_FILELISTDBPD,
  OBJ_FILELISTSELECT, OBJ_FILELISTSELECTCLIENT, OBJ_FILELISTSTATUSLINE, OBJ_FILELISTEDIT,
  OBJ_FILELISTEDITTITLE, OBJ_FILELISTEDITFILENUMBER, OBJ_FILELISTEDITROOTNAME,
  OBJ_FILELISTEDITDISPLAYNAME, OBJ_FILELISTEDITVORNNAME, OBJ_FILELISTMOVE, OBJ_FILELISTMOVEINFO,
  OBJ_FLCONVERT, OBJ_FLRECOMPRESS, OBJ_SAVEDEFPROMPT, OBJ_SAVEDEFPROMPTWHAT,
  OBJ_SAVEDEFPROMPTDESTINATION, OBJ_SAVEDEFPROMPTDIRECTORY, OBJ_SAVEDEFPROMPTPAGEINFO,
  OBJ_RESTRUCTURESTATUS, OBJ_REINDEX, OBJ_REINDEXCLIENT, OBJ_REINDEXMAINAREA,
  OBJ_REINDEXOPTIONSPD, OBJ_REINDEXFILES, OBJ_REINDEXSTATUSLINE, OBJ_CLEANUP, OBJ_CLEANUPSELFILE,
  OBJ_CLEANUPWORK, OBJ_CLEANUPOPTIONSPD, OBJ_CLEANUPSTATUSLINE,
  MAINT_OBJECT_COUNT
};

extern const char* const maint_object_names[MAINT_OBJECT_COUNT];
extern OBJECT_T* maint_objects[MAINT_OBJECT_COUNT];
inline OBJECT_T* mobj(MAINT_OBJECT o) { return maint_objects[o]; }

// The object of ids 1..highest whose label is `name` (exact); none is the internal error
// "uisubs : 312 ( i <= obj_num )".
OBJECT_T* find_ui_object(const char* name);

// Replaces the object's label by a copy of `text`; no memory is the internal error
// "uisubs : 85 ( obj->label != 0L )".
void set_object_label(OBJECT_T* object, const char* text);

// The next live child of the object at or after slot *cursor, null when none is left (the
// object system answers the DESKTOP there, which is never a child).
OBJECT_T* next_child(OBJECT_T* object, int* cursor);

// Looks every one of the 61 objects up.
void find_maint_objects();

// Binds key to message m sent to `target` (an object id): the binding is resolved from the
// start, so that the load's retry of waiting references never reads the id as a list.
void bind_key_to(OBJECT_T* object, int key, int m, int target);

}  // namespace qx
