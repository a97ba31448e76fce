// Modal runs of QXMAINT's dialogs and the activation of an object without its pending
// actions; the short senders the handlers use.
#pragma once
#include "ui/msgval.h"
#include "ui/object.h"

namespace qx {

// A handler's answer, and the number an argument carries.
inline MsgValue answer(int32_t v) { return mv_int(v); }
inline int32_t arg(const MsgValue& v) { return int32_t(v.integer); }
// The live child of `o` in `slot`; null when there is none or `o` is null.
OBJECT_T* child(OBJECT_T* o, int slot);

// One message to an object and its answer as a 32-bit number (0 for a null object).
int32_t ask(OBJECT_T* object, int m, int32_t a1 = 0, int32_t a2 = 0);
int32_t ask_text(OBJECT_T* object, int m, int32_t a1, const char* text);
// The desktop's answer, and the object of an id the desktop or an object answered.
int32_t ask_desktop(int m, int32_t a1 = 0, int32_t a2 = 0);
OBJECT_T* object_of(int32_t id);

// Runs `object` (null: the focus object) modally; the event loop's result, 0 when its runner
// never became active.
int32_t run_modal(OBJECT_T* object);

// Activates `object` with the focus object's word B and the object's word A at 0 for the time.
int32_t activate_object(OBJECT_T* object);

// The current client window (the ring owner's answer to 1380), null when none.
OBJECT_T* current_client();

}  // namespace qx
