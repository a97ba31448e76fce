// The fixture encoder: every byte placed from the format tables with its own small writers.
#include "tests/isam/support/isamfix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qx::test {

namespace {

// Writes numbers and text at fixed byte places of a string. Nothing here grows the string or
// checks a place, so the string must already cover every place written. w and l follow the file's
// byte order; le16 and le32 stay low byte first for the values that keep that order in big-endian
// files too.
struct WRITER_T {
  std::string& s;
  bool big;
  void b(size_t at, int v) { s[at] = char(uint8_t(v)); }
  void w(size_t at, uint32_t v) {  // 16 bits in the file's order
    if (big) { b(at, int(v >> 8)); b(at + 1, int(v)); }
    else { b(at, int(v)); b(at + 1, int(v >> 8)); }
  }
  void l(size_t at, uint32_t v) {  // 32 bits in the file's order
    if (big) { w(at, v >> 16); w(at + 2, v & 0xFFFF); }
    else { w(at, v & 0xFFFF); w(at + 2, v >> 16); }
  }
  void le16(size_t at, uint32_t v) { b(at, int(v)); b(at + 1, int(v >> 8)); }
  void le32(size_t at, uint32_t v) { le16(at, v & 0xFFFF); le16(at + 2, v >> 16); }
  void text(size_t at, const std::string& t) { std::memcpy(&s[at], t.data(), t.size()); }
};

[[noreturn]] void fixture_fault(const char* what) {
  std::fprintf(stderr, "fixture encoder: %s\n", what);
  std::abort();
}

void field_bytes(WRITER_T& o, size_t at, const FIX_FIELD_T& f) {
  o.w(at, uint32_t(f.position));
  bool units = f.type == 5 || f.type == 6;
  // T and B lengths are 12 bits: the upper four share the byte at 2 with main_index, where the
  // other types keep their decimals. A length of 300 units (12Ch) with main_index 2 gives 21h here
  // and 2Ch in the next byte.
  int low = units ? (f.length >> 8) & 0x0F : f.decimals & 0x0F;
  o.b(at + 2, (f.main_index << 4) | low);
  o.b(at + 3, f.length & 0xFF);
  o.b(at + 4, f.type);
  o.b(at + 5, f.related_file);
  o.b(at + 6, f.related_field);
  o.b(at + 7, f.flags);
}

}  // namespace

uint16_t fixture_crc16(const uint8_t* bytes, size_t count) {
  static uint16_t table[256];
  static bool ready = false;
  if (!ready) {
    for (int i = 0; i < 256; ++i) {
      uint16_t r = uint16_t(i << 8);
      // Eight shifts take the byte through the polynomial, top bit first: entry 1 starts as 0100h,
      // reaches 8000h after seven shifts, and the eighth drops the top bit and leaves 1021h.
      for (int k = 0; k < 8; ++k) r = uint16_t((r & 0x8000) ? (r << 1) ^ 0x1021 : (r << 1));
      table[i] = r;
    }
    ready = true;
  }
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < count; ++i) crc = uint16_t((crc << 8) ^ table[((crc >> 8) ^ bytes[i]) & 0xFF]);
  return crc;
}

