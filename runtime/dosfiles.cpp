// Erase, rename, copy and list through the file seam: the matches of a wildcard in one
// directory, a rename that never replaces, a copy that never overwrites its own source, and
// the DIR device's lines written in columns.
#include "runtime/dosfiles.h"

#include <cstring>
#include <string>
#include <vector>

#include "lib/getqx.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "runtime/sysgrp.h"

namespace qx {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// A drive ("X:") or a directory separator in the name.
bool has_place(const std::string& name) {
  if (name.find_first_of("\\/") != std::string::npos) return true;
  return name.size() >= 2 && name[1] == ':';
}

bool has_wildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// The directory part (with its drive and last separator, or empty) and the name part.
void split_place(const std::string& path, std::string* dir, std::string* name) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  *dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  *name = cut == std::string::npos ? path : path.substr(cut + 1);
}

// The regular files of `dir` whose names match `pattern`, in the directory's order.
std::vector<std::string> regular_matches(const std::string& dir, const std::string& pattern) {
  std::vector<plat::DIR_ENTRY_T> entries;
  std::vector<std::string> names;
  if (pattern.empty() || plat::file_ops().list_dir(dir.c_str(), pattern.c_str(), &entries) != 0)
    return names;
  for (const plat::DIR_ENTRY_T& e : entries) {
    if (e.is_directory) continue;
    if (plat::file_ops().kind((dir + e.name).c_str()) == plat::KIND_REGULAR) names.push_back(e.name);
  }
  return names;
}

// One part of a name (before or after its dot) through one part of a pattern.
std::string apply_part(const std::string& pattern, const std::string& part) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      if (i < part.size()) out += part.substr(i);
      break;
    }
    if (pattern[i] == '?') {
      if (i < part.size()) out += part[i];
      continue;
    }
    out += pattern[i];
  }
  return out;
}

void split_extension(const std::string& name, std::string* base, std::string* ext, bool* dot) {
  size_t at = name.find_last_of('.');
  *dot = at != std::string::npos;
  *base = *dot ? name.substr(0, at) : name;
  *ext = *dot ? name.substr(at + 1) : std::string();
}

// Copies all bytes of `from` into `to`, which is created or emptied first.
bool copy_one(const std::string& from, const std::string& to) {
  const plat::FILE_OPS_T& f = plat::file_ops();
  if (f.same_file(from.c_str(), to.c_str()) != 0) return false;
  int in = f.open(from.c_str(), plat::OPEN_READ, nullptr);
  if (in < 0) return false;
  int out = f.open(to.c_str(), plat::OPEN_WRITE | plat::OPEN_CREATE | plat::OPEN_TRUNCATE, nullptr);
  if (out < 0) {
    f.close(in);
    return false;
  }
  std::vector<char> buffer(65536);
  bool ok = true;
  for (int64_t at = 0;;) {
    int64_t n = f.read_at(in, buffer.data(), buffer.size(), at);
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (f.write_at(out, buffer.data(), size_t(n), at) != n) {
      ok = false;
      break;
    }
    at += n;
  }
  f.close(in);
  if (f.close(out) != 0) ok = false;
  return ok;
}

}  // namespace

std::string prefix_data_path(const std::string& name) {
  std::string path = name;
  if (!has_place(name)) {
    const SEARCH_DIR_T* first = search_path_list();
    if (first && first->name) path = first->name + name;
  }
  for (char& c : path)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return path;
}

std::string apply_name_pattern(const std::string& pattern, const std::string& name) {
  if (!has_wildcard(pattern)) return pattern;
  std::string pbase, pext, nbase, next;
  bool pdot, ndot;
  split_extension(pattern, &pbase, &pext, &pdot);
  split_extension(name, &nbase, &next, &ndot);
  std::string out = apply_part(pbase, nbase);
  if (pdot) {
    std::string ext = apply_part(pext, next);
    if (!ext.empty()) out += "." + ext;
  }
  return out;
}

