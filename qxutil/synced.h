// SYNCEDITOR: an edit window that keeps its partner window (property 33) at the same place,
// so that the clean-up screen's two record panes scroll together.
#pragma once
#include "ui/msgval.h"
#include "ui/object.h"

namespace qx {

MsgValue SYNCEDITOR(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);

}  // namespace qx
