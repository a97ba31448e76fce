/* The recording graphics kernel for tests: every call of a kernel function that the run time
   uses is logged, one line per call, to the kernel file's name + ".log" ("<n> <arguments>",
   reals as %g, strings quoted, buffers as "buf", result places as "?"). Results come from
   name + ".answers": lines "<n> <result> <value>..." fill the call's result places in order;
   several lines for one function answer its calls in turn, the last one repeating; a line
   "-<n>" leaves function n out of the table. Without an answer: status ready, a 639 x 479
   screen of 16 colours and a text cell of 16 x 8. The entry logs the places of the data block
   that the loader filled: "entry <data size> <word 3708> <segment of entry 0>". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/gkabi.h"

#define EXPORT __attribute__((visibility("default")))
#define MAX_ANSWERS 256
#define MAX_VALUES 12

/* Argument kinds: f real, i 16-bit, l 32-bit, s text, c one character, b buffer; F and I
   real and 16-bit results, X a 16-bit place read and written, W a record of ten words. */
static const struct {
  int n;
  const char* kinds;
} signatures[] = {
    {0, "fff"},    {1, "ffff"},   {2, "ffff"}, {3, "f"},      {4, ""},       {9, "ff"},
    {11, "i"},     {13, "i"},     {16, "iii"}, {20, "II"},    {21, "FFI"},   {25, "FFI"},
    {26, "IIIIII"}, {27, "ff"},   {31, "ff"},  {35, "ff"},    {38, "iibi"},  {39, "fffi"},
    {42, "ff"},    {45, "f"},     {46, "i"},   {47, "s"},     {48, "i"},     {49, "i"},
    {51, "iiii"},  {52, "ii"},    {58, ""},    {67, "ffff"},  {73, "F"},     {74, "I"},
    {93, "I"},     {103, "s"},    {104, "s"},  {115, "ii"},   {116, "iI"},   {120, ""},
    {121, "ffII"}, {122, "iiFF"}, {127, "FFFF"}, {129, "i"},  {131, "ii"},   {132, "FFI"},
    {133, "s"},    {134, "i"},    {144, "II"}, {149, "il"},   {151, "I"},    {155, "f"},
    {164, "XbXXbi"}, {165, "XbXXbi"}, {182, "iiib"}, {185, "c"}, {202, ""},  {204, "s"},
    {211, "bbi"},  {215, "W"},    {264, "Ii"}, {442, ""},
};
#define SIGNATURES (sizeof signatures / sizeof signatures[0])

typedef struct {
  int n, result, count, used;
  double values[MAX_VALUES];
} ANSWER_T;

static const GK_SERVICES_T* services;
static int log_handle = -1;
static ANSWER_T answers[MAX_ANSWERS];
static int answer_count;
static int missing[16], missing_count;
static uint8_t screen[640 * 480];

static void add_answer(int n, int result, int count, const double* values) {
  if (answer_count >= MAX_ANSWERS) return;
  ANSWER_T* a = &answers[answer_count++];
  a->n = n;
  a->result = result;
  a->count = count;
  a->used = 0;
  for (int i = 0; i < count; ++i) a->values[i] = values[i];
}

/* An answer for n unless the answers file gives it. */
static void add_default(int n, int count, const double* values) {
  for (int i = 0; i < answer_count; ++i)
    if (answers[i].n == n) return;
  add_answer(n, 0, count, values);
}

static void read_answers(const char* path) {
  char name[600];
  snprintf(name, sizeof name, "%s.answers", path);
  int h = services->open(name, GK_OPEN_READ);
  if (h < 0) return;
  char text[16384];
  int64_t n = services->read_at(h, text, sizeof text - 1, 0);
  services->close(h);
  if (n <= 0) return;
  text[n] = 0;
  for (char* line = strtok(text, "\n"); line; line = strtok(NULL, "\n")) {
    double v[MAX_VALUES + 2];
    int count = 0;
    char* p = line;
    while (count < MAX_VALUES + 2) {
      char* end;
      double d = strtod(p, &end);
      if (end == p) break;
      v[count++] = d;
      p = end;
    }
    if (count == 1 && v[0] < 0 && missing_count < 16) missing[missing_count++] = (int)-v[0];
    if (count >= 2) add_answer((int)v[0], (int)v[1], count - 2, v + 2);
  }
}

/* The answer for the next call of n: the first unused line for it, else its last line. */
static const ANSWER_T* answer_for(int n) {
  ANSWER_T* last = NULL;
  for (int i = 0; i < answer_count; ++i) {
    if (answers[i].n != n) continue;
    if (!answers[i].used) {
      answers[i].used = 1;
      return &answers[i];
    }
    last = &answers[i];
  }
  return last;
}

static void log_line(const char* text) {
  if (log_handle < 0) return;
  int64_t at = services->file_size(log_handle);
  if (at >= 0) services->write_at(log_handle, text, strlen(text), at);
}

