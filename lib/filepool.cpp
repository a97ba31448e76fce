// The pool list, LRU closing and reopening, opening along the search list, and the unit and
// byte-offset I/O with its 0/255 status.
#include "lib/filepool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "lib/chartab.h"
#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/fname.h"
#include "lib/getqx.h"
#include "lib/rdinicri.h"
#include "lib/svchook.h"
#include "lib/termlist.h"
#include "platform/files.h"
#include "platform/stdstream.h"

namespace qx {

// Lets a program work with more files than it has descriptors for, by closing files and reopening
// them when they are next used. An open resolves the name along the search list, makes room by
// closing the least recently used file if descriptors run out, and links the caller's record into
// the list. Each transfer attaches its record first, which reopens a closed file from the name and
// mode kept there. The stamp, drawn from one shared counter, is both the open mark and the age. A
// linked record must keep its address, or be relocated through file_pool_move.
POOLED_FILE_T* file_pool_head = nullptr;
uint32_t file_pool_counter = 0;
uint8_t file_pool_status = 0;
// When set, file_create goes along the search list like an open instead of using the name as
// given.
uint8_t file_pool_detach_flag = 0;
uint32_t file_lock_offset = 0;
uint16_t file_share_mode = SHARE_DENY_NONE;

namespace {

unsigned open_mode = plat::OPEN_READ_WRITE;
unsigned saved_open_mode = plat::OPEN_READ_WRITE;
// Only the outermost push saves the mode and only its matching pop restores it. After two pushes,
// the first pop leaves the inner mode in force.
int open_mode_depth = 0;

constexpr uint32_t STAMP_LIMIT = 9000000;

void set_status(uint8_t* status, uint8_t value) {
  if (status) *status = value;
  file_pool_status = value;
}

// The file operations return negative errno values: EMFILE is the limit of the process, ENFILE
// that of the whole system.
bool is_out_of_descriptors(int rc) { return rc == -EMFILE || rc == -ENFILE; }

// Opens `name` with `mode`, closing least recently used files while descriptors run out. The
// retry happens only when a file was actually closed. A failed open is a plain failure: a
// write-protected file already falls back to reading, and a device that cannot be opened
// here is no medium to wait for.
int open_with_room(const char* name, unsigned mode, int* read_only) {
  // The loop ends because each further turn has closed one pooled file; when none can be closed,
  // the descriptor error goes back to the caller.
  for (;;) {
    int rc = plat::file_ops().open(name, mode, read_only);
    if (rc >= 0) return rc;
    if (!is_out_of_descriptors(rc) || !file_pool_close_lru()) return rc;
  }
}

}  // namespace

// Forgets the list without closing anything, so it belongs before the first open. The lock offset
// becomes a random value from 0 to 0x3FFFFFFF.
void file_pool_init() {
  file_pool_head = nullptr;
  file_pool_counter = 0;
  std::random_device rd;
  file_lock_offset = rd() & 0x3FFFFFFF;
}

// The record must not be linked in the list, since zeroing its next pointer would cut off the
// records behind it. The handle becomes -1 because 0 is a valid descriptor.
void file_pool_init_record(POOLED_FILE_T* record, const char* name) {
  std::memset(record, 0, sizeof *record);
  record->handle = -1;
  if (name) {
    std::strncpy(record->name, name, POOL_NAME_SIZE - 1);
    record->name[POOL_NAME_SIZE - 1] = '\0';
  }
}

// The file's own name: what follows the last directory separator or drive colon.
static const char* last_component(const char* name) {
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  return base;
}

int set_file_block_name(POOLED_FILE_T* record, const char* name) {
  // Reset before the checks, so a refused name leaves an empty one, which file_pool_attach then
  // treats as a missing file.
  file_pool_init_record(record, nullptr);
  // Composed names may be as long as Linux allows; the file's own name keeps the DOS rules.
  if (!name || !*name || std::strlen(name) >= POOL_NAME_SIZE) return 0;
  if (!valid_file_name(last_component(name))) return 0;
  // A leading @ goes together with the character after it: @:LOG.DAT is stored as LOG.DAT.
  if (name[0] == '@' && name[1]) name += 2;
  // DOS kept the name in lower case; on Linux the spelling is kept, so that a file created
  // here takes the name given (an existing file is found in any case by the file seam).
  std::strcpy(record->name, name);
  return 1;
}

void search_list_for_name(const char* name, std::string* name_out,
                          std::vector<std::string>* dirs) {
  std::string n(name ? name : "");
  size_t blank = n.find(' ');
  if (blank != std::string::npos) n.erase(blank);
  // A name with a colon or a directory separator is taken as given. NAME: therefore becomes NAME
  // without a search, while NAME@: becomes NAME and is searched for.
  bool use_path = n.find_first_of(":/\\") == std::string::npos;
  if (!n.empty() && n.back() == ':') {
    n.pop_back();
    use_path = false;
    if (!n.empty() && n.back() == '@') {
      n.pop_back();
      use_path = true;
    }
  }
  *name_out = n;
  if (use_path) {
    dirs->clear();
    for (const SEARCH_DIR_T* d = search_path_list(); d; d = d->next) dirs->emplace_back(d->name);
    // The directory list is never handed back empty, so callers may take its front, and their
    // loops run at least once.
    if (dirs->empty()) dirs->assign(1, std::string());
  } else {
    dirs->assign(1, std::string());
  }
}

void open_on_path(POOLED_FILE_T* record, const char* name, uint8_t* status, unsigned mode) {
  uint8_t result = 255;
  std::string bare;
  std::vector<std::string> dirs;
  search_list_for_name(name, &bare, &dirs);
  if ((file_share_mode & 0x70) == SHARE_DENY_WRITE && (mode & plat::OPEN_WRITE))
    mode |= plat::OPEN_DENY_WRITE;
  for (const std::string& dir : dirs) {
    // Nothing is put between directory and name, so an entry of the search list has to end in its
    // own separator.
    std::string full = dir + bare;
    if (full.size() >= POOL_NAME_SIZE || !set_file_block_name(record, full.c_str())) break;
    int read_only = 0;
    int rc = open_with_room(record->name, mode, &read_only);
    if (rc >= 0) {
      record->read_only = uint8_t(read_only);
      // The kept mode is the one used for reopening. With the create and truncate bits left in,
      // the next attach after an LRU close would empty the file.
      record->mode = mode & ~unsigned(plat::OPEN_CREATE | plat::OPEN_TRUNCATE |
                                      plat::OPEN_EXCLUSIVE);
      if (read_only) record->mode &= ~unsigned(plat::OPEN_WRITE);
      file_pool_register(record, rc);
      result = 0;
      break;
    }
    if (is_out_of_descriptors(rc)) break;  // nothing left to close: the open fails
    // The file is here but held by another program: a namesake further along is not it.
    if (rc == -EACCES && (mode & plat::OPEN_DENY_WRITE)) break;
  }
  set_status(status, result);
}

void open_file(POOLED_FILE_T* record, const char* name, uint8_t* status) {
  open_on_path(record, name, status, open_mode);
}

// The depth counts nested pushes, and a pop without a push is ignored, so the default mode is not
// overwritten by a stale saved one.
void push_open_mode(unsigned mode) {
  if (open_mode_depth++ == 0) saved_open_mode = open_mode;
  open_mode = mode;
}

void pop_open_mode() {
  if (open_mode_depth == 0) return;
  if (--open_mode_depth == 0) open_mode = saved_open_mode;
}

unsigned default_open_mode() { return open_mode; }

void file_create(POOLED_FILE_T* record, const char* name, uint8_t* status) {
  unsigned mode = plat::OPEN_READ_WRITE | plat::OPEN_CREATE | plat::OPEN_TRUNCATE;
  if (file_pool_detach_flag) {
    open_on_path(record, name, status, mode);
    return;
  }
  // Created at the name as given: a bare name lands in the current directory.
  uint8_t result = 255;
  std::string bare;
  std::vector<std::string> dirs;
  search_list_for_name(name, &bare, &dirs);
  if (set_file_block_name(record, bare.c_str())) {
    int read_only = 0;
    int rc = open_with_room(record->name, mode, &read_only);
    // A handle that came back read-only is of no use for a new file, so it is closed and the call
    // reports 255.
    if (rc >= 0 && !read_only) {
      record->mode = plat::OPEN_READ_WRITE;
      file_pool_register(record, rc);
      result = 0;
    } else if (rc >= 0) {
      plat::file_ops().close(rc);
    }
  }
  set_status(status, result);
}

// The status pointer must not be null here, although the other calls accept null, because the
// outcome of the open is read back through it.
void file_open_or_create(POOLED_FILE_T* record, const char* name, uint8_t* status) {
  open_file(record, name, status);
  if (*status != 0) file_create(record, name, status);
}

void delete_on_path(const char* name, uint8_t* status) {
  std::string bare;
  std::vector<std::string> dirs;
  search_list_for_name(name, &bare, &dirs);
  // Only the first directory of the list is tried; a file of that name further along is left
  // alone.
  std::string full = dirs.front() + bare;
  uint8_t result = 255;
  if (!bare.empty() && full.size() < POOL_NAME_SIZE && plat::file_ops().unlink(full.c_str()) == 0)
    result = 0;
  set_status(status, result);
}

void file_close(POOLED_FILE_T* record, uint8_t* status) {
  set_status(status, file_pool_close(record));
}

void file_pool_register(POOLED_FILE_T* record, int handle) {
  record->handle = handle;
  // A record that is already linked keeps its place, as linking it twice would turn the chain into
  // a loop.
  if (!record->in_list) {
    record->next = file_pool_head;
    file_pool_head = record;
    record->in_list = 1;
  }
  file_pool_touch(record);
  record->pin = 0;
}

int file_pool_is_open(const POOLED_FILE_T* record) { return record->stamp != 0; }

// Past the limit all open files drop to stamp 1 and this one gets 2. Their order among themselves
// is lost, but each still counts as older than the file just used, and none becomes 0, which would
// mean closed.
void file_pool_touch(POOLED_FILE_T* record) {
  if (++file_pool_counter > STAMP_LIMIT) {
    for (POOLED_FILE_T* r = file_pool_head; r; r = r->next)
      if (r->stamp) r->stamp = 1;
    file_pool_counter = 2;
  }
  record->stamp = file_pool_counter;
}

uint8_t file_pool_attach(POOLED_FILE_T* record) {
  if (file_pool_is_open(record)) {
    file_pool_touch(record);
    return 0;
  }
  // Registering clears the pin, so it is saved here and put back after the reopen.
  uint8_t pin = record->pin;
  int read_only = 0;
  int rc = record->name[0] ? open_with_room(record->name, record->mode, &read_only) : -ENOENT;
  if (rc < 0) {
    file_pool_status = 255;
    set_error_detail(record->name);
    return 255;
  }
  if (read_only) record->read_only = 1;
  file_pool_register(record, rc);
  record->pin = pin;
  file_pool_status = 0;
  return 0;
}

int file_pool_close_lru() {
  POOLED_FILE_T* oldest = nullptr;
  for (POOLED_FILE_T* r = file_pool_head; r; r = r->next) {
    // Pinned and closed files are passed over, and so is the one used last, whose stamp equals the
    // counter. With stamps 5, 8 and 9 and counter 9 the file with 5 goes; if that is pinned, the
    // one with 8.
    if (r->pin || !r->stamp || r->stamp >= file_pool_counter) continue;
    if (!oldest || r->stamp < oldest->stamp) oldest = r;
  }
  if (!oldest) {
    // Nothing could be given up, so error 7 is recorded unless another error is already pending.
    set_error(7);
    return 0;
  }
  file_pool_close(oldest);
  return 1;
}

uint8_t file_pool_close(POOLED_FILE_T* record) {
  if (!file_pool_is_open(record)) return 0;
  // From here on the record counts as closed whatever the close returns, and a second call returns
  // 0 at once.
  record->stamp = 0;
  int handle = record->handle;
  // A real descriptor 0..2 is a standard stream: a pooled file must never hold one.
  if (handle >= 0 && handle <= 2 && &plat::file_ops() == &plat::linux_file_ops()) {
    char line[POOL_NAME_SIZE + 80];
    std::snprintf(line, sizeof line, "Error, trying to close file <%s> number %d\n", record->name,
                  handle);
    plat::write_stderr(line, std::strlen(line));
    fatal_exit();
  }
  uint8_t result = 0;
  int rc = handle >= 0 ? plat::file_ops().close(handle) : 0;
  if (rc != 0) {
    char line[POOL_NAME_SIZE + 80];
    std::snprintf(line, sizeof line, "%s: %s\n", record->name, std::strerror(-rc));
    plat::write_stderr(line, std::strlen(line));
    // A failed close is reported, but the record is still taken out of the list and loses its
    // handle.
    result = 255;
  }
  record->handle = -1;
  file_pool_unlink(record);
  return result;
}

void file_pool_unlink(POOLED_FILE_T* record) {
  int steps = 0;
  // Walks the links rather than the records, so the head needs no special case. The step limit
  // ends the walk even if the chain has become a loop.
  for (POOLED_FILE_T** link = &file_pool_head; *link && steps < 10000;
       link = &(*link)->next, ++steps) {
    if (*link != record) continue;
    *link = record->next;
    record->next = nullptr;
    record->in_list = 0;
    return;
  }
  // The record was not found, so the list and its in_list mark disagree; error 80 is in the fatal
  // list.
  set_error(80);
  set_error_detail(record->name);
}

void file_pool_close_all(int flag) {
  POOLED_FILE_T* r = file_pool_head;
  while (r) {
    // Fetched before the close, because unlinking sets the record's next pointer to null.
    POOLED_FILE_T* next = r->next;
    // A nonzero flag closes pinned files as well; with 0 they stay open and linked.
    if (flag || !r->pin) {
      if (file_pool_is_open(r)) {
        file_pool_close(r);
      } else {
        file_pool_unlink(r);
      }
    }
    r = next;
  }
}

void file_pool_move(POOLED_FILE_T* old_record, POOLED_FILE_T* new_record) {
  if (old_record == new_record) return;
  // The two places may overlap, as when records shift within an array. The walk below compares
  // addresses and stops at the link to the old place, so it does not read the old contents again.
  std::memmove(new_record, old_record, sizeof *old_record);
  if (!new_record->in_list) return;
  for (POOLED_FILE_T** link = &file_pool_head; *link; link = &(*link)->next) {
    if (*link == old_record) {
      *link = new_record;
      return;
    }
  }
}

// The file is opened before it is pinned. The pin is set even when that open fails, and a value of
// 0 releases it without opening anything.
void file_pool_pin(POOLED_FILE_T* record, uint8_t value) {
  if (value) file_pool_attach(record);
  record->pin = value;
}

// Does nothing for a closed file and does not reopen it; the result of the commit is not passed
// on.
void file_flush(POOLED_FILE_T* record) {
  // The commit option is bit 7 of terminal record byte 98 (set from the settings file).
  if (!(terminal.date_flags & 0x80) || !file_pool_is_open(record)) return;
  plat::file_ops().commit(record->handle);
}

namespace {

// One transfer with the attach before it, critical errors put to the handler, and the status.
template <class OP>
size_t transfer(POOLED_FILE_T* record, uint8_t* status, size_t n, int writing, OP op) {
  if (file_pool_attach(record) != 0) {
    set_status(status, file_pool_status);
    return 0;
  }
  int64_t rc;
  int tries = 0;
  for (;;) {
    // A retry repeats the whole transfer at the same offset, so nothing has to be carried over
    // from the failed attempt.
    rc = op(record->handle);
    if (rc >= 0 || !critical_io_retry(int(rc), writing, record->name, &tries)) break;
  }
  size_t done = rc < 0 ? 0 : size_t(rc);
  // A short transfer counts as a failure but still returns its length: 100 of 256 bytes read gives
  // status 255 and the result 100.
  set_status(status, done == n ? 0 : 255);
  return done;
}

}  // namespace

size_t file_read_at(POOLED_FILE_T* record, void* buffer, uint8_t* status, size_t n,
                    int64_t offset) {
  // Refused before the attach, so a bad offset neither reopens the file nor pushes another one out
  // of the pool.
  if (offset < 0) {
    set_status(status, 255);
    return 0;
  }
  return transfer(record, status, n, 0, [&](int h) {
    return plat::file_ops().read_at(h, buffer, n, offset);
  });
}

size_t file_write_at(POOLED_FILE_T* record, const void* buffer, uint8_t* status, size_t n,
                     int64_t offset) {
  if (offset < 0) {
    set_status(status, 255);
    return 0;
  }
  return transfer(record, status, n, 1, [&](int h) {
    return plat::file_ops().write_at(h, buffer, n, offset);
  });
}

// Counts and positions are in units of 128 bytes, but the result is in bytes: n 2 at unit 3 reads
// 256 bytes from offset 384. The unit is widened before multiplying, as unit 0x2000000 already
// lies at 4 GiB.
size_t file_read_recs(POOLED_FILE_T* record, void* buffer, uint8_t* status, size_t n,
                      uint32_t unit) {
  return file_read_at(record, buffer, status, n * 128, int64_t(unit) * 128);
}
size_t file_write_recs(POOLED_FILE_T* record, const void* buffer, uint8_t* status, size_t n,
                       uint32_t unit) {
  return file_write_at(record, buffer, status, n * 128, int64_t(unit) * 128);
}
// The 16-bit unit limits the starting offset to 65535 * 128 = 8388480.
size_t file_read_recs16(POOLED_FILE_T* record, void* buffer, uint8_t* status, size_t n,
                        uint16_t unit) {
  return file_read_recs(record, buffer, status, n, unit);
}
size_t file_write_recs16(POOLED_FILE_T* record, const void* buffer, uint8_t* status, size_t n,
                         uint16_t unit) {
  return file_write_recs(record, buffer, status, n, unit);
}

// May reopen the file and so close another one; a failure gives -1 with status 255, which keeps it
// apart from an empty file's 0.
int64_t file_size(POOLED_FILE_T* record, uint8_t* status) {
  if (file_pool_attach(record) != 0) {
    set_status(status, 255);
    return -1;
  }
  int64_t size = plat::file_ops().size(record->handle);
  set_status(status, size < 0 ? 255 : 0);
  return size < 0 ? -1 : size;
}

void file_truncate(POOLED_FILE_T* record, int64_t length, uint8_t* status) {
  if (file_pool_attach(record) != 0) {
    set_status(status, 255);
    return;
  }
  // The length goes to the file operations unchecked, and whatever they return other than 0
  // becomes 255.
  set_status(status, plat::file_ops().truncate(record->handle, length) == 0 ? 0 : 255);
}

}  // namespace qx
