// The .VLD space manager: size classes, the header with its free lists, storing, reading,
// freeing and rewriting stored forms of compressed records.
#include "lib/isam/vld.h"

#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/lock.h"
#include "lib/isam/recordio.h"

namespace qx {

namespace {

constexpr size_t FREE_HEADER = 8;      // zero word, class word, next free chunk
constexpr uint32_t ONE_WRITE_LIMIT = 4096;

// A free chunk's header at `offset`: true when it reads, its first word is 0 and its class k.
bool free_head_ok(DBFILE_T* file, const VLD_HEADER_T& h, uint32_t offset, int k, uint32_t* next) {
  if (offset < VLD_HEADER_SIZE || uint64_t(offset) + vld_size(k) > h.value[0]) return false;
  uint8_t b[FREE_HEADER];
  if (!file_read_all(file, b, sizeof b, offset)) return false;
  if (get_le16(b) != 0 || get_le16(b + 2) != k) return false;
  *next = get_le32(b + 4);
  return true;
}

void put_free_header(uint8_t* p, int k, uint32_t next) {
  put_le16(p, 0);
  put_le16(p + 2, uint16_t(k));
  put_le32(p + 4, next);
}

}  // namespace

int vld_class(uint32_t n) {
  int k;
  if (n <= 128) k = int((n + 7) / 8);
  else if (n <= 1024) k = int((n + 63) / 64) + 14;
  else if (n <= 4096) k = int((n + 255) / 256) + 26;
  else k = int((n + 511) / 512) + 34;
  if (k < 1) k = 1;
  return k > VLD_CLASSES ? VLD_CLASSES : k;
}

uint32_t vld_size(int k) {
  if (k <= 16) return 8 * uint32_t(k);
  if (k <= 30) return 64 * uint32_t(k) - 896;
  if (k <= 42) return 256 * uint32_t(k) - 6656;
  if (k >= VLD_CLASSES) return 32768;
  return 512 * uint32_t(k) - 17408;
}

VLD_HEADER_T vld_read_header(DBFILE_T* file) {
  VLD_HEADER_T h;
  uint8_t b[VLD_HEADER_SIZE];
  if (!file_read_all(file, b, sizeof b, 0)) {
    h = VLD_HEADER_T{};
    h.value[0] = VLD_FIRST_CHUNK;
    return h;
  }
  for (int i = 0; i < 128; i++) h.value[i] = get_le32(b + 4 * i);
  return h;
}

bool vld_write_header(DBFILE_T* file, const VLD_HEADER_T& header) {
  uint8_t b[VLD_HEADER_SIZE];
  for (int i = 0; i < 128; i++) put_le32(b + 4 * i, header.value[i]);
  if (!file_write_all(file, b, sizeof b, 0)) {
    set_error(6);
    return false;
  }
  return true;
}

uint32_t vld_store(DBFILE_T* file, const uint8_t* form) {
  uint32_t n = get_le16(form) & 0x7FFF;
  if (n < 2) {
    set_error(9);
    return 0;
  }
  int k = vld_class(n);
  VLD_HEADER_T h = vld_read_header(file);
  uint32_t chunk = 0;
  int taken = 0;
  uint32_t next = 0;
  if (h.value[k] != 0) {
    if (free_head_ok(file, h, h.value[k], k, &next)) {
      chunk = h.value[k];
      taken = k;
      h.value[k] = next;
    } else {
      h.value[k] = 0;  // a damaged head: the list is dropped, never handed out
    }
  }
  if (chunk == 0) {
    int from = vld_size(k) > 8191 ? vld_class(vld_size(k)) : vld_class(2 * vld_size(k));
    for (int i = from; i <= VLD_CLASSES && chunk == 0; i++) {
      if (h.value[i] == 0) continue;
      if (free_head_ok(file, h, h.value[i], i, &next)) {
        chunk = h.value[i];
        taken = i;
        h.value[i] = next;
      } else {
        h.value[i] = 0;
      }
    }
  }
  if (chunk == 0) {
    // A chunk's offset must stay a positive 32-bit slot value, and the space never starts
    // inside the header (a damaged header).
    if (h.value[0] < VLD_HEADER_SIZE || uint64_t(h.value[0]) + vld_size(k) > 0x7FFFFFFFu) {
      set_error(9);
      return 0;
    }
    chunk = h.value[0];
    h.value[0] += vld_size(k);
    taken = k;
  }
  uint32_t rest = vld_size(taken) - vld_size(k);
  // The front `rest` bytes of a larger chunk become free pieces, each of the largest class
  // not above k that fits what is left; each goes onto its list.
  struct PIECE_T {
    uint32_t offset;
    int k;
    uint32_t next;
  };
  std::vector<PIECE_T> pieces;
  for (uint32_t at = 0; at < rest;) {
    int j = k;
    while (j > 1 && vld_size(j) > rest - at) j--;
    pieces.push_back({chunk + at, j, h.value[j]});
    h.value[j] = chunk + at;
    at += vld_size(j);
  }
  uint32_t place = chunk + rest;
  if (rest < ONE_WRITE_LIMIT) {
    std::vector<uint8_t> b(rest + n, 0);
    for (const PIECE_T& p : pieces) put_free_header(b.data() + (p.offset - chunk), p.k, p.next);
    std::memcpy(b.data() + rest, form, n);
    if (!file_write_all(file, b.data(), b.size(), chunk)) {
      set_error(9);
      return 0;
    }
  } else {
    for (const PIECE_T& p : pieces) {
      uint8_t fh[FREE_HEADER];
      put_free_header(fh, p.k, p.next);
      if (!file_write_all(file, fh, sizeof fh, p.offset)) {
        set_error(8);
        return 0;
      }
    }
    if (!file_write_all(file, form, n, place)) {
      set_error(9);
      return 0;
    }
  }
  if (!vld_write_header(file, h)) return 0;
  return place;
}

size_t vld_read(DBFILE_T* file, uint32_t offset, uint8_t* out) {
  uint8_t w[2];
  if (offset < VLD_HEADER_SIZE || !file_read_all(file, w, 2, offset)) {
    set_error(8);
    return 0;
  }
  size_t n = get_le16(w) & 0x7FFF;
  if (n < 2 || !file_read_all(file, out, n, offset)) {
    set_error(8);
    return 0;
  }
  return n;
}

namespace {

// The stored length at `offset`, 0 with error 8 when unreadable or not a stored form.
uint32_t stored_length(DBFILE_T* file, uint32_t offset) {
  uint8_t w[2];
  if (offset < VLD_HEADER_SIZE || !file_read_all(file, w, 2, offset)) {
    set_error(8);
    return 0;
  }
  uint32_t n = get_le16(w) & 0x7FFF;
  if (n == 0) set_error(8);
  return n;
}

}  // namespace

bool vld_free(DBFILE_T* file, uint32_t offset) {
  uint32_t n = stored_length(file, offset);
  if (n == 0) return false;
  int k = vld_class(n);
  VLD_HEADER_T h = vld_read_header(file);
  uint8_t fh[FREE_HEADER];
  put_free_header(fh, k, h.value[k]);
  if (!file_write_all(file, fh, sizeof fh, offset)) {
    set_error(8);
    return false;
  }
  h.value[k] = offset;
  uint8_t b[VLD_HEADER_SIZE];
  for (int i = 0; i < 128; i++) put_le32(b + 4 * i, h.value[i]);
  if (!file_write_all(file, b, sizeof b, 0)) {
    set_error(8);
    return false;
  }
  return true;
}

uint32_t vld_rewrite(DBFILE_T* file, const uint8_t* form, uint32_t old_offset) {
  uint32_t old_n = stored_length(file, old_offset);
  if (old_n == 0) return 0;
  uint32_t n = get_le16(form) & 0x7FFF;
  if (n < 2) {
    set_error(9);
    return 0;
  }
  if (vld_class(old_n) == vld_class(n)) {
    if (!file_write_all(file, form, n, old_offset)) {
      set_error(9);
      return 0;
    }
    return old_offset;
  }
  uint32_t offset = vld_store(file, form);
  if (offset == 0) return 0;
  // The new form is stored: a failure to free the old chunk loses its space (the error stays
  // pending) but the caller must still point the record at the new chunk.
  vld_free(file, old_offset);
  return offset;
}

}  // namespace qx

