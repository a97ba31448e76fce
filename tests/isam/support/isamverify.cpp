// The index verifier: an independent walk of the block structure, and the comparison of every
// index with the keys that the live records give.
#include "tests/isam/support/isamverify.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "lib/isam/buildkey.h"
#include "lib/isam/filetab.h"
#include "platform/files.h"

namespace qx::test {

namespace {

// State of one depth-first walk from block 0. The byte order, level count and key length in out
// must be set before walk runs, since w16 and the entry size depend on them, and blocks_of_level
// must have a slot for each level. The walk adds the leaf entries to out in key order.
struct WALKER_T {
  const std::string& bytes;
  INDEX_WALK_T& out;
  std::set<uint32_t> seen;
  std::vector<std::vector<uint32_t>> blocks_of_level;

  const uint8_t* block(uint32_t b) const {
    return reinterpret_cast<const uint8_t*>(bytes.data()) + size_t(b) * 1024;
  }
  uint32_t w16(const uint8_t* p) const { return out.big_endian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8); }
  uint32_t w32(const uint8_t* p) const {
    return out.big_endian ? (w16(p) << 16) | w16(p + 2) : w16(p) | (w16(p + 2) << 16);
  }
  bool fail(const std::string& why) {
    if (out.problem.empty()) out.problem = why;
    return false;
  }

  // Walks block b at level l; *high gets its highest key; *empty whether it had no entries.
  bool walk(uint32_t b, int l, std::string* high, bool* empty) {
    std::string where = "block " + std::to_string(b) + " (level " + std::to_string(l) + ")";
    // Tested before anything of the block is read. The next test then refuses cycles and blocks
    // with two parents.
    if (size_t(b + 1) * 1024 > bytes.size()) return fail(where + " lies beyond the file");
    if (!seen.insert(b).second) return fail(where + " is reached twice");
    blocks_of_level[size_t(l)].push_back(b);
    const uint8_t* p = block(b);
    const int es = out.key_length + 3, room = b == 0 ? 1004 : 1020, count = p[2];
    if (count * es > room) return fail(where + ": " + std::to_string(count) + " entries do not fit");
    // The stored free bytes must agree with the count: three entries of 13 bytes in a block other
    // than 0 leave 1020 - 39 = 981.
    if (int(w16(p)) != room - count * es) return fail(where + ": free bytes " + std::to_string(w16(p)) + " do not match the count");
    *empty = count == 0;
    std::string previous;
    for (int i = 0; i < count; ++i) {
      const uint8_t* e = p + 4 + size_t(i) * es;
      std::string key(reinterpret_cast<const char*>(e), size_t(out.key_length));
      uint32_t ptr = e[out.key_length] | (e[out.key_length + 1] << 8) | (e[out.key_length + 2] << 16);
      // Strictly ascending, so equal keys are refused too. std::string compares bytes as unsigned,
      // so 80h and above sort after ASCII.
      if (i > 0 && !(previous < key)) return fail(where + ": keys out of order at entry " + std::to_string(i + 1));
      previous = key;
      if (l == out.levels) {
        // The last entry collected may come from the leaf to the left, which the test above cannot
        // see.
        if (!out.entries.empty() && !(out.entries.back().first < key))
          return fail(where + ": key out of order across leaves");
        out.entries.push_back({key, ptr});
      } else {
        std::string child_high;
        bool child_empty = false;
        if (ptr == 0) return fail(where + ": entry " + std::to_string(i + 1) + " leads to block 0");
        if (!walk(ptr, l + 1, &child_high, &child_empty)) return false;
        if (child_empty) return fail(where + ": entry " + std::to_string(i + 1) + " leads to an empty block");
        // A separator must equal the highest key below it exactly; one that is merely larger is
        // reported as well.
        if (child_high != key) return fail(where + ": separator " + std::to_string(i + 1) + " is not its child's highest key");
      }
    }
    *high = previous;
    return true;
  }
};

}  // namespace

