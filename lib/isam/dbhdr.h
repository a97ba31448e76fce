// The data file header codec: the CRC-16 check words, byte-order swapping, reading and
// checking a header at open (current and older layout), conversion of the older layout, and
// writing the header, its dynamic part, the older layout and the .HDR copy.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/isam/dbfile.h"
#include "lib/isam/fcb.h"

namespace qx {

// CRC-16, polynomial 1021h, initial value FFFFh, most significant bit first, no final
// inversion ("123456789" gives 29B1h).
uint16_t header_crc16(const uint8_t* bytes, size_t count);

// 1 when the header check word of a current-layout image in file order does not match the CRC
// of bytes 20 .. 735 + 8 nf computed with the word taken as 0. The image is left unchanged.
// REQUIRES: `image` holds 736 + 8 nf bytes.
bool check_header_crc(const uint8_t* image);

// Swaps the byte-order-dependent fields of a current-layout image when byte 173 is not 1;
// turns a file-order image into native order and back.
void swap_header(uint8_t* image);

// The same for an older-layout image (196 + 8 nf bytes).
void swap_old_header(uint8_t* old_image);

// Converts an older-layout image in file order into a 2776-byte current-layout image in file
// order (bytes 28 and 29 set to 30 and 23). A current-layout image is copied as it stands
// (736 + 8 nf bytes); the rest of `out` is zero.
// REQUIRES: `in` holds the defined part of its layout; `out` holds 2776 bytes.
void convert_old_header(const uint8_t* in, uint8_t* out);

// Checks a native current-layout image before use: record length and records per block that
// fit a 512-byte block, a header size that holds the defined part, the logical name's zero
// byte, every field within the record, every index with at most 16 segments (6 for a converted
// older header) on fields 0..nf and a key of at most 255 bytes. 0 when sound, else error 75.
int check_header_image(const uint8_t* image);

// Reads and checks the header of the open .DAT `file` into `image` (2776 bytes, native order,
// converted to the current layout). Errors: 75 unreadable, short or damaged, 4124 header check
// word wrong, 4134 unknown layout. Returns 1 on failure, else 0.
int read_file_header(DBFILE_T* file, uint8_t* image);

// Reads the .DAT's first 20 bytes into f->dynamic and the counters into places 0-15. Error
// 4123 when check words are on and the dynamic check word is wrong, 75 when unreadable.
// Returns 1 on failure, else 0.
int read_dynamic_header(FCB_T* f);

// Writes the counters (with their check word when check words are on) at offset 0. Error 78.
int write_dynamic_header(FCB_T* f);

// read_dynamic_header in multi-user mode or with mode flag 0x80, unless mode flag 0x04.
int refresh_header(FCB_T* f);

// The header image exactly as it is written: file order, run-time places zero, index marks
// set only in memory cleared, the check word computed when check words are on. Writes
// 736 + 8 nf bytes into `out` and returns that count; f is not changed.
// REQUIRES: `out` holds 2776 bytes.
size_t encode_header_image(const FCB_T* f, uint8_t* out);

// Writes the header image at offset 0 of `file`. Error 78. Returns 1 on failure.
int write_header_image(FCB_T* f, DBFILE_T* file);

// write_header_image, write_dynamic_header, then zeros up to the header size. Error 78.
int write_header_to(FCB_T* f, DBFILE_T* file);

// Writes the header of the open file f: the older layout for a converted older header (byte
// 29 = 23), else write_header_to the .DAT and, when check words are on, write_header_copy.
int write_header(FCB_T* f);

// Writes the header image into the .DAT's name with ".HDR". Error 4147 when it cannot be
// created, 4148 when the write fails (the copy is then deleted).
int write_header_copy(FCB_T* f);

// The older layout as it is written (file order, 196 + 8 nf bytes) into `out`; its size.
// REQUIRES: `out` holds 196 + 8 nf bytes.
size_t encode_old_header(const FCB_T* f, uint8_t* out);

// Writes the older layout at offset 0 of the .DAT. Error 78.
int write_old_header(FCB_T* f);

}  // namespace qx
