// The bottom-up build of an index in its work file: the plan of blocks per level, entries
// appended to the leaves in record order, the upper levels from the sorted leaves with the
// duplicate check, the root's control words; and the work file itself, created beside the
// index file and copied into it once complete.
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/isam/dbfile.h"
#include "lib/isam/lock.h"
#include "lib/memalloc.h"
#include "platform/exits.h"
#include "platform/files.h"
#include "platform/workfile.h"
#include "qxsort/qxsort.h"
#include "qxsort/sortfl.h"

namespace qx {

// One slot per index number from 1 up; null means that index is not being rebuilt. A slot's calls
// depend on their order: create_work_file, setup_index_levels, append_index_entry for its records,
// replan_index_levels, flush_index_block, the leaf sort, build_index_levels, commit_work_file,
// discard_work_file. With no entries, the replan is followed directly by the commit. Throughout,
// `build.filling` is the number of the block held in memory.
SORT_INDEX_T* sort_indexes[SORT_LEVELS + 1];

namespace {

constexpr int COPY_BLOCKS = 16;  // blocks per transfer of the commit

// The previous key of the duplicate check and its record number.
uint8_t previous_key[MAX_KEY_LENGTH + 3];
int32_t previous_number = 0;
// Without this flag the first key of an index could match the last key left over from the index
// before it.
bool have_previous = false;

// Serves failed reads of the work file too; the message names the index file, not the work file.
void index_write_error(const SORT_INDEX_T* s) {
  report_sort_error(518, {FORMAT_ARG_T::of(s->index_name.c_str())});
}

// `filling` must already name the new block, because block 0 also carries the control words and
// gets its own room figure.
void empty_block(SORT_INDEX_T* s) {
  std::memset(s->build.block, 0, SORT_BLOCK);
  put_le16(s->build.block + IB_FREE, uint16_t(s->build.filling == 0 ? INDEX_ROOT_ROOM : INDEX_BLOCK_ROOM));
}

// True means success here and in read_block, whereas the int functions below return nonzero on
// failure.
bool write_block(SORT_INDEX_T* s, const uint8_t* buffer, int32_t block) {
  return dbfile_write_at(&s->icb.file, buffer, SORT_BLOCK, uint32_t(block) * SORT_BLOCK) == 0;
}

bool read_block(SORT_INDEX_T* s, uint8_t* buffer, int32_t block) {
  // Starts as a failure, so a read that leaves the status untouched is not taken for a good one.
  int status = 255;
  dbfile_read_at(&s->icb.file, buffer, SORT_BLOCK, uint32_t(block) * SORT_BLOCK, &status);
  return status == 0;
}

// Blocks per level for `records` entries, from the leaves up, and where each level starts.
// False (error 504) when the root would need more than one block.
bool plan_levels(SORT_BUILD_T& b, int32_t records) {
  // With 40 entries a block, 3 levels and 5000 records: 125 leaves, 4 middle blocks and 1 root.
  // The levels then start at blocks 0, 1 and 5, and the file has 130 blocks. No records still plan
  // one leaf.
  int64_t count = records <= 0 ? 1 : (int64_t(records) + b.per_block - 1) / b.per_block;
  for (int l = b.levels; l >= 1; --l) {
    b.level_blocks[l - 1] = int32_t(count);
    count = (count + b.per_block - 1) / b.per_block;
    if (count < 1) count = 1;
  }
  b.planned = records;
  if (b.level_blocks[0] != 1) {
    set_error(504);  // the caller's report gives the text
    return false;
  }
  b.level_first[0] = 0;
  for (int l = 2; l <= b.levels; ++l) b.level_first[l - 1] = b.level_first[l - 2] + b.level_blocks[l - 2];
  b.total_blocks = b.level_first[b.levels - 1] + b.level_blocks[b.levels - 1];
  return true;
}

bool plan_or_report(SORT_INDEX_T* s, int32_t records) {
  if (plan_levels(s->build, records)) return true;
  // The bare 504 from plan_levels is cleared so that the report can carry the index number.
  clear_error();
  report_sort_error(504, {FORMAT_ARG_T::of(int64_t(s->number))});
  return false;
}

// The work file's name beside the index file: the index's directory and "QXSnnnnn.TMP".
std::string work_file_name(const std::string& index_name, unsigned n) {
  // The colon keeps a bare drive prefix: "C:DATA.K1" gives "C:".
  size_t cut = index_name.find_last_of("/\\:");
  std::string dir = cut == std::string::npos ? "" : index_name.substr(0, cut + 1);
  char name[16];
  // The remainder holds the number to five digits, so 123456 becomes QXS23456.TMP and fits the
  // buffer.
  std::snprintf(name, sizeof name, "QXS%05u.TMP", n % 100000);
  return dir + name;
}

}  // namespace

// Fills blocks to 80 percent, rounding down: room for 33 entries gives 26.
int entries_per_block(int entry_size) { return (INDEX_BLOCK_ROOM / entry_size) * 80 / 100; }

// Needs the key length and the level count set beforehand. On failure the block buffer stays with
// `s`, and free_sort_index releases it.
int setup_index_levels(SORT_INDEX_T* s, int32_t records) {
  SORT_BUILD_T& b = s->build;
  b.block = static_cast<uint8_t*>(tool_alloc(SORT_BLOCK));
  if (!b.block) return 1;
  // An entry is the key followed by a 3-byte number, so a 10-byte key makes 13 bytes.
  b.entry_size = uint16_t(s->icb.key_length + 3);
  b.per_block = uint16_t(entries_per_block(b.entry_size));
  b.written = 0;
  std::memset(b.level_first, 0, sizeof b.level_first);
  std::memset(b.level_blocks, 0, sizeof b.level_blocks);
  if (!plan_or_report(s, records)) return 1;
  b.filling = b.level_first[b.levels - 1];
  empty_block(s);
  // The file gets its size at once; the blocks the index file was created with stay as they
  // are (they are the empty index when no record comes).
  if (b.total_blocks > b.levels && !write_block(s, b.block, b.total_blocks - 1)) {
    index_write_error(s);
    return 1;
  }
  return 0;
}

// Fills leaves and upper levels alike; `number` is a record number in a leaf and a child's block
// number above. A full block is written only when another entry arrives, so the last block of a
// level stays in memory until flush_index_block.
int append_index_entry(SORT_INDEX_T* s, int32_t number, const uint8_t* key) {
  SORT_BUILD_T& b = s->build;
  int count = b.block[IB_COUNT];
  if (count == b.per_block) {
    if (!write_block(s, b.block, b.filling)) {
      index_write_error(s);
      return 1;
    }
    ++b.filling;
    empty_block(s);
    count = 0;
  }
  // Block 0 has its own room limit, which the per-block count does not take into account.
  if (b.filling == 0 && IB_ENTRIES + size_t(count + 1) * b.entry_size > size_t(INDEX_ROOT_ROOM)) {
    report_sort_error(504, {FORMAT_ARG_T::of(int64_t(s->number))});
    return 1;
  }
  uint8_t* e = b.block + IB_ENTRIES + size_t(count) * b.entry_size;
  std::memcpy(e, key, size_t(b.entry_size - 3));
  put_le24(e + b.entry_size - 3, uint32_t(number) & 0xFFFFFF);
  b.block[IB_COUNT] = uint8_t(count + 1);
  put_le16(b.block + IB_FREE, uint16_t(get_le16(b.block + IB_FREE) - b.entry_size));
  ++b.written;
  return 0;
}

int flush_index_block(SORT_INDEX_T* s) {
  if (write_block(s, s->build.block, s->build.filling)) return 0;
  index_write_error(s);
  return 1;
}

// Fits the plan to the entries really appended. It must run before the flush, while the last leaf
// is still in memory: only finished leaves are moved, and `filling` is shifted with them. For
// example, 5000 planned but 3000 appended at 40 a block in 3 levels gives 75 leaves. The leaf
// start drops from 5 to 3, the 74 written leaves move from blocks 5-78 to 3-76, and the one in
// memory becomes block 77.
int replan_index_levels(SORT_INDEX_T* s) {
  SORT_BUILD_T& b = s->build;
  if (b.written == b.planned) return 0;
  int32_t old_first = b.level_first[b.levels - 1];
  int32_t done = b.filling - old_first;  // leaf blocks already written
  if (!plan_or_report(s, b.written)) return 1;
  int32_t new_first = b.level_first[b.levels - 1];
  if (new_first != old_first && done > 0) {
    uint8_t buffer[SORT_BLOCK];
    for (int32_t i = 0; i < done; ++i) {
      int32_t k = new_first > old_first ? done - 1 - i : i;  // no block is overwritten unread
      if (!read_block(s, buffer, old_first + k) || !write_block(s, buffer, new_first + k)) {
        index_write_error(s);
        return 1;
      }
    }
  }
  b.filling = new_first + done;
  return 0;
}

void reset_duplicate_check() { have_previous = false; }

// Compares each entry with the one before it, so the entries must come sorted. The previous key
// outlives the call, which catches equal keys split across two leaves. Equal keys in records 5, 9
// and 12 give two lines: 5 with 9, and 9 with 12.
bool check_duplicate_keys(int entry_size, int count, const uint8_t* entries, int key_length) {
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = entries + size_t(i) * entry_size;
    int32_t number = int32_t(get_le24(e + key_length));
    if (have_previous && std::memcmp(previous_key, e, size_t(key_length)) == 0) {
      log_bad_record(nullptr, previous_number, number, 0);
      found = true;
    }
    std::memcpy(previous_key, e, size_t(key_length));
    previous_number = number;
    have_previous = true;
  }
  return found;
}