std::string fixture_header(const FIX_HEADER_T& h) {
  std::string s(size_t(h.header_blocks) * 512, '\0');
  WRITER_T o{s, h.big_endian};
  const int nf = int(h.fields.size());
  int rpb = h.records_per_block ? h.records_per_block : (512 / h.record_length > 0 ? 512 / h.record_length : 1);
  o.l(0, h.highest);
  o.l(4, h.deleted_head);
  o.l(8, h.in_use);
  o.l(12, h.max_records);
  if (h.layout == 0) {
    if (s.size() < size_t(196 + 8 * nf)) fixture_fault("older header does not fit its blocks");
    o.w(76, uint32_t(rpb));
    o.w(78, uint32_t(h.record_length));
    o.l(80, h.long148);
    o.b(87, h.header_blocks);
    o.b(88, h.reuse);
    o.b(89, nf);
    o.b(92, h.reread);
    o.b(95, h.word70 >> 8);
    o.b(96, h.word70 & 0xFF);
    o.b(97, h.big_endian ? 0 : 1);
    o.w(98, h.flags72);
    for (size_t i = 0; i < h.indexes.size() && i < 10; ++i) {
      const FIX_INDEX_T& x = h.indexes[i];
      o.b(100 + 8 * i, int(x.fields.size()) | (x.batch ? 0x80 : 0));
      for (size_t k = 0; k < x.fields.size() && k < 6; ++k) o.b(101 + 8 * i + k, x.fields[k]);
    }
    o.text(180, h.logical.substr(0, 15));
    for (int i = 0; i < nf; ++i) field_bytes(o, 196 + 8 * size_t(i), h.fields[size_t(i)]);
    return s;
  }
  // Field entries take 8 bytes each from 736, so two header blocks are the least even without
  // fields; two blocks (1024 bytes) hold up to 36 fields.
  const size_t defined = 736 + 8 * size_t(nf);
  if (s.size() < defined) fixture_fault("header does not fit its blocks");
  o.b(28, 30);
  o.b(29, h.layout);
  o.b(30, h.file_flags);
  o.b(31, h.compression);
  o.le32(44, h.code_table_offset);
  o.b(64, h.checksums ? 'i' : 0);
  o.b(68, h.byte68);
  o.b(69, h.byte69);
  o.w(70, h.word70);
  o.w(72, h.flags72);
  o.l(148, h.long148);
  o.w(152, uint32_t(rpb));
  o.w(154, uint32_t(h.record_length));
  o.b(163, h.header_blocks);
  o.b(164, h.reuse);
  o.b(165, nf);
  o.b(168, h.reread);
  o.b(173, h.big_endian ? 0 : 1);
  o.le16(174, h.rebuild_mask);
  for (size_t i = 0; i < h.indexes.size() && i < 16; ++i) {
    const FIX_INDEX_T& x = h.indexes[i];
    // An index takes 34 bytes: the count, 16 segment numbers, 16 flags and one byte left zero.
    // Sixteen of them end at 720, where the name starts.
    size_t at = 176 + 34 * i;
    o.b(at, int(x.fields.size()) | (x.batch ? 0x80 : 0));
    for (size_t k = 0; k < x.fields.size() && k < 16; ++k) o.b(at + 1 + k, x.fields[k]);
    for (size_t k = 0; k < x.flags.size() && k < 16; ++k) o.b(at + 17 + k, x.flags[k]);
  }
  o.text(720, h.logical.substr(0, 15));
  for (int i = 0; i < nf; ++i) field_bytes(o, 736 + 8 * size_t(i), h.fields[size_t(i)]);
  if (h.checksums) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    // This sum covers byte 20 to the end of the field table, so it must come after every other
    // write there. The four counters lie outside it and have their own sum at 16.
    o.w(76, fixture_crc16(p + 20, defined - 20));  // the word itself is still zero here
    o.w(16, fixture_crc16(p, 16));
  }
  return s;
}

uint32_t fixture_record_place(const FIX_HEADER_T& h, uint32_t n) {
  uint32_t base = uint32_t(h.header_blocks) * 512, len = uint32_t(h.record_length);
  uint32_t rpb = h.records_per_block ? uint32_t(h.records_per_block) : (512 / len > 0 ? 512 / len : 1);
  // Lengths that are multiples of 128 run on without padding; others start anew at a 512-byte
  // block after rpb slots. With six header blocks and length 100, record 7 is slot 2 of block 1:
  // 3072 + 512 + 200 = 3784.
  if (len % 128 == 0) return base + n * len;
  return base + (n / rpb) * 512 + (n % rpb) * len;
}

std::string fixture_data_file(const FIX_HEADER_T& h, const std::vector<std::string>& records) {
  std::string s = fixture_header(h);
  for (size_t n = 0; n <= records.size(); ++n) {
    uint32_t at = fixture_record_place(h, uint32_t(n));
    if (s.size() < at + size_t(h.record_length)) s.resize(at + size_t(h.record_length), '\0');
    if (n == 0) continue;
    std::string r = records[n - 1];
    r.resize(size_t(h.record_length), '\0');
    std::memcpy(&s[at], r.data(), r.size());
  }
  return s;
}

