// The Linux file table: DOS names resolved onto the Linux tree, positioned reads and writes,
// open-file-description byte-range locks, and directory listings with DOS wildcards.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/envtab.h"
#include "platform/files.h"

namespace qx::plat {

namespace {

// What this process has open, by descriptor: the file's identity and access, so that a second
// open of the same file can share the first one's open description.
struct OPEN_DESC_T {
  bool in_use = false;
  dev_t dev = 0;
  ino_t ino = 0;
  bool writable = false;
};
std::vector<OPEN_DESC_T> open_descs;

void remember(int fd, const struct stat& st, bool writable) {
  if (fd < 0) return;
  if (size_t(fd) >= open_descs.size()) open_descs.resize(size_t(fd) + 1);
  open_descs[size_t(fd)] = {true, st.st_dev, st.st_ino, writable};
}

int find_open(const struct stat& st, bool need_write) {
  for (size_t fd = 0; fd < open_descs.size(); ++fd) {
    const OPEN_DESC_T& d = open_descs[fd];
    if (d.in_use && d.dev == st.st_dev && d.ino == st.st_ino && (d.writable || !need_write))
      return int(fd);
  }
  return -1;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Finds the spelling of `component` in `dir` regardless of case. Empty when none.
std::string find_case_variant(const std::string& dir, const std::string& component,
                              bool want_directory) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (struct dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, component.c_str()) != 0) continue;
    std::string candidate = (dir.empty() ? std::string() : dir + "/") + e->d_name;
    if (want_directory && !is_directory(candidate)) continue;
    found = e->d_name;
    break;
  }
  closedir(d);
  return found;
}

// Turns a DOS or Linux name into the name spelt with "/" and its drive mapped. Returns
// -ENOTDIR for a drive that no QXDRIVE_X maps.
int map_drive_and_separators(const char* name, std::string* out) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s.size() >= 2 && s[1] == ':' &&
      ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) {
    char var[] = "QXDRIVE_X";
    var[8] = char(s[0] & ~0x20);
    const char* root = get_env(var);
    if (!root || !*root) return -ENOTDIR;
    std::string rest = s.substr(2);
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    s = std::string(root) + (rest.empty() ? "" : "/" + rest);
  }
  *out = s;
  return 0;
}

// -ENAMETOOLONG when the name, or one of its components, is longer than Linux allows; a
// missing directory must not be reported for a name that could never exist.
int check_name_length(const std::string& s) {
  if (s.size() >= PATH_MAX) return -ENAMETOOLONG;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    if (end - start > NAME_MAX) return -ENAMETOOLONG;
    start = end + 1;
  }
  return 0;
}

int resolve_name(const char* name, std::string* path) {
  if (!name || !*name) return -ENOENT;
  std::string s;
  if (int rc = map_drive_and_separators(name, &s); rc < 0) return rc;
  if (int rc = check_name_length(s); rc < 0) return rc;
  if (exists(s)) {
    *path = s;
    return 0;
  }
  // Walk the components: the exact name first, then a case-insensitive match.
  bool absolute = s[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    if (j > i) parts.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  std::string dir = absolute ? "/" : "";
  auto join = [](const std::string& d, const std::string& c) {
    if (d.empty()) return c;
    if (d == "/") return "/" + c;
    return d + "/" + c;
  };
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string& c = parts[k];
    bool last = k + 1 == parts.size();
    std::string exact = join(dir, c);
    if (c == "." || c == ".." || (last ? exists(exact) : is_directory(exact))) {
      dir = exact;
      continue;
    }
    std::string variant = find_case_variant(dir == "/" ? "/" : dir, c, !last);
    if (variant.empty()) {
      if (!last) return -ENOTDIR;
      dir = exact;  // a new file takes the spelling given
    } else {
      dir = join(dir, variant);
    }
  }
  if (dir.empty()) dir = ".";
  *path = dir;
  return 0;
}

int open_device(const char* device, unsigned flags) {
  int access = (flags & OPEN_READ_WRITE) == OPEN_READ_WRITE ? O_RDWR
               : (flags & OPEN_WRITE)                     ? O_WRONLY
                                                          : O_RDONLY;
  const char* target = nullptr;
  if (std::strcmp(device, "NUL") == 0) target = "/dev/null";
  if (std::strcmp(device, "CON") == 0) target = "/dev/tty";
  if (!target) return -ENXIO;
  int fd = ::open(target, access | O_CLOEXEC | O_NOCTTY);
  return fd < 0 ? -errno : fd;
}