static int16_t record(int n, int argc, void* const* argv) {
  const char* kinds = "";
  for (size_t i = 0; i < SIGNATURES; ++i)
    if (signatures[i].n == n) kinds = signatures[i].kinds;
  char line[512];
  int len = snprintf(line, sizeof line, "%d", n);
  for (int i = 0; kinds[i] && i < argc && len < (int)sizeof line - 80; ++i) {
    void* a = argv[i];
    switch (kinds[i]) {
      case 'f': len += snprintf(line + len, sizeof line - (size_t)len, " %g", *(float*)a); break;
      case 'i': case 'X': len += snprintf(line + len, sizeof line - (size_t)len, " %d", *(int16_t*)a); break;
      case 'l': len += snprintf(line + len, sizeof line - (size_t)len, " %d", (int)*(int32_t*)a); break;
      case 's': len += snprintf(line + len, sizeof line - (size_t)len, " \"%.60s\"", (const char*)a); break;
      case 'c': len += snprintf(line + len, sizeof line - (size_t)len, " %d", *(uint8_t*)a); break;
      case 'b': len += snprintf(line + len, sizeof line - (size_t)len, " buf"); break;
      case 'W': len += snprintf(line + len, sizeof line - (size_t)len, " [%d %d]", ((int16_t*)a)[3], ((int16_t*)a)[4]); break;
      default: len += snprintf(line + len, sizeof line - (size_t)len, " ?"); break;
    }
  }
  snprintf(line + len, sizeof line - (size_t)len, "\n");
  log_line(line);

  const ANSWER_T* ans = answer_for(n);
  int v = 0;
  for (int i = 0; kinds[i] && i < argc; ++i) {
    void* a = argv[i];
    double value = ans && v < ans->count ? ans->values[v] : 0;
    switch (kinds[i]) {
      case 'F': *(float*)a = (float)value, ++v; break;
      case 'I': *(int16_t*)a = (int16_t)value, ++v; break;
      case 'W':
        for (int k = 0; k < 10; ++k, ++v)
          if (ans && v < ans->count) ((int16_t*)a)[k] = (int16_t)ans->values[v];
        break;
      default: break;
    }
  }
  if (n == 442 && log_handle >= 0) {
    services->close(log_handle);
    log_handle = -1;
  }
  return ans ? (int16_t)ans->result : 0;
}

#define RECORDER(n) \
  static int16_t record_##n(int argc, void* const* argv) { return record(n, argc, argv); }
RECORDER(0) RECORDER(1) RECORDER(2) RECORDER(3) RECORDER(4) RECORDER(9) RECORDER(11)
RECORDER(13) RECORDER(16) RECORDER(20) RECORDER(21) RECORDER(25) RECORDER(26) RECORDER(27)
RECORDER(31) RECORDER(35) RECORDER(38) RECORDER(39) RECORDER(42) RECORDER(45) RECORDER(46)
RECORDER(47) RECORDER(48) RECORDER(49) RECORDER(51) RECORDER(52) RECORDER(58) RECORDER(67)
RECORDER(73) RECORDER(74) RECORDER(93) RECORDER(103) RECORDER(104) RECORDER(115)
RECORDER(116) RECORDER(120) RECORDER(121) RECORDER(122) RECORDER(127) RECORDER(129)
RECORDER(131) RECORDER(132) RECORDER(133) RECORDER(134) RECORDER(144) RECORDER(149)
RECORDER(151) RECORDER(155) RECORDER(164) RECORDER(165) RECORDER(182) RECORDER(185)
RECORDER(202) RECORDER(204) RECORDER(211) RECORDER(215) RECORDER(264) RECORDER(442)

static void picture(GK_PICTURE_T* out, int take) {
  (void)take;
  memset(out, 0, sizeof *out);
  out->width = 640;
  out->height = 480;
  out->pixels = screen;
  out->picture_path = "";
}

EXPORT int gk_entry(uint8_t* control, uint8_t* data, size_t data_size,
                    const GK_SERVICES_T* s, GK_TABLE_T* table) {
  (void)control;
  if (!s || s->version != GK_SERVICES_VERSION || !data || data_size < 3710) return 1;
  services = s;
  answer_count = missing_count = 0;
  static const double ready[] = {0, 0}, size[] = {639, 479}, colours[] = {16},
                      cell[] = {16, 8, 0, 0, 0, 0};
  read_answers(s->kernel_path);
  add_default(20, 2, ready);
  add_default(144, 2, size);
  add_default(151, 1, colours);
  add_default(26, 6, cell);
  char name[600];
  snprintf(name, sizeof name, "%s.log", s->kernel_path);
  log_handle = s->open(name, GK_OPEN_WRITE | GK_OPEN_CREATE);
  GK_FUNCTION* f = table->functions;
#define SET(n) f[n] = record_##n;
  SET(0) SET(1) SET(2) SET(3) SET(4) SET(9) SET(11) SET(13) SET(16) SET(20) SET(21) SET(25)
  SET(26) SET(27) SET(31) SET(35) SET(38) SET(39) SET(42) SET(45) SET(46) SET(47) SET(48)
  SET(49) SET(51) SET(52) SET(58) SET(67) SET(73) SET(74) SET(93) SET(103) SET(104) SET(115)
  SET(116) SET(120) SET(121) SET(122) SET(127) SET(129) SET(131) SET(132) SET(133) SET(134)
  SET(144) SET(149) SET(151) SET(155) SET(164) SET(165) SET(182) SET(185) SET(202) SET(204)
  SET(211) SET(215) SET(264) SET(442)
#undef SET
  for (int i = 0; i < missing_count; ++i)
    if (missing[i] < GK_FUNCTIONS) f[missing[i]] = NULL;
  table->picture = picture;
  char line[128];
  snprintf(line, sizeof line, "entry %u %u %u\n", (unsigned)data_size,
           (unsigned)(data[3708] | data[3709] << 8), (unsigned)(data[2] | data[3] << 8));
  log_line(line);
  return 0;
}
