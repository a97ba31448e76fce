// The handlers of QXMAINT's action bars, pull-downs, button bars, modeless dialogs and
// system menus.
#pragma once
#include "ui/handlers.h"

namespace qx {

MsgValue ACTIONBAR(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue PULLDOWN(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue BUTTONHANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue MODELESS_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue SYSTEMMENUPD(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);

}  // namespace qx
