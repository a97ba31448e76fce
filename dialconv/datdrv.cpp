// The format driver of the user data base (.DAT, format 4), which is only read: a 4536-byte
// header with a user index and a group index, then 190-byte records of users and groups; a
// group names its members in a bitmap of record numbers.
#include <cstring>
#include <string>

#include "dialconv/dcmsg.h"
#include "dialconv/dctext.h"
#include "dialconv/dialconv.h"
#include "lib/bytes.h"
#include "platform/files.h"

namespace qx::dc {

namespace {

using plat::file_ops;

constexpr int HEADER_SIZE = 4536;
constexpr int RECORD_SIZE = 190;
constexpr int USER_COUNT = 34, USER_INDEX = 36, GROUP_COUNT = 2084, GROUP_INDEX = 2086;
constexpr int MAX_USER_INDEX = (GROUP_COUNT - USER_INDEX) / 2;    // 1024 entries fit
constexpr int MAX_GROUP_INDEX = (HEADER_SIZE - GROUP_INDEX) / 2;  // 1225 entries fit
constexpr uint16_t EMPTY_USER = 0xFFFF, EMPTY_GROUP = 0;
constexpr int TYPE_GROUP = 1;
// Record places and the sizes of their strings.
constexpr int U_ID = 1, U_ID_SIZE = 64, U_NAME = 65, U_NAME_SIZE = 32, U_BILLING = 97,
              U_BILLING_SIZE = RECORD_SIZE - U_BILLING;
constexpr int G_NAME = 1, G_NAME_SIZE = 48, G_MEMBERS = 49, G_MEMBER_BITS = 8 * (RECORD_SIZE - 49);

struct DAT_SOURCE_T {
  int handle = -1;
  std::string path;
  uint8_t header[HEADER_SIZE];
  int user_count = 0, group_count = 0;
  int position = 0;  // next index entry
  int member = 0;    // next link of the current group
};

DAT_SOURCE_T src;

int dat_open_source(const char* path) {
  verbose("Opening file %s\n", path);
  src.path = path;
  src.handle = file_ops().open(path, plat::OPEN_READ, nullptr);
  if (src.handle < 0) {
    note_system_error(src.handle);
    report_error(path);
    src.handle = -1;
    return 1;
  }
  int64_t got = file_ops().read_at(src.handle, src.header, HEADER_SIZE, 0);
  if (got != HEADER_SIZE) {
    note_system_error(got);
    report_error(path);
    file_ops().close(src.handle);
    src.handle = -1;
    return 1;
  }
  src.user_count = get_le16(src.header + USER_COUNT);
  src.group_count = get_le16(src.header + GROUP_COUNT);
  return 0;
}

void dat_close_source() {
  if (src.handle >= 0) file_ops().close(src.handle);
  src.handle = -1;
}

int dat_read_fields(FIELD_NAMES_T names) {
  if (src.user_count > MAX_USER_INDEX || src.group_count > MAX_GROUP_INDEX) {
    say("Invalid user data base file header.\n\n");
    return 0;
  }
  std::memset(names, 0, sizeof(FIELD_NAMES_T));
  std::strcpy(names[0], "User ID");
  std::strcpy(names[1], "Billing Code");
  return 2;
}

// Copies the string at `at` of `size` bytes, which must hold its NUL, cut to `limit`
// characters. False when the NUL is missing.
bool take(const uint8_t* record, int at, int size, char* to, size_t limit) {
  const char* s = reinterpret_cast<const char*>(record + at);
  if (!std::memchr(s, 0, size_t(size))) return false;
  copy_cut(to, s, limit);
  return true;
}

// Reads record n into `entry`: 0, or 1 after the system error report or the message for a
// record whose strings lack their NUL.
int read_record(int n, PB_ENTRY_T* entry) {
  std::memset(entry, 0, sizeof *entry);
  uint8_t r[RECORD_SIZE];
  int64_t got =
      file_ops().read_at(src.handle, r, RECORD_SIZE, HEADER_SIZE + int64_t(RECORD_SIZE) * n);
  if (got != RECORD_SIZE) {
    note_system_error(got);
    report_error(src.path.c_str());
    return 1;
  }
  bool ok;
  if (r[0] == TYPE_GROUP) {
    entry->kind = KIND_GROUP;
    ok = take(r, G_NAME, G_NAME_SIZE, entry->name, NAME_SIZE - 1);
    for (int bit = 0; bit < G_MEMBER_BITS && entry->link_count < MAX_LINKS; ++bit)
      if (r[G_MEMBERS + bit / 8] & (0x80 >> (bit % 8)))
        entry->links[entry->link_count++] = uint16_t(bit);
  } else {
    entry->kind = KIND_INDIVIDUAL;
    char id[U_ID_SIZE];
    ok = take(r, U_ID, U_ID_SIZE, id, U_ID_SIZE - 1) &&
         take(r, U_NAME, U_NAME_SIZE, entry->name, NAME_SIZE - 1) &&
         take(r, U_BILLING, U_BILLING_SIZE, entry->user[1], VALUE_SIZE - 1);
    if (ok) {
      if (!entry->name[0]) copy_cut(entry->name, id, NAME_SIZE - 1);
      std::string fax = std::string(":") + id;
      copy_cut(entry->fax, fax.c_str(), FAX_SIZE - 1);
      copy_cut(entry->user[0], id, VALUE_SIZE - 1);
    }
  }
  if (!ok) {
    say("Invalid user data base record.\n\n");
    return 1;
  }
  entry->hdw = 0;
  return 0;
}

void dat_start_pass() { src.position = 0; }

// The next record of the index at `index` (count entries, `empty` marking a free one) whose
// type matches `group`.
int read_indexed(int index, int count, uint16_t empty, bool group, PB_ENTRY_T* entry) {
  while (src.position < count) {
    uint16_t n = get_le16(src.header + index + 2 * src.position);
    ++src.position;
    if (n == empty) continue;
    if (read_record(n, entry)) {
      src.position = count;
      return 1;
    }
    if ((entry->kind == KIND_GROUP) == group) return 0;
  }
  return 1;
}

int dat_read_individual(PB_ENTRY_T* entry) {
  return read_indexed(USER_INDEX, src.user_count, EMPTY_USER, false, entry);
}

int dat_read_group(PB_ENTRY_T* entry) {
  return read_indexed(GROUP_INDEX, src.group_count, EMPTY_GROUP, true, entry);
}

void dat_start_members() { src.member = 0; }

int dat_read_member(const PB_ENTRY_T* group, PB_ENTRY_T* entry) {
  if (src.member >= group->link_count) return 1;
  if (read_record(group->links[src.member++], entry)) {
    src.member = group->link_count;
    return 1;
  }
  return 0;
}

// Every writing operation refuses: the user data base is only read.
void refuse() { say("Importing into .DAT files is not supported.\n"); }
int dat_open_dest(const char*) { return refuse(), 1; }
void dat_close_dest() { refuse(); }
int dat_write_individual(PB_ENTRY_T*) { return refuse(), 1; }
int dat_write_group(PB_ENTRY_T*, const PB_ENTRY_T*) { return refuse(), 1; }
int dat_end_group(PB_ENTRY_T*) { return 0; }
int dat_add_member(PB_ENTRY_T*, const PB_ENTRY_T*) { return refuse(), 1; }
void dat_write_fields(int, FIELD_NAMES_T) { refuse(); }

}  // namespace

const FORMAT_DRIVER_T dat_driver = {
    dat_open_source, dat_open_dest,       dat_close_source,     dat_close_dest,
    dat_start_pass,  dat_read_individual, dat_write_individual, dat_start_pass,
    dat_read_group,  dat_write_group,     dat_end_group,        dat_start_members,
    dat_read_member, dat_add_member,      dat_read_fields,      dat_write_fields,
};

}  // namespace qx::dc
