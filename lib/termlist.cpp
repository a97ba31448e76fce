// The terminal record: its image coding field by field, entry names, the entry list of a
// termlist.cfg image and the key translation through key_start_set and key_table.
#include "lib/termlist.h"

#include <cstring>

#include "lib/bytes.h"

namespace qx {

// Static storage, so its fields are zero until they are filled. The functions below work on the
// record passed to them and do not touch this one themselves.
TERMINAL_T terminal;

namespace {

void get_bytes(const uint8_t* image, size_t offset, void* field, size_t width) {
  std::memcpy(field, image + offset, width);
}
void put_bytes(uint8_t* image, size_t offset, const void* field, size_t width) {
  std::memcpy(image + offset, field, width);
}

// One entry per field: offset and width, and where the field lies in the record. Word fields
// are coded separately.
struct BYTE_FIELD_T {
  uint16_t offset;
  uint16_t width;
  size_t member;  // offsetof in TERMINAL_T
};

// The width comes from the member itself, so table and structure cannot disagree on it; the image
// offset is given separately, which keeps the file layout independent of the compiler's padding.
#define QX_FIELD(off, name) {off, sizeof(TERMINAL_T::name), offsetof(TERMINAL_T, name)}
// terminal_decode and terminal_encode both walk this table, so a byte field missing here would be
// neither read nor written. The spare fields are listed so that their bytes survive a round trip.
const BYTE_FIELD_T byte_fields[] = {
    QX_FIELD(TO_NAME, reserved),
    QX_FIELD(92, spare_92),
    QX_FIELD(TO_LEAVE_WHEN_FULL, leave_when_full),
    QX_FIELD(TO_INDEX_CREATE_MODE, index_create_mode),
    QX_FIELD(TO_DATE_FLAGS, date_flags),
    QX_FIELD(99, spare_99),
    QX_FIELD(TO_REPORT_CHAR, report_char),
    QX_FIELD(101, spare_101),
    QX_FIELD(TO_INIT_CODES, init_codes),
    QX_FIELD(TO_BACKSPACE_CODES, backspace_codes),
    QX_FIELD(TO_CLEAR_EOL_CODES, clear_eol_codes),
    QX_FIELD(TO_NORMAL_CODES, normal_codes),
    QX_FIELD(TO_HIGHLIGHT_CODES, highlight_codes),
    QX_FIELD(TO_CLEAR_CODES, clear_codes),
    QX_FIELD(TO_EXIT_CODES, exit_codes),
    QX_FIELD(TO_LAST_COLUMN, last_column),
    QX_FIELD(TO_LAST_ROW, last_row),
    QX_FIELD(202, spare_202),
    QX_FIELD(TO_FILL_CHAR, fill_char),
    QX_FIELD(204, spare_204),
    QX_FIELD(TO_COLUMN_CODES, column_codes),
    QX_FIELD(TO_LINE_CODES, line_codes),
    QX_FIELD(TO_CURSOR_END_CODES, cursor_end_codes),
    QX_FIELD(TO_COLUMN_BIAS, column_bias),
    QX_FIELD(TO_LINE_BIAS, line_bias),
    QX_FIELD(TO_CURSOR_FLAGS, cursor_flags),
    QX_FIELD(TO_SCREEN_MODE, screen_mode),
    QX_FIELD(TO_GRAPH_DISPLAY_DRIVER, graph_display_driver),
    QX_FIELD(TO_GRAPH_PRINTER_DRIVER, graph_printer_driver),
    QX_FIELD(318, spare_318),
};
#undef QX_FIELD

// Adding and translating must start from the same slot, or entered keys would be searched from the
// wrong place. Code 577 gives 577 + 2 = 579, and the low seven bits make slot 67.
unsigned probe_start(unsigned code) { return (code + (code >> 8)) & 127; }

}  // namespace

void terminal_decode(const uint8_t* image, TERMINAL_T* rec) {
  auto* base = reinterpret_cast<uint8_t*>(rec);
  for (const BYTE_FIELD_T& f : byte_fields) get_bytes(image, f.offset, base + f.member, f.width);
  rec->graph_mode = get_le16(image + TO_GRAPH_MODE);
  // Words are assembled from their bytes, so the result does not depend on the byte order of the
  // machine.
  for (int w = 0; w < 16; ++w) rec->key_start_set[w] = get_le16(image + TO_KEY_START_SET + 2 * w);
  for (int e = 0; e < 128; ++e) {
    rec->key_table[e].code = get_le16(image + TO_KEY_TABLE + 4 * e);
    rec->key_table[e].result = get_le16(image + TO_KEY_TABLE + 4 * e + 2);
  }
}

void terminal_encode(const TERMINAL_T& rec, uint8_t* image) {
  const auto* base = reinterpret_cast<const uint8_t*>(&rec);
  for (const BYTE_FIELD_T& f : byte_fields) put_bytes(image, f.offset, base + f.member, f.width);
  put_le16(image + TO_GRAPH_MODE, rec.graph_mode);
  for (int w = 0; w < 16; ++w) put_le16(image + TO_KEY_START_SET + 2 * w, rec.key_start_set[w]);
  for (int e = 0; e < 128; ++e) {
    put_le16(image + TO_KEY_TABLE + 4 * e, rec.key_table[e].code);
    put_le16(image + TO_KEY_TABLE + 4 * e + 2, rec.key_table[e].result);
  }
}

void terminal_name(const TERMINAL_T& rec, char* out) {
  size_t n = 0;
  // The count is tested before the byte is read, so a name without a NUL stops at 20 characters.
  while (n < TERM_NAME_MAX && rec.reserved[n]) {
    out[n] = char(rec.reserved[n]);
    ++n;
  }
  out[n] = '\0';
}

int terminal_set_name(TERMINAL_T* rec, const char* name) {
  size_t n = std::strlen(name);
  if (n > TERM_NAME_MAX) return 0;
  // Clearing all 21 bytes removes the rest of a longer old name and supplies the NUL; the bytes of
  // reserved after them stay as they were.
  std::memset(rec->reserved, 0, TERM_NAME_MAX + 1);
  std::memcpy(rec->reserved, name, n);
  return 1;
}

// These fields together make up the 16 bytes; the name, the code strings and the key table of the
// target stay its own.
void terminal_copy_site_settings(TERMINAL_T* to, const TERMINAL_T& from) {
  std::memcpy(to->spare_92, from.spare_92, sizeof to->spare_92);
  to->leave_when_full = from.leave_when_full;
  to->index_create_mode = from.index_create_mode;
  to->date_flags = from.date_flags;
  to->spare_99 = from.spare_99;
  to->report_char = from.report_char;
  std::memcpy(to->spare_101, from.spare_101, sizeof to->spare_101);
}

int termlist_entry_count(const uint8_t* file, size_t size, int* has_template) {
  if (has_template) *has_template = 0;
  // Entry 1 lies at byte 2048, since the slot after record 0 is not counted as an entry.
  int n = 1;
  for (;; ++n) {
    size_t off = termlist_entry_offset(n);
    // Only the 864 record bytes must be present, not the full slot. In a file of 4000 bytes entry
    // 2 ends at 3936 and counts, while entry 3 would start at 4096, so the result is 2 if no "$"
    // comes first.
    if (off + TERM_RECORD_SIZE > size) break;
    if (file[off] == '$' && file[off + 1] == '\0') {
      if (has_template) *has_template = 1;
      break;
    }
  }
  return n - 1;
}

int terminal_key_starts(const TERMINAL_T& rec, unsigned c) {
  c &= 0xFF;
  // Bits count from the top of the word: character 0x41 is in word 4, at bit 15 - 1 = 14.
  return (rec.key_start_set[c >> 4] >> (15 - (c & 15))) & 1;
}

void terminal_set_key_start(TERMINAL_T* rec, unsigned c, int on) {
  // Masking to a byte keeps the word index within 0 to 15.
  c &= 0xFF;
  uint16_t bit = uint16_t(1u << (15 - (c & 15)));
  if (on)
    rec->key_start_set[c >> 4] |= bit;
  else
    rec->key_start_set[c >> 4] &= uint16_t(~bit);
}

// A code entered earlier is met before the first free slot, so entering it again replaces its
// result instead of adding a second entry. A slot is free only when both of its words are 0.
int terminal_add_key(TERMINAL_T* rec, uint16_t code, uint16_t result) {
  unsigned start = probe_start(code), slot = start;
  do {
    TERM_KEY_T& e = rec->key_table[slot];
    if (e.code == code || (e.code == 0 && e.result == 0)) {
      e.code = code;
      e.result = result;
      return 1;
    }
    slot = (slot + 1) & 127;
  } while (slot != start);
  return 0;
}

// Each round resolves one code, and a prefix state plus the next character forms the code of the
// following round. If 27 leads to state 512 and the next character is 91, the second round looks
// for 603.
unsigned terminal_translate_key(const TERMINAL_T& rec, unsigned c, TERM_KEY_READER reader,
                                void* context) {
  if (!terminal_key_starts(rec, c)) return c;
  unsigned code = c;
  for (;;) {
    unsigned start = probe_start(code), slot = start;
    const TERM_KEY_T* found = nullptr;
    // Free slots do not end this search; an unknown code is compared with all 128 slots before the
    // probe returns to its start.
    do {
      if (rec.key_table[slot].code == code) {
        found = &rec.key_table[slot];
        break;
      }
      slot = (slot + 1) & 127;
    } while (slot != start);
    // After a prefix this is the combined code, so a caller can receive a value of 512 or more.
    if (!found) return code;
    code = found->result;
    if (code < 512) return code;
    // A null reader counts as no further character, so the prefix state itself is returned.
    int next = reader ? reader(context) : -1;
    if (next < 0) return code;
    // The sum is kept to 16 bits because the codes in the table are 16-bit words.
    code = (code + (unsigned(next) & 0xFF)) & 0xFFFF;
  }
}

}  // namespace qx
