// Emptying a file through temporary files: a new .DAT (and .VLD with the custom table kept)
// written with the file's definition and empty counters, swapped in for the old ones only
// when complete, then its index files made empty.
#include "qxfutil/erasedef.h"

#include <cstring>
#include <string>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/vld.h"
#include "platform/files.h"
#include "qxfutil/rebuild.h"
#include "qxfutil/savehdr.h"
#include "qxfutil/wrthuff.h"

namespace qx {

namespace {

// Gives the temporary the permission bits of the file it replaces.
void keep_mode(DBFILE_T* temp, const std::string& like) {
  // Without an open handle the step is skipped, and the outcome of copy_mode is not checked: a
  // mode that cannot be copied does not stop the emptying.
  int h = dbfile_handle(temp);
  if (h >= 0) plat::file_ops().copy_mode(like.c_str(), h);
}

// Builds the empty files; the control block's file records are those of the temporaries
// while the header is written.
void build_empty_files(FILE_REF_T ref, FCB_T* f, DBFILE_T* dat, DBFILE_T* vld, bool checksums,
                       const std::string& tdat, const std::string& tvld) {
  // Until both files are created the control block is untouched, so a failure up to there leaves
  // only the temporaries for the caller to remove, with the error pending.
  if (create_work_file(dat, tdat)) {
    set_error(4115);
    set_error_detail(tdat.c_str());
    return;
  }
  int c = fcb_compression(f);
  uint32_t table_at = 0;
  if (c) {
    if (create_work_file(vld, tvld)) {
      set_error(4114);
      set_error_detail(tvld.c_str());
      return;
    }
    VLD_HEADER_T h;
    h.value[0] = VLD_FIRST_CHUNK;
    if (!vld_write_header(vld, h)) return;
    // Only compression 3 keeps a table in the store: a 16-bit block size followed by the table,
    // the file's own one if loaded, else the standard one. vld_store answers 0 on failure, so 0
    // can also mean that no table is stored.
    if (c == 3) {
      uint8_t block[STORED_TABLE_SIZE];
      put_le16(block, uint16_t(STORED_TABLE_SIZE));
      const uint8_t* table = f->code_table ? f->code_table->bytes : standard_code_table();
      std::memcpy(block + 2, table, CODE_TABLE_SIZE);
      table_at = vld_store(vld, block);
      if (!table_at) return;
    }
  }
  // The save functions are given only `ref` and work through the control block, so its file
  // records point at the temporaries during the save. They are put back afterwards even when a
  // save failed.
  DBFILE_T* old_dat = f->dat;
  DBFILE_T* old_vld = f->vld;
  uint32_t old_offset = fcb_u32(f, H_CODE_TABLE_OFFSET);
  f->dat = dat;
  f->vld = c ? vld : nullptr;
  fcb_set_u32(f, H_CODE_TABLE_OFFSET, table_at);
  fcb_set_byte(f, H_LAYOUT_MARK, LAYOUT_MARK);
  fcb_set_byte(f, H_LAYOUT, LAYOUT_CURRENT);
  fcb_set_byte(f, H_HEADER_BLOCKS, HDR_NEW_BLOCKS);
  fcb_set_u32(f, H_HIGHEST, 0);
  fcb_set_u32(f, H_DELETED_HEAD, 0);
  fcb_set_u32(f, H_IN_USE, 0);
  fcb_set_byte(f, H_ACTIVE, 0);
  if (f->record) std::memset(f->record, 0, size_t(fcb_record_length(f)));
  // Each step runs only if the one before it succeeded; the header copy is written only for a file
  // with checksums.
  if (!save_header_data(ref) && !(checksums && save_header_copy(ref, ".HD!"))) write_record_zero(ref);
  f->dat = old_dat;
  f->vld = old_vld;
  // The new table's offset is what the swapped-in store holds.
  if (error_pending()) fcb_set_u32(f, H_CODE_TABLE_OFFSET, old_offset);
}

}  // namespace

int empty_data_file(FILE_REF_T ref) {
  open_definition(ref, true);
  if (error_number() == 62) clear_error();
  if (error_pending()) return 1;
  FCB_T* f = definition_block(ref);
  if (!f || !f->dat) {
    set_error(72);
    release_definition(ref);
    return 1;
  }
  bool checksums = fcb_checksums_on(f);
  bool compressed = fcb_compression(f) != 0;
  // The names are copied because the old .VLD record is deleted, and both files closed, before the
  // names are last used.
  std::string t = f->dat->name;
  std::string h = with_extension(t, ".HDR");
  std::string u = f->vld ? std::string(f->vld->name) : with_extension(t, ".VLD");
  std::string tdat = with_extension(t, ".DA!"), thdr = with_extension(h, ".HD!"), tvld = with_extension(u, ".VL!");
  auto* dat = new DBFILE_T;
  auto* vld = new DBFILE_T;
  build_empty_files(ref, f, dat, vld, checksums, tdat, tvld);
  // Noted now, since the records are closed during the swap and could no longer tell the cleanup
  // what was created.
  bool made_dat = dbfile_is_open(dat), made_vld = dbfile_is_open(vld);
  bool swapped_dat = false, swapped_vld = false, made_hdr = checksums && !error_pending();
  // Nothing of the original is touched until the temporaries are complete. The order is then .DAT,
  // header copy, store, indexes, and an error keeps the later ones from starting.
  if (!error_pending()) {
    keep_mode(dat, t);
    dbfile_close(f->dat);
    if (!remove_work_file(t)) {
      set_error(8230);
      set_error_detail(t.c_str());
    } else {
      dbfile_close(dat);
      swapped_dat = plat::file_ops().rename(tdat.c_str(), t.c_str()) == 0;
      if (!swapped_dat) {
        set_error(8230);
        set_error_detail(t.c_str());
      }
    }
    if (!error_pending() && checksums) {
      if (!remove_work_file(h)) {
        set_error(8283);
        set_error_detail(h.c_str());
      } else if (plat::file_ops().rename(thdr.c_str(), h.c_str()) != 0) {
        set_error(8283);
        set_error_detail(h.c_str());
      } else {
        // The copy now has its final name, so the cleanup has no temporary header left to remove.
        made_hdr = false;
      }
    }
    // The reopening is tried even after a failed swap, so that the control block gets its file
    // back if it exists; error 75 is set only when no earlier error would be hidden by it.
    if (dbfile_open(f->dat, t.c_str()) && !error_pending()) {
      set_error(75);
      set_error_detail(t.c_str());
    }
    if (!error_pending()) {
      if (f->vld) {
        dbfile_close(f->vld);
        delete f->vld;
        f->vld = nullptr;
      }
      if (compressed) {
        if (!remove_work_file(u)) {
          set_error(8270);
          set_error_detail(u.c_str());
        } else {
          dbfile_close(vld);
          swapped_vld = plat::file_ops().rename(tvld.c_str(), u.c_str()) == 0;
          // The control block gets a record of its own, because the local `vld` is deleted at the
          // end.
          f->vld = new DBFILE_T;
          if (!swapped_vld || dbfile_open(f->vld, u.c_str())) {
            set_error(8270);
            set_error_detail(u.c_str());
          }
        }
      } else {
        remove_work_file(u);  // an uncompressed file has no store
      }
    }
  }
  if (!error_pending()) {
    std::string stem = with_extension(t, "");
    for (int i = 1; i <= MAX_INDEXES && !error_pending(); ++i) {
      if (index_segment_count(f, i) == 0) continue;
      std::string name = stem + ".K" + std::to_string(i);
      // Only indexes with segments get a file, created with the key length and maximum record
      // count of the definition; the first error ends the loop.
      create_index_file(name.c_str(), i, index_key_length(f, i), fcb_u32(f, H_MAX_RECORDS), false);
    }
  }
  if (error_pending()) {
    // Temporaries not swapped in go; the originals are as they were until their swap.
    if (made_dat && !swapped_dat && work_file_exists(t)) {
      dbfile_close(dat);
      remove_work_file(tdat);
    }
    if (made_vld && !swapped_vld && (work_file_exists(u) || !compressed)) {
      dbfile_close(vld);
      remove_work_file(tvld);
    }
    if (made_hdr) remove_work_file(thdr);
  }
  dbfile_close(dat);
  dbfile_close(vld);
  // The control block points at neither record by now: build_empty_files put the old ones back,
  // and the store was given a new one.
  delete dat;
  delete vld;
  return release_after_save(ref);
}

}  // namespace qx
