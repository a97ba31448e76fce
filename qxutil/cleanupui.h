// The clean-up screen: the screen itself, its action bar, the file choice, the status line,
// the work area (its children by slot: 1 the group list, 2 and 3 the two record panes) and
// the group list, over the work model's reading of a .BAD report.
#pragma once
#include <cstdint>

#include "ui/msgval.h"
#include "ui/object.h"

namespace qx {

// The file being cleaned up (0 for none).
int cleanup_file();

MsgValue CLEANUP(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue CLEANUPACTIONBAR(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue CLEANUPSELFILE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue CLEANUPSTATUSLINE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue CLEANUPWORK(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue CLEANUPWORKLIST(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);

}  // namespace qx
