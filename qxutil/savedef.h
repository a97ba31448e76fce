// The print/save-definitions dialog's handlers.
#pragma once
#include "ui/handlers.h"

namespace qx {

MsgValue SAVEDEFPROMPT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue SAVEDEFPROMPTDESTINATION(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
// It answers 1162, 1101 and 144 by checking the page length, which may open an error box.
MsgValue SAVEDEFPROMPTPAGEINFO(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);

}  // namespace qx
