// The palette table (eight palettes of eight screen attributes) and the class colours: the
// calls behind messages 69, 335, 406-409, and the copy of the configured colours and
// palettes (lib/uicolor.h) into the class and palette tables.
#pragma once
#include <cstdint>

namespace qx {

constexpr int PALETTES = 8;
constexpr int PALETTE_ENTRIES = 8;
// Palette p (1..8) entry e (0..7) at [p - 1][e].
extern uint8_t palette_table[PALETTES][PALETTE_ENTRIES];

// Only for p 1..8 and e 0..7; other calls do nothing (reads give 0).
void set_palette_entry(int p, int e, int value);
int get_palette_entry(int p, int e);

// For a class in use and palette 0..8 (class 0 with palette 0 refused): stores it and sends
// 49 (repaint) to every object of that class.
void set_class_palette(int cls, int palette);
// The class's palette number (0 for a class not in use).
int get_class_palette(int cls);
// For a class in use: stores both colours and sends 207 (recolour) then 49 to every object
// of that class.
void set_class_colours(int cls, int colour1, int colour2);
// colour 1 << 16 | colour 2; 0 for a class not in use.
int32_t get_class_colours(int cls);

// Classes 0..26 take the configured colours 1 and 2 and, when non-zero, the configured
// palette; the palette table takes the 64 configured palette bytes. Class 27 keeps its own.
void apply_class_colours();

}  // namespace qx
