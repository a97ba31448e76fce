// The fast reader of uncompressed data files: records read in buffers of up to 128 units of
// 128 bytes and used in place, each taken at the place the record layer gives it, so that a
// record never crosses its 512-byte block and the buffer always holds one whole record.
#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/isam/dbfile.h"
#include "lib/isam/record.h"
#include "lib/memalloc.h"
#include "qxsort/qxsort.h"
#include "qxsort/sortfl.h"

namespace qx {

namespace {

constexpr size_t UNIT = 128;
constexpr size_t MAX_UNITS = 128;

struct FAST_READER_T {
  uint8_t* keep_record = nullptr;  // the file's own record buffer
  uint8_t* buffer = nullptr;
  size_t size = 0;                 // bytes of the buffer
  int64_t at = 0;                  // file offset of its first byte
  size_t valid = 0;                // bytes read into it
  int64_t dat_size = 0;
} reader;

}  // namespace

int open_fast_reader(FCB_T* f) {
  const size_t L = size_t(fcb_record_length(f));
  size_t units = MAX_UNITS;
  if (L % UNIT == 0) {
    size_t per = L / UNIT;  // units per record
    units = per > MAX_UNITS ? per : (MAX_UNITS / per) * per;
  }
  reader = FAST_READER_T{};
  reader.size = units * UNIT;
  if (reader.size < L) reader.size = L;
  reader.buffer = static_cast<uint8_t*>(tool_alloc(reader.size));
  if (!reader.buffer) return 1;
  uint8_t status = 0;
  reader.dat_size = file_size(f->dat, &status);
  if (status) reader.dat_size = 0;
  reader.keep_record = f->record;
  return 0;
}

int read_next_fast(FCB_T* f, int32_t n) {
  const size_t L = size_t(fcb_record_length(f));
  const int64_t place = record_place(f, n);
  if (place + int64_t(L) > reader.dat_size) return 0;
  if (place < reader.at || place + int64_t(L) > reader.at + int64_t(reader.valid)) {
    size_t want = reader.size;
    if (int64_t(want) > reader.dat_size - place) want = size_t(reader.dat_size - place);
    int status = 255;
    size_t got = dbfile_read_at(f->dat, reader.buffer, want, uint32_t(place), &status);
    if (status != 0 || got != want) {
      std::string name = sort_run.full_name + ".DAT";
      report_sort_error(529, {FORMAT_ARG_T::of(name.c_str())});
      return -1;
    }
    reader.at = place;
    reader.valid = want;
  }
  f->record = reader.buffer + (place - reader.at);
  fcb_set_current_record(f, n);
  fcb_set_byte(f, H_ACTIVE, 1);
  fcb_set_byte(f, H_CHANGED, 0);
  fcb_set_byte(f, H_KEYS_DUE, 0);
  return 1;
}

void close_fast_reader(FCB_T* f) {
  if (!reader.buffer) return;
  f->record = reader.keep_record;
  tool_free(reader.buffer);
  reader = FAST_READER_T{};
}

}  // namespace qx
