// The modal run: the key-read mode and the error-line flag kept, a pending edit of the focus
// object ended, the runner marked modal and activated, the event loop run, and the focus given
// back to where it was before the runner closes.
#include "qxutil/modal.h"

#include "lib/errstat.h"
#include "lib/textwin.h"
#include "ui/children.h"
#include "ui/evloop.h"
#include "ui/keyread.h"
#include "ui/ui_send.h"
#include "ui/util.h"
#include "ui/uievent.h"

namespace qx {

int32_t ask(OBJECT_T* object, int m, int32_t a1, int32_t a2) {
  if (!object) return 0;
  return int32_t(ui_send_message(object, m, mv_int(a1), mv_int(a2)).integer);
}

int32_t ask_text(OBJECT_T* object, int m, int32_t a1, const char* text) {
  if (!object) return 0;
  return int32_t(ui_send_message(object, m, mv_int(a1), mv_text(text)).integer);
}

int32_t ask_desktop(int m, int32_t a1, int32_t a2) { return ask(desktop_object(), m, a1, a2); }

OBJECT_T* child(OBJECT_T* o, int slot) { return o ? live_object(child_slot_id(o, slot)) : nullptr; }

// Zero and negative ids give null without a lookup, so an `ask` that answered 0 for a null object
// can be passed straight in, as `run_modal` does with the ring owner.
OBJECT_T* object_of(int32_t id) { return id > 0 ? live_object(id) : nullptr; }

namespace {
constexpr int MSG_IS_ACTIVE = 1, MSG_EDIT_STATE = 9, MSG_END = 51, MSG_ACTIVATE = 117;
constexpr int MSG_RUNS_ITSELF = 124, MSG_MODAL = 105, MSG_ON_DEMAND = 290, MSG_ASKS_DEMAND = 293;
constexpr int MSG_RING_OWNER = 324, MSG_FORWARD = 289, MSG_FOCUS_OWNER = 288;
constexpr int MSG_CLIENT = 1380;
}  // namespace

// The object is asked first which activation it wants: a nonzero answer to 293 sends 290,
// otherwise 117 goes out.
int32_t activate_object(OBJECT_T* object) {
  if (!object) return 0;
  OBJECT_T* focus = focus_object();
  // Both words are read before either is zeroed, so they come back right even when `object` is
  // itself the focus object. The later restore goes to the object that had the focus before the
  // activation.
  int16_t kept_b = focus ? focus->word_b : 0, kept_a = object->word_a;
  if (focus) focus->word_b = 0;
  object->word_a = 0;
  int32_t answer = ask(object, ask(object, MSG_ASKS_DEMAND) ? MSG_ON_DEMAND : MSG_ACTIVATE);
  if (focus) focus->word_b = kept_b;
  object->word_a = kept_a;
  return answer;
}

int32_t run_modal(OBJECT_T* object) {
  const int kept_mode = get_key_read_mode();
  const uint8_t kept_flag = err_state.line_marked;
  err_state.line_marked = 0;
  OBJECT_T* f = focus_object();
  OBJECT_T* w = object_of(ask(f, MSG_RING_OWNER));
  // An answer of 51 marks a pending edit. It is ended before the modal run, and the window to
  // return to is then asked of the desktop instead of kept from the earlier ring owner.
  if (f && ask(f, MSG_EDIT_STATE) == MSG_END) {
    ask(f, MSG_END);
    w = current_client();
  }
  set_key_read_mode(KEY_READ_PLAIN);
  if (!object) object = f;
  int32_t result = 0;
  if (object) {
    // The runner is the object itself when it answers 124, else its parent, or again the object
    // when it has no parent.
    OBJECT_T* r = ask(object, MSG_RUNS_ITSELF) ? object : object->parent;
    if (!r) r = object;
    ask(r, MSG_MODAL, 1);
    // Stays false for a runner that was already active. Such a runner is neither ended nor made to
    // give up the focus after the loop.
    bool activated_here = false;
    if (ask(r, MSG_IS_ACTIVE)) {
      ask(object, MSG_ACTIVATE);
    } else {
      ask(r, MSG_ON_DEMAND);
      activated_here = ask(r, MSG_IS_ACTIVE) != 0;
      if (activated_here && r != object) ask(object, MSG_ACTIVATE);
    }
    if (ask(r, MSG_IS_ACTIVE)) {
      result = ui_event_loop();
      if (activated_here && ask(r, MSG_IS_ACTIVE)) {
        hold_screen_updates(1);
        OBJECT_T* now = focus_object();
        // The focus is moved only while it still lies in the runner's ring; if the loop left it
        // elsewhere, it stays there.
        if (now && ask(r, MSG_RING_OWNER) == ask(now, MSG_RING_OWNER)) {
          if (f && ask(f, MSG_IS_ACTIVE)) activate_object(f);
          else if (w) ask_desktop(MSG_FORWARD, w->id);
        }
        ask(r, MSG_END);
        int count = 0;
        release_screen_updates(&count);
      }
    }
  }
  set_key_read_mode(kept_mode);
  err_state.line_marked = kept_flag;
  return result;
}

OBJECT_T* current_client() {
  OBJECT_T* owner = object_of(ask_desktop(MSG_FOCUS_OWNER));
  if (!owner) return nullptr;
  MsgValue v = ui_send_message(owner, MSG_CLIENT, mv_int(0), mv_int(0));
  // An answer equal to the message number counts as no client, just as 0 does.
  if (v.integer == MSG_CLIENT || v.integer == 0) return nullptr;
  return object_of(int32_t(v.integer));
}

}  // namespace qx
