// The query's files: the main file, its parents along the relations (a walk that marks what it
// has used or failed, so that cycles and shared parents are opened once), and single index
// files opened into a file's index slots with as many level buffers as memory allows.
#include "qxquery/qopen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/memalloc.h"

namespace qx {

uint8_t query_used_files[32];
uint8_t query_failed_files[32];

namespace {

int tool_free_memory() { return tool_mem_available_int(); }

bool in_set(const uint8_t* set, int n) { return (set[n >> 3] >> (n & 7)) & 1; }
void add_to_set(uint8_t* set, int n) { set[n >> 3] = uint8_t(set[n >> 3] | (1u << (n & 7))); }

// Free memory at most 32767 bytes, as the tool counts it.
int free_memory_noted() { return std::clamp(qopen_free_memory(), 0, 32767); }

}  // namespace

int (*qopen_free_memory)() = tool_free_memory;

bool query_file_used(int n) { return n >= 1 && n <= MAX_FILES && in_set(query_used_files, n); }

void OpenQueryFiles(int main_file) {
  std::memset(query_used_files, 0, sizeof query_used_files);
  std::memset(query_failed_files, 0, sizeof query_failed_files);
  db_open_no_index(main_file);
  if (error_pending()) return;
  FCB_T* f = open_file_block(main_file);
  if (!f) {
    set_error(72);
    return;
  }
  if (fcb_u16(f, H_FLAGS72) & 0x11) {
    set_error(64);
    return;
  }
  set_file_mode(main_file, QUERY_FILE_MODE);
  add_to_set(query_used_files, main_file);
  OpenParentFiles(main_file);
}

void OpenParentFiles(int a) {
  FCB_T* f = open_file_block(a);
  if (!f) return;
  for (int m = 1; m <= fcb_nf(f); ++m) {
    // The walk below may open and close files, but a's own block stays where it is.
    const int g = field_related_file(f, m);
    if (g == 0 || in_set(query_used_files, g) || in_set(query_failed_files, g)) continue;
    const int related = field_related_field(f, m);
    const int memory = free_memory_noted();
    db_open_no_index(g);
    FCB_T* parent = open_file_block(g);
    if (!error_pending() && parent && (fcb_byte(parent, H_FILE_FLAGS) & 0x10)) {
      db_close(g);
      continue;
    }
    if (!error_pending() && related != 0) OpenQueryIndex(g, -related, memory > 30000 ? 1 : 0);
    if (error_pending() || !open_file_block(g)) {
      add_to_set(query_failed_files, g);
    } else {
      add_to_set(query_used_files, g);
      set_file_mode(g, QUERY_FILE_MODE);
      OpenParentFiles(g);
    }
    clear_error();
  }
}

int OpenQueryIndex(int file, int index, int buffers) {
  uint8_t entry[FILELIST_ENTRY_SIZE];
  const bool listed = read_filelist_bytes(file, entry) == 0;
  FCB_T* f = select_open_file(file);
  if (!f) return 1;
  char root[FL_ROOT_SIZE + 1] = {};
  if (listed && entry[FL_ROOT] != 0) {
    std::memcpy(root, entry + FL_ROOT, FL_ROOT_SIZE - 1);
  } else {
    std::snprintf(root, sizeof root, "%s", f->root);
  }
  if (index < 0) index = -index <= fcb_nf(f) ? field_main_index(f, -index) : 0;
  // A relation to a field without a main index names no index slot.
  if (index < 1 || index > MAX_INDEXES) {
    set_error(43);
    set_error_detail(root);
    return 1;
  }
  if (f->isfiles[index - 1]) return 0;  // opened by an earlier run
  auto* icb = new (std::nothrow) ICB_T;
  if (!icb) {
    char check[128];
    internal_check_text(check, sizeof check, "qopen", 133, "cfile->isfiles[inum-1]");
    internal_error(check);
  }
  buffers = std::min(buffers, std::max((free_memory_noted() - 7000) / 1100, 0));
  char name[FL_ROOT_SIZE + 16];
  std::snprintf(name, sizeof name, "%s.K%d", root, index);
  icb->expected_key_length = uint16_t(index_key_length(f, index));
  if (index_open(icb, name, buffers)) {
    delete icb;
    return 1;
  }
  f->isfiles[index - 1] = icb;
  return 0;
}

void ClearAllBuffers() {
  for (int n = 1; n <= MAX_FILES; ++n) {
    if (FCB_T* f = open_file_block(n)) clear_record_buffer(f);
  }
}

}  // namespace qx
