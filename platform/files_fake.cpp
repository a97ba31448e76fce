// An in-memory file table for unit tests: names compare without regard to case and "\" is
// "/", as on the Linux table; locks are kept per open description so that a test can see
// two descriptions of one file exclude each other.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qx::plat {

namespace {

// Serves the file table from a map of normalized names to shared file objects. An open finds or
// creates the object and puts it into a handle slot with a description number; reads, writes and
// locks then go from the handle to the object, no longer through the name. Locks belong to the
// description, so handles that share one never conflict. The table functions find their state
// through the single installed fake, so install() has to come before any call through the table.
struct FAKE_LOCK_T {
  int owner;  // open description
  int64_t offset, length;
  int kind;
};

// Held by shared pointer from the map and from each open handle, so bytes and locks outlive an
// unlink or a replacing rename until the last handle closes.
struct FAKE_FILE_T {
  std::string name;  // spelling as created
  std::string bytes;
  bool read_only = false;
  std::vector<FAKE_LOCK_T> locks;
};

// One slot of the handle table. Several slots may carry the same description number, as duplicated
// descriptors share one open description on Linux.
struct FAKE_HANDLE_T {
  std::shared_ptr<FAKE_FILE_T> file;
  int description;
  bool writable;
};

// Builds the map key, so every lookup by name must pass through here. For example ".\Data\A.TXT"
// becomes "./data/a.txt" and then "data/a.txt". Only ASCII letters are folded, and ".." is not
// resolved.
std::string normal_key(const std::string& name) {
  std::string s = name;
  for (char& c : s) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  }
  while (s.rfind("./", 0) == 0) s.erase(0, 2);
  return s;
}

}  // namespace

struct FakeFiles::Impl {
  std::map<std::string, std::shared_ptr<FAKE_FILE_T>> files;
  std::vector<FAKE_HANDLE_T> handles;  // index = handle; file null when free
  // Starts at 1 because fake_open uses 0 for "no description found yet".
  int next_description = 1;
  int64_t free_bytes = int64_t(1) << 30;
  FILE_OPS_T table{};

  // Returns null for a negative, too large or free handle, which the callers turn into -EBADF. The
  // pointer goes into the vector, so it must not be kept across add_handle, which may move the
  // slots.
  FAKE_HANDLE_T* handle(int h) {
    if (h < 0 || size_t(h) >= handles.size() || !handles[size_t(h)].file) return nullptr;
    return &handles[size_t(h)];
  }
};

// The table's entries reach the installed fake through one pointer, since plain function
// pointers carry no state.
static FakeFiles::Impl* fake_impl = nullptr;

static int fake_lock(int h, int64_t offset, int64_t length, int kind, int wait);

// Puts the entry into the first free handle.
static int add_handle(FakeFiles::Impl* f, const FAKE_HANDLE_T& entry) {
  // The lowest free slot is reused, as Linux does with descriptors, so a closed handle's number
  // can soon stand for another file.
  for (size_t i = 0; i < f->handles.size(); ++i)
    if (!f->handles[i].file) {
      f->handles[i] = entry;
      return int(i);
    }
  f->handles.push_back(entry);
  return int(f->handles.size() - 1);
}

