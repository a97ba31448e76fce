/* Text on the framebuffer: the text cell (the display driver's, scaled by function 51), the
   CP850 glyphs drawn into opaque cells above the current position, the text colours and
   fill style, and the text cursor flag (no cursor is drawn). */
#include "gkfont.h"
#include "gkstate.h"

int gk_cell_height(void) { return gk.display.cell_height * gk.text_scale_y; }
int gk_cell_width(void) { return gk.display.cell_width * gk.text_scale_x; }

/* 185: draws the character at the current position (the lower left corner of its cell) and
   moves the position one cell to the right. */
static int16_t f_draw_char(int argc, void* const* argv) {
  int x, y;
  GK_NEED(1);
  uint8_t c = GK_BUF(0)[0];
  int h = gk_cell_height(), w = gk_cell_width();
  gk_world_to_device(gk.x, gk.y, &x, &y);
  for (int r = 0; r < h; ++r) {
    uint8_t bits = gk_font[c][r * GK_FONT_HEIGHT / h];
    for (int col = 0; col < w; ++col) {
      int on = (bits >> (7 - col * GK_FONT_WIDTH / w)) & 1;
      gk_put_pixel(x + col, y - h + r, on ? gk.foreground : gk.background, 1);
    }
  }
  gk_device_to_world(x + w, y, &gk.x, &gk.y);
  return GK_DONE;
}

/* 26: the text cell: height, width, the driver's height and width, the two scales. */
static int16_t f_cell(int argc, void* const* argv) {
  GK_NEED(6);
  GK_I16(0) = (int16_t)gk_cell_height();
  GK_I16(1) = (int16_t)gk_cell_width();
  GK_I16(2) = (int16_t)gk.display.cell_height;
  GK_I16(3) = (int16_t)gk.display.cell_width;
  GK_I16(4) = (int16_t)gk.text_scale_y;
  GK_I16(5) = (int16_t)gk.text_scale_x;
  return GK_DONE;
}

static int scale_value(int v) { return v < 0 ? 0 : v > 16 ? 16 : v; }

/* 51: text size: the cell scaled by (x, y); an angle and a path are kept. */
static int16_t f_text_size(int argc, void* const* argv) {
  GK_NEED(4);
  gk.text_scale_x = scale_value(GK_I16(0));
  gk.text_scale_y = scale_value(GK_I16(1));
  gk.text_angle = GK_I16(2);
  gk.text_path = GK_I16(3);
  return GK_DONE;
}

/* 46: the foreground colour. */
static int16_t f_foreground(int argc, void* const* argv) {
  GK_NEED(1);
  gk.foreground = GK_I16(0) & 15;
  return GK_DONE;
}

/* 52: foreground and background colours. */
static int16_t f_colours(int argc, void* const* argv) {
  GK_NEED(2);
  gk.foreground = GK_I16(0) & 15;
  gk.background = GK_I16(1) & 15;
  return GK_DONE;
}

/* 48: the fill style (1 solid, 2-7 patterns). */
static int16_t f_fill_style(int argc, void* const* argv) {
  GK_NEED(1);
  gk.fill_style = GK_I16(0);
  return GK_DONE;
}

/* 16: the text cursor off (0) or on; the framebuffer draws none. */
static int16_t f_cursor(int argc, void* const* argv) {
  GK_NEED(1);
  gk.cursor_on = GK_I16(0) != 0;
  return GK_DONE;
}

void gk_register_text(GK_FUNCTION* f) {
  f[16] = f_cursor;
  f[26] = f_cell;
  f[46] = f_foreground;
  f[48] = f_fill_style;
  f[51] = f_text_size;
  f[52] = f_colours;
  f[185] = f_draw_char;
}