namespace qx {

// The record store of a file being opened (the open's hook): the .VLD and the code table of
// STANDARD or CUSTOM compression. Since the file joins the open files here, it also takes its
// share of a lock-all lock that the program holds.
int open_record_store(FCB_T* f) {
  if (!lock_new_file(f)) return 1;
  int c = fcb_compression(f);
  if (c == 0) return 0;
  std::string name = std::string(f->root) + ".VLD";
  auto* vld = new DBFILE_T;
  if (dbfile_open(vld, name.c_str()) != 0) {
    delete vld;
    set_error(85);
    return 1;
  }
  f->vld = vld;
  if (c == 2) {
    f->code_table = standard_code_table_block();
  } else if (c == 3) {
    std::vector<uint8_t> form(DMCOMP_MAX_STORED);
    bool was = error_pending();
    size_t n = vld_read(vld, fcb_u32(f, H_CODE_TABLE_OFFSET), form.data());
    if (!was && error_pending()) clear_error();
    if (n != CODE_TABLE_SIZE + 2 || (get_le16(form.data()) & DMCOMP_BITCODED)) {
      set_error(85);
      return 1;
    }
    auto* table = new CODE_TABLE_T;
    std::memcpy(table->bytes, form.data() + 2, CODE_TABLE_SIZE);
    f->code_table = table;
  }
  return 0;
}

void close_record_store(FCB_T* f) {
  if (f->code_table && f->code_table != standard_code_table_block()) delete f->code_table;
  f->code_table = nullptr;
  if (!f->vld) return;
  if (dbfile_close(f->vld) != 0) set_error(80);
  delete f->vld;
  f->vld = nullptr;
}

}  // namespace qx
