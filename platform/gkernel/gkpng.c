/* PNG encoding and decoding through libpng's simplified interface. */
#include "gkpng.h"

#include <png.h>
#include <stdlib.h>
#include <string.h>

/* Turns palette-index pixels into a PNG in memory, and PNG bytes back into packed RGB. The two
   functions share no state; each sets its outputs only on success, and the caller then frees the
   buffer. */
const uint8_t gk_pc_palette[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

int gk_png_encode(const uint8_t* pixels, int width, int height, int stride,
                  const uint8_t (*palette)[3], int colours, uint8_t** png, size_t* n) {
  png_image image;
  png_alloc_size_t size = 0;
  uint8_t* out;
  if (!pixels || width <= 0 || height <= 0 || colours <= 0 || colours > 256) return -1;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)width;
  image.height = (png_uint_32)height;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  /* libpng picks the bit depth from this count: 16 entries give 4 bits a pixel, 2 give 1. */
  image.colormap_entries = (png_uint_32)colours;
  /* With a NULL buffer libpng only stores the byte count in size; the second call encodes into a
     buffer of that size. */
  if (!png_image_write_to_memory(&image, NULL, &size, 0, pixels, stride, palette)) return -1;
  out = (uint8_t*)malloc(size);
  if (!out) return -1;
  if (!png_image_write_to_memory(&image, out, &size, 0, pixels, stride, palette)) {
    free(out);
    return -1;
  }
  *png = out;
  *n = size;
  return 0;
}

int gk_png_decode_rgb(const uint8_t* png, size_t n, int max_width, int max_height,
                      uint8_t** rgb, int* width, int* height) {
  png_image image;
  uint8_t* out;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png || n == 0 || !png_image_begin_read_from_memory(&image, png, n)) return -1;
  /* Only the header has been read here, so an oversized image is refused before its pixels cost
     memory. */
  if (image.width == 0 || image.height == 0 || image.width > (png_uint_32)max_width ||
      image.height > (png_uint_32)max_height) {
    /* The begun read holds libpng state that must be released on this early exit. */
    png_image_free(&image);
    return -1;
  }
  /* Must precede PNG_IMAGE_SIZE, which depends on the format: 640 x 480 takes 921600 bytes. */
  image.format = PNG_FORMAT_RGB;
  out = (uint8_t*)malloc(PNG_IMAGE_SIZE(image));
  if (!out) {
    png_image_free(&image);
    return -1;
  }
  /* Row stride 0 means rows without padding. */
  if (!png_image_finish_read(&image, NULL, out, 0, NULL)) {
    free(out);
    png_image_free(&image);
    return -1;
  }
  *rgb = out;
  *width = (int)image.width;
  *height = (int)image.height;
  return 0;
}