int linux_lock(int handle, int64_t offset, int64_t length, int kind, int wait);

int linux_open(const char* name, unsigned flags, int* read_only) {
  if (read_only) *read_only = 0;
  if (const char* device = dos_device_name(name)) return open_device(device, flags);
  std::string path;
  if (int rc = resolve_name(name, &path); rc < 0) return rc;

  bool want_write = (flags & OPEN_WRITE) != 0;
  int access = (flags & OPEN_READ_WRITE) == OPEN_READ_WRITE ? O_RDWR
               : want_write                               ? O_WRONLY
                                                          : O_RDONLY;
  struct stat st;
  bool existed = stat(path.c_str(), &st) == 0;
  if (existed && (flags & OPEN_CREATE) && (flags & OPEN_EXCLUSIVE)) return -EEXIST;
  if (existed && S_ISDIR(st.st_mode)) return -EACCES;

  if (existed) {
    int shared = find_open(st, want_write);
    if (shared >= 0) {
      int fd = fcntl(shared, F_DUPFD_CLOEXEC, 3);
      if (fd < 0) return -errno;
      if ((flags & OPEN_TRUNCATE) && ftruncate(fd, 0) != 0) {
        int e = errno;
        ::close(fd);
        return -e;
      }
      remember(fd, st, open_descs[size_t(shared)].writable);
      return fd;
    }
  }

  // A truncation waits until the share mode has let the open write.
  int oflags = access | O_CLOEXEC | O_NOCTTY;
  if (flags & OPEN_CREATE) oflags |= O_CREAT;
  if (flags & OPEN_EXCLUSIVE) oflags |= O_EXCL;
  mode_t mode = (flags & OPEN_PRIVATE) ? 0600 : 0666;
  int fd;
  do fd = ::open(path.c_str(), oflags, mode);
  while (fd < 0 && errno == EINTR);
  bool writable = want_write;
  if (fd < 0 && want_write && (errno == EACCES || errno == EROFS || errno == EPERM) && existed) {
    // A write-protected file opens for reading, as DOS gave it.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0 && read_only) *read_only = 1;
    writable = false;
  }
  if (fd < 0) return -errno;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return -e;
  }
  if (writable && S_ISREG(st.st_mode) && claim_share_mode(fd, flags, linux_lock) != 0) {
    ::close(fd);
    // Another program holds the file with deny-write: a plain open reads only; a deny-write
    // open of its own is refused.
    if (flags & OPEN_DENY_WRITE) return -EACCES;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -errno;
    if (read_only) *read_only = 1;
    writable = false;
  }
  if (writable && (flags & OPEN_TRUNCATE) && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    int e = errno;
    ::close(fd);
    return -e;
  }
  remember(fd, st, writable);
  return fd;
}

