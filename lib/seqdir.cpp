// The DIR device: a directory listing read as lines. Entries match the pattern's DOS wildcards
// case-insensitively; "[.]" and "[..]" come first, then the entries sorted by name, directories
// in brackets.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/seqdev.h"
#include "platform/files.h"

namespace qx {

// Builds a directory listing in memory when the channel is opened and then serves it like a file.
// dir_open turns the name into a pattern and formats the sorted entries into one heap string kept
// in device_data. dir_fill copies that string window by window into the channel's buffer, with
// position as the offset in the string, and dir_close frees both. Character, string and block
// writes are refused with error 45.
DEVICE_T* nul_device();

namespace {

constexpr size_t DIR_BUFFER_SIZE = 260;
constexpr size_t DIR_PATTERN_MAX = POOL_NAME_SIZE - 5;  // room for an added "\*.*"

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Splits a pattern into its directory (with drive) and its file part.
void split_pattern(const std::string& pattern, std::string* dir, std::string* file) {
  size_t cut = pattern.find_last_of("/\\");
  // A drive without a slash ends the directory part at its colon: "C:*.TXT" splits into "C:" and
  // "*.TXT".
  if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
  if (cut == std::string::npos) {
    dir->clear();
    *file = pattern;
  } else {
    *dir = pattern.substr(0, cut + 1);
    *file = pattern.substr(cut + 1);
  }
}

bool list(const std::string& pattern, std::vector<plat::DIR_ENTRY_T>* out) {
  std::string dir, file;
  split_pattern(pattern, &dir, &file);
  out->clear();
  return plat::file_ops().list_dir(dir.c_str(), file.c_str(), out) == 0 && !out->empty();
}

bool is_dot(const std::string& n) { return n == "." || n == ".."; }

// Runs before anything is allocated, so there is nothing to free. Position 0 makes NUL report
// error 33 on the first read.
void fail(CHANNEL_T* ch) {
  ch->status = 1;
  ch->device = nul_device();
  ch->position = 0;
}

void dir_open(CHANNEL_T* ch, const char* name) {
  std::string pattern(name ? name : "");
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
  if (pattern.size() > DIR_PATTERN_MAX) return fail(ch);
  if (pattern.empty() || pattern.back() == ':' || pattern.back() == '\\' || pattern.back() == '/')
    pattern += "*.*";
  std::vector<plat::DIR_ENTRY_T> entries;
  if (!list(pattern, &entries)) return fail(ch);
  // A single directory named without wildcards lists its contents.
  if (!has_wildcard(pattern)) {
    auto first = std::find_if(entries.begin(), entries.end(),
                              [](const plat::DIR_ENTRY_T& e) { return !is_dot(e.name); });
    // Without wildcards, the first entry that is not a dot entry is the named one: a directory
    // "SRC" becomes "SRC\*.*" and is listed again.
    if (first != entries.end() && first->is_directory) {
      pattern += "\\*.*";
      if (!list(pattern, &entries)) return fail(ch);
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const plat::DIR_ENTRY_T& a, const plat::DIR_ENTRY_T& b) {
                     bool da = is_dot(a.name), db = is_dot(b.name);
                     // The shorter "." goes ahead of "..". Names that differ only in case fall
                     // back to a byte comparison, so their order does not depend on how they were
                     // listed.
                     if (da != db) return da;
                     if (da) return a.name.size() < b.name.size();
                     int c = strcasecmp(a.name.c_str(), b.name.c_str());
                     return c != 0 ? c < 0 : a.name < b.name;
                   });
  auto* text = new std::string;
  char eol = char(ch->eol >= 0 && ch->eol <= 255 ? ch->eol : 10);
  // list fails on an empty result, so front() exists; after the sort, a dot entry would have to be
  // there.
  if (!is_dot(entries.front().name)) *text += std::string("[.]") + eol + "[..]" + eol;
  for (const plat::DIR_ENTRY_T& e : entries)
    *text += (e.is_directory ? "[" + e.name + "]" : e.name) + eol;
  ch->device_data = text;
  // Replaces the size a BUFFER keyword may have set.
  ch->buffer_size = DIR_BUFFER_SIZE;
  if (!mem_alloc(&ch->buffer, ch->buffer_size)) internal_error("seqdir : 81 ( sfcb->seqbuf != 0L )");
  ch->position = 0;
  ch->offset = 0;
  ch->valid = 0;
}

void dir_fill(CHANNEL_T* ch) {
  const std::string* text = static_cast<const std::string*>(ch->device_data);
  // Steps over the previous window; valid is 0 after the open, so the first fill starts at 0. A
  // listing of 600 bytes gives windows at 0, 260 and 520, the last with 80 bytes, and the next
  // fill sets status 1.
  ch->position += ch->valid;
  ch->offset = 0;
  ch->valid = 0;
  if (!text || size_t(ch->position) >= text->size()) {
    ch->status = 1;
    return;
  }
  size_t n = std::min(size_t(ch->buffer_size), text->size() - size_t(ch->position));
  std::memcpy(ch->buffer, text->data() + ch->position, n);
  ch->valid = uint32_t(n);
}

int dir_close(CHANNEL_T* ch) {
  delete static_cast<std::string*>(ch->device_data);
  ch->device_data = nullptr;
  mem_free(&ch->buffer);
  return 0;
}

int dir_put_char(CHANNEL_T*, int) {
  set_error(45);
  return -1;
}
void dir_write_string(CHANNEL_T*, const char*) { set_error(45); }
size_t dir_write_block(CHANNEL_T*, const void*, size_t) {
  set_error(45);
  return 0;
}

}  // namespace

void register_dir_device() {
  DEVICE_T* d = register_device("DIR");
  init_channel_ops(d);
  d->ops.open = dir_open;
  d->ops.close = dir_close;
  d->ops.fill = dir_fill;
  d->ops.put_char = dir_put_char;
  d->ops.write_string = dir_write_string;
  d->ops.write_block = dir_write_block;
}

}  // namespace qx