int32_t erase_files(const std::string& pattern) {
  std::string dir, name;
  split_place(pattern, &dir, &name);
  std::vector<std::string> files = regular_matches(dir, name);
  if (files.empty()) return DOS_NOT_DONE;
  int32_t result = DOS_DONE;
  for (const std::string& f : files)
    if (plat::file_ops().unlink((dir + f).c_str()) != 0) result = DOS_NOT_DONE;
  return result;
}

int32_t rename_files(const std::string& old_pattern, const std::string& new_pattern) {
  if (has_place(new_pattern) || new_pattern.empty()) return DOS_NOT_DONE;
  std::string dir, name;
  split_place(old_pattern, &dir, &name);
  std::vector<std::string> files = regular_matches(dir, name);
  if (files.empty()) return DOS_NOT_DONE;
  int32_t result = DOS_DONE;
  for (const std::string& f : files) {
    std::string target = apply_name_pattern(new_pattern, f);
    if (target.empty() ||
        plat::file_ops().rename_noreplace((dir + f).c_str(), (dir + target).c_str()) != 0)
      result = DOS_NOT_DONE;
  }
  return result;
}

int32_t copy_files(const std::string& source, const std::string& destination) {
  std::string dir, name;
  split_place(source, &dir, &name);
  std::vector<std::string> files = regular_matches(dir, name);
  if (files.empty()) return DOS_NOT_DONE;
  if (destination.empty()) return DOS_NOT_DONE;
  std::string to_dir, to_name;
  bool into_directory = is_separator(destination.back()) || destination.back() == ':' ||
                        plat::file_ops().kind(destination.c_str()) == plat::KIND_DIRECTORY;
  if (into_directory) {
    to_dir = destination;
    if (!is_separator(to_dir.back()) && to_dir.back() != ':') to_dir += '/';
  } else {
    split_place(destination, &to_dir, &to_name);
    if (files.size() > 1 && !has_wildcard(to_name)) return DOS_NOT_DONE;
  }
  int32_t result = DOS_DONE;
  for (const std::string& f : files) {
    std::string target = into_directory ? f : apply_name_pattern(to_name, f);
    if (target.empty() || !copy_one(dir + f, to_dir + target)) result = DOS_NOT_DONE;
  }
  return result;
}

int32_t list_directory(const std::string& pattern) {
  DEVICE_T* dir_device = find_device("DIR");
  if (!dir_device) return DOS_NOT_DONE;
  // The DIR device opens the pattern itself, so that no device or keyword word in it counts.
  CHANNEL_T ch;
  channel_reset(&ch);
  ch.mode = CHANNEL_INPUT;
  ch.device = dir_device;
  dir_device->ops.open(&ch, pattern.c_str());
  if (ch.status) {
    close_channel(&ch);
    return DOS_NOT_DONE;
  }
  constexpr size_t COLUMN = 16;
  size_t width = size_t(screen.last_col) + 1;
  size_t used = 0;
  char line[256];
  for (;;) {
    size_t n = channel_read_line(&ch, line, sizeof line);
    if (n == 0 && ch.status) break;
    // Each entry takes whole columns with at least one blank after it; the last of a row
    // is written without its blanks and never reaches the screen's last column.
    std::string cell(line, n);
    cell.resize((n / COLUMN + 1) * COLUMN, ' ');
    if (cell.size() >= width) cell.resize(width - 1);
    if (used > 0 && used + cell.size() > width) {
      screen_new_line();
      used = 0;
    }
    bool ends_row = used + cell.size() + 1 >= width;
    if (ends_row) cell.erase(cell.find_last_not_of(' ') + 1);
    screen_write_string(cell.c_str());
    used += cell.size();
    if (ends_row) {
      screen_new_line();
      used = 0;
    }
    if (ch.status) break;
  }
  if (used > 0) screen_new_line();
  close_channel(&ch);
  return DOS_DONE;
}

}  // namespace qx
