// The start-up steps that other modules take over: until then each does the least its step
// needs. The search list splits QXPATH at ";", the terminal record is record 0 of
// termlist.cfg ($HOME first, then the search list), and files open through the file seam.
#include "lib/dmdsteps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qx {

namespace {

constexpr int TERMINAL_RECORD_SIZE = 864;
uint8_t terminal_record[TERMINAL_RECORD_SIZE];
bool terminal_loaded = false;
std::vector<std::string> path_list{""};
int filelist_handle = -1;

bool has_directory_part(const char* name) {
  return std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':');
}

}  // namespace

void startup_heap() {}
void startup_critical_errors() {}
void startup_console_prepare() { std::fflush(stdout); }
void startup_console_restore() { std::fflush(stdout); }
void (*multiuser_setup_hook)() = nullptr;
void startup_multiuser() {
  if (multiuser_setup_hook) multiuser_setup_hook();
}
void startup_devices() {}
void startup_read_settings() {}
void startup_file_table() {}
void shutdown_close_all_files() { startup_close_filelist(); }

void startup_search_path() {
  path_list.clear();
  const char* value = std::getenv("QXPATH");
  std::string s = value ? value : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t start = 0;
  while (!s.empty() && start <= s.size()) {
    size_t end = s.find(';', start);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(start, end - start);
    if (!part.empty()) {
      char last = part.back();
      if (last != ':' && last != ']' && last != '/' && last != '\\') part += '/';
      path_list.push_back(part);
    }
    start = end + 1;
  }
  if (path_list.empty()) path_list.push_back("");
}

const std::vector<std::string>& startup_path_list() { return path_list; }

int startup_open_on_path(const char* name, bool read_write) {
  const plat::FILE_OPS_T& f = plat::file_ops();
  unsigned flags = read_write ? plat::OPEN_READ_WRITE : plat::OPEN_READ;
  if (has_directory_part(name)) {
    int h = f.open(name, flags, nullptr);
    return h >= 0 ? h : -1;
  }
  for (const std::string& dir : path_list) {
    int h = f.open((dir + name).c_str(), flags, nullptr);
    if (h >= 0) return h;
  }
  return -1;
}

int64_t startup_read_at(int handle, void* buffer, int64_t count, int64_t offset) {
  int64_t n = plat::file_ops().read_at(handle, buffer, size_t(count), offset);
  return n < 0 ? -1 : n;
}

int startup_close(int handle) { return plat::file_ops().close(handle) == 0 ? 0 : -1; }

int startup_load_terminal() {
  const plat::FILE_OPS_T& f = plat::file_ops();
  int h = -1;
  if (const char* home = std::getenv("HOME"); home && *home)
    h = f.open((std::string(home) + "/termlist.cfg").c_str(), plat::OPEN_READ, nullptr);
  if (h < 0) h = startup_open_on_path("termlist.cfg", false);
  if (h < 0) return 0;
  int64_t n = f.read_at(h, terminal_record, TERMINAL_RECORD_SIZE, 0);
  f.close(h);
  terminal_loaded = n == TERMINAL_RECORD_SIZE;
  return terminal_loaded ? 1 : 0;
}

uint8_t startup_terminal_byte(int offset) {
  if (!terminal_loaded || offset < 0 || offset >= TERMINAL_RECORD_SIZE) return 0;
  return terminal_record[offset];
}

int startup_open_filelist() {
  if (filelist_handle >= 0) return 1;
  filelist_handle = startup_open_on_path("filelist.cfg", true);
  return filelist_handle >= 0 ? 1 : 0;
}

void startup_close_filelist() {
  if (filelist_handle < 0) return;
  startup_close(filelist_handle);
  filelist_handle = -1;
}

void startup_clear_screen(int keep_screen) { (void)keep_screen; }

void startup_screen_line(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace qx
