// The Linux mailbox store: one 10-byte little-endian file per terminal session and place in
// a directory only this user can reach, replaced by rename so that a reader never sees half.
#include "platform/mailbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/envtab.h"

namespace qx::plat {

std::string mailbox_directory() {
  std::string dir;
  const char* runtime = get_env("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    dir = std::string(runtime) + "/qx";
  } else {
    dir = "/tmp/qx-" + std::to_string(getuid());
  }
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return dir;
}

std::string mailbox_session_name() {
  for (int fd = 0; fd <= 2; ++fd) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) == 0) {
      std::string s = name;
      if (s.rfind("/dev/", 0) == 0) s.erase(0, 5);
      for (char& c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
          c = '_';
      return s;
    }
  }
  return "sid" + std::to_string(getsid(0));
}

namespace {

int linux_read(int place, uint16_t words[5]) {
  for (int i = 0; i < 5; ++i) words[i] = 0;
  std::string name = mailbox_file_name(place);
  if (name.empty()) return 0;
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  unsigned char b[10];
  ssize_t n = read(fd, b, sizeof b);
  close(fd);
  if (n != 10) return 0;
  for (int i = 0; i < 5; ++i) words[i] = uint16_t(b[2 * i] | (b[2 * i + 1] << 8));
  return 1;
}

// Whether session `sid` still has a process: its leader, or a process group of that number.
// Our own session counts as alive, and so does 0: getsid gives 0 when the session leader lives
// outside our process namespace (as in a container), and nobody can tell whether it has ended.
bool session_alive(long sid) {
  if (sid <= 0 || sid == long(getsid(0))) return true;
  if (kill(pid_t(sid), 0) == 0 || errno == EPERM) return true;
  return kill(-pid_t(sid), 0) == 0 || errno == EPERM;
}

// Runs without a terminal name their files after the session id; once that session is gone
// nobody reads them again, so they are removed rather than left to pile up.
void remove_files_of_ended_sessions(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (std::strncmp(n, "sid", 3) != 0) continue;
    char* end = nullptr;
    long sid = std::strtol(n + 3, &end, 10);
    if (end == n + 3 || *end != '.' || session_alive(sid)) continue;
    unlinkat(dirfd(d), n, 0);
  }
  closedir(d);
}

int linux_write(int place, const uint16_t words[5]) {
  std::string name = mailbox_file_name(place);
  if (name.empty()) return -EACCES;
  remove_files_of_ended_sessions(name.substr(0, name.rfind('/')));
  std::string tmp = name + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return -errno;
  unsigned char b[10];
  for (int i = 0; i < 5; ++i) {
    b[2 * i] = uint8_t(words[i] & 0xFF);
    b[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  bool ok = write(fd, b, sizeof b) == ssize_t(sizeof b);
  int e = errno;
  close(fd);
  if (!ok || rename(tmp.c_str(), name.c_str()) != 0) {
    if (ok) e = errno;
    unlink(tmp.c_str());
    return -(e ? e : EIO);
  }
  return 0;
}

const MAILBOX_OPS_T linux_mailbox = {linux_read, linux_write};
const MAILBOX_OPS_T* current_mailbox = &linux_mailbox;

}  // namespace

std::string mailbox_file_name(int place) {
  std::string dir = mailbox_directory();
  if (dir.empty()) return {};
  std::string slot = place > 0 ? "v" + std::to_string(place) : "bios";
  return dir + "/" + mailbox_session_name() + "." + slot;
}

const MAILBOX_OPS_T& mailbox_ops() { return *current_mailbox; }
void set_mailbox_ops(const MAILBOX_OPS_T* ops) { current_mailbox = ops ? ops : &linux_mailbox; }

}  // namespace qx::plat