INDEX_WALK_T walk_index_bytes(const std::string& bytes, int expected_key_length, bool engine_numbering) {
  INDEX_WALK_T out;
  if (bytes.size() < 1024 || bytes.size() % 1024 != 0) {
    out.problem = "file size " + std::to_string(bytes.size()) + " is not a whole number of blocks";
    return out;
  }
  WALKER_T w{bytes, out, {}, {}};
  const uint8_t* root = w.block(0);
  // Read low byte first, a level count of 1 to 15 keeps its value in a little-endian file, while a
  // big-endian 3 shows as 0300h = 768. This has to come before any use of w16 or w32.
  out.big_endian = (root[1022] | (root[1023] << 8)) > 16;
  out.levels = int(w.w16(root + 1022));
  out.key_length = int(w.w16(root + 1020));
  if (out.levels < 1 || out.levels > 15) {
    out.problem = "levels " + std::to_string(out.levels) + " outside 1..15";
    return out;
  }
  if (out.key_length < 1 || out.key_length > 255 || (expected_key_length && out.key_length != expected_key_length)) {
    out.problem = "key length " + std::to_string(out.key_length) + " is not the index's";
    return out;
  }
  const uint32_t in_use = w.w32(root + 1008), next = w.w32(root + 1016);
  if (in_use != next || w.w32(root + 1012) != 0) {
    out.problem = "block counters of block 0 disagree";
    return out;
  }
  if (size_t(next) * 1024 > bytes.size()) {
    out.problem = "next block number lies beyond the file";
    return out;
  }
  w.blocks_of_level.resize(size_t(out.levels) + 1);
  std::string high;
  bool empty = false;
  if (!w.walk(0, 1, &high, &empty)) return out;
  if (empty) {
    // An empty index: blocks 0 .. levels - 1 lead down to the leaf level, all empty.
    for (int l = 2; l <= out.levels; ++l) {
      // The walk stops at a root without entries and does not reach the lower levels, so their
      // counts are looked at here by block number.
      const uint8_t* p = w.block(uint32_t(l - 1));
      if (p[2] != 0) {
        out.problem = "empty root but block " + std::to_string(l - 1) + " holds entries";
        return out;
      }
    }
  } else if (engine_numbering) {
    for (int l = 1; l <= out.levels; ++l) {
      const auto& row = w.blocks_of_level[size_t(l)];
      // The walk goes left to right, so the last block noted for a level is its rightmost.
      if (row.empty() || row.back() != uint32_t(l - 1)) {
        out.problem = "the rightmost block of level " + std::to_string(l) + " is not block " + std::to_string(l - 1);
        return out;
      }
    }
  }
  for (uint32_t b : w.seen)
    if (b >= next) {
      out.problem = "block " + std::to_string(b) + " lies at or beyond the next block number";
      return out;
    }
  out.ok = true;
  return out;
}

INDEX_WALK_T walk_index_file(const std::string& name, int expected_key_length, bool engine_numbering) {
  const plat::FILE_OPS_T& ops = plat::file_ops();
  INDEX_WALK_T out;
  int h = ops.open(name.c_str(), plat::OPEN_READ, nullptr);
  if (h < 0) {
    out.problem = "cannot open " + name;
    return out;
  }
  int64_t size = ops.size(h);
  // A negative size gives an empty buffer and a got of 0, which differs from size and is reported
  // as unreadable; a size of 0 passes on and is refused by walk_index_bytes.
  std::string bytes(size_t(size > 0 ? size : 0), '\0');
  int64_t got = size > 0 ? ops.read_at(h, bytes.data(), bytes.size(), 0) : 0;
  ops.close(h);
  if (got != size) {
    out.problem = "cannot read " + name;
    return out;
  }
  return walk_index_bytes(bytes, expected_key_length, engine_numbering);
}

bool read_fixed_record(FCB_T* f, int32_t recno, uint8_t* buffer, bool* live, std::string* problem) {
  if (fcb_compression(f) != 0) {
    *problem = "a compressed file needs the record layer's reader";
    return false;
  }
  const uint32_t len = uint32_t(fcb_record_length(f)), rpb = uint32_t(fcb_records_per_block(f));
  const uint32_t n = uint32_t(recno);
  uint32_t place = len % 128 == 0 ? fcb_header_bytes(f) + n * len
                                  : fcb_header_bytes(f) + (n / rpb) * 512 + (n % rpb) * len;
  // Starts as a failure, so a read that leaves status alone counts as one.
  int status = 255;
  dbfile_read_at(f->dat, buffer, len, place, &status);
  if (status != 0) {
    *problem = "record " + std::to_string(recno) + " cannot be read";
    return false;
  }
  *live = false;
  // A slot is live when some byte after the first three is nonzero. Those three are left out
  // because a deleted slot keeps its chain link there; a record with data only in them counts as
  // not live.
  for (uint32_t k = 3; k < len; ++k)
    if (buffer[k]) *live = true;
  return true;
}

