/* The framebuffer graphics kernel: its entry, which fills the function table, and the
   functions of its state: status, display driver and mode, device size and colours, the
   write mode, line style and width, the values it only keeps, leaving and shut-down, and the
   picture that the run time shows. */
#include <stdlib.h>
#include <string.h>

#include "gkstate.h"

#if defined(__GNUC__)
#define GK_EXPORT __attribute__((visibility("default")))
#else
#define GK_EXPORT
#endif

GK_STATE_T gk;

static void reset_state(const GK_SERVICES_T* services) {
  free(gk.pixels);
  memset(&gk, 0, sizeof gk);
  gk.services = services;
  gk.status = GK_NO_DRIVER;
  gk.display.width = 640;
  gk.display.height = 480;
  gk.display.cell_height = 16;
  gk.display.cell_width = 8;
  gk.display.adapter = 3;
  gk.display.aspect = 1.0f;
  gk.right = 639;
  gk.bottom = 479;
  gk.foreground = 15;
  gk.fill_style = 1;
  gk.write_mode = 1;
  gk.line_width = 1;
  gk.text_scale_x = gk.text_scale_y = 1;
  gk.text_path = 1;
  gk.print_options[19] = 1;
  gk.kept_aspect = 1.0f;
}

/* 20: status: first the kernel's last function result, second 0 when ready. */
static int16_t f_status(int argc, void* const* argv) {
  GK_NEED(2);
  GK_I16(0) = 0;
  GK_I16(1) = gk.status;
  return GK_DONE;
}

/* 133: selects the display driver file: the screen gets its size, cell and picture file. */
static int16_t f_display_driver(int argc, void* const* argv) {
  uint8_t* text = NULL;
  size_t n = 0;
  GK_DISPLAY_T d;
  GK_NEED(1);
  if (gk_read_file((const char*)GK_BUF(0), 4096, &text, &n) != 0) {
    gk.status = GK_DRIVER_MISSING;
    return GK_FAILED;
  }
  int rc = gk_parse_display_driver((const char*)text, n, &d);
  free(text);
  if (rc != 0) {
    gk.status = GK_DRIVER_INVALID;
    return GK_FAILED;
  }
  uint8_t* pixels = (uint8_t*)calloc((size_t)d.width * (size_t)d.height, 1);
  if (!pixels) {
    gk.status = GK_NO_MEMORY;
    return GK_FAILED;
  }
  free(gk.pixels);
  gk.pixels = pixels;
  gk.display = d;
  gk.display_loaded = 1;
  gk.kept_aspect = d.aspect;
  gk.left = gk.top = 0;
  gk.right = (float)(d.width - 1);
  gk.bottom = (float)(d.height - 1);
  gk.changed = 1;
  gk.status = GK_READY;
  return GK_DONE;
}

/* 13: the graphics mode (any of 0..255 with a driver selected). */
static int16_t f_mode(int argc, void* const* argv) {
  GK_NEED(1);
  int mode = GK_I16(0);
  if (!gk.display_loaded) {
    gk.status = GK_NO_DRIVER;
    return GK_FAILED;
  }
  if (mode < 0 || mode > 255) {
    gk.status = GK_MODE_INVALID;
    return GK_FAILED;
  }
  gk.mode = mode;
  gk.status = GK_READY;
  return GK_DONE;
}

/* 74: the display adapter type of the driver. */
static int16_t f_adapter(int argc, void* const* argv) {
  GK_NEED(1);
  GK_I16(0) = (int16_t)gk.display.adapter;
  return GK_DONE;
}

/* 144: the largest x and y of the screen. */
static int16_t f_device_size(int argc, void* const* argv) {
  GK_NEED(2);
  GK_I16(0) = (int16_t)(gk.display.width - 1);
  GK_I16(1) = (int16_t)(gk.display.height - 1);
  return GK_DONE;
}

/* 151: the number of colours. */
static int16_t f_colour_count(int argc, void* const* argv) {
  GK_NEED(1);
  GK_I16(0) = 16;
  return GK_DONE;
}

/* 73: the aspect ratio (the driver's, or what 45 set). */
static int16_t f_aspect(int argc, void* const* argv) {
  GK_NEED(1);
  GK_F(0) = gk.kept_aspect;
  return GK_DONE;
}

/* 45: sets the aspect ratio that 73 gives; the drawing does not change. */
static int16_t f_set_aspect(int argc, void* const* argv) {
  GK_NEED(1);
  gk.kept_aspect = GK_F(0);
  return GK_DONE;
}

/* 11: line style (0 solid, 1 dashed, 2 dotted, 3 dash and dot, 4 long dashes). */
static int16_t f_line_style(int argc, void* const* argv) {
  GK_NEED(1);
  gk.line_style = GK_I16(0);
  gk.line_step = 0;
  return GK_DONE;
}

