// The data file header codec: check words, byte order, the older layout and its conversion,
// reading with every definition checked before use, and the header writes.
#include "lib/isam/dbhdr.h"

#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/isam/isamhook.h"

namespace qx {

namespace {

void swap16_at(uint8_t* p) { std::swap(p[0], p[1]); }
void swap32_at(uint8_t* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

uint16_t get16(const uint8_t* p, bool big) { return big ? get_be16(p) : get_le16(p); }
uint32_t get32(const uint8_t* p, bool big) { return big ? get_be32(p) : get_le32(p); }
void put16(uint8_t* p, uint16_t v, bool big) { big ? put_be16(p, v) : put_le16(p, v); }
void put32(uint8_t* p, uint32_t v, bool big) { big ? put_be32(p, v) : put_le32(p, v); }

// The error of a failure on an open file carries its logical name.
void set_file_error(const FCB_T* f, int number) {
  // The buffer has 17 zeroed bytes for a 16-byte name, so a name without a zero byte of its own
  // still ends.
  set_error(number);
  char name[17] = {};
  std::memcpy(name, f->image + H_LOGICAL_NAME, 16);
  set_error_detail(name);
}

// Run-time places of the image: they carry nothing on disk and are written as zeros.
struct SPAN_T {
  size_t from, count;
};
// The spans stop short of places that must reach the disk: {16, 12} ends at byte 27, just before
// the layout bytes 28 and 29, and {80, 68} ends at 147, just before the long at 148.
constexpr SPAN_T runtime_places[] = {
    {16, 12}, {40, 4}, {48, 4}, {74, 2}, {80, 68}, {160, 1},
    {162, 1}, {166, 2}, {169, 2},
};

bool has_terminator(const uint8_t* p, size_t size) { return std::memchr(p, 0, size) != nullptr; }

// Converts the four native counters from the image into file order in f->dynamic, then writes that
// block in one piece. With check words off, bytes 16 to 19 go out as f->dynamic last held them.
int write_dynamic_to(FCB_T* f, DBFILE_T* file) {
  bool big = fcb_big_endian(f);
  for (int i = 0; i < 4; ++i) put32(f->dynamic + 4 * i, fcb_u32(f, 4 * size_t(i)), big);
  if (fcb_checksums_on(f)) {
    // Computed over the bytes already in file order, because read_dynamic_header checks the raw
    // bytes before it converts them.
    put16(f->dynamic + 16, header_crc16(f->dynamic, 16), big);
    put16(f->dynamic + 18, 0, big);
  }
  if (dbfile_write_at(file, f->dynamic, DYNAMIC_SIZE, 0) != 0) {
    set_file_error(f, 78);
    return 1;
  }
  return 0;
}

}  // namespace

namespace {

// Takes and returns the running value, so a CRC can be carried over several separate pieces;
// check_header_crc uses this to put two zero bytes in place of the stored word.
uint16_t crc16_update(uint16_t crc, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    crc ^= uint16_t(bytes[i] << 8);
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
  }
  return crc;
}

}  // namespace

uint16_t header_crc16(const uint8_t* bytes, size_t count) { return crc16_update(0xFFFF, bytes, count); }

bool check_header_crc(const uint8_t* image) {
  bool big = image[H_BYTE_ORDER] != 1;
  // The field count is a single byte and can be read before any swapping. With 2 fields the size
  // is 736 + 16 = 752, and the CRC covers bytes 20 to 751. The counters below byte 20 are left
  // out, so write_dynamic_header can change them without making this word wrong.
  size_t size = header_defined_size(image[H_NF]);
  uint16_t stored = get16(image + H_HEADER_CRC, big);
  // The CRC runs over the bytes with the check word taken as zero.
  static const uint8_t zero[2] = {0, 0};
  uint16_t crc = crc16_update(0xFFFF, image + 20, H_HEADER_CRC - 20);
  crc = crc16_update(crc, zero, 2);
  crc = crc16_update(crc, image + H_HEADER_CRC + 2, size - (H_HEADER_CRC + 2));
  return crc != stored;
}

// The byte-order mark and the field count are single bytes that read the same either way, which
// lets a second call undo the first.
void swap_header(uint8_t* image) {
  if (image[H_BYTE_ORDER] == 1) return;
  for (size_t off = 0; off < 16; off += 4) swap32_at(image + off);
  for (size_t off : {size_t(H_WORD70), size_t(H_FLAGS72), size_t(H_HEADER_CRC),
                     size_t(H_RECS_PER_BLOCK), size_t(H_RECORD_LENGTH)})
    swap16_at(image + off);
  swap32_at(image + H_LONG148);
  // Only the position, the first two bytes of a field definition, is swapped. The length bits in
  // bytes 2 and 3 are read high part first in both byte orders.
  for (int i = 0; i < image[H_NF]; ++i) swap16_at(image + H_FIELD_DEFS + FIELD_DEF_SIZE * size_t(i));
}

void swap_old_header(uint8_t* old) {
  if (old[97] == 1) return;
  for (size_t off = 0; off < 16; off += 4) swap32_at(old + off);
  swap16_at(old + 76);
  swap16_at(old + 78);
  swap32_at(old + 80);
  swap16_at(old + 98);
  // Bytes 95 and 96 are not touched here: the older layout keeps that word high byte first
  // whatever the file's byte order.
  for (int i = 0; i < old[89]; ++i) swap16_at(old + 196 + FIELD_DEF_SIZE * size_t(i));
}

void convert_old_header(const uint8_t* in, uint8_t* out) {
  std::memset(out, 0, FCB_IMAGE_SIZE);
  if (in[H_LAYOUT] != LAYOUT_OLD) {
    std::memcpy(out, in, header_defined_size(in[H_NF]));
    return;
  }
  out[H_LAYOUT_MARK] = LAYOUT_MARK;
  // This mark stays with the image while the file is open: check_header_image applies the older
  // limits by it, and write_header goes back to the older layout.
  out[H_LAYOUT] = LAYOUT_CONVERTED;
  std::memcpy(out, in, 16);
  std::memcpy(out + H_RECS_PER_BLOCK, in + 76, 2);
  std::memcpy(out + H_RECORD_LENGTH, in + 78, 2);
  std::memcpy(out + H_LONG148, in + 80, 4);
  out[H_MODE] = in[84];
  out[H_HEADER_BLOCKS] = in[87];
  out[H_REUSE] = in[88];
  out[H_NF] = in[89];
  out[H_REREAD] = in[92];
  out[H_BYTE_ORDER] = in[97];
  std::memcpy(out + H_FLAGS72, in + 98, 2);
  // The word at 70 is kept there high byte first; here it takes the file's byte order.
  bool big = in[97] != 1;
  // With 12h in byte 95 and 34h in byte 96, a big-endian file gets 12 34 and a little-endian one
  // 34 12, so the later swap_header yields 1234h for both.
  out[H_WORD70 + (big ? 0 : 1)] = in[95];
  out[H_WORD70 + (big ? 1 : 0)] = in[96];
  for (int i = 0; i < MAX_OLD_INDEXES; ++i) {
    uint8_t* def = out + H_INDEX_DEFS + INDEX_DEF_SIZE * size_t(i);
    // An older index entry takes 8 bytes: the count with its flags, six field numbers, and a last
    // byte that is not carried over.
    def[0] = in[100 + 8 * i];
    std::memcpy(def + 1, in + 101 + 8 * i, MAX_OLD_SEGMENTS);
  }
  std::memcpy(out + H_LOGICAL_NAME, in + 180, 16);
  std::memcpy(out + H_FIELD_DEFS, in + 196, FIELD_DEF_SIZE * in[89]);
}

int check_header_image(const uint8_t* image) {
  auto bad = [] {
    set_error(75);
    return 1;
  };
  const int length = get_le16(image + H_RECORD_LENGTH);
  const int per_block = get_le16(image + H_RECS_PER_BLOCK);
  const int nf = image[H_NF];
  const bool old = image[H_LAYOUT] == LAYOUT_CONVERTED;
  if (length == 0 || per_block == 0) return bad();
  // Records never cross a 512-byte block unless one record fills it on its own.
  if (per_block > 1 && int64_t(per_block) * length > 512) return bad();
  size_t defined = old ? old_header_defined_size(nf) : header_defined_size(nf);
  // With 2 fields the current layout defines 752 bytes and needs 2 blocks; the older one defines
  // 212 and fits in 1.
  if (512u * image[H_HEADER_BLOCKS] < defined) return bad();
  if (!has_terminator(image + H_LOGICAL_NAME, 16)) return bad();
  for (int m = 1; m <= nf; ++m) {
    const uint8_t* d = image + H_FIELD_DEFS + FIELD_DEF_SIZE * size_t(m - 1);
    int pos = get_le16(d);
    // T and B fields keep a 12-bit length in units of 16 bytes: a low nibble of 1 in d[2] and 4 in
    // d[3] give 16 * 260 = 4160. Other types have the byte length in d[3].
    int len = (d[4] == FT_T || d[4] == FT_B) ? 16 * (((d[2] & 0x0F) << 8) | d[3]) : d[3];
    // Positions count from 1, so a 10-byte field at position 1 just fits a 10-byte record.
    if (pos < 1 || pos - 1 + len > length) return bad();
  }
  for (int i = 0; i < MAX_INDEXES; ++i) {
    const uint8_t* def = image + H_INDEX_DEFS + INDEX_DEF_SIZE * size_t(i);
    int count = def[0] & INDEX_COUNT_MASK;
    if (count > (old ? MAX_OLD_SEGMENTS : MAX_SEGMENTS)) return bad();
    int key = 0;
    for (int s = 0; s < count; ++s) {
      int m = def[1 + s];
      // Tested before the number is used to look up a definition, which would otherwise be taken
      // from beyond the defined fields.
      if (m > nf) return bad();
      // Segment 0 names no field and adds 3 bytes to the key; together with a 20-byte field it
      // makes 23.
      if (m == 0) {
        key += 3;
      } else {
        const uint8_t* d = image + H_FIELD_DEFS + FIELD_DEF_SIZE * size_t(m - 1);
        key += (d[4] == FT_T || d[4] == FT_B) ? 16 * (((d[2] & 0x0F) << 8) | d[3]) : d[3];
      }
    }
    if (key > MAX_KEY_LENGTH) return bad();
  }
  return 0;
}

// Reads in stages, since the layout byte decides where the field count lies and the count decides
// how much to read. The check word is tested on the raw bytes; only then is the image converted,
// swapped to native order and checked.
int read_file_header(DBFILE_T* file, uint8_t* image) {
  // The count is one byte, so the largest current header is 736 + 8 * 255 = 2776 bytes, which this
  // buffer holds.
  uint8_t raw[FCB_IMAGE_SIZE];
  int status = 0;
  dbfile_read_at(file, raw, HDR_PROBE_SIZE, 0, &status);
  if (status != 0) {
    set_error(75);
    return 1;
  }
  size_t size;
  uint8_t layout = raw[H_LAYOUT];
  if (layout == LAYOUT_OLD) {
    size = old_header_defined_size(raw[89]);
    if (512u * raw[87] < size) {
      set_error(75);
      return 1;
    }
  } else if (layout == LAYOUT_CURRENT || layout == LAYOUT_CURRENT_B) {
    // The field count lies beyond the first 128 bytes: the fixed part comes first.
    dbfile_read_at(file, raw, HDR_FIXED_SIZE, 0, &status);
    if (status != 0) {
      set_error(75);
      return 1;
    }
    size = header_defined_size(raw[H_NF]);
    if (512u * raw[H_HEADER_BLOCKS] < size) {
      set_error(75);
      return 1;
    }
  } else {
    set_error(4134);
    return 1;
  }
  dbfile_read_at(file, raw, size, 0, &status);
  if (status != 0) {
    set_error(75);
    return 1;
  }
  if (layout != LAYOUT_OLD && raw[H_CHECKSUMS] == CHECKSUMS_ON && check_header_crc(raw)) {
    set_error(4124);
    return 1;
  }
  if (layout == LAYOUT_OLD) {
    for (int i = 0; i < MAX_OLD_INDEXES; ++i)
      if ((raw[100 + 8 * i] & INDEX_COUNT_MASK) > MAX_OLD_SEGMENTS) {
        set_error(75);
        return 1;
      }
  }
  // Conversion comes first because it works on file-order bytes and gives swap_header the current
  // layout it expects; check_header_image then needs native order.
  convert_old_header(raw, image);
  swap_header(image);
  return check_header_image(image);
}

int read_dynamic_header(FCB_T* f) {
  int status = 0;
  uint8_t raw[DYNAMIC_SIZE];
  dbfile_read_at(f->dat, raw, DYNAMIC_SIZE, 0, &status);
  if (status != 0) {
    set_file_error(f, 75);
    return 1;
  }
  bool big = fcb_big_endian(f);
  if (fcb_checksums_on(f) && get16(raw + 16, big) != header_crc16(raw, 16)) {
    set_file_error(f, 4123);
    return 1;
  }
  // Nothing in f changes until the read and the check word have passed, so a failure leaves the
  // counters in memory as they were.
  std::memcpy(f->dynamic, raw, DYNAMIC_SIZE);
  for (int i = 0; i < 4; ++i) fcb_set_u32(f, 4 * size_t(i), get32(raw + 4 * i, big));
  return 0;
}

int write_dynamic_header(FCB_T* f) { return write_dynamic_to(f, f->dat); }

int refresh_header(FCB_T* f) {
  // This flag wins over both conditions below: the counters in memory stay in force and are not
  // replaced from the file.
  if (fcb_mode(f) & MODE_NO_SAVE_LOCK) return 0;
  if (multiuser_on() || (fcb_mode(f) & MODE_REREAD_HEADER)) return read_dynamic_header(f);
  return 0;
}

size_t encode_header_image(const FCB_T* f, uint8_t* out) {
  // The mode byte is written as 0 with the other run-time places; the open file keeps its
  // modes in memory.
  size_t size = header_defined_size(fcb_nf(f));
  std::memset(out, 0, FCB_IMAGE_SIZE);
  std::memcpy(out, f->image, size);
  for (const SPAN_T& s : runtime_places) std::memset(out + s.from, 0, s.count);
  // Bit i - 1 of batch_in_memory stands for index i. The mark is cleared in `out` alone, so the
  // open file still sees it.
  for (int i = 1; i <= MAX_INDEXES; ++i)
    if (f->batch_in_memory & (1u << (i - 1))) out[H_INDEX_DEFS + INDEX_DEF_SIZE * size_t(i - 1)] &= uint8_t(~INDEX_BATCH);
  // Swapping precedes the CRC, which must run over the bytes as they lie in the file.
  swap_header(out);
  if (fcb_checksums_on(f)) {
    put_le16(out + H_HEADER_CRC, 0);
    put16(out + H_HEADER_CRC, header_crc16(out + 20, size - 20), fcb_big_endian(f));
  }
  return size;
}

int write_header_image(FCB_T* f, DBFILE_T* file) {
  uint8_t out[FCB_IMAGE_SIZE];
  size_t size = encode_header_image(f, out);
  if (dbfile_write_at(file, out, size, 0) != 0) {
    set_file_error(f, 78);
    return 1;
  }
  return 0;
}

int write_header_to(FCB_T* f, DBFILE_T* file) {
  // The order matters: the image carries zeros in bytes 16 to 19, and the dynamic part written
  // after it puts the counters' check word there.
  if (write_header_image(f, file) || write_dynamic_to(f, file)) return 1;
  static const uint8_t zeros[512] = {};
  // Pads from the defined part to the header's end: from 752 to 3072 bytes it writes four pieces
  // of 512 and one of 272.
  uint32_t at = uint32_t(header_defined_size(fcb_nf(f))), end = fcb_header_bytes(f);
  while (at < end) {
    uint32_t piece = end - at < 512 ? end - at : 512;
    if (dbfile_write_at(file, zeros, piece, at) != 0) {
      set_file_error(f, 78);
      return 1;
    }
    at += piece;
  }
  return 0;
}

int write_header(FCB_T* f) {
  // A converted header goes out without padding, check words or a .HDR copy.
  if (fcb_byte(f, H_LAYOUT) == LAYOUT_CONVERTED) return write_old_header(f);
  if (write_header_to(f, f->dat)) return 1;
  if (fcb_checksums_on(f)) return write_header_copy(f);
  return 0;
}

int write_header_copy(FCB_T* f) {
  std::string name = f->dat ? f->dat->name : "";
  size_t slash = name.find_last_of("/\\:");
  size_t dot = name.find_last_of('.');
  // A dot counts as an extension only after the last separator: "a.b/cust" becomes "a.b/cust.HDR",
  // and "a.b/cust.DAT" gives the same name.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  name += ".HDR";
  DBFILE_T copy;
  if (dbfile_create(&copy, name.c_str()) != 0) {
    set_file_error(f, 4147);
    return 1;
  }
  uint8_t out[FCB_IMAGE_SIZE];
  // The copy holds the defined part alone, and its bytes 16 to 19 stay zero, as no dynamic part is
  // written over them.
  size_t size = encode_header_image(f, out);
  if (dbfile_write_at(&copy, out, size, 0) != 0) {
    dbfile_close(&copy);
    dbfile_unlink(name.c_str());
    set_file_error(f, 4148);
    return 1;
  }
  // A failing close counts as a failed write, so the copy is removed here too.
  if (dbfile_close(&copy) != 0) {
    dbfile_unlink(name.c_str());
    set_file_error(f, 4148);
    return 1;
  }
  return 0;
}

// Reverses convert_old_header, but starts from the native image. The mode at byte 84 is left 0, as
// encode_header_image does for the current layout.
size_t encode_old_header(const FCB_T* f, uint8_t* out) {
  int nf = fcb_nf(f);
  size_t size = old_header_defined_size(nf);
  std::memset(out, 0, size);
  std::memcpy(out, f->image, 16);
  std::memcpy(out + 76, f->image + H_RECS_PER_BLOCK, 2);
  std::memcpy(out + 78, f->image + H_RECORD_LENGTH, 2);
  std::memcpy(out + 80, f->image + H_LONG148, 4);
  out[87] = f->image[H_HEADER_BLOCKS];
  out[88] = f->image[H_REUSE];
  out[89] = uint8_t(nf);
  out[92] = f->image[H_REREAD];
  uint16_t w70 = fcb_u16(f, H_WORD70);
  // Stored high byte first by hand, since swap_old_header passes over these two bytes.
  out[95] = uint8_t(w70 >> 8);
  out[96] = uint8_t(w70);
  out[97] = f->image[H_BYTE_ORDER];
  std::memcpy(out + 98, f->image + H_FLAGS72, 2);
  for (int i = 0; i < MAX_OLD_INDEXES; ++i) {
    const uint8_t* def = f->image + H_INDEX_DEFS + INDEX_DEF_SIZE * size_t(i);
    out[100 + 8 * i] = def[0];
    if (f->batch_in_memory & (1u << i)) out[100 + 8 * i] &= uint8_t(~INDEX_BATCH);
    std::memcpy(out + 101 + 8 * i, def + 1, MAX_OLD_SEGMENTS);
  }
  std::memcpy(out + 180, f->image + H_LOGICAL_NAME, 16);
  std::memcpy(out + 196, f->image + H_FIELD_DEFS, FIELD_DEF_SIZE * size_t(nf));
  // Comes last because it reads the byte-order mark at 97 and the field count at 89 from `out`
  // itself.
  swap_old_header(out);
  return size;
}

int write_old_header(FCB_T* f) {
  uint8_t out[FCB_IMAGE_SIZE];
  size_t size = encode_old_header(f, out);
  // The counters are the first 16 bytes of this image, so no separate dynamic write follows.
  if (dbfile_write_at(f->dat, out, size, 0) != 0) {
    set_file_error(f, 78);
    return 1;
  }
  return 0;
}

}  // namespace qx
