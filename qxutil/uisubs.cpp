// The lookups of the tool's objects by label and the label setter.
#include "qxutil/uisubs.h"

#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/children.h"
#include "ui/keybind.h"

namespace qx {

// Resolves the tool's UI objects from label to pointer, so that later code can reach them by index
// through mobj. Entry k here, slot k of maint_objects and enumerator k of MAINT_OBJECT belong
// together, so an insertion or a move must be made in both the enum and this table.
// find_maint_objects has to run once the objects are loaded and before mobj is used, because the
// slots are null until then.
const char* const maint_object_names[MAINT_OBJECT_COUNT] = {
    "OBJ_STATUSLINE",
    "OBJ_EXITSTATUS",
    "OBJ_EXITSTATUSTEXT",
    "OBJ_EXITSTATUSBUTTONS",
    "OBJ_PROMPT",
    "OBJ_PROMPTMESSAGE",
    "OBJ_ERRORMESSAGE",
    "OBJ_ERRORMESSAGETEXT",
    "OBJ_ERRORMESSAGEPROMPT",
    "OBJ_STATUSMESSAGE",
    "OBJ_STATUSMESSAGETEXT",
    "OBJ_STATUSMESSAGEPROMPT",
    "OBJ_STATUS",
    "OBJ_STATUSTITLE",
    "OBJ_STATUSTEXT",
    "OBJ_STATUSBUTTONS",
    "OBJ_PLEASEWAIT",
    "OBJ_RUNTIMEERROR",
    "OBJ_ABOUT",
    "OBJ_ABOUTINFO",
    "OBJ_HELP",
    "OBJ_MAIN",
    "OBJ_MAINHEADING",
    "OBJ_MAINAREA",
    "OBJ_GLOBALSYSTEMMENU",
    "OBJ_MAINFILELISTPD",
    "OBJ_MAINHELPPD",
    "OBJ_FILELIST",
    "OBJ_FILELISTMAINAREA",
    "OBJ_FILELISTOPTIONPD",
    "OBJ_FILELISTDBPD",
    "OBJ_FILELISTSELECT",
    "OBJ_FILELISTSELECTCLIENT",
    "OBJ_FILELISTSTATUSLINE",
    "OBJ_FILELISTEDIT",
    "OBJ_FILELISTEDITTITLE",
    "OBJ_FILELISTEDITFILENUMBER",
    "OBJ_FILELISTEDITROOTNAME",
    "OBJ_FILELISTEDITDISPLAYNAME",
    "OBJ_FILELISTEDITVORNNAME",
    "OBJ_FILELISTMOVE",
    "OBJ_FILELISTMOVEINFO",
    "OBJ_FLCONVERT",
    "OBJ_FLRECOMPRESS",
    "OBJ_SAVEDEFPROMPT",
    "OBJ_SAVEDEFPROMPTWHAT",
    "OBJ_SAVEDEFPROMPTDESTINATION",
    "OBJ_SAVEDEFPROMPTDIRECTORY",
    "OBJ_SAVEDEFPROMPTPAGEINFO",
    "OBJ_RESTRUCTURESTATUS",
    "OBJ_REINDEX",
    "OBJ_REINDEXCLIENT",
    "OBJ_REINDEXMAINAREA",
    "OBJ_REINDEXOPTIONSPD",
    "OBJ_REINDEXFILES",
    "OBJ_REINDEXSTATUSLINE",
    "OBJ_CLEANUP",
    "OBJ_CLEANUPSELFILE",
    "OBJ_CLEANUPWORK",
    "OBJ_CLEANUPOPTIONSPD",
    "OBJ_CLEANUPSTATUSLINE"};

OBJECT_T* maint_objects[MAINT_OBJECT_COUNT] = {};

namespace {

[[noreturn]] void uisubs_stop(const char* check_text) { internal_error(check_text); }

}  // namespace

// A linear scan in id order, so of two objects with the same label the one with the lower id wins.
// Ids without a live object and objects without a label are passed over.
OBJECT_T* find_ui_object(const char* name) {
  for (int i = 1; i <= obj_list.highest; ++i) {
    OBJECT_T* o = live_object(i);
    if (o && o->label && std::strcmp(o->label, name) == 0) return o;
  }
  uisubs_stop("uisubs : 312 ( i <= obj_num )");
}

void set_object_label(OBJECT_T* object, const char* text) {
  // The old label is freed before the copy is made, so `text` must not point into it.
  mem_free(&object->label);
  if (!mem_strdup(&object->label, text)) {
    char check[64];
    internal_check_text(check, sizeof check, "uisubs", 85, "obj->label");
    uisubs_stop(check);
  }
}

OBJECT_T* next_child(OBJECT_T* object, int* cursor) {
  OBJECT_T* child = next_child_object(object, cursor);
  // Turns the object itself, the desktop and the null object into nullptr, so a caller's loop can
  // end on a plain null test.
  return child && child != object && !is_desktop(child) && child != null_object() ? child : nullptr;
}

void find_maint_objects() {
  for (int k = 0; k < MAINT_OBJECT_COUNT; ++k) maint_objects[k] = find_ui_object(maint_object_names[k]);
}

void bind_key_to(OBJECT_T* object, int key, int m, int target) {
  // The flag goes to entry 0, which relies on add_key_binding putting the new binding first in the
  // list.
  if (add_key_binding(object, key, m, target, 1, 1)) object->keys->entries[0].flags |= KB_RESOLVED;
}

}  // namespace qx
