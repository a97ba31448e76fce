// Test support for the record layer: small data files written from a description (fields,
// indexes, compression, re-use), and a verifier that checks a file's records, deleted chain,
// counters and index entries against each other.
#pragma once
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/buildkey.h"
#include "lib/isam/dbfile.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/record.h"
#include "lib/isam/vld.h"
#include "platform/files.h"
#include "tests/isam/support/isamfix.h"
#include "tests/isam/support/isamverify.h"

namespace qx::test {

// A CUSTOM code table unlike the STANDARD one: the STANDARD codes with those of the blank and
// of "E" exchanged.
inline void custom_code_table(uint8_t* table) {
  uint8_t lengths[256];
  uint32_t codes[256];
  for (int b = 0; b < 256; b++) {
    int l;
    code_of(standard_code_table(), uint8_t(b), &l, &codes[b]);
    lengths[b] = uint8_t(l);
  }
  std::swap(lengths[0x20], lengths[0x45]);
  std::swap(codes[0x20], codes[0x45]);
  build_code_table(lengths, codes, table);
}

// Writes root.DAT (the header of `h`, empty slot 0, no records), root.K1.. (empty indexes of
// the keys' lengths) and, for a compressed file, an empty root.VLD. True on success.
inline bool make_data_file(const std::string& root, FIX_HEADER_T h) {
  int L = 0;
  for (const FIX_FIELD_T& fd : h.fields) {
    int bytes = (fd.type == FT_T || fd.type == FT_B) ? 16 * fd.length : fd.length;
    if (fd.type != FT_O && fd.position - 1 + bytes > L) L = fd.position - 1 + bytes;
  }
  h.record_length = L;
  // A CUSTOM table is the .VLD's first chunk.
  if (h.compression == 3) h.code_table_offset = VLD_FIRST_CHUNK;
  std::string dat = fixture_header(h);
  dat += std::string(h.compression ? 4 : size_t(L), '\0');
  const plat::FILE_OPS_T& fo = plat::file_ops();
  auto put = [&](const std::string& name, const std::string& bytes) {
    int fd = fo.open(name.c_str(), plat::OPEN_READ_WRITE | plat::OPEN_CREATE | plat::OPEN_TRUNCATE, nullptr);
    if (fd < 0) return false;
    bool ok = fo.write_at(fd, bytes.data(), bytes.size(), 0) == int64_t(bytes.size());
    fo.close(fd);
    return ok;
  };
  if (!put(root + ".DAT", dat)) return false;
  for (size_t i = 0; i < h.indexes.size(); i++) {
    int k = 0;
    for (int m : h.indexes[i].fields) {
      if (m == 0) { k += 3; continue; }
      const FIX_FIELD_T& fd = h.fields[size_t(m - 1)];
      k += (fd.type == FT_T || fd.type == FT_B) ? 16 * fd.length : fd.length;
    }
    std::string name = root + ".K" + std::to_string(i + 1);
    if (index_create(name.c_str(), k, int32_t(h.max_records)) <= 0) return false;
  }
  if (h.compression) {
    std::string vld(VLD_FIRST_CHUNK, '\0');
    put_le32(reinterpret_cast<uint8_t*>(vld.data()), VLD_FIRST_CHUNK);
    if (h.compression == 3) {
      uint8_t form[CODE_TABLE_SIZE + 2];
      put_le16(form, uint16_t(CODE_TABLE_SIZE + 2));
      custom_code_table(form + 2);
      vld.append(reinterpret_cast<const char*>(form), sizeof form);
      put_le32(reinterpret_cast<uint8_t*>(vld.data()),
               VLD_FIRST_CHUNK + vld_size(vld_class(CODE_TABLE_SIZE + 2)));
    }
    if (!put(root + ".VLD", vld)) return false;
  }
  return true;
}

// Fields laid out one after another from position 1 (O fields keep the position given).
inline std::vector<FIX_FIELD_T> laid_out(std::vector<FIX_FIELD_T> fields) {
  int pos = 1;
  for (FIX_FIELD_T& fd : fields) {
    if (fd.type == FT_O) continue;
    fd.position = pos;
    pos += (fd.type == FT_T || fd.type == FT_B) ? 16 * fd.length : fd.length;
  }
  return fields;
}

// A record reader for the index verifier that reads through the record layer, so that
// compressed files are read as well.
inline bool read_through_engine(FCB_T* f, int32_t recno, uint8_t* buffer, bool* live, std::string* problem) {
  fcb_set_current_record(f, recno);
  if (!read_record(f)) {
    *problem = "record " + std::to_string(recno) + " unreadable, error " + std::to_string(error_number());
    clear_error();
    return false;
  }
  std::memcpy(buffer, f->record, size_t(fcb_record_length(f)));
  *live = record_status_of(f) != RS_DELETED;
  return true;
}

// Checks open file n: every record read by number is live (status 3 or 4) or a deleted slot;
// the deleted chain runs over deleted slots only, without a cycle; records in use equals the
// live records; every live record's key is in every kept index with its number, and each such
// index has exactly as many entries. Returns an empty text when sound, else what is wrong.
// `live` receives the live record numbers. The record buffer is left cleared.
inline std::string verify_file(int n, std::set<int32_t>* live = nullptr) {
  FCB_T* f = open_file_block(n);
  if (!f) return "file not open";
  clear_error();
  set_current_file(n);
  std::string bad;
  if (read_dynamic_header(f)) return "dynamic header unreadable";
  int32_t highest = int32_t(fcb_u32(f, H_HIGHEST));
  std::set<int32_t> alive, deleted;
  for (int32_t r = 1; r <= highest; r++) {
    fcb_set_current_record(f, r);
    if (!read_record(f)) {
      bad += "record " + std::to_string(r) + " unreadable (error " + std::to_string(error_number()) + "); ";
      clear_error();
      continue;
    }
    if (record_status_of(f) == RS_DELETED) deleted.insert(r); else alive.insert(r);
  }
  if (int32_t(fcb_u32(f, H_IN_USE)) != int32_t(alive.size()))
    bad += "in use " + std::to_string(fcb_u32(f, H_IN_USE)) + " but " + std::to_string(alive.size()) + " live; ";
  // The deleted chain.
  if (fcb_byte(f, H_REUSE)) {
    std::set<int32_t> seen;
    int32_t r = int32_t(fcb_u32(f, H_DELETED_HEAD));
    while (r != 0) {
      if (r < 0 || r > highest || !deleted.count(r) || !seen.insert(r).second) {
        bad += "chain reaches " + std::to_string(r) + "; ";
        break;
      }
      uint32_t place = fcb_compression(f) ? fcb_header_bytes(f) + 4u * uint32_t(r) : record_place(f, r);
      uint8_t link[4];
      int status;
      dbfile_read_at(f->dat, link, 4, place, &status);
      r = fcb_compression(f) ? -int32_t(get_le32(link)) : int32_t(get_le24(link));
    }
    if (bad.empty() && seen.size() != deleted.size())
      bad += "chain holds " + std::to_string(seen.size()) + " of " + std::to_string(deleted.size()) + " deleted; ";
  }
  // Keys, by the index verifier.
  std::string keys = verify_file_indexes(n, read_through_engine);
  if (!keys.empty()) bad += keys + "; ";
  set_current_file(n);
  clear_record_buffer(f);
  clear_error();
  if (live) *live = alive;
  return bad;
}

}  // namespace qx::test
