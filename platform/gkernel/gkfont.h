/* The framebuffer kernel's glyphs: the 256 CP850 characters, 8 x 16, a byte per row with
   bit 7 the leftmost pixel (gkfont.c is generated from the PC console font at build time). */
#ifndef QX_GKERNEL_GKFONT_H
#define QX_GKERNEL_GKFONT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GK_FONT_HEIGHT 16
#define GK_FONT_WIDTH 8

extern const uint8_t gk_font[256][16];

#ifdef __cplusplus
}
#endif

#endif
