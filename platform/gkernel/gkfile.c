/* The screen as a PNG file: function 103 writes the framebuffer (16-colour, colour-mapped),
   function 104 reads any PNG of at most GK_MAX_SIDE pixels a side onto the screen from the
   top-left corner, each pixel in the nearest of the 16 colours. */
#include <stdlib.h>

#include "gkpng.h"
#include "gkstate.h"

#define PNG_FILE_LIMIT (32u << 20)

int gk_nearest_colour(int r, int g, int b) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = r - gk_pc_palette[i][0], dg = g - gk_pc_palette[i][1], db = b - gk_pc_palette[i][2];
    long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) best = i, best_distance = d;
  }
  return best;
}

/* 103: writes the screen to the named PNG file. */
static int16_t f_write_png(int argc, void* const* argv) {
  uint8_t* png = NULL;
  size_t n = 0;
  GK_NEED(1);
  if (!gk.pixels) return GK_FAILED;
  if (gk_png_encode(gk.pixels, gk.display.width, gk.display.height, gk.display.width,
                    gk_pc_palette, 16, &png, &n) != 0)
    return GK_FAILED;
  int rc = gk_write_file((const char*)GK_BUF(0), png, n);
  free(png);
  return rc == 0 ? GK_DONE : GK_FAILED;
}

/* 104: reads the named PNG file onto the screen. */
static int16_t f_read_png(int argc, void* const* argv) {
  uint8_t* file = NULL;
  uint8_t* rgb = NULL;
  size_t n = 0;
  int width, height;
  GK_NEED(1);
  if (!gk.pixels) return GK_FAILED;
  if (gk_read_file((const char*)GK_BUF(0), PNG_FILE_LIMIT, &file, &n) != 0) return GK_FAILED;
  int rc = gk_png_decode_rgb(file, n, GK_MAX_SIDE, GK_MAX_SIDE, &rgb, &width, &height);
  free(file);
  if (rc != 0) return GK_FAILED;
  int last = -1, last_colour = 0;
  for (int y = 0; y < height && y < gk.display.height; ++y)
    for (int x = 0; x < width && x < gk.display.width; ++x) {
      const uint8_t* p = rgb + ((size_t)y * (size_t)width + (size_t)x) * 3;
      int key = p[0] << 16 | p[1] << 8 | p[2];
      if (key != last) last = key, last_colour = gk_nearest_colour(p[0], p[1], p[2]);
      gk_put_pixel(x, y, last_colour, 1);
    }
  free(rgb);
  return GK_DONE;
}

void gk_register_files(GK_FUNCTION* f) {
  f[103] = f_write_png;
  f[104] = f_read_png;
}
