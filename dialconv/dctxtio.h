// Text files as the DOS fax software keeps them: lines end with CR LF (a bare LF is read as
// well), the byte 0x1A ends the text, and lines appended to a file that ends in 0x1A go in
// front of it. Reading is by lines of bounded length; writing is line by line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::dc {

struct TEXT_FILE_T {
  int handle = -1;
  std::string path;
  int64_t pos = 0;          // reading: offset of buf; writing: where the next line goes
  std::string buf;          // reading: bytes read ahead
  size_t buf_at = 0;        // reading: next byte of buf
  bool at_end = false;      // reading: end of file or 0x1A reached
  bool keep_eof = false;    // writing: the file ends in 0x1A, kept behind every new line
  bool need_line_end = false;  // writing: the file's last line has no line end yet
  bool failed = false;      // writing: a write failed; later lines are refused
};

// Opens `path` for reading. 0, or non-zero with the system error noted.
int text_open_read(TEXT_FILE_T* f, const char* path);

// Goes back to the first line.
void text_rewind(TEXT_FILE_T* f);

// Reads the next line as the C library's line reader does: up to and including its line end
// (a CR before it dropped), at most size - 1 characters, NUL-terminated; the rest of a longer
// line comes as the next line. False at the end of the text. REQUIRES: size >= 2.
bool text_read_line(TEXT_FILE_T* f, char* line, size_t size);

// Opens `path` for writing: emptied or created, or with `append` kept and written at its end
// (in front of a final 0x1A; a last line without a line end gets one first). 0, or non-zero
// with the system error noted.
int text_open_write(TEXT_FILE_T* f, const char* path, bool append);

// Writes `line` and CR LF. 0, or 1 after the error report of the path (also for every line
// after a failed one).
int text_write_line(TEXT_FILE_T* f, const std::string& line);

// Closes the file (reading or writing).
void text_close(TEXT_FILE_T* f);

}  // namespace qx::dc
