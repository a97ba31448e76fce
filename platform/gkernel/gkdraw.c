/* Drawing on the framebuffer: world and device coordinates (saturated to 16 bits), clipped
   pixels in the four write modes, lines in a style and width, rectangles, circles and
   ellipses outlined or filled in a fill style, and the functions that draw them. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "gkstate.h"

int gk_saturate16(double v) {
  if (v != v) return 0;
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return v >= 0 ? (int)(v + 0.5) : -(int)(-v + 0.5);
}

static double scale(double extent, double span) {
  if (!(span == span) || span == 0 || isinf(span)) return 0;
  return extent / span;
}

double gk_world_scale_x(void) { return scale(gk.display.width - 1, (double)gk.right - gk.left); }
double gk_world_scale_y(void) { return scale(gk.display.height - 1, (double)gk.bottom - gk.top); }

void gk_world_to_device(float x, float y, int* dx, int* dy) {
  *dx = gk_saturate16(((double)x - gk.left) * gk_world_scale_x());
  *dy = gk_saturate16(((double)y - gk.top) * gk_world_scale_y());
}

void gk_device_to_world(int dx, int dy, float* x, float* y) {
  double sx = gk_world_scale_x(), sy = gk_world_scale_y();
  *x = (float)(sx != 0 ? gk.left + dx / sx : gk.left);
  *y = (float)(sy != 0 ? gk.top + dy / sy : gk.top);
}

static int inside(int x, int y) {
  return gk.pixels && x >= 0 && y >= 0 && x < gk.display.width && y < gk.display.height;
}

void gk_put_pixel(int x, int y, int colour, int mode) {
  uint8_t* p;
  if (!inside(x, y)) return;
  colour &= 15;
  if (mode > 4) {
    if (colour == 0) return;  /* modes 5-8: colour 0 lets the picture below show */
    mode -= 4;
  }
  p = gk.pixels + (size_t)y * (size_t)gk.display.width + (size_t)x;
  switch (mode) {
    case 2: *p = (uint8_t)((*p ^ colour) & 15); break;
    case 3: *p = (uint8_t)((*p | colour) & 15); break;
    case 4: *p = (uint8_t)(*p & colour); break;
    default: *p = (uint8_t)colour; break;
  }
  gk.changed = 1;
}

int gk_get_pixel(int x, int y) {
  return inside(x, y) ? gk.pixels[(size_t)y * (size_t)gk.display.width + (size_t)x] : 0;
}

/* One point of a line or outline: a square of the line width, in the write mode. */
void gk_plot(int x, int y, int colour) {
  int half = gk.line_width / 2;
  for (int dy = -half; dy <= half; ++dy)
    for (int dx = -half; dx <= half; ++dx) gk_put_pixel(x + dx, y + dy, colour, gk.write_mode);
}

static unsigned line_pattern(void) {
  switch (gk.line_style) {
    case 1: return 0xFF00u;  /* dashed */
    case 2: return 0xAAAAu;  /* dotted */
    case 3: return 0xFF18u;  /* dash and dot */
    case 4: return 0xFFF0u;  /* long dashes */
    default: return 0xFFFFu; /* solid */
  }
}

