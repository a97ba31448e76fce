// The format driver of the Telvo fax directory (.FXD, format 5), which is only read: a 44-byte
// header, then typed records of variable size (index, entry, group tag, group, other). After
// an invalid record header the reader searches forward, one byte at a time from the last
// valid record, for the next valid one.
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

constexpr int HEADER_SIZE = 44;
constexpr int RECORD_HEADER = 12;
constexpr int MAX_MEMBERS = 1000;  // a group-tag chain ends after this many members
enum { ID_INDEX = 1, ID_ENTRY = 2, ID_TAG = 3, ID_GROUP = 4, ID_OTHER = 5, ID_SKIPPED = 6 };
constexpr int INDEX_SIZE = 332, TAG_SIZE = 28, ENTRY_SUB = 22, GROUP_SUB = 12, TAG_BODY = 16;

const char header_112[] = "FAX Directory, Version 1.12\r\n\x1a";  // and its NUL: 31 bytes
const char header_111[] = "FAX Directory, Version 1.11\r\n\x1a";

// Where the readers stand after an invalid record: the start of the last valid record (or of
// the record area), and whether the next invalid record is to be shown.
struct FXD_RESYNC_T {
  int64_t position = HEADER_SIZE;
  bool show_invalid = true;
};

struct FXD_SOURCE_T {
  int handle = -1;
  std::string path;
  int64_t file_size = 0;
  int count = 0;         // the header's number of entry and group records
  int64_t position = 0;  // where the next record is read
  FXD_RESYNC_T resync;
  int counter = 0;            // entries and groups counted in this pass
  int64_t group_scan = 0;     // where the search for the next group goes on
  uint32_t member_chain = 0;  // the next group tag of the current group, 0 = none
  int members = 0;            // members read of the current group
  uint32_t tag_next = 0, tag_entry = 0, group_first_tag = 0;  // of the last tag or group read
};

FXD_SOURCE_T src;

int fxd_open_source(const char* path) {
  verbose("Opening file %s\n", path);
  src = FXD_SOURCE_T();
  src.path = path;
  src.handle = file_ops().open(path, plat::OPEN_READ, nullptr);
  if (src.handle < 0) {
    note_system_error(src.handle);
    report_error(path);
    src.handle = -1;
    return 1;
  }
  src.file_size = file_ops().size(src.handle);
  if (src.file_size < 0) {
    note_system_error(src.file_size);
    report_error(path);
    file_ops().close(src.handle);
    src.handle = -1;
    return 1;
  }
  return 0;
}

void fxd_close_source() {
  if (src.handle >= 0) file_ops().close(src.handle);
  src.handle = -1;
}

int fxd_read_fields(FIELD_NAMES_T names) {
  uint8_t h[HEADER_SIZE];
  int64_t got = file_ops().read_at(src.handle, h, HEADER_SIZE, 0);
  bool ok = got == HEADER_SIZE && (std::memcmp(h, header_112, sizeof header_112) == 0 ||
                                   std::memcmp(h, header_111, sizeof header_111) == 0);
  uint16_t version = ok ? get_le16(h + 32) : 0;
  if (!ok || (version != 112 && version != 111)) {
    say("Invalid Telvo database file header.\n\n");
    return 0;
  }
  src.count = get_le16(h + 34);
  src.position = HEADER_SIZE;
  std::memset(names, 0, sizeof(FIELD_NAMES_T));
  std::strcpy(names[0], "Comment");
  std::strcpy(names[1], "Voice Phone");
  std::strcpy(names[2], "Modem Phone");
  return 3;
}

// Reads `n` bytes at the reading position into `to` and moves on: true when all arrived, else
// false after the error report.
bool read_body(uint8_t* to, size_t n) {
  int64_t got = file_ops().read_at(src.handle, to, n, src.position);
  if (got != int64_t(n)) {
    note_system_error(got);
    report_error("Error reading Telvo database file.\n");
    return false;
  }
  src.position += int64_t(n);
  return true;
}

