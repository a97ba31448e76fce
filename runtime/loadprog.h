// The compiled-program loader: the 256-byte header read field by field, the page and window
// tables, the data area and the argument-list area read into heap blocks, the image buffer
// with every window's slot, and the instruction array as a read-only virtual array over the
// program file. Every count, block and place is checked against the file before it is used.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/filepool.h"

namespace qx {

// Loads the program that the next command-line word names (an empty word, or one at or
// below ".", names the default program: QXMENU, else "MENU") and prepares the interpreter's
// state for it. On failure the error is pending and the program's blocks are freed (the
// program file stays open for end_program to close): 31 missing (the name as detail),
// 30 a section or page text outside the file or a short read, 35 a bad format mark, counts
// or window places, 4131 a version outside QXCOMPAT's first range, 36 an image buffer of
// 65536 bytes or more, 10 memory. A failed default program sets the exit value -1.
void load_program();

// Allocates element_size x (count + 1) bytes and reads them from byte block x 128 of `file`.
// Error 30 when the read is short (the block is then freed, null). When memory is short the
// program's blocks are compacted and the allocation tried once more; a second failure is the
// fatal stop. REQUIRES: the bytes lie in the file and count >= 0.
uint8_t* read_program_section(POOLED_FILE_T* file, size_t element_size, int64_t count,
                              uint16_t block);

// The image buffer's size: 8 plus each resident page's text length or each non-resident
// page's window lengths (windows past the table count nothing). 1 with error 36 when it
// reaches 65536.
uint32_t image_buffer_size();

// Reads the resident page texts into the image buffer and gives every window its slot,
// filled with the terminal's fill character. A page that names a window past the window
// count writes "Window res # error %d\n" and "Page %d  from %d to %d\n" (or "Window disk #
// error %d\n") to the standard output and ends with the fatal stop; a window whose fill would
// pass its page text or the buffer is error 35.
void place_windows();

// Frees the report break buffers, the instruction array (closing a code file that group 18
// loaded), the argument-list area (unless the data area serves), the data area, the window
// and page tables and the image buffer.
void free_program();

// Drops the instruction array's cached pages (freed and created again) and moves the data
// area, the argument-list area, the window and page tables and the image buffer down in the
// heap.
void compact_program();

// Closes the program file when it is open.
void close_program_file();

}  // namespace qx
