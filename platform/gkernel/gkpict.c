/* Picture rows: the row buffer (a 16-bit width, then a byte per pixel), reading and putting
   rows on the screen in the eight put modes, and the compressed row form of picture files:
   PackBits when that is shorter than the row, else the row as it is. */
#include <stdlib.h>
#include <string.h>

#include "gkstate.h"

/* PackBits of n bytes into dst: the length, or -1 when it would need more than `room`. */
int gk_packbits_encode(const uint8_t* src, int n, uint8_t* dst, int room) {
  int out = 0, i = 0;
  while (i < n) {
    int run = 1;
    while (i + run < n && run < 128 && src[i + run] == src[i]) ++run;
    if (run >= 2) {
      if (out + 2 > room) return -1;
      dst[out++] = (uint8_t)(257 - run);
      dst[out++] = src[i];
      i += run;
      continue;
    }
    int start = i, count = 0;
    while (i < n && count < 128 && !(i + 1 < n && src[i + 1] == src[i])) ++i, ++count;
    if (out + 1 + count > room) return -1;
    dst[out++] = (uint8_t)(count - 1);
    memcpy(dst + out, src + start, (size_t)count);
    out += count;
  }
  return out;
}

/* Expands n bytes of PackBits into exactly `width` bytes of dst: width, or -1 when the data
   is damaged (it would write past the row, ends early, or leaves bytes over). */
int gk_packbits_decode(const uint8_t* src, int n, uint8_t* dst, int width) {
  int in = 0, out = 0;
  while (in < n) {
    int h = (int8_t)src[in++];
    if (h >= 0) {
      if (in + h + 1 > n || out + h + 1 > width) return -1;
      memcpy(dst + out, src + in, (size_t)h + 1);
      in += h + 1;
      out += h + 1;
    } else if (h != -128) {
      if (in >= n || out + 1 - h > width) return -1;
      memset(dst + out, src[in++], (size_t)(1 - h));
      out += 1 - h;
    }
  }
  return out == width ? out : -1;
}

/* 264: the size of a row buffer for n = width + 1 pixels; the width is kept for 165. */
static int16_t f_row_size(int argc, void* const* argv) {
  GK_NEED(2);
  int n = GK_I16(1);
  if (n < 1) n = 1;
  gk.row_width = n - 1;
  GK_I16(0) = (int16_t)(n + 1 > 32767 ? 32767 : n + 1);
  return GK_DONE;
}

/* 164: compresses `count` pixels into dst; room (in: the row width) keeps what is left. */
static int16_t f_compress(int argc, void* const* argv) {
  GK_NEED(6);
  int room = GK_I16(2), count = GK_I16(5);
  if (count < 0 || count > room) return GK_FAILED;
  uint8_t* dst = GK_BUF(1);
  const uint8_t* src = GK_BUF(4);
  uint8_t* packed = count > 1 ? (uint8_t*)malloc((size_t)count) : NULL;
  int len = packed ? gk_packbits_encode(src, count, packed, count - 1) : -1;
  if (len > 0) {
    memcpy(dst, packed, (size_t)len);
  } else {
    memcpy(dst, src, (size_t)count);
    len = count;
  }
  free(packed);
  GK_I16(2) = (int16_t)(room - len);
  return GK_DONE;
}

/* 165: expands `length` bytes into a row of the width kept by 264: a row as it is when the
   length is the width, PackBits when shorter; anything else is a damaged row. */
static int16_t f_expand(int argc, void* const* argv) {
  GK_NEED(6);
  int n = GK_I16(5), width = gk.row_width;
  uint8_t* dst = GK_BUF(1);
  const uint8_t* src = GK_BUF(4);
  GK_I16(2) = 0;
  if (n < 0 || n > width) return GK_FAILED;
  if (n == width) {
    memcpy(dst, src, (size_t)width);
  } else if (gk_packbits_decode(src, n, dst, width) < 0) {
    return GK_FAILED;
  }
  GK_I16(2) = (int16_t)width;
  return GK_DONE;
}

/* 211: a row buffer from `width` pixel bytes (at most the width kept by 264). */
static int16_t f_build_row(int argc, void* const* argv) {
  GK_NEED(3);
  int width = GK_I16(2);
  if (width < 0) width = 0;
  if (width > gk.row_width) width = gk.row_width;
  uint8_t* row = GK_BUF(0);
  row[0] = (uint8_t)(width & 0xFF);
  row[1] = (uint8_t)(width >> 8);
  memcpy(row + 2, GK_BUF(1), (size_t)width);
  return GK_DONE;
}

/* 38: puts a row buffer at device (x, y): modes 1-4 replace, XOR, OR, AND; 5-8 the same with
   colour 0 transparent. */
static int16_t f_put_row(int argc, void* const* argv) {
  GK_NEED(4);
  int x = GK_I16(0), y = GK_I16(1), mode = GK_I16(3);
  const uint8_t* row = GK_BUF(2);
  int width = row[0] | row[1] << 8;
  if (width > gk.row_width) width = gk.row_width;
  if (mode < 1 || mode > 8) mode = 1;
  for (int i = 0; i < width; ++i) gk_put_pixel(x + i, y, row[2 + i], mode);
  return GK_DONE;
}

/* 182: the pixels x1..x2 of row y (colour 0 off the screen) into a byte buffer. */
static int16_t f_read_row(int argc, void* const* argv) {
  GK_NEED(4);
  int x1 = GK_I16(0), x2 = GK_I16(1), y = GK_I16(2);
  uint8_t* out = GK_BUF(3);
  for (int x = x1; x <= x2; ++x) out[x - x1] = (uint8_t)gk_get_pixel(x, y);
  return GK_DONE;
}

void gk_register_pictures(GK_FUNCTION* f) {
  f[38] = f_put_row;
  f[164] = f_compress;
  f[165] = f_expand;
  f[182] = f_read_row;
  f[211] = f_build_row;
  f[264] = f_row_size;
}
