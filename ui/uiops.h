// The operations of the event loop, the focus rings, screen images and the display stack,
// item lists, scroll bars and broadcasts that the default handler and the dispatch call.
// Each table holds the operations of the module that owns them; until that module is built
// its entries answer 0 (or none) and change nothing.
#pragma once
#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;

// The event loop: key-read modes, key reads and delivery, hit tests.
struct EVENT_OPS_T {
  void (*set_key_read_mode)(int mode);   // 0 plain, 1 ask the focus object, 2 polling
  int (*key_read_mode)();
  int (*read_plain_key)();               // one key read in plain mode: its key number
  MsgValue (*dispatch_key)(OBJECT_T* object, int key);  // a key delivered as if typed
  // The object's answer to a hit test for the event `code` at the mouse cell; the column
  // offset goes to *column.
  int (*hit_test)(OBJECT_T* object, int code, int* column);
};

// Focus rings. Codes are the focus operations' result codes (0 done).
enum FOCUS_LINK { LINK_PREVIOUS, LINK_NEXT, LINK_PARENT_OWNER, LINK_FIRST_MEMBER,
                  LINK_LAST_MEMBER, LINK_REMEMBERED };
struct FOCUS_OPS_T {
  void (*create_root_node)(OBJECT_T* desktop);
  void (*free_focus_node)(OBJECT_T* object);
  int (*activate_member)(OBJECT_T* object, OBJECT_T* ring);
  int (*activate_group)(OBJECT_T* object, OBJECT_T* ring);
  int (*deactivate_member)(OBJECT_T* object);
  int (*deactivate_group)(OBJECT_T* object);
  int (*join_ring)(OBJECT_T* object, OBJECT_T* ring);
  int (*join_ring_as_group)(OBJECT_T* object, OBJECT_T* ring);
  void (*leave_ring)(OBJECT_T* object);
  int (*release_ring)(OBJECT_T* object);
  int (*move_focus_node)(OBJECT_T* object, OBJECT_T* ring);
  OBJECT_T* (*ring_owner_of)(OBJECT_T* object, int flags);
  // The owner of a node next to the object's in the ring tree; null when none.
  OBJECT_T* (*node_link)(OBJECT_T* object, FOCUS_LINK which);
  OBJECT_T* (*next_focus_object)(OBJECT_T* start, int flags);
  OBJECT_T* (*previous_focus_object)(OBJECT_T* start, int flags);
  int (*focus_forward)(OBJECT_T* object, int flags);
  int (*focus_backward)(OBJECT_T* object, int flags);
  void (*focus_step_in_ring)(int forward);
  int (*field_move)(OBJECT_T* object, int message);
  void (*set_press_target)(OBJECT_T* object);
  // Recently used ring owners: the id `back` places from the most recent (0 none), the
  // least recent, and the rotation of the list.
  int (*recent_ring_owner)(int back);
  int (*least_recent_ring_owner)();
  void (*rotate_ring_owners)();
};

// Screen images, the display stack and object geometry.
struct IMAGE_OPS_T {
  void (*show_object_image)(OBJECT_T* object);
  void (*hide_object_image)(OBJECT_T* object);
  // Draws the object's image into its own text window (selected by the caller).
  void (*draw_object_image)(OBJECT_T* object);
  void (*put_on_screen)(OBJECT_T* object);
  int (*display_stack_index)(int id);    // -1 when absent
  void (*display_stack_remove)(OBJECT_T* object, int hide);
  void (*display_stack_raise)(int id, int force);
  void (*display_stack_drop_top)();
  int (*set_display_visible)(OBJECT_T* object, int shown);  // message 29
  void (*window_position)(OBJECT_T* object, int* row, int* col);
  void (*current_item_position)(OBJECT_T* object, int* row, int* col);
  void (*move_object_by)(OBJECT_T* object, int rows, int cols, int parent_row, int parent_col);
  void (*image_size)(int image, int* rows, int* cols);
  void (*get_image_colours)(int image, int* colour1, int* colour2);
  void (*set_image_colours)(int image, int colour1, int colour2);
  int (*image_window_count)(int image);
  // The centring option of window n of the image: set (set != 0) to `value`, then answered.
  int (*window_centring)(int image, int n, int set, int value);
  void (*set_item_grid)(OBJECT_T* object);
};

// Item lists: the case rule of wildcard matching.
struct ITEM_OPS_T {
  void (*set_wildcard_case)(int respects_case);
  int (*wildcard_case)();
};

// Scroll bars: 142 and 143 of a list or an edit window go to its scroll bar.
struct SCROLL_OPS_T {
  MsgValue (*to_scroll_bar)(OBJECT_T* object, int message, MsgValue a1);
};

// Broadcasts of the send command: a message to the object's children or ring members.
struct BROADCAST_OPS_T {
  void (*to_children)(OBJECT_T* object, int message, int list, int with_result, int mode);
  void (*to_ring)(OBJECT_T* object, int message, int list, int with_result, int mode);
};

extern EVENT_OPS_T event_ops;
extern FOCUS_OPS_T focus_ops;
extern IMAGE_OPS_T image_ops;
extern ITEM_OPS_T item_ops;
extern SCROLL_OPS_T scroll_ops;
extern BROADCAST_OPS_T broadcast_ops;

// Puts the event-loop and focus tables back to their operations and every other table to
// entries that answer 0 and change nothing (install_image_ops fills those at start-up).
void ui_ops_defaults();

// Fills the image, display-stack, geometry, item and scroll-bar entries with their modules'
// operations (the object system's start-up).
void install_image_ops();

}  // namespace qx
