// The file-list screen: its list lines, the loop that applies one operation to the selected
// files, the entry dialog's fields and their checks, and the actions of the list.
#pragma once
#include "qxfutil/ddwork.h"
#include "ui/handlers.h"

namespace qx {

// Operation of apply_to_selection: non-zero on failure (the pending error says why).
using FILE_OPERATION = int (*)(FILE_REF_T ref, int argument);

int fill_list(OBJECT_T* list, int layout, int flags);
void update_line(OBJECT_T* list, int n, const char* display);
void apply_to_selection(OBJECT_T* list, int question, int progress, int done, int failed,
                        FILE_OPERATION operation, int argument);
int set_entry(FILE_REF_T ref, const char* root, const char* display, const char* logical);
// The list line of file n in layout 3: text 8213 with n, the display name from character 5.
std::string list_line(int n, const char* display);

void remove_entries(bool with_files);
void check_definitions();
void print_definitions();

MsgValue FILELIST(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue FILELISTMAINAREA(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue FILELISTSELECT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue FILELISTSELECTCLIENT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue FILELISTSTATUSLINE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue FILELISTEDIT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue GETFILENUMBER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue GETROOTNAME(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue GETDISPLAYNAME(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue GETVORNNAME(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue GETDEFNAME(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue GETFILENUMBERTOMOVE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);

}  // namespace qx