// Returns whether duplicates were found; failures show only as a pending error, which finish_index
// tests before it commits. The leaves must be flushed and sorted first.
bool build_index_levels(SORT_INDEX_T* s, bool check, int duplicate_mode) {
  SORT_BUILD_T& b = s->build;
  const int E = b.entry_size, key_length = E - 3;
  bool duplicates = false;
  reset_duplicate_check();
  // The leaves lie last in the file, so the last leaf's number plus one is the block count.
  b.total_blocks = b.filling + 1;
  // The error raised here keeps finish_index from committing, so the existing index file is left
  // as it was.
  auto duplicate_stop = [&]() {
    if (!duplicates || duplicate_mode != DUP_ABORT) return false;
    std::string name = sort_run.full_name + ".DAT";
    report_sort_error(511, {FORMAT_ARG_T::of(name.c_str()), FORMAT_ARG_T::of(int64_t(s->number))});
    return true;
  };
  // A count of 0 would put the last-entry pointer before the first entry, and too large a count
  // would put it past the entries' room.
  auto sound = [&](const uint8_t* block) {
    int count = block[IB_COUNT];
    return count >= 1 && IB_ENTRIES + size_t(count) * E <= size_t(INDEX_ROOT_ROOM);
  };
  if (b.levels == 1) {
    // The root is the only leaf here. It is read again because the copy in memory dates from
    // before the sort.
    if (!read_block(s, b.block, 0)) {
      index_write_error(s);
      return duplicates;
    }
    if (check) duplicates = check_duplicate_keys(E, b.block[IB_COUNT], b.block + IB_ENTRIES, key_length);
    if (duplicate_stop()) return duplicates;
  } else {
    uint8_t child[SORT_BLOCK];
    // Each pass reads the level below and fills level `l`. With leaves in blocks 3-77 and 40
    // entries a block, the first pass puts 40 entries in block 1 and 35 in block 2; the second
    // puts two entries in root block 0.
    for (int l = b.levels - 1; l >= 1 && !error_pending(); --l) {
      int32_t first_child = b.level_first[l], last_child = b.filling;
      b.filling = b.level_first[l - 1];
      empty_block(s);
      for (int32_t c = first_child; c <= last_child; ++c) {
        if (!read_block(s, child, c) || !sound(child)) {
          index_write_error(s);
          return duplicates;
        }
        // Only the pass over the leaves checks for duplicates, since upper levels merely repeat
        // leaf keys.
        if (check && l + 1 == b.levels &&
            check_duplicate_keys(E, child[IB_COUNT], child + IB_ENTRIES, key_length))
          duplicates = true;
        // A child is represented by its highest key; the block number takes the place of the
        // record number.
        const uint8_t* last = child + IB_ENTRIES + size_t(child[IB_COUNT] - 1) * E;
        if (append_index_entry(s, c, last)) return duplicates;
      }
      // Tested after the whole leaf level, so the report lists all the duplicates before the stop.
      if (l + 1 == b.levels && duplicate_stop()) return duplicates;
      if (flush_index_block(s)) return duplicates;
    }
  }
  // The root, the last block filled, takes the control words.
  put_le32(b.block + IB0_BLOCKS_IN_USE, uint32_t(b.total_blocks));
  put_le32(b.block + IB0_ZERO, 0);
  // Blocks count from 0, so the number in use is also the number of the next one: 78 blocks are 0
  // to 77.
  put_le32(b.block + IB0_NEXT_BLOCK, uint32_t(b.total_blocks));
  put_le16(b.block + IB0_KEY_LENGTH, uint16_t(key_length));
  put_le16(b.block + IB0_LEVELS, b.levels);
  b.filling = 0;
  flush_index_block(s);
  return duplicates;
}

