// The operation tables of ui/uiops.h filled with the modules that own the operations: screen
// images and the display stack, object geometry, the case rule of item searches and the
// scroll bars' settings.
#include "ui/dispstk.h"
#include "ui/image.h"
#include "ui/objgeom.h"
#include "ui/scroll.h"
#include "ui/uiops.h"
#include "ui/wildcard.h"

namespace qx {

void install_image_ops() {
  image_ops.show_object_image = show_object_image;
  image_ops.hide_object_image = hide_object_image;
  image_ops.draw_object_image = draw_object_image;
  image_ops.put_on_screen = put_on_screen;
  image_ops.display_stack_index = display_stack_index;
  image_ops.display_stack_remove = display_stack_remove;
  image_ops.display_stack_raise = display_stack_raise;
  image_ops.display_stack_drop_top = display_stack_drop_top;
  image_ops.set_display_visible = set_display_visible;
  image_ops.window_position = object_position;
  image_ops.current_item_position = current_item_position;
  image_ops.move_object_by = move_object_by;
  image_ops.image_size = image_size;
  image_ops.get_image_colours = get_image_colours;
  image_ops.set_image_colours = set_image_colours;
  image_ops.image_window_count = image_window_count;
  image_ops.window_centring = window_centring;
  image_ops.set_item_grid = set_item_grid;
  item_ops.set_wildcard_case = set_wildcard_case;
  item_ops.wildcard_case = wildcard_case;
  install_scroll_ops();
}

}  // namespace qx
