/* Printing the screen: the printer driver, the printer options (0 and 1 the printed width
   and height in printer dots, 19 colour on or off), the printer description for the print
   scaling, and function 202, which renders the screen at options 0 x 1 (turned a quarter
   when the driver says "rotate 1"; colour 0 is the paper's white, without colour every
   other colour black) and hands it to the printer as one PNG. */
#include <stdlib.h>
#include <string.h>

#include "gkpng.h"
#include "gkstate.h"

#define PAGE_DOT_LIMIT (64L << 20)

/* 204: selects the printer driver file; an empty name releases it. */
static int16_t f_printer_driver(int argc, void* const* argv) {
  uint8_t* text = NULL;
  size_t n = 0;
  GK_NEED(1);
  const char* name = (const char*)GK_BUF(0);
  gk.printer_loaded = 0;
  if (!name[0]) return GK_DONE;
  if (gk_read_file(name, 4096, &text, &n) != 0) return GK_FAILED;
  GK_PRINTER_T p;
  int rc = gk_parse_printer_driver((const char*)text, n, &p);
  free(text);
  if (rc != 0) return GK_FAILED;
  gk.printer = p;
  gk.printer_loaded = 1;
  return GK_DONE;
}

/* 115: a printer option. */
static int16_t f_print_option(int argc, void* const* argv) {
  GK_NEED(2);
  int option = GK_I16(0);
  if (option < 0 || option >= GK_PRINT_OPTIONS) return GK_FAILED;
  gk.print_options[option] = GK_I16(1);
  return GK_DONE;
}

/* 116: the print scaling's question: whether the picture is printed turned. */
static int16_t f_rotation(int argc, void* const* argv) {
  GK_NEED(2);
  GK_I16(1) = 0;
  return (int16_t)(gk.printer_loaded && gk.printer.rotate);
}

/* 215: the printer description: word 3 = 0 asks for the printer's mode (word 2); word 3 = 1
   for that mode (word 4) gives colour (word 1), the printable width and height (words 5, 6;
   -1 without limit) and the resolutions (words 7, 8). */
static int16_t f_printer_record(int argc, void* const* argv) {
  GK_NEED(1);
  int16_t* w = (int16_t*)argv[0];
  if (!gk.printer_loaded) return GK_FAILED;
  if (w[3] == 0) {
    w[2] = 1;
  } else {
    w[1] = (int16_t)gk.printer.colour;
    w[5] = (int16_t)gk.printer.page_width;
    w[6] = (int16_t)gk.printer.page_height;
    w[7] = (int16_t)gk.printer.resolution_x;
    w[8] = (int16_t)gk.printer.resolution_y;
  }
  return GK_DONE;
}

static int send_to_printer(const uint8_t* bytes, size_t n) {
  const GK_SERVICES_T* s = gk.services;
  int h = s->printer_open();
  if (h < 0) return h;
  size_t done = 0;
  int rc = 0;
  while (done < n) {
    int64_t w = s->printer_write(h, bytes + done, n - done);
    if (w <= 0) {
      rc = -1;
      break;
    }
    done += (size_t)w;
  }
  int closed = s->printer_close(h);
  return rc ? rc : closed;
}

/* 202: prints the screen. */
static int16_t f_print(int argc, void* const* argv) {
  (void)argc, (void)argv;
  if (!gk.printer_loaded || !gk.pixels) return GK_FAILED;
  long W = gk.display.width, H = gk.display.height;
  long px = gk.print_options[0] > 0 ? gk.print_options[0] : W;
  long py = gk.print_options[1] > 0 ? gk.print_options[1] : H;
  if (px > 20000 || py > 20000 || px * py > PAGE_DOT_LIMIT) return GK_FAILED;
  int rotate = gk.printer.rotate;
  long page_w = rotate ? py : px, page_h = rotate ? px : py;
  uint8_t* page = (uint8_t*)malloc((size_t)(page_w * page_h));
  if (!page) return GK_FAILED;
  int colour = gk.printer.colour && gk.print_options[19] != 0;
  for (long v = 0; v < page_h; ++v)
    for (long u = 0; u < page_w; ++u) {
      long x = rotate ? v : u, y = rotate ? py - 1 - u : v;
      int c = gk.pixels[(size_t)(y * H / py) * (size_t)W + (size_t)(x * W / px)];
      page[v * page_w + u] = (uint8_t)(colour ? c : c != 0);
    }
  uint8_t palette[16][3];
  memcpy(palette, gk_pc_palette, sizeof palette);
  memset(palette[0], 255, 3);  /* the background is the paper */
  if (!colour) memset(palette[1], 0, 3);
  uint8_t* png = NULL;
  size_t n = 0;
  int rc = gk_png_encode(page, (int)page_w, (int)page_h, (int)page_w,
                         (const uint8_t(*)[3])palette, colour ? 16 : 2, &png, &n);
  free(page);
  if (rc != 0) return GK_FAILED;
  rc = send_to_printer(png, n);
  free(png);
  return rc == 0 ? GK_DONE : GK_FAILED;
}

void gk_register_printing(GK_FUNCTION* f) {
  f[115] = f_print_option;
  f[116] = f_rotation;
  f[202] = f_print;
  f[204] = f_printer_driver;
  f[215] = f_printer_record;
}
