// The operation tables: the event loop's and the focus rings' operations, and for the
// modules not yet built entries that answer 0, none or -1 (absent) and change nothing.
#include "ui/uiops.h"

#include "ui/bcast.h"
#include "ui/focus.h"
#include "ui/keybind.h"
#include "ui/keyread.h"
#include "ui/mouswait.h"

namespace qx {

// Holds the six operation tables and gives them their starting entries. Callers go through these
// pointers, so a table can be refilled without changing them. A static object runs ui_ops_defaults
// before main, and a later call replaces each table whole, including entries that
// install_image_ops had filled.
EVENT_OPS_T event_ops;
FOCUS_OPS_T focus_ops;
IMAGE_OPS_T image_ops;
ITEM_OPS_T item_ops;
SCROLL_OPS_T scroll_ops;
BROADCAST_OPS_T broadcast_ops;

void ui_ops_defaults() {
  using O = OBJECT_T*;
  event_ops = {set_key_read_mode, get_key_read_mode, read_plain_key, dispatch_key,
               image_hit_test};
  // The entries are matched to the struct by position. Neighbours such as focus_forward and
  // focus_backward have the same signature, so a swapped pair would still compile.
  focus_ops = {
      create_root_node,     free_focus_node,   activate_member,       activate_group,
      deactivate_member,    deactivate_group,  join_ring,             join_ring_as_group,
      leave_ring,           release_ring,      move_focus_node,       ring_owner_of,
      focus_node_link,      next_focus_object, previous_focus_object, focus_forward,
      focus_backward,       focus_step_in_ring, field_move,           set_press_target,
      recent_ring_owner,    least_recent_ring_owner, rotate_ring_owners,
  };
  // Entries with output pointers write 0 through them, so the caller gets defined values but must
  // pass valid pointers. display_stack_index answers -1, its value for an absent id.
  image_ops = {
      [](O) {},                        // show_object_image
      [](O) {},                        // hide_object_image
      [](O) {},                        // draw_object_image
      [](O) {},                        // put_on_screen
      [](int) { return -1; },          // display_stack_index
      [](O, int) {},                   // display_stack_remove
      [](int, int) {},                 // display_stack_raise
      [] {},                           // display_stack_drop_top
      [](O, int) { return 0; },        // set_display_visible
      [](O, int* r, int* c) { *r = 0, *c = 0; },   // window_position
      [](O, int* r, int* c) { *r = 0, *c = 0; },   // current_item_position
      [](O, int, int, int, int) {},    // move_object_by
      [](int, int* r, int* c) { *r = 0, *c = 0; }, // image_size
      [](int, int* a, int* b) { *a = 0, *b = 0; }, // get_image_colours
      [](int, int, int) {},            // set_image_colours
      [](int) { return 0; },           // image_window_count
      [](int, int, int, int) { return 0; },        // window_centring
      [](O) {},                        // set_item_grid
  };
  item_ops = {[](int) {}, [] { return 0; }};
  scroll_ops = {[](O, int, MsgValue) { return mv_int(0); }};
  // The table passes the list and the result flag as plain ints while the broadcast functions take
  // message values, so both are wrapped with mv_int; the mode goes through unchanged.
  broadcast_ops = {
      [](O o, int m, int list, int r, int mode) { broadcast_to_children(o, m, mv_int(list), mv_int(r), mode); },
      [](O o, int m, int list, int r, int mode) { broadcast_to_ring(o, m, mv_int(list), mv_int(r), mode); },
  };
}

namespace {
struct Init {
  Init() { ui_ops_defaults(); }
} init;
}  // namespace

}  // namespace qx