// Builds the expected keys from the live records, then walks each kept index and compares the two
// lists. The file must be open; the first difference found ends the check.
std::string verify_file_indexes(int n, RECORD_READER_T reader) {
  if (!reader) reader = read_fixed_record;
  FCB_T* f = open_file_block(n);
  if (!f) return "file " + std::to_string(n) + " is not open";
  const int32_t highest = int32_t(fcb_u32(f, H_HIGHEST));
  // Each record's keys, built on a copy of the control block so the file's state is kept.
  auto* copy = new FCB_T(*f);
  std::vector<uint8_t> buffer(size_t(fcb_record_length(f)));
  // Keys are built from the copy, so they come from what the reader put into buffer, while
  // f->record keeps its own pointer.
  copy->record = buffer.data();
  std::vector<std::vector<std::pair<std::string, uint32_t>>> expected(MAX_INDEXES + 1);
  std::vector<bool> live_record(size_t(highest) + 1, false);
  std::string fault;
  for (int32_t r = 1; r <= highest && fault.empty(); ++r) {
    bool live = false;
    if (!reader(f, r, buffer.data(), &live, &fault)) break;
    live_record[size_t(r)] = live;
    if (!live) continue;
    fcb_set_current_record(copy, r);
    for (int i = 1; i <= MAX_INDEXES; ++i) {
      // Batch indexes and unused index numbers are skipped here and again below; the two tests
      // must agree, or an index would be compared with an empty list.
      if (index_segment_count(f, i) == 0 || index_is_batch(f, i)) continue;
      uint8_t key[256];
      int len = build_key_into(copy, i, key);
      expected[size_t(i)].push_back({std::string(reinterpret_cast<char*>(key), size_t(len)), uint32_t(r)});
    }
  }
  const std::string root = f->root;
  delete copy;
  if (!fault.empty()) return fault;
  for (int i = 1; i <= MAX_INDEXES; ++i) {
    if (index_segment_count(f, i) == 0 || index_is_batch(f, i)) continue;
    const std::string tag = "index " + std::to_string(i) + ": ";
    INDEX_WALK_T walk = walk_index_file(root + ".k" + std::to_string(i), index_key_length(f, i));
    if (!walk.ok) return tag + walk.problem;
    auto& want = expected[size_t(i)];
    std::sort(want.begin(), want.end());
    // A pointer that is 0, past highest or at a slot that is not live gets its own message before
    // the merge. The range tests come first because they guard the lookup in live_record.
    for (const auto& [key, ptr] : walk.entries)
      if (ptr == 0 || ptr > uint32_t(highest) || !live_record[ptr])
        return tag + "a key points at record " + std::to_string(ptr) + ", which is not live";
    const auto& got = walk.entries;
    size_t a = 0, b = 0;
    // Merges two sorted lists. With expected keys A, B, C and found keys A, C, the first pair
    // matches, then B < C shows that B's record has no key. Two records that give the same key end
    // in a difference, since the walk admits a key only once.
    while (a < want.size() || b < got.size()) {
      if (a < want.size() && b < got.size() && want[a] == got[b]) {
        ++a, ++b;
      } else if (b == got.size() || (a < want.size() && want[a].first < got[b].first)) {
        return tag + "record " + std::to_string(want[a].second) + " has no key";
      } else if (a == want.size() || got[b].first < want[a].first) {
        return tag + "entry " + std::to_string(b + 1) + " is a key that record " +
               std::to_string(got[b].second) + " does not have";
      } else {
        // The keys are equal here and only the record numbers differ.
        return tag + "entry " + std::to_string(b + 1) + " is for record " + std::to_string(got[b].second) +
               " where record " + std::to_string(want[a].second) + "'s key belongs";
      }
    }
  }
  return "";
}

}  // namespace qx::test
