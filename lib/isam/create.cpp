// Creation of a database file from its definition listing: the data file made or taken over,
// the .VLD, the header, the index files (kept, made empty, or rebuilt from the records of a
// kept file), the filelist.cfg entry and the side files.
#include "lib/isam/create.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/buildkey.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/isam/vld.h"
#include "platform/exits.h"
#include "platform/files.h"

namespace qx {

namespace {

int fail(int error) {
  set_error(error);
  return 0;
}

// The pending error kept aside while the header is written again.
struct SAVED_T {
  int number;
  char detail[ERROR_DETAIL_SIZE];
};
SAVED_T put_aside() {
  SAVED_T s{error_number(), {}};
  std::memcpy(s.detail, err_state.detail, sizeof s.detail);
  clear_error();
  return s;
}
void put_back(const SAVED_T& s) {
  clear_error();
  if (!s.number) return;
  set_error(s.number);
  std::memcpy(err_state.detail, s.detail, sizeof s.detail);
}

std::string root_of(const CREATE_T* c) {
  return std::string(reinterpret_cast<const char*>(c->def.entry + FL_ROOT),
                     strnlen(reinterpret_cast<const char*>(c->def.entry + FL_ROOT), FL_ROOT_SIZE - 1));
}

// A control block over the header being made, for the header writers and record reads.
std::unique_ptr<FCB_T> block_for(CREATE_T* c) {
  auto f = std::make_unique<FCB_T>();
  std::memcpy(f->image, c->def.header, FCB_IMAGE_SIZE);
  f->dat = &c->dat;
  std::string root = root_of(c);
  std::memcpy(f->root, root.data(), root.size() < sizeof f->root - 1 ? root.size() : sizeof f->root - 1);
  return f;
}

// Whether the .DAT open in `file` holds records in use (or cannot be told).
bool holds_records(DBFILE_T* file, uint8_t* image) {
  int64_t size = plat::file_ops().size(dbfile_handle(file));
  if (size == 0) return false;
  bool was_pending = error_pending();
  if (read_file_header(file, image) != 0) {
    if (!was_pending) clear_error();
    return true;  // a damaged file of that name is never emptied
  }
  return int32_t(get_le32(image + H_IN_USE)) != 0;
}

// Index i of header `h` as far as a stored index depends on it: its definition bytes and its
// key length.
bool same_index(const uint8_t* a_image, const uint8_t* b_image, int i) {
  FCB_T a, b;
  std::memcpy(a.image, a_image, FCB_IMAGE_SIZE);
  std::memcpy(b.image, b_image, FCB_IMAGE_SIZE);
  return std::memcmp(index_def(&a, i), index_def(&b, i), INDEX_DEF_SIZE - 1) == 0 &&
         index_key_length(&a, i) == index_key_length(&b, i);
}

// Inserts the key of every live record of the kept file into the new, empty index i.
bool fill_index(FCB_T* f, int i, const std::string& name) {
  ICB_T icb;
  icb.expected_key_length = uint16_t(index_key_length(f, i));
  if (index_open(&icb, name.c_str(), 2) != 0) return false;
  bool ok = true;
  std::vector<uint8_t> record(size_t(fcb_record_length(f)));
  f->record = record.data();
  uint8_t key[KEY_BUFFER_SIZE];
  int32_t highest = int32_t(fcb_u32(f, H_HIGHEST));
  for (int32_t r = 1; r <= highest && ok; ++r) {
    fcb_set_current_record(f, r);
    if (!read_record(f)) {
      ok = false;
      break;
    }
    if (record_status_of(f) < RS_CHANGED) continue;
    int32_t pointer = r;
    ok = build_key_into(f, i, key) > 0 && btree_access(&icb, key, &pointer, BT_INSERT, REL_EQ) == 0;
  }
  f->record = nullptr;
  index_close(&icb);
  return ok && !error_pending();
}

}  // namespace

int new_data_file(CREATE_T* c) {
  uint8_t* h = c->def.header;
  std::memset(h + H_LOGICAL_NAME, 0, 16);
  std::memcpy(h + H_LOGICAL_NAME, c->def.entry + FL_LOGICAL,
              strnlen(reinterpret_cast<const char*>(c->def.entry + FL_LOGICAL), 15));
  h[H_LAYOUT_MARK] = LAYOUT_MARK;
  h[H_LAYOUT] = LAYOUT_CURRENT;
  if (h[H_COMPRESSION] == 3) h[H_COMPRESSION] = 2;  // a new file has no custom table yet
  h[H_BYTE_ORDER] = 1;
  int length = get_le16(h + H_RECORD_LENGTH);
  put_le16(h + H_RECS_PER_BLOCK, uint16_t(length >= 512 || length == 0 ? 1 : 512 / length));

  std::string root = root_of(c);
  if (root.empty()) return fail(75);
  std::string name = root + ".DAT";
  dbfile_close(&c->dat);
  if (dbfile_open(&c->dat, name.c_str()) == 0) {
    std::vector<uint8_t> image(FCB_IMAGE_SIZE);
    if (holds_records(&c->dat, image.data())) {
      dbfile_close(&c->dat);
      return fail(61);
    }
    if (c->dat.read_only || plat::file_ops().truncate(dbfile_handle(&c->dat), 0) != 0) {
      dbfile_close(&c->dat);
      return fail(75);
    }
    return 1;
  }
  if (dbfile_create(&c->dat, name.c_str()) != 0) return fail(75);
  return 1;
}

int merge_existing_header(CREATE_T* c, bool keep_layout) {
  std::string name = root_of(c) + ".DAT";
  dbfile_close(&c->dat);
  if (dbfile_open(&c->dat, name.c_str()) != 0) return new_data_file(c) ? 0 : -1;
  uint8_t* old = c->old_header;
  if (plat::file_ops().size(dbfile_handle(&c->dat)) == 0) {
    dbfile_close(&c->dat);
    return new_data_file(c) ? 0 : -1;
  }
  if (read_file_header(&c->dat, old) != 0) {
    dbfile_close(&c->dat);
    return -1;
  }
  bool in_use = int32_t(get_le32(old + H_IN_USE)) != 0;
  if (old[H_LAYOUT] == LAYOUT_CONVERTED && in_use) {
    dbfile_close(&c->dat);
    set_error(61);
    return -1;
  }
  if (!in_use) {
    dbfile_close(&c->dat);
    return new_data_file(c) ? 0 : -1;
  }
  uint8_t* h = c->def.header;
  FCB_T oldf, newf;
  std::memcpy(oldf.image, old, FCB_IMAGE_SIZE);
  std::memcpy(newf.image, h, FCB_IMAGE_SIZE);
  bool fits = !(h[H_COMPRESSION] != 0 && old[H_COMPRESSION] == 0);
  if (fits && !keep_layout) {
    fits = fcb_record_length(&oldf) == fcb_record_length(&newf);
    for (int i = 2; fits && i <= fcb_nf(&newf); ++i)
      fits = field_position(&oldf, i) == field_position(&newf, i);
  }
  // The record length is the file's: every field of the definition must lie within it.
  for (int i = 1; fits && i <= fcb_nf(&newf); ++i)
    fits = field_position(&newf, i) + field_length(&newf, i) - 1 <= fcb_record_length(&oldf);
  if (!fits || c->dat.read_only) {
    dbfile_close(&c->dat);
    set_error(fits ? 75 : 61);
    return -1;
  }
  // Taken over from the file: what its records and their places depend on, and the bytes the
  // engine only carries. The field definitions and their count are the listing's.
  static const size_t bytes[] = {H_LAYOUT_MARK, H_LAYOUT, H_FILE_FLAGS, H_COMPRESSION, 68, 69,
                                 H_HEADER_BLOCKS, H_REUSE, H_REREAD, H_BYTE_ORDER};
  for (size_t at : bytes) h[at] = old[at];
  static const size_t words[] = {H_WORD70, H_FLAGS72, H_RECS_PER_BLOCK, H_RECORD_LENGTH};
  for (size_t at : words) std::memcpy(h + at, old + at, 2);
  static const size_t longs[] = {H_HIGHEST, H_DELETED_HEAD, H_IN_USE, H_MAX_RECORDS,
                                 H_CODE_TABLE_OFFSET, H_LONG148};
  for (size_t at : longs) std::memcpy(h + at, old + at, 4);
  std::memset(h + H_LOGICAL_NAME, 0, 16);
  std::memcpy(h + H_LOGICAL_NAME, c->def.entry + FL_LOGICAL,
              strnlen(reinterpret_cast<const char*>(c->def.entry + FL_LOGICAL), 15));
  c->have_old = true;
  return 1;
}

int create_definition_files(CREATE_T* c, bool kept) {
  uint8_t* h = c->def.header;
  if (!kept) h[H_HEADER_BLOCKS] = HDR_NEW_BLOCKS;
  uint32_t highest = get_le32(h + H_HIGHEST);
  if (highest >= get_le32(h + H_MAX_RECORDS)) put_le32(h + H_MAX_RECORDS, highest + 1);
  std::string root = root_of(c);

  if (h[H_COMPRESSION] != 0) {
    DBFILE_T vld;
    std::string name = root + ".VLD";
    if (dbfile_open(&vld, name.c_str()) != 0 && dbfile_create(&vld, name.c_str()) != 0)
      return fail(75);
    // A new data file starts a new store; a kept one keeps its chunks.
    VLD_HEADER_T header = kept ? vld_read_header(&vld) : VLD_HEADER_T{};
    if (!kept) {
      header.value[0] = VLD_FIRST_CHUNK;
      plat::file_ops().truncate(dbfile_handle(&vld), 0);
    }
    bool ok = vld_write_header(&vld, header);
    dbfile_close(&vld);
    if (!ok) return 0;
  }

  std::unique_ptr<FCB_T> f = block_for(c);
  if (write_header(f.get()) != 0) return 0;
  if (!kept) {
    // Slot 0 exists and never holds a record.
    size_t slot = h[H_COMPRESSION] != 0 ? 4 : size_t(fcb_record_length(f.get()));
    std::vector<uint8_t> zeros(slot, 0);
    if (dbfile_write_at(&c->dat, zeros.data(), slot, record_place(f.get(), 0)) != 0) return fail(78);
  }
  std::memcpy(c->def.header, f->image, FCB_IMAGE_SIZE);

  bool store_open = false;
  bool ok = true;
  for (int i = 1; i <= MAX_INDEXES && ok; ++i) {
    if (index_segment_count(f.get(), i) == 0) continue;
    std::string name = root + ".K" + std::to_string(i);
    int key_length = index_key_length(f.get(), i);
    if (kept && same_index(c->old_header, h, i)) {
      ICB_T probe;
      probe.expected_key_length = uint16_t(key_length);
      bool was_pending = error_pending();
      bool usable = index_open(&probe, name.c_str(), 1) == 0;
      index_close(&probe);
      if (!was_pending) clear_error();
      if (usable) continue;
    }
    if (index_create(name.c_str(), key_length, int32_t(get_le32(h + H_MAX_RECORDS))) < 0) {
      ok = false;
      break;
    }
    if (kept) {
      if (!store_open) {
        if (open_record_store(f.get()) != 0) {
          ok = false;
          break;
        }
        store_open = true;
      }
      if (!fill_index(f.get(), i, name)) {
        // An index that could not be filled (a duplicate key among the records) is not kept
        // up to date until it is rebuilt: it is written as a batch index.
        index_def(f.get(), i)[0] |= INDEX_BATCH;
        SAVED_T saved = put_aside();
        write_header(f.get());
        put_back(saved);
        ok = false;
      }
    }
  }
  if (store_open) close_record_store(f.get());
  return ok ? 1 : 0;
}

int create_file_from_def(int n, const char* def_name, const char* prefix, bool keep_layout) {
  if (n < 0 || n > 255) return fail(60);
  std::string base = def_name ? def_name : "";
  std::string name = base;
  size_t slash = name.find_last_of("/\\");
  if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
    name += ".DEF";
  auto c = std::make_unique<CREATE_T>();
  int listed = parse_definition(&c->def, name.c_str());
  if (listed == 0) return 0;
  if (n == 0) n = listed;
  if (n != 255 && !extend_filelist(n)) return 0;
  if (prefix && *prefix) {
    size_t dot = base.find('.', slash == std::string::npos ? 0 : slash + 1);
    std::string root = std::string(prefix) + base.substr(0, dot);
    if (root.size() > FL_ROOT_SIZE - 1) return fail(60);
    std::memset(c->def.entry + FL_ROOT, 0, FL_ROOT_SIZE);
    std::memcpy(c->def.entry + FL_ROOT, root.data(), root.size());
  }
  if (n != 255) db_close(n);
  // The data file, its header, its indexes, .TAG, .FD and the file-list entry are made
  // together: a termination signal waits for the last of them.
  plat::CRITICAL_GUARD_T creating;
  bool had_root = false;
  if (n != 255) {
    bool was_pending = error_pending();
    had_root = read_filelist_entry(n) == 0;
    if (!was_pending) clear_error();
  }
  int kept = 0;
  if (had_root) {
    kept = merge_existing_header(c.get(), keep_layout);
  } else if (!new_data_file(c.get())) {
    kept = -1;
  }
  bool ok = kept >= 0 && create_definition_files(c.get(), kept == 1);
  dbfile_close(&c->dat);
  if (!ok) return 0;
  if (n != 255) {
    if (!write_tag_and_fd(c->def, n)) return 0;
    if (!write_filelist_entry_bytes(n, c->def.entry)) return 0;
  }
  return n;
}

}  // namespace qx
