// The default handler's rows of identity, class, words, colours and palettes, and the flag
// bits of flags A, B and C.
#include "lib/textwin.h"
#include "ui/children.h"
#include "ui/defmsg.h"
#include "ui/object.h"
#include "ui/palette.h"
#include "ui/ui_send.h"

namespace qx {

namespace {

// The answer to 337, the same for every object whatever its class.
constexpr int BASE_RECORD_SIZE = 40;
// Must equal the REPAINT that paint in the display rows tests for, as it is sent as a1 of 49.
constexpr int REPAINT = 2;

MsgValue parent_id(OBJECT_T* self, int, MsgValue, MsgValue) {
  return mv_int(self->parent ? self->parent->id : 0);
}
MsgValue move_under(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  reparent_object(self, object_by_id(mv_long(a1)));
  return mv_int(0);
}
// Answers the message's own number, so 152 yields 152 and 153 yields 153.
MsgValue own_number(OBJECT_T*, int m, MsgValue, MsgValue) { return mv_int(m); }
MsgValue class_id(OBJECT_T* self, int, MsgValue, MsgValue) { return mv_int(self->cls); }
MsgValue full_name(OBJECT_T* self, int, MsgValue, MsgValue) {
  return mv_text(object_full_name(self));
}
MsgValue kind_of_class(OBJECT_T* self, int, MsgValue, MsgValue) {
  const CLASS_T* c = class_record(self->cls);
  return mv_int(c ? class_kind(*c) : 0);
}
MsgValue image_number(OBJECT_T* self, int, MsgValue, MsgValue) { return mv_int(self->image); }
// 216: only to a class in use of the same kind.
MsgValue take_class(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  int to = mv_long(a1);
  const CLASS_T* now = class_record(self->cls);
  const CLASS_T* next = class_record(to);
  // Both records must exist and agree in kind. Otherwise the old class stays, and the answer is 0
  // in either case, so a sender who needs to know has to ask 163 afterwards.
  if (now && next && class_kind(*now) == class_kind(*next)) self->cls = uint8_t(to);
  return mv_int(0);
}
MsgValue own_id(OBJECT_T* self, int, MsgValue, MsgValue) { return mv_int(self->id); }
MsgValue children_in_use(OBJECT_T* self, int, MsgValue, MsgValue) {
  return mv_int(child_count(self));
}
MsgValue record_size(OBJECT_T*, int, MsgValue, MsgValue) { return mv_int(BASE_RECORD_SIZE); }
MsgValue set_key_delegate(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  OBJECT_T* d = object_by_id(mv_long(a1));
  // The null object is stored as 0, meaning no delegate. An object without a key record ignores
  // the request, and 450 answers 0 for it.
  if (self->keys) self->keys->delegate = d == null_object() ? 0 : d->id;
  return mv_int(0);
}
MsgValue key_delegate(OBJECT_T* self, int, MsgValue, MsgValue) {
  return mv_int(self->keys ? self->keys->delegate : 0);
}
MsgValue word(OBJECT_T* self, int m, MsgValue a1, MsgValue) {
  // 7 and 8 concern word A, 9 and 10 word B; the even numbers store and the odd ones read. The
  // words are signed 16-bit, so a stored 40000 reads back as -25536.
  int16_t& w = m <= 8 ? self->word_a : self->word_b;
  if (m == 8 || m == 10) w = int16_t(mv_long(a1));
  return mv_int(m == 7 || m == 9 ? w : 0);
}
// 282/283: the message word A or B names, with the same arguments.
MsgValue send_word_message(OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
  int w = m == 282 ? self->word_a : self->word_b;
  // A word of 0 names no message, so nothing is sent and the answer is 0.
  return w ? send_message(self, w, a1, a2) : mv_int(0);
}
MsgValue class_colours(OBJECT_T*, int m, MsgValue a1, MsgValue a2) {
  if (m == 69) set_class_colours(mv_lo(a1), mv_long(a2), mv_hi(a1));
  return mv_int(m == 335 ? get_class_colours(mv_long(a1)) : 0);
}
MsgValue palettes(OBJECT_T*, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    // Three values fit into two arguments because a1 carries one in each half; the 69 of
    // class_colours packs them the same way.
    case 406: set_palette_entry(mv_lo(a1), mv_long(a2), mv_hi(a1)); return mv_int(0);
    case 407: return mv_int(get_palette_entry(mv_long(a1), mv_long(a2)));
    case 408: set_class_palette(mv_long(a1), mv_long(a2)); return mv_int(0);
    default: return mv_int(get_class_palette(mv_long(a1)));  // 409
  }
}

// The flag bits: a setter and a getter message per bit or field.
enum FLAG_RULE : uint8_t {
  BIT0,     // set from bit 0 of a1
  NONZERO,  // set when a1 is non-zero
  FIELD,    // a field: a1 masked into it
  CLEAR,    // the getter answers 1 when the bit is clear
};
struct FLAG_ROW_T {
  int set, get;     // -1: no such message
  uint8_t which;    // 0 flags A, 1 flags B, 2 flags C
  uint8_t mask;
  FLAG_RULE rule;
};
// A number added here also needs a row in identity_rows that leads to flag, or the message will
// not reach this table.
const FLAG_ROW_T flag_rows[] = {
    {27, 28, 0, FA_ACTIVATION, FIELD},
    {169, 168, 0, FA_DELEGATION, FIELD},
    {-1, 336, 0, FA_POSITION, FIELD},
    {-1, 30, 0, FA_NO_AUTO_DISPLAY, CLEAR},
    {105, 106, 1, FB_MODAL, BIT0},
    {112, 267, 1, FB_SHOWN, BIT0},
    {121, 122, 1, FB_ITEMS_AS_FIELDS, NONZERO},
    {123, 124, 1, FB_FOCUS_GROUP, BIT0},
    {249, 250, 1, FB_RING_OWNER, NONZERO},
    {292, 293, 1, FB_ON_DEMAND, NONZERO},
    {294, 295, 2, FC_WRAP_NOTICE, NONZERO},
    {307, 308, 2, FC_PARENT_RING, BIT0},
    {419, 420, 2, FC_SKIPPED, BIT0},
};

// Finds the lowest set bit, so 0x18 gives 3. The mask must not be 0, since the loop ends only on a
// set bit.
int shift_of(uint8_t mask) {
  int s = 0;
  while (!(mask & (1 << s))) ++s;
  return s;
}

// Returned by reference, so that flag can change the object's own byte in place.
uint8_t& flag_byte(OBJECT_T* o, int which) {
  return which == 0 ? o->flags_a : which == 1 ? o->flags_b : o->flags_c;
}

MsgValue flag(OBJECT_T* self, int m, MsgValue a1, MsgValue) {
  for (const FLAG_ROW_T& f : flag_rows) {
    uint8_t& byte = flag_byte(self, f.which);
    if (m == f.get) {
      if (f.rule == FIELD) return mv_int((byte & f.mask) >> shift_of(f.mask));
      // Comparing with the rule inverts the answer for CLEAR: a set bit gives 0 there and 1 under
      // the other rules.
      return mv_int(((byte & f.mask) != 0) != (f.rule == CLEAR));
    }
    if (m != f.set) continue;
    int v = mv_long(a1);
    if (f.rule == FIELD) {
      // Excess bits are cut off rather than refused: with a mask of 0x18, the value 5 is shifted
      // to 0x28 and masked to 0x08, which reads back as 1.
      byte = uint8_t((byte & ~f.mask) | ((v << shift_of(f.mask)) & f.mask));
      return mv_int(0);
    }
    bool on = f.rule == BIT0 ? (v & 1) : v != 0;
    byte = uint8_t(on ? byte | f.mask : byte & ~f.mask);
    // Marking an object on-demand also puts it in mode 3, to wait for 290 or 291. Clearing the
    // mark leaves the mode as it is.
    if (m == 292 && on) set_activation_mode(self, 3);
    if (m == 112) {  // the shown bit shows or hides the object's window too
      if (self->window) {
        int flags = textwin_flags(self->window);
        // TW_HIDDEN is the opposite of the shown bit. It is changed before 49 goes out, so the
        // paint finds the window in its new state.
        textwin_set_flags(self->window, on ? flags & ~TW_HIDDEN : flags | TW_HIDDEN);
      }
      if (v) send_message(self, 49, mv_int(REPAINT), mv_int(0));
    }
    return mv_int(0);
  }
  return mv_int(0);
}

}  // namespace

// The flag rows repeat the numbers of flag_rows; a number listed here but missing there would
// answer 0 and change nothing.
const DEF_ROW_T identity_rows[] = {
    {2, parent_id}, {3, move_under}, {152, own_number}, {153, own_number},
    {163, class_id}, {164, full_name}, {202, full_name}, {170, kind_of_class},
    {195, image_number}, {216, take_class}, {218, own_id}, {252, children_in_use},
    {337, record_size}, {449, set_key_delegate}, {450, key_delegate},
    {7, word}, {8, word}, {9, word}, {10, word},
    {282, send_word_message}, {283, send_word_message},
    {69, class_colours}, {335, class_colours},
    {406, palettes}, {407, palettes}, {408, palettes}, {409, palettes},
    // flags
    {27, flag}, {28, flag}, {168, flag}, {169, flag}, {336, flag}, {30, flag},
    {105, flag}, {106, flag}, {112, flag}, {267, flag}, {121, flag}, {122, flag},
    {123, flag}, {124, flag}, {249, flag}, {250, flag}, {292, flag}, {293, flag},
    {294, flag}, {295, flag}, {307, flag}, {308, flag}, {419, flag}, {420, flag},
    {-1, nullptr},
};

}  // namespace qx
