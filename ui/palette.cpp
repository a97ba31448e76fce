// Palettes and class colours: bounds-checked reads and writes, the repaint of the objects of
// a recoloured class, and the copy from the settings.
#include "ui/palette.h"

#include <cstring>

#include "lib/uicolor.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"

namespace qx {

uint8_t palette_table[PALETTES][PALETTE_ENTRIES];

namespace {

constexpr int REPAINT = 2;  // argument of 49 and 220: paint into the object's own window

// Repaints every live object of the class, recolouring it first when asked.
void repaint_class(int cls, bool recolour) {
  for (int id = 1; id <= obj_list.highest; ++id) {
    OBJECT_T* o = live_object(id);
    if (!o || o->cls != cls) continue;
    if (recolour) send_message(o, 207, mv_int(0), mv_int(0));
    if (live_object(id) == o) send_message(o, 49, mv_int(REPAINT), mv_int(0));
  }
}

}  // namespace

void set_palette_entry(int p, int e, int value) {
  if (p < 1 || p > PALETTES || e < 0 || e >= PALETTE_ENTRIES) return;
  palette_table[p - 1][e] = uint8_t(value);
}

int get_palette_entry(int p, int e) {
  if (p < 1 || p > PALETTES || e < 0 || e >= PALETTE_ENTRIES) return 0;
  return palette_table[p - 1][e];
}

void set_class_palette(int cls, int palette) {
  CLASS_T* c = class_record(cls);
  if (!c || palette < 0 || palette > PALETTES || (cls == 0 && palette == 0)) return;
  c->palette = uint8_t(palette);
  repaint_class(cls, false);
}

int get_class_palette(int cls) {
  CLASS_T* c = class_record(cls);
  return c ? c->palette : 0;
}

void set_class_colours(int cls, int colour1, int colour2) {
  CLASS_T* c = class_record(cls);
  if (!c) return;
  c->colour1 = uint8_t(colour1);
  c->colour2 = uint8_t(colour2);
  repaint_class(cls, true);
}

int32_t get_class_colours(int cls) {
  CLASS_T* c = class_record(cls);
  return c ? int32_t(c->colour1) << 16 | c->colour2 : 0;
}

void apply_class_colours() {
  for (int i = 0; i < UI_CLASS_COLOURS && i < class_table.count; ++i) {
    CLASS_T& c = class_table.records[i];
    c.colour1 = ui_settings.class_colour1[i];
    c.colour2 = ui_settings.class_colour2[i];
    if (ui_settings.class_palette[i]) c.palette = ui_settings.class_palette[i];
  }
  std::memcpy(palette_table, ui_settings.palette, sizeof palette_table);
}

}  // namespace qx
