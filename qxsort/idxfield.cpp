// QXINDEX's field names: read from the open file's .tag file (one name a line, "FIELD k" where
// the file is missing or has ended), their places on the screen, and the pages of names that
// the ad hoc index entry shows.
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/memalloc.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "qxsort/qxindex.h"

namespace qx {

namespace {

[[noreturn]] void copy_failed(int line, const char* pointer) {
  char check[80];
  internal_check_text(check, sizeof check, "qxindex", line, pointer);
  internal_error(check);
}

}  // namespace

void field_place(int m, int* row, int* col) {
  *row = (m / 3) % FIELD_PAGE_ROWS;
  *col = (m % 3) * FIELD_PAGE_COLUMN;
}

void read_field_names() {
  screen_write_string("OPENING HEADING FILE");
  for (char*& name : reindex.field_names)
    if (name) {
      tool_free(name);
      name = nullptr;
    }
  const FCB_T* f = open_file_block(reindex.open_file);
  reindex.field_count = f ? fcb_nf(f) : 0;
  // A missing .tag file is no error: its fields get numbered names.
  const bool pending_before = error_pending();
  CHANNEL_T tag;
  open_channel(&tag, (reindex.root + ".tag").c_str(), CHANNEL_INPUT);
  if (!pending_before && error_pending()) clear_error();
  reindex.field_names[0] = tool_strdup("RECORD NUMBER");
  if (!reindex.field_names[0]) copy_failed(360, "tagname[0]");
  // A line is read whole (up to the channel's width), so that a long one cannot shift the
  // names of the fields after it; the name keeps its first 80 characters.
  std::string line(size_t(tag.width) + 1, '\0');
  for (int k = 1; k <= reindex.field_count; ++k) {
    char name[FIELD_NAME_SIZE] = {};
    if (!channel_last_status) {
      channel_read_line(&tag, line.data(), line.size());
      std::strncpy(name, line.c_str(), sizeof name - 1);
    }
    // The line that meets the end of the file is no name.
    if (channel_last_status) std::snprintf(name, sizeof name, "FIELD %d", k);
    reindex.field_names[k] = tool_strdup(name);
    if (!reindex.field_names[k]) copy_failed(377, "tagname[ i - 1 ]");
  }
  close_channel(&tag);
}

void show_field_page() {
  screen_clear();
  // Entry k shows field k - 1 at field k's place: the entries run to field count + 1, so
  // that the file's last field is listed too.
  const int last = reindex.field_count + 1;
  if (reindex.next_field > last || reindex.next_field < 1) reindex.next_field = 1;
  int k = reindex.next_field;
  while (k <= last) {
    int row = 0, col = 0;
    field_place(k, &row, &col);
    screen_goto(row, col);
    char entry[FIELD_NAME_SIZE + 8];
    const char* name = reindex.field_names[k - 1] ? reindex.field_names[k - 1] : "";
    std::snprintf(entry, sizeof entry, "%3d: %s", k - 1, name);
    screen_write_string(entry);
    ++k;
    if (row == FIELD_PAGE_ROWS - 1 && col == 2 * FIELD_PAGE_COLUMN) break;
  }
  reindex.next_field = k;
}

}  // namespace qx
