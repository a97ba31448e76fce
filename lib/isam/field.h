// Field access of the record buffer: selection of a file and a field, typed reads and writes
// (packed N and D numbers, text of A, T and B fields), field types, file modes, and ending
// the current record while keeping the buffer. Key fields keep their index keys consistent.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

struct FCB_T;

// The selected field and its attributes (field 255 = none).
struct FIELD_SELECTION_T {
  uint8_t field = 255;
  uint16_t position = 0;   // from 1
  uint8_t length = 0;      // length byte
  uint8_t type = 0;
  uint8_t decimals = 0;    // low nibble
  uint8_t main_index = 0;  // high nibble
  uint8_t related_file = 0;
  uint8_t related_field = 0;
  uint8_t last_byte = 0;   // the definition's flags byte
};
extern FIELD_SELECTION_T selected_field;

// Switches the selected file to n (also while an error is pending; then nothing more), then
// selects field m. Errors: 72 when n is outside 1..255 or not open, 77 when m exceeds nf.
bool select_field(int n, int m);
bool select_file(int n);
// select_file, returning the control block (null with the error when it fails).
FCB_T* select_open_file(int n);
// The selected field is forgotten (field 255).
void forget_selected_field();

int field_count(int n);
// The changed byte of file n (0 when not open).
int record_changed(int n);
// Mode byte of an open file.
void set_file_mode(int n, uint8_t flags);

// The field's type code; an O field reports 0; file 0 reports 1 for field 0 and 0 otherwise.
int get_field_type(int n, int m);

// The indexes whose keys a change of field m touches: every index with a segment on a field
// whose bytes overlap m's (a RECNUM segment marks field 0), wherever the segment stands.
uint16_t field_index_mask(FCB_T* f, int m);

// Field m of file n as a 12-byte packed NUMBER: field 0 gives the current record number;
// errors 83 (an A, T or B field, or one over 11 bytes) and 11 (cannot fit a NUMBER).
bool get_field_number(int n, int m, uint8_t* number);

// Stores a NUMBER into field m (0: the current record number, 4135 when its integer part is
// outside the 32-bit range). Errors 11, 66 (active record of a mode-0x08 file), 83 (an A, T or
// B field, or one over 11 bytes), 4155 (key field of a record not read under lock).
bool put_field_number(int n, int m, const uint8_t* number);

// Field m's text into `buffer` (`size` bytes, NUL-terminated): the raw bytes of an A, N, D or
// O field (field 0: the record number as a 4-byte N field), the text of a T or B field (as
// many bytes as its length word says, at most the field's capacity and size - 1). Returns the
// length, or -1 with the error.
int get_field_text(int n, int m, char* buffer, size_t size);

// Stores `length` bytes of text into field m: a T or B field takes at most its capacity (the
// rest zeroed), another field is padded with blanks to its length or cut (N and D fields take
// the bytes as packed digits). Errors 77 (field 0), 66, 4155. The caller's buffer is only read.
bool put_field_text(int n, int m, const char* text, size_t length);
bool put_field_string(int n, int m, const char* text);

// Ends the current record while keeping the buffer: after pending keys are finished, the
// record is no longer active and every index key is due; returns whether the buffer now
// counts as changed.
bool deactivate_record(int n);

}  // namespace qx