// Settles the name first, then write access, then the description, and last the share mode. A
// missing file is created even by a read-only open when OPEN_CREATE is set.
static int fake_open(const char* name, unsigned flags, int* read_only) {
  FakeFiles::Impl* f = fake_impl;
  if (read_only) *read_only = 0;
  if (!f || !name || !*name) return -ENOENT;
  if (dos_device_name(name)) return -ENXIO;
  std::string key = normal_key(name);
  auto it = f->files.find(key);
  bool want_write = (flags & OPEN_WRITE) != 0;
  if (it == f->files.end()) {
    if (!(flags & OPEN_CREATE)) return -ENOENT;
    auto file = std::make_shared<FAKE_FILE_T>();
    file->name = name;
    it = f->files.emplace(key, file).first;
  } else if ((flags & OPEN_CREATE) && (flags & OPEN_EXCLUSIVE)) {
    return -EEXIST;
  }
  bool writable = want_write;
  if (want_write && it->second->read_only) {
    writable = false;
    if (read_only) *read_only = 1;
  }
  // A second open of a file this process already has shares the first description.
  int description = 0;
  // A reading open can join any description of the file, but a writing one joins only a writable
  // handle's. After a read-only open with description 1, a write open therefore gets description
  // 2, and a further read open joins 2, since the last match wins.
  for (const FAKE_HANDLE_T& h : f->handles)
    if (h.file == it->second && (h.writable || !writable)) description = h.description;
  bool fresh = description == 0;
  if (fresh) description = f->next_description++;
  int handle = add_handle(f, FAKE_HANDLE_T{it->second, description, writable});
  // The handle has to be in its slot already, because the claim takes its locks through fake_lock,
  // which looks the handle up.
  if (fresh && writable && claim_share_mode(handle, flags, fake_lock) != 0) {
    // Another description holds the file with deny-write (see the Linux table).
    f->handles[size_t(handle)] = FAKE_HANDLE_T{};
    if (flags & OPEN_DENY_WRITE) return -EACCES;
    writable = false;
    if (read_only) *read_only = 1;
    f->handles[size_t(handle)] = FAKE_HANDLE_T{it->second, f->next_description++, false};
  }
  // Comes after the share claim, so an open that was refused or fell back to reading leaves the
  // bytes alone.
  if (writable && (flags & OPEN_TRUNCATE)) it->second->bytes.clear();
  return handle;
}

static int64_t fake_read_at(int h, void* buffer, size_t count, int64_t offset) {
  FAKE_HANDLE_T* e = fake_impl ? fake_impl->handle(h) : nullptr;
  if (!e) return -EBADF;
  if (offset < 0) return -EINVAL;
  const std::string& b = e->file->bytes;
  if (uint64_t(offset) >= b.size()) return 0;
  // Cuts the count at the end of the file: 5 bytes asked at offset 8 of a 10-byte file give 2.
  size_t n = std::min(count, b.size() - size_t(offset));
  std::memcpy(buffer, b.data() + offset, n);
  return int64_t(n);
}

static int64_t fake_write_at(int h, const void* buffer, size_t count, int64_t offset) {
  FAKE_HANDLE_T* e = fake_impl ? fake_impl->handle(h) : nullptr;
  if (!e) return -EBADF;
  if (!e->writable) return -EBADF;
  if (offset < 0) return -EINVAL;
  std::string& b = e->file->bytes;
  // A write past the end fills the gap with zeros: 2 bytes at offset 5 of a 3-byte file make it 7
  // long, with bytes 3 and 4 zero.
  if (b.size() < size_t(offset) + count) b.resize(size_t(offset) + count, '\0');
  std::memcpy(b.data() + offset, buffer, count);
  return int64_t(count);
}

static int64_t fake_size(int h) {
  FAKE_HANDLE_T* e = fake_impl ? fake_impl->handle(h) : nullptr;
  return e ? int64_t(e->file->bytes.size()) : -EBADF;
}

static int fake_truncate(int h, int64_t length) {
  FAKE_HANDLE_T* e = fake_impl ? fake_impl->handle(h) : nullptr;
  if (!e) return -EBADF;
  if (!e->writable || length < 0) return -EINVAL;
  e->file->bytes.resize(size_t(length), '\0');
  return 0;
}

static int fake_commit(int h) {
  return fake_impl && fake_impl->handle(h) ? 0 : -EBADF;
}

static int fake_close(int h) {
  FAKE_HANDLE_T* e = fake_impl ? fake_impl->handle(h) : nullptr;
  if (!e) return -EBADF;
  int description = e->description;
  // This reference keeps an unlinked file alive after the slot is cleared, since its lock list is
  // still needed below.
  auto file = e->file;
  *e = FAKE_HANDLE_T{};
  bool still_open = false;
  for (const FAKE_HANDLE_T& o : fake_impl->handles)
    if (o.file && o.description == description) still_open = true;
  if (!still_open)
    std::erase_if(file->locks, [&](const FAKE_LOCK_T& l) { return l.owner == description; });
  return 0;
}

