// QXSETUP's main: the environment part of the start-up, then the installation dialogue over
// the library's screen driver, keyboard, file pool and channels.
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/fname.h"
#include "lib/keytab.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "lib/termlist.h"
#include "platform/envtab.h"
#include "platform/exits.h"
#include "platform/files.h"
#include "platform/plat.h"
#include "qxsetup/setupio.h"

using namespace qx;

namespace {

CHANNEL_T output;

void io_write(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p == '\n')
      screen_new_line();
    else
      screen_put_char(uint8_t(*p));
  }
}

// A plain character: extended keys (a 7 prefix and a scan code) mean nothing to the dialogue,
// and DEL is the Backspace key.
int io_read_key() {
  for (;;) {
    int k = console_wait_key();
    if (k < 0) return -1;
    if (k == 7) {
      int scan = console_wait_key();
      if (scan < 0) return -1;
      if (scan == 7 || scan == PREFIXED_CHAR + 7) return 7;
      continue;
    }
    if (k >= PREFIXED_CHAR) k -= PREFIXED_CHAR;
    if (k == 127) return 8;
    if (k >= 0 && k < 256) return k;
  }
}

void io_clear_screen() {
  screen_set_attribute(2);
  screen_clear();
}

void io_select_driver() {
  set_screen_size(terminal.last_row, terminal.last_column);
  select_screen_driver(terminal.screen_mode & 3);
}

void io_show_cursor(int on) {
  if (on)
    show_hardware_cursor();
  else
    hide_hardware_cursor();
}

std::string home_termlist() {
  const char* home = plat::get_env("HOME");
  if (!home || !*home || std::strcmp(home, "/") == 0) return {};
  return std::string(home) + "/termlist.cfg";
}

int read_whole(POOLED_FILE_T* f, std::string* image) {
  uint8_t status = 0;
  int64_t size = file_size(f, &status);
  if (status || size < 0 || size > 64 * 1024 * 1024) return 0;
  image->assign(size_t(size), '\0');
  size_t n = file_read_at(f, image->data(), &status, size_t(size), 0);
  return status == 0 && n == size_t(size);
}

int io_load_termlist(std::string* path, std::string* image) {
  POOLED_FILE_T f;
  uint8_t status = 255;
  std::string home = home_termlist();
  if (!home.empty()) open_file(&f, home.c_str(), &status);
  if (status) {
    clear_error();
    open_file(&f, "termlist.cfg", &status);
  }
  if (status) {
    clear_error();
    return 0;
  }
  *path = f.name;
  int ok = read_whole(&f, image);
  file_close(&f, &status);
  return ok;
}

// Writes the image beside the target and renames it over the target, so that the old file
// stays whole until the new one is complete. The new file gets the old one's mode (a file
// that did not exist is made with 0666 less the umask); a termination signal waits until the
// target is replaced or the new file removed.
int replace_file(const std::string& target, const std::string& image) {
  const plat::FILE_OPS_T& ops = plat::file_ops();
  std::string resolved;
  if (plat::real_path(target.c_str(), &resolved) != 0) resolved = target;
  std::string temporary = resolved + ".new";
  plat::CRITICAL_GUARD_T replacing;
  ops.unlink(temporary.c_str());
  // While it is written the new file is private; then it takes the old file's mode.
  const bool replaces = ops.kind(resolved.c_str()) == plat::KIND_REGULAR;
  int h = ops.open(temporary.c_str(),
                   plat::OPEN_WRITE | plat::OPEN_CREATE | plat::OPEN_EXCLUSIVE |
                       (replaces ? plat::OPEN_PRIVATE : 0u),
                   nullptr);
  if (h < 0) return 0;
  bool ok = ops.write_at(h, image.data(), image.size(), 0) == int64_t(image.size()) &&
            ops.commit(h) == 0;
  if (ok && replaces) ops.copy_mode(resolved.c_str(), h);  // when it fails the file stays private
  ok = ops.close(h) == 0 && ok;
  if (ok) ok = ops.rename(temporary.c_str(), resolved.c_str()) == 0;
  if (!ok) ops.unlink(temporary.c_str());
  return ok ? 1 : 0;
}

int io_save_termlist(const std::string& path_in_use, const std::string& image) {
  std::string target = path_in_use;
  std::string home = home_termlist();
  if (!home.empty()) {
    std::string cwd, home_dir;
    const char* h = plat::get_env("HOME");
    if (plat::current_directory(&cwd) == 0 && plat::real_path(h, &home_dir) == 0 &&
        cwd == home_dir && plat::file_ops().same_file(path_in_use.c_str(), home.c_str()) != 1)
      target = home;  // a copy in HOME; the file in use stays as it was
  }
  return replace_file(target, image);
}

int io_write_filelist_entry0(const uint8_t entry[128]) {
  plat::CRITICAL_GUARD_T writing;
  POOLED_FILE_T f;
  uint8_t status = 255;
  file_open_or_create(&f, "FILELIST.CFG", &status);
  if (status) return 0;
  file_write_at(&f, entry, &status, 128, 0);
  uint8_t write_status = status;
  file_close(&f, &status);
  return write_status == 0 && status == 0;
}

int io_open_output(const char* name) {
  close_channel(&output);
  open_channel(&output, name, CHANNEL_OUTPUT);
  if (error_pending() || channel_status(&output)) {
    clear_error();
    close_channel(&output);
    open_channel(&output, "con:", CHANNEL_OUTPUT);
    return 0;
  }
  return 1;
}

int io_output_line(const char* line) {
  channel_write_line(&output, line);
  return channel_status(&output) == 0;
}

int io_close_output() {
  int ok = close_channel(&output) == 0;
  open_channel(&output, "con:", CHANNEL_OUTPUT);
  return ok;
}

int io_valid_file_name(const char* name) { return valid_file_name(name); }

[[noreturn]] void io_terminate(int code) {
  console_restore();
  plat::exit_process(code);
}

void io_failure(const char* text) {
  io_write(text);
  remember_shown_message(text);
  keep_last_message_at_end();
}

const setup::SETUP_IO_T io = {
    io_write,        io_read_key,      io_clear_screen,          io_select_driver,
    io_show_cursor,  io_load_termlist, io_save_termlist,         io_write_filelist_entry0,
    io_open_output,  io_output_line,   io_close_output,          io_valid_file_name,
    io_terminate,    io_failure,
};

}  // namespace

int main() {
  plat::ensure_standard_descriptors();
  clear_run_state();
  database_environment_setup();
  startup_devices();
  startup_multiuser();
  open_channel(&output, "con:", CHANNEL_OUTPUT);
  int code = setup::run_setup(io);
  close_channel(&output);
  if (code == 0) {
    screen_set_attribute(2);
    if (!error_pending()) screen_clear();
  }
  screen_set_attribute(0x8002);
  console_restore();
  plat::exit_process(code);
}