int create_work_file(SORT_INDEX_T* s) {
  const plat::FILE_OPS_T& ops = plat::file_ops();
  // Indexes start 7919 numbers apart, well beyond the 100 names each may try.
  unsigned seed = file_lock_offset + unsigned(s->number) * 7919u;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = work_file_name(s->index_name, seed + attempt);
    // The exclusive create tests and claims the name in one step; a name already taken leads to
    // the next attempt.
    int h = ops.open(name.c_str(), plat::OPEN_READ_WRITE | plat::OPEN_CREATE | plat::OPEN_EXCLUSIVE |
                                       plat::OPEN_PRIVATE, nullptr);
    if (h == -EEXIST) continue;
    if (h < 0) {
      set_error(43);
      set_error_detail(name.c_str(), 80);
      return 1;
    }
    ops.close(h);
    s->work_name = name;
    s->work_made = true;
    plat::keep_work_file(name.c_str());
    return 0;
  }
  set_error(43);
  set_error_detail(work_file_name(s->index_name, seed).c_str(), 80);
  return 1;
}

// Runs after success and failure alike. The file is closed before it is unlinked, and clearing
// `work_made` keeps a second call from unlinking again.
void discard_work_file(SORT_INDEX_T* s) {
  dbfile_close(&s->icb.file);
  if (!s->work_made) return;
  plat::forget_work_file(s->work_name.c_str());
  plat::file_ops().unlink(s->work_name.c_str());
  s->work_made = false;
}

