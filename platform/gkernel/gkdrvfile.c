/* The kernel's driver files, small texts of "key value" lines ("#" starts a comment), and
   whole-file reads and writes through the run time's services. A display driver names the
   screen ("size W H", "cell H W", "adapter N", "aspect A", "picture /absolute/file.png"),
   a printer driver the page ("resolution X Y", "page W H" with -1 for no limit,
   "rotate 0|1", "colour 0|1"). An unknown key or a value out of range makes the file
   invalid. */
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "gkstate.h"

#define DRIVER_FILE_LIMIT 4096
#define LINE_LIMIT 256

/* Splits the next line of text[*at..n) into words; returns the word count (0 for a blank or
   comment line, -1 at the end, -2 for a line too long or with too many words). */
static int next_line(const char* text, size_t n, size_t* at, char words[4][LINE_LIMIT]) {
  if (*at >= n) return -1;
  size_t end = *at;
  while (end < n && text[end] != '\n') ++end;
  size_t len = end - *at;
  const char* line = text + *at;
  *at = end < n ? end + 1 : end;
  if (len >= LINE_LIMIT) return -2;
  int count = 0;
  size_t i = 0;
  while (i < len) {
    while (i < len && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= len || line[i] == '#') break;
    if (count == 4) return -2;
    size_t w = 0;
    while (i < len && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
      words[count][w++] = line[i++];
    words[count][w] = '\0';
    ++count;
  }
  return count;
}

/* A whole decimal number in [low, high]. */
static int number(const char* word, long low, long high, int* out) {
  char* end;
  errno = 0;
  long v = strtol(word, &end, 10);
  if (errno || end == word || *end || v < low || v > high) return 0;
  *out = (int)v;
  return 1;
}

typedef char WORDS_T[4][LINE_LIMIT];

/* Runs `key` over every line with words; 0, or GK_DRIVER_INVALID for a line too long, a
   line that `key` refuses, or a file too large. */
static int parse_driver(const char* text, size_t n, int (*key)(void*, WORDS_T, int), void* out) {
  WORDS_T w;
  size_t at = 0;
  int count;
  if (!text || n > DRIVER_FILE_LIMIT) return GK_DRIVER_INVALID;
  while ((count = next_line(text, n, &at, w)) != -1) {
    if (count == -2 || (count > 0 && !key(out, w, count))) return GK_DRIVER_INVALID;
  }
  return 0;
}

static int display_key(void* out, WORDS_T w, int count) {
  GK_DISPLAY_T* d = (GK_DISPLAY_T*)out;
  if (!strcmp(w[0], "size") && count == 3)
    return number(w[1], 8, GK_MAX_SIDE, &d->width) && number(w[2], 8, GK_MAX_SIDE, &d->height);
  if (!strcmp(w[0], "cell") && count == 3)
    return number(w[1], 1, 64, &d->cell_height) && number(w[2], 1, 64, &d->cell_width);
  if (!strcmp(w[0], "adapter") && count == 2) return number(w[1], 0, 255, &d->adapter);
  if (!strcmp(w[0], "aspect") && count == 2) {
    char* end;
    double a = strtod(w[1], &end);
    d->aspect = (float)a;
    return end != w[1] && !*end && isfinite(a) && a >= 0.01 && a <= 100;
  }
  if (!strcmp(w[0], "picture") && count == 2) {
    if (w[1][0] != '/' || strlen(w[1]) >= sizeof d->picture) return 0;
    strcpy(d->picture, w[1]);
    return 1;
  }
  return 0;
}

static int printer_key(void* out, WORDS_T w, int count) {
  GK_PRINTER_T* p = (GK_PRINTER_T*)out;
  if (!strcmp(w[0], "resolution") && count == 3)
    return number(w[1], 1, 2400, &p->resolution_x) && number(w[2], 1, 2400, &p->resolution_y);
  if (!strcmp(w[0], "page") && count == 3)
    return number(w[1], -1, 20000, &p->page_width) && number(w[2], -1, 20000, &p->page_height) &&
           p->page_width != 0 && p->page_height != 0;
  if (!strcmp(w[0], "rotate") && count == 2) return number(w[1], 0, 1, &p->rotate);
  if (!strcmp(w[0], "colour") && count == 2) return number(w[1], 0, 1, &p->colour);
  return 0;
}

int gk_parse_display_driver(const char* text, size_t n, GK_DISPLAY_T* out) {
  GK_DISPLAY_T d = {640, 480, 16, 8, 3, 1.0f, ""};
  int rc = parse_driver(text, n, display_key, &d);
  if (rc == 0) *out = d;
  return rc;
}

int gk_parse_printer_driver(const char* text, size_t n, GK_PRINTER_T* out) {
  GK_PRINTER_T p = {300, 300, 2400, 3300, 0, 1};
  int rc = parse_driver(text, n, printer_key, &p);
  if (rc == 0) *out = p;
  return rc;
}

int gk_read_file(const char* name, size_t limit, uint8_t** bytes, size_t* n) {
  const GK_SERVICES_T* s = gk.services;
  int h = s->open(name, GK_OPEN_READ);
  if (h < 0) return h;
  int64_t file_size = s->file_size(h);
  int rc = 0;
  uint8_t* buf = NULL;
  size_t size = 0;
  if (file_size < 0) rc = -EIO;
  else if ((uint64_t)file_size > limit) rc = -EFBIG;
  else size = (size_t)file_size;
  if (rc == 0 && !(buf = (uint8_t*)malloc(size + 1))) rc = -ENOMEM;
  size_t done = 0;
  while (rc == 0 && done < size) {
    int64_t got = s->read_at(h, buf + done, size - done, (int64_t)done);
    if (got < 0) rc = (int)got;
    else if (got == 0) break;
    else done += (size_t)got;
  }
  s->close(h);
  if (rc != 0) {
    free(buf);
    return rc;
  }
  buf[done] = 0;
  *bytes = buf;
  *n = done;
  return 0;
}

int gk_write_file(const char* name, const uint8_t* bytes, size_t n) {
  const GK_SERVICES_T* s = gk.services;
  int h = s->open(name, GK_OPEN_WRITE | GK_OPEN_CREATE | GK_OPEN_TRUNCATE);
  if (h < 0) return h;
  size_t done = 0;
  int rc = 0;
  while (done < n) {
    int64_t w = s->write_at(h, bytes + done, n - done, (int64_t)done);
    if (w <= 0) {
      rc = w < 0 ? (int)w : -EIO;
      break;
    }
    done += (size_t)w;
  }
  int closed = s->close(h);
  return rc ? rc : closed;
}
