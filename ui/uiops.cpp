// The operation tables' entries while their modules have not filled them: each answers 0,
// none or -1 (absent) and changes nothing.
#include "ui/uiops.h"

namespace qx {

EVENT_OPS_T event_ops;
FOCUS_OPS_T focus_ops;
IMAGE_OPS_T image_ops;
ITEM_OPS_T item_ops;
SCROLL_OPS_T scroll_ops;
BROADCAST_OPS_T broadcast_ops;

void ui_ops_defaults() {
  using O = OBJECT_T*;
  event_ops = {
      [](int) {},
      [] { return 0; },
      [] { return 0; },
      [](O, int) { return mv_int(0); },
      [](O, int, int*) { return 0; },
  };
  focus_ops = {
      [](O) {},                        // create_root_node
      [](O) {},                        // free_focus_node
      [](O, O) { return 0; },          // activate_member
      [](O, O) { return 0; },          // activate_group
      [](O) { return 0; },             // deactivate_member
      [](O) { return 0; },             // deactivate_group
      [](O, O) { return 0; },          // join_ring
      [](O, O) { return 0; },          // join_ring_as_group
      [](O) {},                        // leave_ring
      [](O) { return 0; },             // release_ring
      [](O, O) { return 0; },          // move_focus_node
      [](O, int) -> O { return nullptr; },         // ring_owner_of
      [](O, FOCUS_LINK) -> O { return nullptr; },  // node_link
      [](O, int) -> O { return nullptr; },         // next_focus_object
      [](O, int) -> O { return nullptr; },         // previous_focus_object
      [](O, int) { return 0; },        // focus_forward
      [](O, int) { return 0; },        // focus_backward
      [](int) {},                      // focus_step_in_ring
      [](O, int) { return 0; },        // field_move
      [](O) {},                        // set_press_target
      [](int) { return 0; },           // recent_ring_owner
      [] { return 0; },                // least_recent_ring_owner
      [] {},                           // rotate_ring_owners
  };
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
  broadcast_ops = {[](O, int, int, int, int) {}, [](O, int, int, int, int) {}};
}

namespace {
struct Init {
  Init() { ui_ops_defaults(); }
} init;
}  // namespace

}  // namespace qx
