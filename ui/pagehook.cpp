// The page hooks of a program without pages, which the object system uses until the program
// that links it fills the table.
#include "ui/pagehook.h"

namespace qx {

UI_PAGE_HOOKS_T ui_pages;

namespace {

int32_t own_edit_column;

struct Init {
  Init() { ui_page_hooks_defaults(); }
} init;

}  // namespace

void ui_page_hooks_defaults() {
  UI_PAGE_HOOKS_T h;
  h.page_count = [] { return 0; };
  h.window_count = [] { return 0; };
  h.page_record = [](int) -> uint8_t* { return nullptr; };
  h.window_record = [](int) -> uint8_t* { return nullptr; };
  h.select_window = [](int) {};
  h.get_window_text = [] {};
  h.put_window_text = [](int) {};
  h.draw_page = [](int) {};
  h.select_page = [](int) {};
  h.default_window_colour = [] { return 1; };
  h.display_registers_size = 0;
  h.save_display_registers = [](void*) {};
  h.restore_display_registers = [](const void*) {};
  h.clear_display_registers = [] {};
  h.edit_column = &own_edit_column;
  ui_pages = h;
}

}  // namespace qx
