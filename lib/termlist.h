// The terminal record TERMINAL_T of termlist.cfg: its fields at their byte offsets, the one
// record the program runs with (`terminal`), the decoding and encoding of its 864-byte image,
// the entry list of a termlist.cfg image and the translation of terminal key sequences.
// The screen drivers, the field editor, QXINI.CFG and QXSETUP use and change the fields.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

// Sizes of the file and the record.
constexpr size_t TERM_RECORD_SIZE = 864;   // bytes of a TERMINAL_T image
constexpr size_t TERM_SLOT_SIZE = 1024;    // bytes of one slot of termlist.cfg
constexpr size_t TERM_RESERVED_SIZE = 92;  // bytes 0-91: name / record 0's reserved block
constexpr size_t TERM_NAME_MAX = 20;       // characters of a terminal name

// Byte offsets of the fields in the image.
enum TERM_OFFSET : uint16_t {
  TO_NAME = 0,               // 92: term_name (entries) / reserved block (record 0)
  TO_SITE_SETTINGS = 92,     // 16: site settings block, bytes 92-107
  TO_LEAVE_WHEN_FULL = 96,   // 1
  TO_INDEX_CREATE_MODE = 97, // 1
  TO_DATE_FLAGS = 98,        // 1
  TO_REPORT_CHAR = 100,      // 1
  TO_INIT_CODES = 108,       // 20 counted
  TO_BACKSPACE_CODES = 128,  // 8 counted
  TO_CLEAR_EOL_CODES = 136,  // 8 counted
  TO_NORMAL_CODES = 144,     // 12 counted (byte 146: normal attribute in the PC modes)
  TO_HIGHLIGHT_CODES = 156,  // 12 counted (byte 158: highlighted attribute in the PC modes)
  TO_CLEAR_CODES = 168,      // 12 counted
  TO_EXIT_CODES = 180,       // 20 counted
  TO_LAST_COLUMN = 200,      // 1
  TO_LAST_ROW = 201,         // 1
  TO_FILL_CHAR = 203,        // 1
  TO_COLUMN_CODES = 208,     // 8 counted
  TO_LINE_CODES = 216,       // 8 counted
  TO_CURSOR_END_CODES = 224, // 8 counted
  TO_COLUMN_BIAS = 232,      // 1
  TO_LINE_BIAS = 233,        // 1
  TO_CURSOR_FLAGS = 234,     // 1
  TO_SCREEN_MODE = 235,      // 1
  TO_GRAPH_DISPLAY_DRIVER = 236,  // 40 NUL-terminated
  TO_GRAPH_PRINTER_DRIVER = 276,  // 40 NUL-terminated
  TO_GRAPH_MODE = 316,       // 2, little-endian
  TO_KEY_START_SET = 320,    // 32: sixteen little-endian words
  TO_KEY_TABLE = 352,        // 512: 128 entries {code, result}, little-endian words
};

// Bits of cursor_flags (byte 234).
enum : uint8_t {
  CF_LINE_FIRST = 0x01,   // cursor address sends the line before the column
  CF_DECIMAL = 0x02,      // coordinates as decimal digits, else one binary byte each
  CF_EIGHT_BIT = 0x04,    // 8-bit characters; clear: input masked to 7 bits
  CF_PAD_SHIFT = 3,       // bits 3-7: NULs after clear and cursor address, divided by 4
};

// Screen-write modes (byte 235): the screen driver the record selects.
enum : uint8_t { SM_GENERIC = 0, SM_BIOS = 1, SM_MEMORY = 2, SM_MEMORY_SYNCED = 3 };

struct TERM_KEY_T {
  uint16_t code;    // input code (a character, or a prefix state plus a character)
  uint16_t result;  // key code (< 512), or a prefix state (>= 512)
};

