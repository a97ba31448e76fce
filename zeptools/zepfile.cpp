// Record files and DOS names of the word-processor tools, over the platform file table.
#include "zeptools/zepfile.h"

#include <cctype>
#include <cstring>

#include "platform/files.h"

namespace qx::zep {

using plat::file_ops;

// Reads and writes files as 128-byte records and turns Linux paths into DOS 8+3 names. rec_open or
// rec_create fills a RECFILE_T; rec_read and rec_write turn a record number into a byte offset,
// repeat short transfers and use the cached size as the end of the file, until rec_close gives up
// the handle. split_dos_name fills the DOSNAME_T that fcb_form and with_extension build on.
bool rec_open(const std::string& name, RECFILE_T* f) {
  int ro = 0;
  int h = file_ops().open(name.c_str(), plat::OPEN_READ_WRITE, &ro);
  if (h < 0) return false;
  int64_t size = file_ops().size(h);
  if (size < 0 || file_ops().kind(name.c_str()) != plat::KIND_REGULAR) {
    file_ops().close(h);
    return false;
  }
  f->handle = h;
  f->size = size;
  f->read_only = ro != 0;
  return true;
}

bool rec_create(const std::string& name, RECFILE_T* f, const std::string& like) {
  // The exclusive open below refuses an existing name, so the old file has to go first.
  if (!rec_delete(name)) return false;
  // A file that will replace another is private until it takes that one's mode.
  unsigned flags = plat::OPEN_READ_WRITE | plat::OPEN_CREATE | plat::OPEN_EXCLUSIVE;
  if (!like.empty()) flags |= plat::OPEN_PRIVATE;
  int h = file_ops().open(name.c_str(), flags, nullptr);
  if (h < 0) return false;
  if (!like.empty()) file_ops().copy_mode(like.c_str(), h);
  f->handle = h;
  f->size = 0;
  f->read_only = false;
  return true;
}

// Rounds up: 129 bytes count as 2 records, 0 bytes as none.
uint32_t rec_count(const RECFILE_T& f) { return uint32_t((f.size + kRecord - 1) / kRecord); }

int rec_read(RECFILE_T& f, uint32_t n, uint8_t* buf) {
  std::memset(buf, 0, kRecord);
  int64_t at = int64_t(n) * kRecord;
  if (at >= f.size) return 1;
  int64_t got = 0;
  while (got < kRecord) {
    int64_t r = file_ops().read_at(f.handle, buf + got, size_t(kRecord - got), at + got);
    if (r < 0) return -1;
    if (r == 0) break;
    got += r;
  }
  if (got == 0) return 1;
  // In a 300-byte file record 2 starts at 256 and yields 44 bytes: the result is 3, and bytes
  // 44-127 keep the zeros set above.
  return got == kRecord ? 0 : 3;
}

bool rec_write(RECFILE_T& f, uint32_t n, const uint8_t* buf, size_t count) {
  int64_t at = int64_t(n) * kRecord;
  size_t done = 0;
  while (done < count) {
    int64_t w = file_ops().write_at(f.handle, buf + done, count - done, at + int64_t(done));
    // A write of no bytes counts as a failure, or the loop would repeat it without end.
    if (w <= 0) return false;
    done += size_t(w);
  }
  // Keeps the cached size in step, since rec_read and rec_count judge the end of the file by it.
  if (at + int64_t(count) > f.size) f.size = at + int64_t(count);
  return true;
}

bool rec_close(RECFILE_T& f) {
  if (f.handle < 0) return true;
  int rc = file_ops().close(f.handle);
  // Forgotten even when the close failed, so that a second rec_close does nothing and succeeds.
  f.handle = -1;
  return rc == 0;
}

bool rec_delete(const std::string& name) {
  int rc = file_ops().unlink(name.c_str());
  return rc == 0 || file_ops().kind(name.c_str()) == plat::KIND_NONE;
}

bool rec_rename(const std::string& from, const std::string& to) {
  return file_ops().rename(from.c_str(), to.c_str()) == 0;
}

bool rec_same_file(const std::string& a, const std::string& b) {
  return file_ops().same_file(a.c_str(), b.c_str()) == 1;
}

namespace {

bool name_char(char c, bool strict) {
  unsigned char u = (unsigned char)c;
  if (std::isalnum(u)) return true;
  const char* extra = strict ? "/#-@&$" : "/#-@&$_!%(){}~";
  return std::strchr(extra, c) != nullptr && c != '\0';
}

std::string padded_upper(const std::string& s, size_t width) {
  std::string r;
  for (char c : s) r += char(std::toupper((unsigned char)c));
  r.resize(width, ' ');
  return r;
}

}  // namespace

bool split_dos_name(const std::string& path, bool strict, DOSNAME_T* out) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  out->dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // The first dot splits: "A.B.C" gives the extension "B.C", which is short enough but fails on
  // its dot in name_char.
  size_t dot = base.find('.');
  out->has_dot = dot != std::string::npos;
  out->name = out->has_dot ? base.substr(0, dot) : base;
  out->ext = out->has_dot ? base.substr(dot + 1) : std::string();
  if (out->name.empty() || out->name.size() > 8 || out->ext.size() > 3) return false;
  for (char c : out->name)
    if (!name_char(c, strict)) return false;
  for (char c : out->ext)
    if (!name_char(c, strict)) return false;
  return true;
}

std::string fcb_form(const DOSNAME_T& n) { return padded_upper(n.name, 8) + padded_upper(n.ext, 3); }

std::string with_extension(const DOSNAME_T& n, const std::string& ext) {
  return n.dir + n.name + "." + ext;
}

}  // namespace qx::zep