int commit_work_file(SORT_INDEX_T* s) {
  const plat::FILE_OPS_T& ops = plat::file_ops();
  const int64_t bytes = int64_t(s->build.total_blocks) * SORT_BLOCK;
  int work = dbfile_handle(&s->icb.file);
  // The work file is committed before the index file is touched, so a failure here leaves the old
  // index whole.
  if (work < 0 || ops.commit(work) != 0) {
    index_write_error(s);
    return 1;
  }
  DBFILE_T index;
  bool opened = dbfile_open(&index, s->index_name.c_str()) == 0 && !index.read_only;
  // A new index file is created only where nothing has that name; an existing file that cannot be
  // opened is an error.
  if (!opened && ops.kind(s->index_name.c_str()) == plat::KIND_NONE)
    opened = dbfile_create(&index, s->index_name.c_str()) == 0;
  if (!opened) {
    dbfile_close(&index);
    index_write_error(s);
    return 1;
  }
  // Readers of the index wait while it is replaced; the replacement is not cut short by a
  // termination signal.
  lock_bytes(&index, INDEX_WRITER_OFFSET, INDEX_LOCK_REGION);
  bool ok = !error_pending();
  {
    plat::CRITICAL_GUARD_T replacing;
    uint8_t status = 0;
    int64_t old_size = ok ? file_size(&index, &status) : -1;
    ok = ok && status == 0;
    // Growing the file first reveals a lack of space before any old block is overwritten, and the
    // old size can still be restored.
    if (ok && bytes > old_size) {
      file_truncate(&index, bytes, &status);
      if (status) {
        file_truncate(&index, old_size, &status);
        ok = false;
      }
    }
    // Up to here a failure keeps the old index; from here on it leaves an empty file.
    if (ok) {
      static uint8_t buffer[COPY_BLOCKS * SORT_BLOCK];
      for (int32_t b = 0; ok && b < s->build.total_blocks; b += COPY_BLOCKS) {
        // The last transfer may be short: 78 blocks go as four of 16 and one of 14.
        int32_t n = s->build.total_blocks - b < COPY_BLOCKS ? s->build.total_blocks - b : COPY_BLOCKS;
        int rs = 255;
        dbfile_read_at(&s->icb.file, buffer, size_t(n) * SORT_BLOCK, uint32_t(b) * SORT_BLOCK, &rs);
        ok = rs == 0 && dbfile_write_at(&index, buffer, size_t(n) * SORT_BLOCK, uint32_t(b) * SORT_BLOCK) == 0;
      }
      // Cuts off what remains of a longer old index.
      if (ok) file_truncate(&index, bytes, &status);
      ok = ok && status == 0;
      int h = dbfile_handle(&index);
      ok = ok && h >= 0 && ops.commit(h) == 0;
      // A copy that did not complete leaves no tree that would be read as sound.
      if (!ok) file_truncate(&index, 0, &status);
    }
  }
  unlock_bytes(&index, INDEX_WRITER_OFFSET, INDEX_LOCK_REGION);
  dbfile_close(&index);
  if (!ok) {
    if (error_number() == 7) clear_error();  // the writer lock could not be taken
    index_write_error(s);
    return 1;
  }
  return 0;
}

}  // namespace qx