static int fake_lock(int h, int64_t offset, int64_t length, int kind, int wait) {
  FAKE_HANDLE_T* e = fake_impl ? fake_impl->handle(h) : nullptr;
  if (!e) return -EBADF;
  auto& locks = e->file->locks;
  auto overlaps = [&](const FAKE_LOCK_T& l) {
    // Ranges are half-open: a lock of 10 bytes at 0 covers 0 to 9 and does not meet one at 10.
    return l.offset < offset + length && offset < l.offset + l.length;
  };
  if (kind == LK_UNLOCK) {
    std::erase_if(locks, [&](const FAKE_LOCK_T& l) {
      return l.owner == e->description && overlaps(l);
    });
    return 0;
  }
  // Runs before the list is changed, so a refused request leaves the caller's earlier locks in
  // place. Two read locks may overlap; a write lock on either side conflicts.
  for (const FAKE_LOCK_T& l : locks)
    if (l.owner != e->description && overlaps(l) && (kind == LK_WRITE || l.kind == LK_WRITE))
      return wait ? -EDEADLK : -EAGAIN;  // nobody else can ever release it in one process
  // Locking exactly the same range again replaces the old entry, which is how a read lock becomes
  // a write lock or the reverse.
  std::erase_if(locks, [&](const FAKE_LOCK_T& l) {
    return l.owner == e->description && l.offset == offset && l.length == length;
  });
  locks.push_back({e->description, offset, length, kind});
  return 0;
}

static int fake_unlink(const char* name) {
  if (!fake_impl) return -ENOENT;
  return fake_impl->files.erase(normal_key(name)) ? 0 : -ENOENT;
}

static int fake_rename(const char* from, const char* to) {
  if (!fake_impl) return -ENOENT;
  auto it = fake_impl->files.find(normal_key(from));
  if (it == fake_impl->files.end()) return -ENOENT;
  auto file = it->second;
  // Erasing before inserting lets a rename change only the case: "a.txt" to "A.TXT" has the same
  // key on both sides and ends as one entry with the new spelling. The copied pointer keeps the
  // file alive in between.
  fake_impl->files.erase(it);
  file->name = to;
  fake_impl->files[normal_key(to)] = file;
  return 0;
}

static int fake_kind(const char* name) {
  if (dos_device_name(name)) return KIND_DEVICE;
  if (!fake_impl) return KIND_NONE;
  std::string key = normal_key(name);
  if (fake_impl->files.count(key)) return KIND_REGULAR;
  // Directories exist only as prefixes of file names. The added "/" keeps "dat" from matching
  // "data/a.txt", while an empty name matches as soon as there is one file.
  std::string prefix = key.empty() || key.back() == '/' ? key : key + "/";
  for (const auto& [k, v] : fake_impl->files)
    if (k.rfind(prefix, 0) == 0) return KIND_DIRECTORY;
  return KIND_NONE;
}

// Appends to the list without clearing it, in key order, and gives only files directly in the
// directory; subdirectories do not appear.
static int fake_list_dir(const char* directory, const char* pattern,
                         std::vector<DIR_ENTRY_T>* out) {
  if (!fake_impl) return -ENOENT;
  std::string prefix = directory ? normal_key(directory) : "";
  if (prefix == ".") prefix.clear();
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  for (const auto& [k, v] : fake_impl->files) {
    if (k.rfind(prefix, 0) != 0) continue;
    std::string rest = k.substr(prefix.size());
    if (rest.find('/') != std::string::npos) continue;
    // The key is lower case, so the reported name is cut from the stored spelling: "Data\A.TXT" is
    // listed as "A.TXT".
    std::string spelt = v->name;
    size_t slash = spelt.find_last_of("/\\");
    if (slash != std::string::npos) spelt = spelt.substr(slash + 1);
    if (!dos_wildcard_match(pattern ? pattern : "*.*", spelt.c_str())) continue;
    DIR_ENTRY_T e;
    e.name = spelt;
    e.size = int64_t(v->bytes.size());
    e.read_only = v->read_only;
    out->push_back(e);
  }
  return 0;
}

