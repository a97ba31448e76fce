// The key readers of the event loop and the line editors: the key-read modes, the reader that
// asks the focus object for keys (message 150) in mode 1, and the waiting and polling reads
// translated by the base screen driver (the terminal record's key table under the terminal
// drivers, the platform's key decoder under the PC drivers), whatever the compiler revision.
#pragma once
#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;

// Key-read modes.
enum : int { KEY_READ_PLAIN = 0, KEY_READ_ASK_FOCUS = 1, KEY_READ_POLL = 2 };

// Leaving mode 2 hides the mouse cursor.
void set_key_read_mode(int mode);
int get_key_read_mode();

// The key number of the next key, waiting: for a program above compiler revision 24 in mode
// 1 the focus object is asked first by 150 (argument: the field editor's cursor position - 1)
// through timer_fire; the run stopping answers 259, a non-zero answer is that key (key
// numbers through key_logical), 0 reads a key in mode 0. Otherwise read_translated_key in the
// current mode (mode 2 answers 1024 when nothing waits). The field editor's key reader.
int get_key_event();
// The key number of a waiting key, or 0; never waits and never asks the focus object.
int poll_key_event();

// The send that asks the focus object for a key in mode 1: timer_fire; a program without
// the interpreter's state to keep puts its own routine here.
extern MsgValue (*focus_key_send)(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);

// One key through the current screen driver's read-key operation, translated.
int read_translated_key();
// The console poll, masked by the terminal's character mask, translated; 0 when none waits.
int poll_translated_key();

// Message 150: one key read in mode 0 (the mode is restored afterwards).
int read_plain_key();

}  // namespace qx
