// The file seam: every open, read, write, lock and directory listing of the system goes
// through the table of functions returned by file_ops(). The Linux table resolves DOS names
// (drive letters, "\" separators, names in the wrong case) onto the Linux tree; the fake
// table keeps files in memory for unit tests, which may also wrap single entries of either.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::plat {

// Open flags.
enum : unsigned {
  OPEN_READ = 0x01,
  OPEN_WRITE = 0x02,
  OPEN_READ_WRITE = 0x03,
  OPEN_CREATE = 0x04,     // create when missing
  OPEN_EXCLUSIVE = 0x08,  // with OPEN_CREATE: fail with -EEXIST when it exists
  OPEN_TRUNCATE = 0x10,
  OPEN_PRIVATE = 0x20,    // a created file gets mode 0600 instead of 0666 & umask
  OPEN_DENY_WRITE = 0x40, // with OPEN_WRITE: DOS deny-write sharing (see claim_share_mode)
};

// What a name is.
enum FILE_KIND { KIND_NONE = 0, KIND_REGULAR = 1, KIND_DIRECTORY = 2, KIND_DEVICE = 3 };

// Byte-range lock requests.
enum LOCK_KIND { LK_UNLOCK = 0, LK_READ = 1, LK_WRITE = 2 };

struct DIR_ENTRY_T {
  std::string name;      // the name as it is spelt in the directory
  bool is_directory = false;
  int64_t size = 0;
  int64_t mtime = 0;     // seconds since the epoch, local clock
  bool read_only = false;
};

struct FILE_OPS_T {
  // Resolves `name` and opens it. A request for writing that the file refuses (write-protected
  // file or medium, or another program holding it with deny-write sharing) falls back to
  // reading only and sets *read_only (may be null) to 1, else 0. A deny-write open that another
  // program's write open refuses gives -EACCES (no fall-back).
  // Returns a handle >= 0, or -errno: -ENOENT no such file, -ENOTDIR a directory in the path
  // is missing (DOS "path not found"), -ENAMETOOLONG a name or one of its components longer
  // than Linux allows, -EACCES access denied, -EMFILE/-ENFILE no descriptor
  // left, -EEXIST for an exclusive create of an existing name, -ENXIO a device that cannot be
  // opened here. A file already open in this process is opened on the same open description,
  // so that its byte-range locks are shared, never fought over.
  int (*open)(const char* name, unsigned flags, int* read_only);

  // Reads up to `count` bytes at `offset`. Returns the bytes read (0 at the end), or -errno.
  int64_t (*read_at)(int handle, void* buffer, size_t count, int64_t offset);

  // Writes `count` bytes at `offset`. Returns the bytes written, or -errno.
  int64_t (*write_at)(int handle, const void* buffer, size_t count, int64_t offset);

  // The file's size in bytes, or -errno.
  int64_t (*size)(int handle);

  // Sets the file's size. 0 or -errno.
  int (*truncate)(int handle, int64_t length);

  // Writes the file's data through to the medium (fdatasync). 0 or -errno.
  int (*commit)(int handle);

  // Closes the handle. 0 or -errno. Locks of the open description are dropped only when the
  // last handle of that description closes.
  int (*close)(int handle);

  // Locks, or unlocks, `length` bytes at `offset` for this process's open description.
  // With `wait` the call blocks until the lock is granted; without it a lock held elsewhere
  // gives -EAGAIN. File systems that cannot lock give -ENOLCK or -EOPNOTSUPP.
  int (*lock)(int handle, int64_t offset, int64_t length, int kind, int wait);

  // Removes a file. 0 or -errno.
  int (*unlink)(const char* name);

  // Renames a file (replacing `to` when it exists). 0 or -errno.
  int (*rename)(const char* from, const char* to);

  // What `name` resolves to: one of FILE_KIND.
  int (*kind)(const char* name);

  // Lists the entries of `directory` (empty = the current directory) whose names match the
  // DOS wildcard `pattern` case-insensitively, "." and ".." included when they match. 0 or
  // -errno. Entries come in directory order.
  int (*list_dir)(const char* directory, const char* pattern, std::vector<DIR_ENTRY_T>* out);

  // 1 when both names lead to the same file (also through another spelling or a link), 0 when
  // not (or when one does not exist), -errno on another failure.
  int (*same_file)(const char* a, const char* b);

  // The Linux path that `name` resolves to (for a file that does not exist yet, the path it
  // would be created under). 0 or -errno.
  int (*resolve)(const char* name, std::string* path);

  // Gives the open file `handle` the permission bits of the file `like` and its group where
  // this process may set it (a file that replaces `like` keeps what `like` had). 0 or -errno
  // (-ENOENT when `like` does not exist).
  int (*copy_mode)(const char* like, int handle);

  // Renames a file as `rename` does, but never replaces one: -EEXIST when `to` exists (in
  // any spelling of its case). 0 or -errno.
  int (*rename_noreplace)(const char* from, const char* to);

  // The bytes available to this process on the file system that holds `directory` (empty:
  // the current directory) into *bytes. 0 or -errno (-ENOTDIR for a drive no QXDRIVE_X maps).
  int (*free_space)(const char* directory, int64_t* bytes);
};

// The table in use (the Linux one unless a test installed another).
const FILE_OPS_T& file_ops();

// Installs `ops` as the table in use; null puts the Linux table back. Tests only.
void set_file_ops(const FILE_OPS_T* ops);

// The Linux table.
const FILE_OPS_T& linux_file_ops();

// A fresh in-memory file system: its table, and helpers for tests to inspect it.
class FakeFiles {
 public:
  FakeFiles();
  ~FakeFiles();
  FakeFiles(const FakeFiles&) = delete;
  FakeFiles& operator=(const FakeFiles&) = delete;

  const FILE_OPS_T& ops() const;
  // Installs this fake as the table in use until uninstall() or destruction.
  void install();
  void uninstall();

  void put(const std::string& name, const std::string& bytes);
  bool get(const std::string& name, std::string* bytes) const;
  bool exists(const std::string& name) const;
  void set_read_only(const std::string& name, bool read_only);
  int open_handles() const;
  // What free_space reports (default 1 GB).
  void set_free_space(int64_t bytes);

 // The fake's state; public only so that its table's functions can reach it.
  struct Impl;

 private:
  Impl* impl_;
};

// The DOS share modes between programs, emulated with open-description locks on two bytes
// far beyond every lock area of the formats: every open for writing holds a read lock on the
// writer byte; a deny-write open holds a write lock on the deny byte, taken only while no
// other open description holds the writer byte. A plain write open is refused while another
// description holds the deny byte. Both tables call it right after a fresh open description
// was made (not for a second open that shares this process's description), with their own
// lock entry. Returns 0 (also on a file system that cannot lock), or -EACCES when the share
// mode refuses the open; the caller then closes the handle.
constexpr int64_t SHARE_WRITER_BYTE = int64_t(1) << 40;
constexpr int64_t SHARE_DENY_WRITE_BYTE = SHARE_WRITER_BYTE + 1;
int claim_share_mode(int handle, unsigned flags,
                     int (*lock)(int handle, int64_t offset, int64_t length, int kind, int wait));

// DOS wildcard match, case-insensitive: name and extension (split at the last dot) are
// matched separately; "*" matches any run, "?" one character or none at the end of a part.
bool dos_wildcard_match(const char* pattern, const char* name);

// When `name` (any directory, any extension) is a DOS device name (CON, PRN, AUX, NUL,
// LPT1-LPT3, COM1-COM4), returns its upper-case base name; else null.
const char* dos_device_name(const char* name);

}  // namespace qx::plat