// The terminal record. Counted code strings are kept as their bytes: [0] the count L, then L
// codes; a field of w bytes holds at most w - 1 codes. Bytes the record does not use are kept
// in the spare_* fields so that a record read and written again keeps them.
struct TERMINAL_T {
  uint8_t reserved[92];       // 0: name NUL-terminated in entries; reserved block in record 0
  uint8_t spare_92[4];        // 92-95 (site settings, not used)
  uint8_t leave_when_full;    // 96: field-editor option byte (high byte of its defaults)
  uint8_t index_create_mode;  // 97: bits 0-1: 1, or 2 = write a new index's blocks out
  uint8_t date_flags;         // 98: bits 0-1 date order; bit 7 commit pooled files on write
  uint8_t spare_99;           // 99
  uint8_t report_char;        // 100: third character of a report value of output type 129
  uint8_t spare_101[7];       // 101-107 (site settings, not used)
  uint8_t init_codes[20];     // 108: screen enter
  uint8_t backspace_codes[8]; // 128: destructive backspace
  uint8_t clear_eol_codes[8]; // 136: clear from the cursor to the end of the screen
  uint8_t normal_codes[12];   // 144: normal video (attribute 2)
  uint8_t highlight_codes[12];// 156: highlighted video (attribute 1); template of colours
  uint8_t clear_codes[12];    // 168: clear the screen
  uint8_t exit_codes[20];     // 180: screen leave
  uint8_t last_column;        // 200: width - 1
  uint8_t last_row;           // 201: height - 1
  uint8_t spare_202;          // 202
  uint8_t fill_char;          // 203: fill character of data-entry windows
  uint8_t spare_204[4];       // 204-207
  uint8_t column_codes[8];    // 208: before the column of a cursor address
  uint8_t line_codes[8];      // 216: before the line of a cursor address
  uint8_t cursor_end_codes[8];// 224: after a cursor address
  uint8_t column_bias;        // 232
  uint8_t line_bias;          // 233
  uint8_t cursor_flags;       // 234: CF_* bits and the padding count
  uint8_t screen_mode;        // 235: SM_* (screen driver 0..3)
  char graph_display_driver[40];  // 236
  char graph_printer_driver[40];  // 276
  uint16_t graph_mode;        // 316
  uint8_t spare_318[2];       // 318-319
  uint16_t key_start_set[16]; // 320: character c is bit (15 - (c & 15)) of word c >> 4
  TERM_KEY_T key_table[128];  // 352: the key translation hash table
};

// The program's one terminal record (record 0 once loaded). Writable: QXINI.CFG and QXSETUP
// change its fields.
extern TERMINAL_T terminal;

// Decodes an 864-byte image into *rec, field by field. REQUIRES: image holds 864 bytes.
void terminal_decode(const uint8_t* image, TERMINAL_T* rec);

// Encodes *rec into an 864-byte image, field by field. REQUIRES: image holds 864 bytes.
void terminal_encode(const TERMINAL_T& rec, uint8_t* image);

// The name of an entry (n >= 1) into `out` (at least 21 bytes): bytes 0..20 up to the first
// NUL, at most 20 characters, always terminated.
void terminal_name(const TERMINAL_T& rec, char* out);

// Sets an entry's name. Returns 1, or 0 (record unchanged) when `name` is longer than 20.
int terminal_set_name(TERMINAL_T* rec, const char* name);

// Copies the site-settings block (bytes 92-107) of `from` into *to.
void terminal_copy_site_settings(TERMINAL_T* to, const TERMINAL_T& from);

// 1 when the record marks 8-bit characters (bit 2 of byte 234); the console's character mask
// is 255 then, else 127.
inline int terminal_eight_bit(const TERMINAL_T& rec) { return (rec.cursor_flags & CF_EIGHT_BIT) != 0; }
inline uint8_t terminal_char_mask(const TERMINAL_T& rec) { return terminal_eight_bit(rec) ? 0xFF : 0x7F; }

// NULs sent after a clear-screen and after every cursor address: (byte 234 >> 3) x 4.
inline int terminal_pad_count(const TERMINAL_T& rec) { return (rec.cursor_flags >> CF_PAD_SHIFT) * 4; }

// The entry list of a termlist.cfg image of `size` bytes: the number of entries n >= 1 that
// precede the first entry named exactly "$" or the first slot that is not whole in the file.
// *has_template is set to 1 when a "$" entry ends the list (may be null).
int termlist_entry_count(const uint8_t* file, size_t size, int* has_template);

// Byte offset of entry n in termlist.cfg: 0 for record 0, else (n + 1) x 1024.
inline size_t termlist_entry_offset(int n) { return n <= 0 ? 0 : size_t(n + 1) * TERM_SLOT_SIZE; }

// The bit of `c` in key_start_set.
int terminal_key_starts(const TERMINAL_T& rec, unsigned c);
void terminal_set_key_start(TERMINAL_T* rec, unsigned c, int on);

// Enters {code, result} into the key table at the first free or equal slot of its probe
// sequence. Returns 1, or 0 when the table is full.
int terminal_add_key(TERMINAL_T* rec, uint16_t code, uint16_t result);

// Reads the next raw character from the terminal for a prefix state of the key translation;
// a negative result ends the translation with the state reached.
using TERM_KEY_READER = int (*)(void* context);

// The key translation of the terminal record for input character c (already masked): c
// itself when its bit in key_start_set is clear; else the table is probed from slot
// (code + (code >> 8)) & 127 on, wrapping, until the code is found or the probe is back at
// the start; not found gives the current code; a found result below 512 is the key, one of
// 512 or more is a prefix state: the next character is read through `reader`, its low byte
// added, and the probe repeats without consulting key_start_set.
unsigned terminal_translate_key(const TERMINAL_T& rec, unsigned c, TERM_KEY_READER reader,
                                void* context);

}  // namespace qx
