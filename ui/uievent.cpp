// The event loop's global state.
#include "ui/uievent.h"

#include "ui/object.h"

namespace qx {

EVENT_STATE_T ui_event;

OBJECT_T* focus_object() { return ui_event.focus ? ui_event.focus : null_object(); }

}  // namespace qx