std::string fixture_filelist(const std::vector<FIX_ENTRY_T>& entries, int last_number) {
  // Entry n takes the 128 bytes from n * 128 and entry 0 holds the list's own name, so the given
  // entries must be numbered 1 to last_number.
  std::string s(size_t(last_number + 1) * 128, '\0');
  std::memcpy(&s[0], "filelist.cfg", 12);
  for (const FIX_ENTRY_T& e : entries) {
    size_t at = size_t(e.number) * 128;
    // The limits leave a zero after each name: root fills 0 to 39, display 41 to 72, logical 74 to
    // 126.
    std::memcpy(&s[at], e.root.data(), std::min<size_t>(e.root.size(), 40));
    std::memcpy(&s[at + 41], e.display.data(), std::min<size_t>(e.display.size(), 32));
    std::memcpy(&s[at + 74], e.logical.data(), std::min<size_t>(e.logical.size(), 53));
  }
  return s;
}

// Works from the leaves upward: each pass numbers a level's blocks, then makes the level above
// from their highest keys and numbers, so a block's number is fixed before its parent refers to
// it.
std::string fixture_index_file(int key_length, int levels,
                               const std::vector<std::pair<std::string, uint32_t>>& entries,
                               bool big_endian, int per_block) {
  const int es = key_length + 3;
  struct BLOCK_T {
    std::vector<std::pair<std::string, uint32_t>> e;
    int number = -1;
  };
  std::vector<std::vector<BLOCK_T>> level(size_t(levels) + 1);
  // Leaves.
  const int leaf_room = levels == 1 ? 1004 : 1020;
  // Block 0 gives its last 16 bytes to the counters, which leaves 1004 for entries; with 10-byte
  // keys that is 77 entries, against 78 in other blocks.
  const int leaf_fill = per_block ? per_block : leaf_room / es;
  if (entries.empty()) {
    level[size_t(levels)].push_back({});
  } else {
    for (size_t i = 0; i < entries.size(); i += size_t(leaf_fill)) {
      BLOCK_T b;
      for (size_t k = i; k < entries.size() && k < i + size_t(leaf_fill); ++k) b.e.push_back(entries[k]);
      level[size_t(levels)].push_back(b);
    }
  }
  // Numbers below levels are kept for the rightmost blocks. With two levels and three leaves, the
  // leaves become 2, 3 and 1, the root 0, and next ends at 4.
  int next = levels;
  for (int l = levels; l >= 1; --l) {
    std::vector<BLOCK_T>& row = level[size_t(l)];
    for (size_t k = 0; k < row.size(); ++k) row[k].number = k + 1 == row.size() ? l - 1 : next++;
    if (l == 1) {
      if (row.size() != 1) fixture_fault("too many entries for the depth");
      break;
    }
    const int fill = per_block ? per_block : (l - 1 == 1 ? 1004 : 1020) / es;
    std::vector<BLOCK_T>& up = level[size_t(l - 1)];
    if (entries.empty()) {
      up.push_back({});
      continue;
    }
    for (size_t k = 0; k < row.size(); k += size_t(fill)) {
      BLOCK_T b;
      for (size_t j = k; j < row.size() && j < k + size_t(fill); ++j)
        b.e.push_back({row[j].e.back().first, uint32_t(row[j].number)});
      up.push_back(b);
    }
  }
  std::string s(size_t(next) * 1024, '\0');
  WRITER_T o{s, big_endian};
  for (int l = 1; l <= levels; ++l) {
    for (const BLOCK_T& b : level[size_t(l)]) {
      size_t at = size_t(b.number) * 1024;
      int room = b.number == 0 ? 1004 : 1020;
      // A per_block above what fits is caught here, before the entries would run into the next
      // block or the counters.
      if (int(b.e.size()) * es > room) fixture_fault("block overfilled");
      o.w(at, uint32_t(room - int(b.e.size()) * es));
      o.b(at + 2, int(b.e.size()));
      for (size_t k = 0; k < b.e.size(); ++k) {
        size_t e = at + 4 + k * size_t(es);
        if (b.e[k].first.size() != size_t(key_length)) fixture_fault("key of the wrong length");
        o.text(e, b.e[k].first);
        // The record or block number is three bytes, low byte first in either byte order.
        o.le16(e + size_t(key_length), b.e[k].second & 0xFFFF);
        o.b(e + size_t(key_length) + 2, int(b.e[k].second >> 16));
      }
    }
  }
  o.l(1008, uint32_t(next));
  o.l(1012, 0);
  o.l(1016, uint32_t(next));
  o.w(1020, uint32_t(key_length));
  o.w(1022, uint32_t(levels));
  return s;
}

}  // namespace qx::test
