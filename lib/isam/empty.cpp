// Emptying a file in place. The .DAT and the .VLD are truncated through the handles the file
// is open on, so that the lock-all byte stays locked and other programs keep the same files.
#include "lib/isam/empty.h"

#include <cstring>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/isam/vld.h"
#include "platform/exits.h"
#include "platform/files.h"

namespace qx {

namespace {

bool truncate_open(DBFILE_T* file) {
  int handle = dbfile_is_open(file) && !file->read_only ? dbfile_handle(file) : -1;
  return handle >= 0 && plat::file_ops().truncate(handle, 0) == 0;
}

// Index i made empty under the name it is open on (or the root name's) and opened again.
bool empty_index(FCB_T* f, int i) {
  int key_length = index_key_length(f, i);
  int32_t max = int32_t(fcb_u32(f, H_MAX_RECORDS));
  ICB_T* icb = f->isfiles[i - 1];
  if (!icb) {
    std::string name = std::string(f->root) + ".k" + std::to_string(i);
    return index_create(name.c_str(), key_length, max) >= 0;
  }
  std::string name = icb->file.name;
  int buffers = icb->kept_levels;
  uint16_t expected = icb->expected_key_length;
  // The new file is written through a handle of its own, then the index is opened again:
  // nothing the old blocks held survives.
  if (index_create(name.c_str(), key_length, max) < 0) return false;
  index_close(icb);
  delete icb;
  icb = new ICB_T;
  f->isfiles[i - 1] = icb;
  icb->expected_key_length = expected;
  if (index_open(icb, name.c_str(), buffers) != 0) {
    index_close(icb);
    delete icb;
    f->isfiles[i - 1] = nullptr;
    index_def(f, i)[0] |= INDEX_BATCH;
    f->batch_in_memory |= uint16_t(1u << (i - 1));
    return false;
  }
  return true;
}

bool empty_file(FCB_T* f) {
  if (!truncate_open(f->dat)) {
    set_error(75);
    return false;
  }
  if (fcb_compression(f) != 0) {
    if (!truncate_open(f->vld)) {
      set_error(75);
      return false;
    }
    VLD_HEADER_T header;
    header.value[0] = VLD_FIRST_CHUNK;
    if (!vld_write_header(f->vld, header)) return false;
    if (fcb_compression(f) == 3) {
      // The custom table lived in the old store.
      if (f->code_table && f->code_table != standard_code_table_block()) delete f->code_table;
      f->code_table = standard_code_table_block();
      fcb_set_byte(f, H_COMPRESSION, 2);
      fcb_set_u32(f, H_CODE_TABLE_OFFSET, 0);
    }
  }
  fcb_set_u32(f, H_HIGHEST, 0);
  fcb_set_u32(f, H_DELETED_HEAD, 0);
  fcb_set_u32(f, H_IN_USE, 0);
  clear_record_buffer(f);
  fcb_set_byte(f, H_READ_UNDER_LOCK, 0);
  bool ok = true;
  for (int i = 1; i <= MAX_INDEXES; ++i)
    if (index_segment_count(f, i) > 0 && !empty_index(f, i)) {
      if (!error_pending()) set_error(75);
      ok = false;
    }
  if (write_header(f) != 0) return false;
  size_t slot = fcb_compression(f) != 0 ? 4 : size_t(fcb_record_length(f));
  std::vector<uint8_t> zeros(slot, 0);
  if (dbfile_write_at(f->dat, zeros.data(), slot, record_place(f, 0)) != 0) {
    set_error(78);
    return false;
  }
  dbfile_flush(f->dat);
  if (f->vld) dbfile_flush(f->vld);
  return ok;
}

}  // namespace

int db_empty(int n) {
  FCB_T* f = select_open_file(n);
  if (!f) return 0;
  uint8_t mode = fcb_mode(f);
  if (mode & MODE_READ_ONLY) {
    set_error(63);
    return 0;
  }
  fcb_set_byte(f, H_MODE, 0);
  bool ok = lock_all_files() && !error_pending();
  {
    // The data, the store, the header and every index are emptied together.
    plat::CRITICAL_GUARD_T emptying;
    if (ok) ok = empty_file(f);
    unlock_all_files();
  }
  fcb_set_byte(f, H_MODE, mode);
  return ok ? 1 : 0;
}

}  // namespace qx
