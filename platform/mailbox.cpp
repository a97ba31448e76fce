// The Linux mailbox store: one 10-byte little-endian file per terminal session and place in
// a directory only this user can reach, replaced by rename so that a reader never sees half.
#include "platform/mailbox.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace qx::plat {

std::string mailbox_directory() {
  std::string dir;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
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

int linux_write(int place, const uint16_t words[5]) {
  std::string name = mailbox_file_name(place);
  if (name.empty()) return -EACCES;
  std::string tmp = name + ".XXXXXX";
  int fd = mkstemp(tmp.data());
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
