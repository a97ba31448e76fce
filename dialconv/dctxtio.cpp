// Reading and writing the phone books' text files through the file table: CR LF line ends,
// the 0x1A end-of-text byte, and appending in front of it.
#include "dialconv/dctxtio.h"

#include <cerrno>

#include "dialconv/dcmsg.h"
#include "platform/files.h"

namespace qx::dc {

namespace {

using plat::file_ops;

constexpr char END_OF_TEXT = 0x1A;
constexpr size_t READ_AHEAD = 4096;

// The next byte of the text, or -1 at its end (end of file, 0x1A or a failed read).
int next_byte(TEXT_FILE_T* f) {
  if (f->at_end) return -1;
  if (f->buf_at == f->buf.size()) {
    f->pos += int64_t(f->buf.size());
    f->buf.resize(READ_AHEAD);
    int64_t n = file_ops().read_at(f->handle, f->buf.data(), READ_AHEAD, f->pos);
    f->buf.resize(n > 0 ? size_t(n) : 0);
    f->buf_at = 0;
    if (n <= 0) {
      f->at_end = true;
      return -1;
    }
  }
  char c = f->buf[f->buf_at];
  if (c == END_OF_TEXT) {
    f->at_end = true;
    return -1;
  }
  ++f->buf_at;
  return (unsigned char)c;
}

// The byte that next_byte would give, without taking it.
int peek_byte(TEXT_FILE_T* f) {
  int c = next_byte(f);
  if (c >= 0) --f->buf_at;
  return c;
}

}  // namespace

int text_open_read(TEXT_FILE_T* f, const char* path) {
  *f = TEXT_FILE_T();
  f->path = path;
  f->handle = file_ops().open(path, plat::OPEN_READ, nullptr);
  if (f->handle < 0) {
    note_system_error(f->handle);
    return 1;
  }
  return 0;
}

void text_rewind(TEXT_FILE_T* f) {
  f->pos = 0;
  f->buf.clear();
  f->buf_at = 0;
  f->at_end = false;
}

bool text_read_line(TEXT_FILE_T* f, char* line, size_t size) {
  size_t n = 0;
  while (n + 1 < size) {
    int c = next_byte(f);
    if (c < 0) break;
    if (c == '\r' && peek_byte(f) == '\n') continue;
    line[n++] = char(c);
    if (c == '\n') break;
  }
  line[n] = 0;
  return n > 0;
}

int text_open_write(TEXT_FILE_T* f, const char* path, bool append) {
  *f = TEXT_FILE_T();
  f->path = path;
  unsigned flags = plat::OPEN_READ_WRITE | plat::OPEN_CREATE;
  if (!append) flags |= plat::OPEN_TRUNCATE;
  int read_only = 0;
  f->handle = file_ops().open(path, flags, &read_only);
  if (f->handle < 0) {
    note_system_error(f->handle);
    return 1;
  }
  if (read_only) {  // a write-protected file opened for reading only
    text_close(f);
    note_system_error(-EACCES);
    return 1;
  }
  if (!append) return 0;
  int64_t size = file_ops().size(f->handle);
  if (size < 0) {
    note_system_error(size);
    text_close(f);
    return 1;
  }
  f->pos = size;
  char last[2] = {0, 0};
  int64_t from = size >= 2 ? size - 2 : 0;
  int64_t got = size ? file_ops().read_at(f->handle, last, size_t(size - from), from) : 0;
  if (got < 0) {
    note_system_error(got);
    text_close(f);
    return 1;
  }
  // The bytes before the new lines: [0] the one before the last, [1] the last.
  if (got == 1) last[1] = last[0], last[0] = 0;
  if (size > 0 && last[1] == END_OF_TEXT) {
    f->keep_eof = true;
    f->pos = size - 1;
    f->need_line_end = size > 1 && last[0] != '\n';
  } else {
    f->need_line_end = size > 0 && last[1] != '\n';
  }
  return 0;
}

int text_write_line(TEXT_FILE_T* f, const std::string& line) {
  if (f->failed) return 1;
  std::string out;
  if (f->need_line_end) out = "\r\n";
  out += line;
  out += "\r\n";
  size_t advance = out.size();
  if (f->keep_eof) out += END_OF_TEXT;
  int64_t rc = file_ops().write_at(f->handle, out.data(), out.size(), f->pos);
  if (rc != int64_t(out.size())) {
    note_system_error(rc, true);
    report_error(f->path.c_str());
    f->failed = true;
    return 1;
  }
  f->pos += int64_t(advance);
  f->need_line_end = false;
  return 0;
}

void text_close(TEXT_FILE_T* f) {
  if (f->handle >= 0) file_ops().close(f->handle);
  f->handle = -1;
}

}  // namespace qx::dc