// Moves `count` bytes at `offset` with pread or pwrite, going on after short transfers and
// interruptions: the bytes moved (fewer only at the end of the file or after an error), or
// -errno when nothing moved.
template <typename BUFFER, typename TRANSFER>
int64_t transfer_at(int handle, BUFFER* buffer, size_t count, int64_t offset, TRANSFER move) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = move(handle, buffer + done, count - done, off_t(offset + int64_t(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return done ? int64_t(done) : -errno;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return int64_t(done);
}

int64_t linux_read_at(int handle, void* buffer, size_t count, int64_t offset) {
  return transfer_at(handle, static_cast<char*>(buffer), count, offset, pread);
}

int64_t linux_write_at(int handle, const void* buffer, size_t count, int64_t offset) {
  return transfer_at(handle, static_cast<const char*>(buffer), count, offset, pwrite);
}

int64_t linux_size(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return -errno;
  return int64_t(st.st_size);
}

int linux_truncate(int handle, int64_t length) {
  return ftruncate(handle, off_t(length)) == 0 ? 0 : -errno;
}

int linux_commit(int handle) {
  if (fdatasync(handle) == 0) return 0;
  // Pipes and terminals have nothing to commit.
  return (errno == EINVAL || errno == EROFS) ? 0 : -errno;
}

int linux_close(int handle) {
  if (handle >= 0 && size_t(handle) < open_descs.size()) open_descs[size_t(handle)] = {};
  return ::close(handle) == 0 ? 0 : -errno;
}

int linux_lock(int handle, int64_t offset, int64_t length, int kind, int wait) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = kind == LK_UNLOCK ? F_UNLCK : kind == LK_READ ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  fl.l_len = off_t(length);
  fl.l_pid = 0;
  for (;;) {
    if (fcntl(handle, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EACCES) return -EAGAIN;
    return -errno;
  }
}

int linux_unlink(const char* name) {
  std::string path;
  if (int rc = resolve_name(name, &path); rc < 0) return rc;
  return ::unlink(path.c_str()) == 0 ? 0 : -errno;
}

int linux_rename(const char* from, const char* to) {
  std::string a, b;
  if (int rc = resolve_name(from, &a); rc < 0) return rc;
  if (int rc = resolve_name(to, &b); rc < 0) return rc;
  return ::rename(a.c_str(), b.c_str()) == 0 ? 0 : -errno;
}

int linux_kind(const char* name) {
  if (dos_device_name(name)) return KIND_DEVICE;
  std::string path;
  if (resolve_name(name, &path) < 0) return KIND_NONE;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return KIND_NONE;
  if (S_ISDIR(st.st_mode)) return KIND_DIRECTORY;
  if (S_ISREG(st.st_mode)) return KIND_REGULAR;
  return KIND_DEVICE;
}

int linux_list_dir(const char* directory, const char* pattern, std::vector<DIR_ENTRY_T>* out) {
  std::string dir = ".";
  if (directory && *directory) {
    if (int rc = resolve_name(directory, &dir); rc < 0) return rc;
  }
  DIR* d = opendir(dir.c_str());
  if (!d) return -errno;
  while (struct dirent* e = readdir(d)) {
    if (!dos_wildcard_match(pattern ? pattern : "*.*", e->d_name)) continue;
    DIR_ENTRY_T entry;
    entry.name = e->d_name;
    struct stat st;
    if (stat((dir + "/" + e->d_name).c_str(), &st) == 0) {
      entry.is_directory = S_ISDIR(st.st_mode);
      entry.size = int64_t(st.st_size);
      entry.mtime = int64_t(st.st_mtime);
      entry.read_only = (st.st_mode & 0222) == 0;
    }
    out->push_back(std::move(entry));
  }
  closedir(d);
  return 0;
}

int linux_same_file(const char* a, const char* b) {
  std::string pa, pb;
  if (resolve_name(a, &pa) < 0 || resolve_name(b, &pb) < 0) return 0;
  struct stat sa, sb;
  if (stat(pa.c_str(), &sa) != 0 || stat(pb.c_str(), &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int linux_copy_mode(const char* like, int handle) {
  std::string path;
  if (int rc = resolve_name(like, &path); rc < 0) return rc;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -errno;
  // The group first: setting it may clear the set-group-ID bit, which the mode then restores.
  // A group this process may not give is left as it is.
  if (fchown(handle, uid_t(-1), st.st_gid) != 0 && errno != EPERM) return -errno;
  return fchmod(handle, st.st_mode & 07777) == 0 ? 0 : -errno;
}

int linux_rename_noreplace(const char* from, const char* to) {
  std::string a, b;
  if (int rc = resolve_name(from, &a); rc < 0) return rc;
  if (int rc = resolve_name(to, &b); rc < 0) return rc;
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -errno;
  // A file system without the flag: a new link fails when the name exists.
  if (link(a.c_str(), b.c_str()) != 0) return -errno;
  return ::unlink(a.c_str()) == 0 ? 0 : -errno;
}

int linux_free_space(const char* directory, int64_t* bytes) {
  std::string dir = ".";
  if (directory && *directory) {
    if (int rc = resolve_name(directory, &dir); rc < 0) return rc;
  }
  struct statvfs fs;
  if (statvfs(dir.c_str(), &fs) != 0) return -errno;
  *bytes = int64_t(fs.f_bavail) * int64_t(fs.f_frsize);
  return 0;
}

const FILE_OPS_T linux_table = {
    linux_open,   linux_read_at, linux_write_at, linux_size,     linux_truncate,
    linux_commit, linux_close,   linux_lock,     linux_unlink,   linux_rename,
    linux_kind,   linux_list_dir, linux_same_file, resolve_name, linux_copy_mode,
    linux_rename_noreplace, linux_free_space,
};

const FILE_OPS_T* current_table = &linux_table;

}  // namespace

const FILE_OPS_T& file_ops() { return *current_table; }
void set_file_ops(const FILE_OPS_T* ops) { current_table = ops ? ops : &linux_table; }
const FILE_OPS_T& linux_file_ops() { return linux_table; }

}  // namespace qx::plat