void gk_line(int x0, int y0, int x1, int y1) {
  unsigned pattern = line_pattern();
  long dx = labs((long)x1 - x0), dy = -labs((long)y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  long err = dx + dy;
  for (;;) {
    if ((pattern >> (15 - (gk.line_step & 15))) & 1) gk_plot(x0, y0, gk.foreground);
    ++gk.line_step;
    if (x0 == x1 && y0 == y1) break;
    long e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

/* Whether the fill style paints pixel (x, y). */
static int fill_pattern(int x, int y) {
  switch (gk.fill_style) {
    case 2: return (y & 3) == 0;                      /* horizontal lines */
    case 3: return (x & 3) == 0;                      /* vertical lines */
    case 4: return ((x + y) & 3) == 0;                /* diagonals / */
    case 5: return ((x - y) & 3) == 0;                /* diagonals \ */
    case 6: return (x & 3) == 0 || (y & 3) == 0;      /* cross-hatch */
    case 7: return ((x + y) & 1) == 0;                /* half tone */
    default: return 1;                                /* solid */
  }
}

static void fill_span(int x0, int x1, int y, int colour) {
  if (y < 0 || y >= gk.display.height) return;
  if (x0 < 0) x0 = 0;
  if (x1 >= gk.display.width) x1 = gk.display.width - 1;
  for (int x = x0; x <= x1; ++x)
    if (fill_pattern(x, y)) gk_put_pixel(x, y, colour, gk.write_mode);
}

/* An ellipse of device radii rx, ry about (cx, cy): outlined in the foreground colour, and
   first filled with `fill` unless it is negative. Rows and columns are both walked, so that
   the outline has no gaps on its steep parts. */
static void ellipse(int cx, int cy, long rx, long ry, int fill) {
  if (rx < 0) rx = -rx;
  if (ry < 0) ry = -ry;
  if (rx > 32767) rx = 32767;
  if (ry > 32767) ry = 32767;
  if (fill >= 0)
    for (long dy = -ry; dy <= ry; ++dy) {
      double t = ry ? (double)dy / ry : 0;
      long half = (long)(rx * sqrt(1 - t * t) + 0.5);
      if (cy + dy >= 0 && cy + dy < gk.display.height)
        fill_span((int)(cx - half), (int)(cx + half), (int)(cy + dy), fill);
    }
  for (long dy = -ry; dy <= ry; ++dy) {
    double t = ry ? (double)dy / ry : 0;
    long half = (long)(rx * sqrt(1 - t * t) + 0.5);
    gk_plot((int)(cx - half), (int)(cy + dy), gk.foreground);
    gk_plot((int)(cx + half), (int)(cy + dy), gk.foreground);
  }
  for (long dx = -rx; dx <= rx; ++dx) {
    double t = rx ? (double)dx / rx : 0;
    long half = (long)(ry * sqrt(1 - t * t) + 0.5);
    gk_plot((int)(cx + dx), (int)(cy - half), gk.foreground);
    gk_plot((int)(cx + dx), (int)(cy + half), gk.foreground);
  }
}

static void move_to(float x, float y) {
  gk.x = x;
  gk.y = y;
}

static void line_to(float x, float y) {
  int x0, y0, x1, y1;
  gk_world_to_device(gk.x, gk.y, &x0, &y0);
  gk_world_to_device(x, y, &x1, &y1);
  gk_line(x0, y0, x1, y1);
  move_to(x, y);
}

static long device_length(float length, double per_unit) {
  double v = (double)length * per_unit;
  return gk_saturate16(v < 0 ? -v : v);
}

/* 0: circle about (x, y) with radius r (world units along x). */
static int16_t f_circle(int argc, void* const* argv) {
  int cx, cy;
  GK_NEED(3);
  gk_world_to_device(GK_F(0), GK_F(1), &cx, &cy);
  long r = device_length(GK_F(2), gk_world_scale_x());
  ellipse(cx, cy, r, r, -1);
  return GK_DONE;
}

/* 1: ellipse about (x, y) with radii a (along x) and b (along y). */
static int16_t f_ellipse(int argc, void* const* argv) {
  int cx, cy;
  GK_NEED(4);
  gk_world_to_device(GK_F(0), GK_F(1), &cx, &cy);
  ellipse(cx, cy, device_length(GK_F(2), gk_world_scale_x()),
          device_length(GK_F(3), gk_world_scale_y()), -1);
  return GK_DONE;
}

/* 2: rectangle with the corners (x, y) and (a, b). */
static int16_t f_rectangle(int argc, void* const* argv) {
  int x0, y0, x1, y1;
  GK_NEED(4);
  gk_world_to_device(GK_F(0), GK_F(1), &x0, &y0);
  gk_world_to_device(GK_F(2), GK_F(3), &x1, &y1);
  gk.line_step = 0;
  gk_line(x0, y0, x1, y0);
  gk_line(x1, y0, x1, y1);
  gk_line(x1, y1, x0, y1);
  gk_line(x0, y1, x0, y0);
  return GK_DONE;
}

/* 4: the screen cleared to the background colour. */
static int16_t f_clear(int argc, void* const* argv) {
  (void)argc, (void)argv;
  if (gk.pixels) {
    memset(gk.pixels, gk.background & 15, (size_t)gk.display.width * (size_t)gk.display.height);
    gk.changed = 1;
  }
  return GK_DONE;
}

/* 9: line from the current position by (a, b). */
static int16_t f_line_by(int argc, void* const* argv) {
  GK_NEED(2);
  line_to(gk.x + GK_F(0), gk.y + GK_F(1));
  return GK_DONE;
}

/* 27: line from the current position to (a, b). */
static int16_t f_line_to(int argc, void* const* argv) {
  GK_NEED(2);
  line_to(GK_F(0), GK_F(1));
  return GK_DONE;
}

/* 31: a new path starts at (a, b): the line pattern starts over. */
static int16_t f_start_path(int argc, void* const* argv) {
  GK_NEED(2);
  gk.line_step = 0;
  move_to(GK_F(0), GK_F(1));
  return GK_DONE;
}

/* 35: the current position moves to (x, y). */
static int16_t f_move(int argc, void* const* argv) {
  GK_NEED(2);
  move_to(GK_F(0), GK_F(1));
  return GK_DONE;
}

/* 39: filled circle about (x, y), radius a, filled with colour n in the fill style. */
static int16_t f_filled_circle(int argc, void* const* argv) {
  int cx, cy;
  GK_NEED(4);
  gk_world_to_device(GK_F(0), GK_F(1), &cx, &cy);
  long r = device_length(GK_F(2), gk_world_scale_x());
  ellipse(cx, cy, r, r, GK_I16(3) & 15);
  return GK_DONE;
}

/* 42: a point at (a, b), which becomes the current position. */
static int16_t f_point(int argc, void* const* argv) {
  int x, y;
  GK_NEED(2);
  gk_world_to_device(GK_F(0), GK_F(1), &x, &y);
  gk_plot(x, y, gk.foreground);
  move_to(GK_F(0), GK_F(1));
  return GK_DONE;
}

/* 21: the current position and the foreground colour. */
static int16_t f_position(int argc, void* const* argv) {
  GK_NEED(3);
  GK_F(0) = gk.x;
  GK_F(1) = gk.y;
  GK_I16(2) = (int16_t)gk.foreground;
  return GK_DONE;
}

/* 25: the current position and the text path. */
static int16_t f_text_position(int argc, void* const* argv) {
  GK_NEED(3);
  GK_F(0) = gk.x;
  GK_F(1) = gk.y;
  GK_I16(2) = (int16_t)gk.text_path;
  return GK_DONE;
}

/* 67: the world window (left, bottom, right, top). */
static int16_t f_set_window(int argc, void* const* argv) {
  GK_NEED(4);
  gk.left = GK_F(0);
  gk.bottom = GK_F(1);
  gk.right = GK_F(2);
  gk.top = GK_F(3);
  return GK_DONE;
}

/* 127: the world window. */
static int16_t f_get_window(int argc, void* const* argv) {
  GK_NEED(4);
  GK_F(0) = gk.left;
  GK_F(1) = gk.bottom;
  GK_F(2) = gk.right;
  GK_F(3) = gk.top;
  return GK_DONE;
}

/* 120: the world window becomes the device's pixels, for picture files. */
static int16_t f_device_window(int argc, void* const* argv) {
  (void)argc, (void)argv;
  gk.left = 0;
  gk.top = 0;
  gk.right = (float)(gk.display.width - 1);
  gk.bottom = (float)(gk.display.height - 1);
  return GK_DONE;
}

/* 121: world (x, y) to device (dx, dy). */
static int16_t f_to_device(int argc, void* const* argv) {
  int dx, dy;
  GK_NEED(4);
  gk_world_to_device(GK_F(0), GK_F(1), &dx, &dy);
  GK_I16(2) = (int16_t)dx;
  GK_I16(3) = (int16_t)dy;
  return GK_DONE;
}

/* 122: device (dx, dy) to world (x, y). */
static int16_t f_to_world(int argc, void* const* argv) {
  GK_NEED(4);
  gk_device_to_world(GK_I16(0), GK_I16(1), &GK_F(2), &GK_F(3));
  return GK_DONE;
}

void gk_register_drawing(GK_FUNCTION* f) {
  f[0] = f_circle;
  f[1] = f_ellipse;
  f[2] = f_rectangle;
  f[4] = f_clear;
  f[9] = f_line_by;
  f[21] = f_position;
  f[25] = f_text_position;
  f[27] = f_line_to;
  f[31] = f_start_path;
  f[35] = f_move;
  f[39] = f_filled_circle;
  f[42] = f_point;
  f[67] = f_set_window;
  f[120] = f_device_window;
  f[121] = f_to_device;
  f[122] = f_to_world;
  f[127] = f_get_window;
}
