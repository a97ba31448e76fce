/* PNG in and out for the graphics screen: a picture of palette colours to a 4-bit colour-
   mapped PNG in memory, and any PNG back to 8-bit RGB with its size checked before anything
   is allocated. Shared by the framebuffer kernel and the console's picture files. */
#ifndef QX_GKERNEL_GKPNG_H
#define QX_GKERNEL_GKPNG_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The sixteen colours of the PC's colour adapter, as RGB. */
extern const uint8_t gk_pc_palette[16][3];

/* Encodes width x height pixels (bytes of palette indexes, `stride` bytes from row to row)
   with `colours` palette entries (at most 256). 0 with a malloc'ed PNG in *png (n bytes), or
   -1 (nothing allocated). */
int gk_png_encode(const uint8_t* pixels, int width, int height, int stride,
                  const uint8_t (*palette)[3], int colours, uint8_t** png, size_t* n);

/* Decodes a PNG of at most max_width x max_height pixels into malloc'ed RGB bytes (3 per
   pixel, row by row). 0 with *rgb, *width, *height; -1 for a damaged, unreadable or too large
   image (nothing allocated). */
int gk_png_decode_rgb(const uint8_t* png, size_t n, int max_width, int max_height,
                      uint8_t** rgb, int* width, int* height);

#ifdef __cplusplus
}
#endif

#endif
