// The least behaviour of the engine's meeting points until their modules fill them: the
// record store opens only the .VLD, locks do nothing, record 1 of a one-record file is read
// from an uncompressed file only, and no keys can be pending before fields can be stored.
#include "lib/isam/isamhook.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"

namespace qx {

namespace {
bool multiuser_flag = false;
}

uint8_t* isam_keyp() {
  if (!keyp) keyp = static_cast<char*>(std::calloc(1, KEYP_SIZE));
  if (!keyp) internal_error("isamhook : keyp ( keyp != 0L )");
  return reinterpret_cast<uint8_t*>(keyp);
}

bool index_preextend_on() { return false; }

int isam_free_memory() { return 32767; }

bool multiuser_on() { return multiuser_flag; }
void set_multiuser(bool on) { multiuser_flag = on; }
bool lock_all_held() { return false; }

void index_read_lock(ICB_T*) {}
void index_read_unlock(ICB_T*) {}
void index_write_lock(ICB_T*) {}
void index_write_unlock(ICB_T*) {}

int open_record_store(FCB_T* f) {
  if (fcb_compression(f) == 0) return 0;
  std::string name = std::string(f->root) + ".VLD";
  auto* vld = new DBFILE_T;
  if (dbfile_open(vld, name.c_str()) != 0) {
    delete vld;
    set_error(85);
    return 1;
  }
  f->vld = vld;
  return 0;
}

void close_record_store(FCB_T* f) {
  if (!f->vld) return;
  if (dbfile_close(f->vld) != 0) set_error(80);
  delete f->vld;
  f->vld = nullptr;
}

void clear_record_buffer(FCB_T* f) {
  int length = fcb_record_length(f);
  if (f->record) {
    std::memset(f->record, ' ', size_t(length));
    for (int m = 1; m <= fcb_nf(f); ++m) {
      int type = field_type(f, m), pos = field_position(f, m) - 1, len = field_length(f, m);
      if (pos < 0 || len <= 0 || pos + len > length) continue;
      if (type == FT_N || type == FT_D) {
        std::memset(f->record + pos, 0, size_t(len));
        f->record[pos] = 0x10;
      } else if (type == FT_T || type == FT_B) {
        std::memset(f->record + pos, 0, size_t(len));
      }
    }
  }
  fcb_set_current_record(f, 0);
  fcb_set_byte(f, H_ACTIVE, 0);
  fcb_set_byte(f, H_KEYS_DUE, 1);
  fcb_set_u16(f, H_CHANGED_INDEXES, 0xFFFF);
  fcb_set_byte(f, H_CHANGED, 0);
}

void read_single_record(FCB_T* f) {
  if (fcb_compression(f) != 0 || !f->record) return;
  uint32_t length = uint32_t(fcb_record_length(f)), per_block = uint32_t(fcb_records_per_block(f));
  uint32_t n = 1, place;
  if (length % 128 == 0)
    place = fcb_header_bytes(f) + n * length;
  else
    place = fcb_header_bytes(f) + (n / per_block) * 512 + (n % per_block) * length;
  int status = 0;
  dbfile_read_at(f->dat, f->record, length, place, &status);
  if (status != 0) {
    set_error(4);
    return;
  }
  fcb_set_current_record(f, 1);
  fcb_set_byte(f, H_READ_UNDER_LOCK, lock_all_held() ? 1 : 0);
  fcb_set_byte(f, H_ACTIVE, 1);
  fcb_set_byte(f, H_KEYS_DUE, 0);
  fcb_set_byte(f, H_CHANGED, 0);
}

void finish_pending_keys(FCB_T*) {}

}  // namespace qx