/* 49: write mode (1 replace, 2 XOR, 3 OR). */
static int16_t f_write_mode(int argc, void* const* argv) {
  GK_NEED(1);
  int m = GK_I16(0);
  if (m < 1 || m > 3) return GK_FAILED;
  gk.write_mode = m;
  return GK_DONE;
}

/* 129: line width in pixels (odd, at most 15). */
static int16_t f_line_width(int argc, void* const* argv) {
  GK_NEED(1);
  int w = GK_I16(0) | 1;
  gk.line_width = w < 1 ? 1 : w > 15 ? 15 : w;
  return GK_DONE;
}

/* 3, 155: a value that is only kept. */
static int16_t f_keep_3(int argc, void* const* argv) {
  GK_NEED(1);
  gk.kept_3 = GK_F(0);
  return GK_DONE;
}
static int16_t f_keep_155(int argc, void* const* argv) {
  GK_NEED(1);
  gk.kept_155 = GK_F(0);
  return GK_DONE;
}

/* 149: n and a 32-bit value, only kept. */
static int16_t f_keep_149(int argc, void* const* argv) {
  GK_NEED(2);
  gk.kept_149_n = GK_I16(0);
  gk.kept_149_v = *(int32_t*)argv[1];
  return GK_DONE;
}

/* 131: two values kept; 132 gives them back (and 0). */
static int16_t f_keep_131(int argc, void* const* argv) {
  GK_NEED(2);
  gk.kept_131[0] = GK_I16(0);
  gk.kept_131[1] = GK_I16(1);
  return GK_DONE;
}
static int16_t f_kept_131(int argc, void* const* argv) {
  GK_NEED(3);
  GK_F(0) = gk.kept_131[0];
  GK_F(1) = gk.kept_131[1];
  GK_I16(2) = 0;
  return GK_DONE;
}

/* 47: a font name, only kept (font files are not read); an empty or overlong one is
   refused. */
static int16_t f_font(int argc, void* const* argv) {
  GK_NEED(1);
  const char* name = (const char*)GK_BUF(0);
  size_t n = strlen(name);
  if (n == 0 || n >= sizeof gk.font_name) return GK_FAILED;
  memcpy(gk.font_name, name, n + 1);
  return GK_DONE;
}

/* 58, 93, 134: leaving graphics; 93 gives the text mode to go back to. */
static int16_t f_leave(int argc, void* const* argv) {
  (void)argc, (void)argv;
  gk.cursor_on = 0;
  return GK_DONE;
}
static int16_t f_text_mode(int argc, void* const* argv) {
  GK_NEED(1);
  GK_I16(0) = 3;
  return GK_DONE;
}
static int16_t f_restore_mode(int argc, void* const* argv) {
  GK_NEED(1);
  return GK_DONE;
}

/* 442: shut-down before the kernel is unloaded. */
static int16_t f_shut_down(int argc, void* const* argv) {
  (void)argc, (void)argv;
  reset_state(gk.services);
  return GK_DONE;
}

static void picture(GK_PICTURE_T* out, int take) {
  memset(out, 0, sizeof *out);
  out->picture_path = gk.display.picture;
  if (!gk.pixels) return;
  out->width = gk.display.width;
  out->height = gk.display.height;
  out->pixels = gk.pixels;
  out->changed = gk.changed;
  if (take) gk.changed = 0;
}

GK_EXPORT int gk_entry(uint8_t* control, uint8_t* data, size_t data_size,
                       const GK_SERVICES_T* services, GK_TABLE_T* table) {
  (void)control, (void)data, (void)data_size;
  if (!services || services->version != GK_SERVICES_VERSION ||
      services->struct_size < sizeof(GK_SERVICES_T) || !table)
    return 1;
  reset_state(services);
  GK_FUNCTION* f = table->functions;
  gk_register_drawing(f);
  gk_register_text(f);
  gk_register_pictures(f);
  gk_register_files(f);
  gk_register_printing(f);
  f[3] = f_keep_3;
  f[11] = f_line_style;
  f[13] = f_mode;
  f[20] = f_status;
  f[45] = f_set_aspect;
  f[47] = f_font;
  f[49] = f_write_mode;
  f[58] = f_leave;
  f[73] = f_aspect;
  f[74] = f_adapter;
  f[93] = f_text_mode;
  f[129] = f_line_width;
  f[131] = f_keep_131;
  f[132] = f_kept_131;
  f[133] = f_display_driver;
  f[134] = f_restore_mode;
  f[144] = f_device_size;
  f[149] = f_keep_149;
  f[151] = f_colour_count;
  f[155] = f_keep_155;
  f[442] = f_shut_down;
  table->picture = picture;
  return 0;
}
