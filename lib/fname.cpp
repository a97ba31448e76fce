// Splitting, checking and rejoining DOS file names.
#include "lib/fname.h"

#include <cstring>

#include "lib/chartab.h"

namespace qx {

namespace {

// Takes DOS-style names apart by scanning from the end, since the last separator decides whether
// there is an extension, and joins them again without extension or suffix. The validity check and
// strip_extension both work on the parts from split_file_name, and change_extension builds on
// strip_extension. No state is kept between calls and the disk is not consulted. The enumerators
// index the part buffers, so their order must match the pointer array in split_file_name.
enum PART { P_DRIVE, P_DIR, P_ROOT, P_EXT };

bool is_separator(char c) { return c == '\\' || c == ']' || c == '/' || c == '.' || c == ';'; }

// Joins node, drive, directory and root of `parts` into `out` (at least 256 bytes).
void join_without_extension(const FILE_NAME_PARTS_T& parts, char* out) {
  size_t n = 0;
  for (const char* s : {parts.node, parts.drive, parts.directory, parts.root})
    for (; *s && n < FILE_PART_SIZE - 1; ++s) out[n++] = *s;
  out[n] = 0;
}

}  // namespace

void split_file_name(const char* name, FILE_NAME_PARTS_T* parts) {
  parts->node[0] = parts->drive[0] = parts->directory[0] = 0;
  parts->root[0] = parts->extension[0] = parts->suffix[0] = 0;
  if (!name) return;
  char work[FILE_PART_SIZE];
  size_t n = strnlen(name, FILE_PART_SIZE - 1);
  memcpy(work, name, n);
  work[n] = 0;

  long last = -1;
  for (;;) {
    last = long(n) - 1;
    while (last >= 0 && !is_separator(work[last])) --last;
    // Each pass overwrites the suffix, so "A;1;2" ends as name "A" with suffix "1". In "A;1.X" the
    // dot comes last, so the semicolon stays in the root.
    if (last < 0 || work[last] != ';') break;
    memcpy(parts->suffix, work + last + 1, n - size_t(last) - 1);
    parts->suffix[n - size_t(last) - 1] = 0;
    n = size_t(last);
    work[n] = 0;
  }

  // Characters go from the end into the current part, filled backwards from its end.
  char* out[4] = {parts->drive, parts->directory, parts->root, parts->extension};
  char rev[4][FILE_PART_SIZE];
  size_t len[4] = {0, 0, 0, 0};
  int part = (last >= 0 && work[last] == '.') ? P_EXT : P_ROOT;
  for (long k = long(n) - 1; k >= 0; --k) {
    char c = work[k];
    // A dot met inside the directory or drive is kept as text. With several dots only the last
    // starts an extension: "A.B.C" gives root "AB" and extension "C".
    if (c == '.' && (part == P_EXT || part == P_ROOT)) {
      part = P_ROOT;
      continue;
    }
    if ((c == '\\' || c == '/' || c == ']') && part != P_DRIVE) part = P_DIR;
    else if (c == ':') part = P_DRIVE;
    rev[part][len[part]++] = c;
  }
  for (int p = 0; p < 4; ++p) {
    for (size_t i = 0; i < len[p]; ++i) out[p][i] = rev[p][len[p] - 1 - i];
    out[p][len[p]] = 0;
  }
}

int valid_file_name(const char* name) {
  if (!name) return 0;
  size_t n = strlen(name);
  while (n > 0 && is_blank_char(uint8_t(name[n - 1]))) --n;
  // Tested before the copy, so the name is sure to fit the work buffer.
  if (n > 79) return 0;
  char work[FILE_PART_SIZE];
  memcpy(work, name, n);
  work[n] = 0;
  FILE_NAME_PARTS_T parts;
  split_file_name(work, &parts);
  size_t root = strlen(parts.root);
  size_t ext = strlen(parts.extension);
  // The dot counts only with an extension after it, so "CUST." gives 0 here.
  size_t ext_dot = ext ? ext + 1 : 0;
  if (parts.node[0] || parts.suffix[0]) return 0;
  if (strlen(parts.drive) > 18 || strlen(parts.directory) >= 80) return 0;
  if (root > 8 || ext_dot > 4 || root + ext_dot >= 13) return 0;
  return 1;
}

char* strip_extension(char* name) {
  if (!name) return name;
  FILE_NAME_PARTS_T parts;
  split_file_name(name, &parts);
  char joined[FILE_PART_SIZE];
  join_without_extension(parts, joined);
  // The joined name is never longer than the name it came from.
  strcpy(name, joined);
  return name;
}

int has_dot(const char* name) { return name && strchr(name, '.') ? 1 : 0; }

char* change_extension(const char* name, char* destination, const char* extension) {
  char work[FILE_PART_SIZE];
  // The cut comes before the extension is removed, so a dot beyond character 80 is not seen.
  size_t n = name ? strnlen(name, FILE_NAME_LIMIT) : 0;
  if (n) memcpy(work, name, n);
  work[n] = 0;
  strip_extension(work);
  n = strlen(work);
  for (const char* e = extension ? extension : ""; *e && n < FILE_NAME_LIMIT; ++e) work[n++] = *e;
  work[n] = 0;
  // Writing the result only now is what lets destination and name be the same buffer.
  memcpy(destination, work, n + 1);
  return destination;
}

}  // namespace qx
