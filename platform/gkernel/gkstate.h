/* The framebuffer kernel's state and the helpers its parts share: a byte per pixel in the 16
   PC colours, the world window, the current position, colours and styles, the display and
   printer drivers, the values kept for functions that only store them. */
#ifndef QX_GKERNEL_GKSTATE_H
#define QX_GKERNEL_GKSTATE_H

#include <stddef.h>
#include <stdint.h>

#include "platform/gkabi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status words of function 20 (second value): 0 ready. */
enum {
  GK_READY = 0,
  GK_NO_DRIVER = 1,       /* no display driver selected yet */
  GK_DRIVER_MISSING = 2,  /* the driver file cannot be read */
  GK_DRIVER_INVALID = 3,  /* the driver file is not a valid display driver */
  GK_MODE_INVALID = 4,    /* the driver has no such mode */
  GK_NO_MEMORY = 5,
};

/* Function results: 0 done. */
enum { GK_DONE = 0, GK_FAILED = 1, GK_BAD_ARGUMENTS = -1 };

#define GK_PATH_SIZE 256
#define GK_MAX_SIDE 4096  /* largest screen or picture side the kernel allocates for */
#define GK_PRINT_OPTIONS 32

typedef struct GK_DISPLAY_T {
  int width, height;        /* pixels */
  int cell_height, cell_width;
  int adapter;
  float aspect;
  char picture[GK_PATH_SIZE];
} GK_DISPLAY_T;

typedef struct GK_PRINTER_T {
  int resolution_x, resolution_y;  /* dots per inch */
  int page_width, page_height;     /* printable dots; -1 = no limit */
  int rotate, colour;
} GK_PRINTER_T;

typedef struct GK_STATE_T {
  const GK_SERVICES_T* services;
  int16_t status;
  int display_loaded;
  GK_DISPLAY_T display;
  int mode;
  uint8_t* pixels;          /* display.width x display.height */
  int changed;
  float left, bottom, right, top;  /* the world window */
  float x, y;               /* the current position, world */
  int foreground, background, fill_style;
  int write_mode;           /* 1 replace, 2 XOR, 3 OR */
  int line_width;           /* odd */
  int line_style;
  unsigned line_step;       /* where the line pattern stands */
  int text_scale_x, text_scale_y, text_angle, text_path;
  int cursor_on;
  int row_width;            /* picture rows, from function 264 */
  int printer_loaded;
  GK_PRINTER_T printer;
  int32_t print_options[GK_PRINT_OPTIONS];
  /* values only kept */
  float kept_3, kept_155, kept_aspect;
  int16_t kept_131[2];
  int16_t kept_149_n;
  int32_t kept_149_v;
  char font_name[64];
} GK_STATE_T;

extern GK_STATE_T gk;

/* Arguments of a kernel function. */
#define GK_I16(i) (*(int16_t*)argv[i])
#define GK_F(i) (*(float*)argv[i])
#define GK_BUF(i) ((uint8_t*)argv[i])
#define GK_NEED(n) \
  do {             \
    if (argc < (n)) return GK_BAD_ARGUMENTS; \
    for (int k_ = 0; k_ < (n); ++k_) if (!argv[k_]) return GK_BAD_ARGUMENTS; \
  } while (0)

/* gkdraw.c */
int gk_saturate16(double v);
void gk_world_to_device(float x, float y, int* dx, int* dy);
void gk_device_to_world(int dx, int dy, float* x, float* y);
double gk_world_scale_x(void); /* device pixels per world unit, x */
double gk_world_scale_y(void);
void gk_plot(int x, int y, int colour);
void gk_put_pixel(int x, int y, int colour, int mode); /* picture rows: modes 1..8 */
int gk_get_pixel(int x, int y);
void gk_line(int x0, int y0, int x1, int y1);
void gk_register_drawing(GK_FUNCTION* f);

/* gktext.c */
void gk_register_text(GK_FUNCTION* f);
int gk_cell_height(void);
int gk_cell_width(void);

/* gkpict.c */
int gk_packbits_encode(const uint8_t* src, int n, uint8_t* dst, int room);
int gk_packbits_decode(const uint8_t* src, int n, uint8_t* dst, int width);
void gk_register_pictures(GK_FUNCTION* f);

/* gkdrvfile.c: driver files from their text; 0 or GK_DRIVER_INVALID. */
int gk_parse_display_driver(const char* text, size_t n, GK_DISPLAY_T* out);
int gk_parse_printer_driver(const char* text, size_t n, GK_PRINTER_T* out);
/* Reads a whole small file through the services: 0 with a malloc'ed, NUL-ended copy. */
int gk_read_file(const char* name, size_t limit, uint8_t** bytes, size_t* n);
int gk_write_file(const char* name, const uint8_t* bytes, size_t n);

/* gkfile.c */
void gk_register_files(GK_FUNCTION* f);
/* Nearest of the 16 colours to an RGB value. */
int gk_nearest_colour(int r, int g, int b);

/* gkprint.c */
void gk_register_printing(GK_FUNCTION* f);

#ifdef __cplusplus
}
#endif

#endif
