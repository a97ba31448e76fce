// The key-read modes and the key readers of the event loop.
#include "ui/keyread.h"

#include "lib/fieldedt.h"
#include "lib/keytab.h"
#include "lib/mouse.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "ui/obj_time.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

// Revisions up to this one keep the older reader: the focus object is never asked for keys.
constexpr int LAST_OLD_READER_REVISION = 24;

// Reads the value a poll's prefix announces (it waits already).
int poll_prefixed() { return poll_key(); }

}  // namespace

void set_key_read_mode(int mode) {
  if (ui_event.key_read_mode == KEY_READ_POLL && mode != KEY_READ_POLL) mouse_hide();
  ui_event.key_read_mode = mode;
}

int get_key_read_mode() { return ui_event.key_read_mode; }

int read_translated_key() { return read_key_number_direct(); }

int poll_translated_key() {
  int c = poll_key();
  if (c == 0) return 0;
  if (c != 7) {
    int masked = c & terminal_char_mask(terminal);
    if (masked == 0) return 0;
    if (masked == 7) return key_logical(char_key_table[7]);  // a Ctrl+G, not a prefix
    c = masked;
  }
  return key_number_of(c, poll_prefixed);
}

int read_plain_key() {
  int mode = ui_event.key_read_mode;
  ui_event.key_read_mode = KEY_READ_PLAIN;
  int k = read_translated_key();
  ui_event.key_read_mode = mode;
  return k;
}

MsgValue (*focus_key_send)(OBJECT_T*, int, MsgValue, MsgValue) = timer_fire;

int get_key_event() {
  if (ui_hooks.compiler_revision() <= LAST_OLD_READER_REVISION ||
      ui_event.key_read_mode != KEY_READ_ASK_FOCUS)
    return read_translated_key();
  int32_t answer = mv_long(focus_key_send(focus_object(), 150, mv_int(editor.position - 1), mv_int(0)));
  if (ui_hooks.run_stopping()) return KN_ESC;
  if (answer) return key_logical(uint16_t(answer));
  return read_plain_key();
}

int poll_key_event() { return poll_translated_key(); }

}  // namespace qx