static int fake_same_file(const char* a, const char* b) {
  if (!fake_impl) return 0;
  auto ia = fake_impl->files.find(normal_key(a));
  auto ib = fake_impl->files.find(normal_key(b));
  // Compares the objects, not the names, so two spellings of one file are equal; a missing name
  // gives 0.
  return ia != fake_impl->files.end() && ib != fake_impl->files.end() && ia->second == ib->second;
}

// An existing file answers with its stored spelling, a missing one with the name as given, both
// with "/" separators.
static int fake_resolve(const char* name, std::string* path) {
  if (!name || !*name) return -ENOENT;
  auto it = fake_impl ? fake_impl->files.find(normal_key(name)) : decltype(fake_impl->files.end()){};
  if (fake_impl && it != fake_impl->files.end()) {
    *path = it->second->name;
  } else {
    *path = name;
  }
  for (char& c : *path)
    if (c == '\\') c = '/';
  return 0;
}

// The fake keeps no permission bits: a file that exists lends its "mode" successfully.
static int fake_copy_mode(const char* like, int h) {
  if (!fake_impl || !fake_impl->handle(h)) return -EBADF;
  return fake_impl->files.count(normal_key(like)) ? 0 : -ENOENT;
}

static int fake_rename_noreplace(const char* from, const char* to) {
  if (!fake_impl) return -ENOENT;
  // The test is on the key, so a rename that changes only the case is refused as well.
  if (fake_impl->files.count(normal_key(to))) return -EEXIST;
  return fake_rename(from, to);
}

static int fake_free_space(const char*, int64_t* bytes) {
  if (!fake_impl) return -ENOENT;
  *bytes = fake_impl->free_bytes;
  return 0;
}

FakeFiles::FakeFiles() : impl_(new Impl) {
  // The order must follow the fields of FILE_OPS_T. Several entries share a signature, such as
  // rename and same_file, so the compiler would accept them swapped.
  impl_->table = {fake_open,   fake_read_at, fake_write_at, fake_size,     fake_truncate,
                  fake_commit, fake_close,   fake_lock,     fake_unlink,   fake_rename,
                  fake_kind,   fake_list_dir, fake_same_file, fake_resolve, fake_copy_mode,
                  fake_rename_noreplace, fake_free_space};
}

FakeFiles::~FakeFiles() {
  // Must come before the delete, or the table in use would point into freed memory.
  uninstall();
  delete impl_;
}

const FILE_OPS_T& FakeFiles::ops() const { return impl_->table; }

void FakeFiles::install() {
  fake_impl = impl_;
  set_file_ops(&impl_->table);
}

void FakeFiles::uninstall() {
  // Does nothing when another fake has been installed since, so destroying the older one leaves
  // the newer in use.
  if (fake_impl == impl_) {
    fake_impl = nullptr;
    set_file_ops(nullptr);
  }
}

// Replaces the bytes in the existing object, so open handles see the new contents, while the
// spelling, the read-only mark and the locks stay.
void FakeFiles::put(const std::string& name, const std::string& bytes) {
  auto& slot = impl_->files[normal_key(name)];
  if (!slot) {
    slot = std::make_shared<FAKE_FILE_T>();
    slot->name = name;
  }
  slot->bytes = bytes;
}

bool FakeFiles::get(const std::string& name, std::string* bytes) const {
  auto it = impl_->files.find(normal_key(name));
  if (it == impl_->files.end()) return false;
  if (bytes) *bytes = it->second->bytes;
  return true;
}

bool FakeFiles::exists(const std::string& name) const { return get(name, nullptr); }

// Takes effect at the next open; handles that are already writable stay so. A missing name is
// ignored.
void FakeFiles::set_read_only(const std::string& name, bool read_only) {
  auto it = impl_->files.find(normal_key(name));
  if (it != impl_->files.end()) it->second->read_only = read_only;
}

// Counts slots, not descriptions, so two opens that share a description count as two.
int FakeFiles::open_handles() const {
  int n = 0;
  for (const FAKE_HANDLE_T& h : impl_->handles)
    if (h.file) ++n;
  return n;
}

void FakeFiles::set_free_space(int64_t bytes) { impl_->free_bytes = bytes; }

}  // namespace qx::plat