// Takes the next NUL-terminated string of text[at..len) into `to`, cut to `limit`
// characters. False when its NUL is missing.
bool next_string(const std::string& text, size_t* at, char* to, size_t limit) {
  size_t nul = text.find('\0', *at);
  if (nul == std::string::npos) return false;
  copy_cut(to, text.c_str() + *at, limit);
  *at = nul + 1;
  return true;
}

// Reads the record at the reading position. Returns its id, 0 at the end of the file or after
// a failure (reported), or ID_SKIPPED for an invalid record header, after which the reading
// position has moved one byte past the last resynchronisation point.
int fxd_read_record(PB_ENTRY_T* entry) {
  int64_t start = src.position;
  uint8_t h[RECORD_HEADER];
  int64_t got = file_ops().read_at(src.handle, h, RECORD_HEADER, start);
  if (got == 0) return 0;
  if (got != RECORD_HEADER) {
    note_system_error(got);
    report_error("Error reading Telvo database file. Unexpected end of file.\n");
    return 0;
  }
  int id = get_le16(h);
  int size = get_le16(h + 2);
  bool valid = id >= ID_INDEX && id <= ID_OTHER;
  if (id == ID_INDEX && size != INDEX_SIZE) {
    report_error("Invalid Telvo Index record size.\n");
    valid = false;
  }
  if (id == ID_TAG && size != TAG_SIZE) {
    report_error("Invalid Telvo Group Tag record size.\n");
    valid = false;
  }
  // A record smaller than its own header would move the reader backwards or keep it still.
  if (id == ID_OTHER && size < RECORD_HEADER) valid = false;
  if (get_le32(h + 4) > uint64_t(src.file_size) || get_le32(h + 8) > uint64_t(src.file_size))
    valid = false;
  if (!valid) {
    if (src.resync.show_invalid) say("Invalid Telvo record ID.\n\n");
    src.resync.show_invalid = false;
    src.resync.position += 1;
    src.position = src.resync.position;
    return ID_SKIPPED;
  }
  src.position = start + RECORD_HEADER;

  std::memset(entry, 0, sizeof *entry);
  uint8_t sub[ENTRY_SUB];
  std::string text;
  int computed = size;
  switch (id) {
    case ID_INDEX: {
      uint8_t body[INDEX_SIZE - RECORD_HEADER];
      if (!read_body(body, sizeof body)) return 0;
      break;
    }
    case ID_ENTRY:
    case ID_GROUP: {
      size_t sub_size = id == ID_ENTRY ? ENTRY_SUB : GROUP_SUB;
      if (!read_body(sub, sub_size)) return 0;
      int length = id == ID_ENTRY ? get_le16(sub + 14) - get_le16(sub + 4)
                                  : get_le16(sub + 6) - get_le16(sub + 4);
      computed = length < 0 ? -1 : RECORD_HEADER + int(sub_size) + length;
      if (computed != size) break;
      text.resize(size_t(length));
      if (length && !read_body(reinterpret_cast<uint8_t*>(text.data()), text.size())) return 0;
      break;
    }
    case ID_TAG: {
      uint8_t body[TAG_BODY];
      if (!read_body(body, sizeof body)) return 0;
      src.tag_next = get_le32(body);
      src.tag_entry = get_le32(body + 8);
      break;
    }
    case ID_OTHER:
      src.position = start + size;
      break;
  }
  if (computed != size) {
    report_error("Invalid Telvo record size.\n");
    return 0;
  }
  if (id == ID_ENTRY) {
    // Five strings: name, comment, voice phone, fax number, modem phone; every one ends in
    // its NUL within the text.
    size_t at = 0;
    bool ok = next_string(text, &at, entry->name, NAME_SIZE - 1) &&
              next_string(text, &at, entry->user[0], VALUE_SIZE - 1) &&
              next_string(text, &at, entry->user[1], VALUE_SIZE - 1) &&
              next_string(text, &at, entry->fax, FAX_SIZE - 1) &&
              next_string(text, &at, entry->user[2], VALUE_SIZE - 1);
    if (!ok) {
      report_error("Invalid Telvo record size.\n");
      return 0;
    }
    entry->kind = KIND_INDIVIDUAL;
    entry->hdw = get_le16(sub + 16) == 1 ? 1 : 0;
  } else if (id == ID_GROUP) {
    // The name runs to its NUL or to the end of the text.
    copy_cut(entry->name, text.c_str(), NAME_SIZE - 1);
    entry->kind = KIND_GROUP;
    entry->hdw = 0;
    src.group_first_tag = get_le32(sub + 8);
  }
  src.resync.position = start;
  src.resync.show_invalid = true;
  return id;
}

void fxd_start_individuals() {
  src.counter = 0;
  src.resync = FXD_RESYNC_T();
  src.position = HEADER_SIZE;
}

int fxd_read_individual(PB_ENTRY_T* entry) {
  while (src.counter <= src.count) {
    int id = fxd_read_record(entry);
    if (id == 0) break;
    if (id == ID_ENTRY) {
      ++src.counter;
      return 0;
    }
    if (id == ID_GROUP) ++src.counter;
  }
  return 1;
}

void fxd_start_groups() {
  src.counter = 0;
  src.position = src.group_scan = HEADER_SIZE;
  src.resync = FXD_RESYNC_T();
}

int fxd_read_group(PB_ENTRY_T* entry) {
  src.position = src.group_scan;
  int result = 1;
  while (src.counter <= src.count) {
    int id = fxd_read_record(entry);
    if (id == 0) break;
    if (id == ID_ENTRY) ++src.counter;
    if (id == ID_GROUP) {
      ++src.counter;
      src.member_chain = src.group_first_tag;
      src.members = 0;
      result = 0;
      break;
    }
  }
  src.group_scan = src.position;
  return result;
}

void fxd_start_members() {}

int fxd_read_member(const PB_ENTRY_T*, PB_ENTRY_T* entry) {
  if (src.member_chain == 0) return 1;
  if (src.members >= MAX_MEMBERS) {
    say("Too many members in Telvo group.\n\n");
    return 1;
  }
  // Members lie anywhere in the file: reading them leaves the group search where it was.
  FXD_RESYNC_T kept = src.resync;
  int result = 1;
  src.position = src.member_chain;
  if (fxd_read_record(entry) != ID_TAG) {
    say("Wrong record type. Telvo group tag record expected.\n\n");
  } else {
    src.member_chain = src.tag_next;
    src.position = src.tag_entry;
    if (fxd_read_record(entry) != ID_ENTRY) {
      say("Invalid Telvo entry record.\n\n");
    } else {
      ++src.members;
      result = 0;
    }
  }
  src.resync = kept;
  if (result) src.member_chain = 0;
  return result;
}

// Every writing operation refuses: the fax directory is only read.
void refuse() { say("Importing into .FXD files is not supported.\n"); }
int fxd_open_dest(const char*) { return refuse(), 1; }
void fxd_close_dest() { refuse(); }
int fxd_write_individual(PB_ENTRY_T*) { return refuse(), 1; }
int fxd_write_group(PB_ENTRY_T*, const PB_ENTRY_T*) { return refuse(), 1; }
int fxd_end_group(PB_ENTRY_T*) { return 0; }
int fxd_add_member(PB_ENTRY_T*, const PB_ENTRY_T*) { return refuse(), 1; }
void fxd_write_fields(int, FIELD_NAMES_T) { refuse(); }

}  // namespace

const FORMAT_DRIVER_T fxd_driver = {
    fxd_open_source,       fxd_open_dest,       fxd_close_source,     fxd_close_dest,
    fxd_start_individuals, fxd_read_individual, fxd_write_individual, fxd_start_groups,
    fxd_read_group,        fxd_write_group,     fxd_end_group,        fxd_start_members,
    fxd_read_member,       fxd_add_member,      fxd_read_fields,      fxd_write_fields,
};

}  // namespace qx::dc
