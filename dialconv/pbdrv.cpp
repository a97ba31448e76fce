// The format driver of the KTF phone book (format 0): reads individuals, groups and members
// slot by slot, and writes them through the record library, linking members by name.
#include <cerrno>
#include <cstring>
#include <string>

#include "dialconv/dcmsg.h"
#include "dialconv/dctext.h"
#include "dialconv/dialconv.h"
#include "dialconv/pbfile.h"
#include "platform/files.h"

namespace qx::dc {

namespace {

// Keeps one open phone book per direction: the read operations work on src, the write operations
// on dst, each with its own handle and in-memory header. Individuals and groups are found by
// walking the slot table with one shared counter, so one pass must end before the other starts.
// Members have their own counter, so they can be read between two groups. On the writing side the
// field names come first, then individuals, then groups with their members, since a member is
// looked up among the records already in the destination.
struct PB_SIDE_T {
  int handle = -1;
  PB_HEADER_T header;
  std::string path;
  int slot = 0;    // next slot to look at (individuals, groups)
  int member = 0;  // next link of the current group
};

PB_SIDE_T src, dst;

// Shows the library result `code` of the file `side`: the system error report for -1, else
// the code's text.
void show_code(const PB_SIDE_T& side, int code) {
  if (code == PB_IO_ERROR)
    report_error(side.path.c_str());
  else
    say("%s\n", pb_error_text(code));
}

int pb_open_source(const char* path) {
  verbose("Opening file %s\n", path);
  src.path = path;
  src.handle = pb_open_file(path, &src.header);
  // Here pb_open_file has already closed the file, so only the handle is reset and no system error
  // is shown.
  if (src.handle == -2) {
    say("Invalid phone book file header.  File %s.\n", path);
    src.handle = -1;
    return 1;
  }
  if (src.handle < 0) {
    report_error(path);
    return 1;
  }
  return 0;
}

void pb_close_source() {
  pb_close_file(src.handle);
  src.handle = -1;
}

// Serves as both start_individuals and start_groups in the driver table, as both passes scan from
// slot 0.
void pb_start_pass() { src.slot = 0; }

// The next record of `kind` from the source, from the slot counter on.
int read_kind(PB_ENTRY_T* entry, int kind) {
  for (; src.slot < PB_SLOTS; ++src.slot) {
    if (src.header.slots[src.slot] == 0) continue;
    int rc = pb_read_record(src.handle, src.header, entry, src.slot);
    if (rc) {
      show_code(src, rc);
      // Puts the counter at the end, so a record that cannot be read ends the whole pass and later
      // calls return 1 at once.
      src.slot = PB_SLOTS;
      return 1;
    }
    if (entry->kind == kind) {
      // The return skips the loop's own increment; without this step the next call would deliver
      // the same record again.
      ++src.slot;
      return 0;
    }
  }
  return 1;
}

int pb_read_individual(PB_ENTRY_T* entry) { return read_kind(entry, KIND_INDIVIDUAL); }
int pb_read_group(PB_ENTRY_T* entry) { return read_kind(entry, KIND_GROUP); }

void pb_start_members() { src.member = 0; }

// Links are slot numbers of the source file. One that names an empty slot or a damaged record is
// reported and ends this group's member list.
int pb_read_member(const PB_ENTRY_T* group, PB_ENTRY_T* entry) {
  if (src.member >= group->link_count) return 1;
  int rc = pb_read_record(src.handle, src.header, entry, group->links[src.member]);
  ++src.member;
  if (rc) {
    show_code(src, rc);
    src.member = group->link_count;
    return 1;
  }
  return 0;
}

int pb_read_fields(FIELD_NAMES_T names) {
  std::memcpy(names, src.header.names, sizeof src.header.names);
  return src.header.field_count;
}

int pb_open_dest(const char* path) {
  dst.path = path;
  if (append_flag) {
    verbose("Opening file %s\n", path);
    // Only a missing file is created anew: anything else that is there must be a phone book,
    // and is never deleted to make one.
    if (plat::file_ops().kind(path) != plat::KIND_NONE) {
      int read_only = 0;
      dst.handle = pb_open_file(path, &dst.header, &read_only);
      if (dst.handle >= 0 && !read_only) return 0;
      if (dst.handle >= 0) {  // write-protected: opened for reading only
        pb_close_file(dst.handle);
        note_system_error(-EACCES);
      }
      if (dst.handle == -2) {
        say("Invalid phone book file header.  File %s.\n", path);
      } else {
        report_error(path);
      }
      dst.handle = -1;
      return 1;
    }
    // From here the file counts as new, so pb_write_fields may replace its default field names.
    append_flag = false;
  }
  verbose("Creating file %s\n", path);
  // A write-protected file is not deleted, as DOS refuses to delete it.
  int read_only = 0;
  int h = plat::file_ops().open(path, plat::OPEN_READ_WRITE, &read_only);
  if (h >= 0) plat::file_ops().close(h);
  if (h >= 0 && read_only) {
    note_system_error(-EACCES);
    report_error(path);
    return 1;
  }
  // The result is not looked at: pb_create_file opens exclusively, so a file that is still there
  // makes the creation fail and be reported.
  plat::file_ops().unlink(path);
  if (pb_create_file(path) != 0) {
    report_error(path);
    return 1;
  }
  // pb_create_file closes what it made; opening it again loads the header, with its two default
  // fields, into dst.header.
  dst.handle = pb_open_file(path, &dst.header);
  if (dst.handle < 0) {
    report_error(path);
    dst.handle = -1;
    return 1;
  }
  return 0;
}

void pb_close_dest() {
  pb_close_file(dst.handle);
  dst.handle = -1;
}

// Must run before the first individual is written, because pb_write_record stores as many user
// values as the header's field count says. An appended file keeps its own fields, and names
// differing only in case count as equal.
void pb_write_fields(int count, FIELD_NAMES_T names) {
  if (append_flag) return;
  PB_HEADER_T& h = dst.header;
  bool differ = h.field_count != count;
  for (int i = 0; !differ && i < count; ++i) differ = !equal_nocase(h.names[i], names[i]);
  if (!differ) return;
  h.field_count = uint16_t(count);
  std::memset(h.names, 0, sizeof h.names);
  for (int i = 0; i < count; ++i) copy_cut(h.names[i], names[i], FIELD_NAME_SIZE - 1);
  // Two bytes of count and ten names of 15 bytes make 152; written at offset 8 they end at 160,
  // where the slot table begins.
  uint8_t b[152];
  b[0] = uint8_t(count);
  b[1] = uint8_t(count >> 8);
  std::memcpy(b + 2, h.names, sizeof h.names);
  int64_t rc = plat::file_ops().write_at(dst.handle, b, sizeof b, 8);
  if (rc != int64_t(sizeof b)) {
    note_system_error(rc, true);
    report_error(dst.path.c_str());
  }
}

int pb_write_individual(PB_ENTRY_T* entry) {
  verbose("Adding individual %s\n", entry->name);
  int rc = pb_add_record(dst.handle, &dst.header, entry);
  if (rc == PB_OK) return 0;
  if (rc == PB_IO_ERROR) {
    report_error(dst.path.c_str());
    return 1;
  }
  say("%s-%s\n", pb_error_text(rc), entry->name);
  // A bad or duplicate name or a bad fax number loses only this individual and the conversion goes
  // on; other codes, such as a full file, stop it.
  return rc == PB_BAD_NAME || rc == PB_NAME_EXISTS || rc == PB_BAD_FAX ? 0 : 1;
}

// Slot and links are not copied, since the source's slot numbers mean nothing in the destination.
// The group is stored without members, and pb_add_record leaves its new slot in work for
// pb_add_member_by_name.
int pb_write_group(PB_ENTRY_T* work, const PB_ENTRY_T* group) {
  std::memset(work, 0, sizeof *work);
  work->kind = group->kind;
  work->hdw = group->hdw;
  std::memcpy(work->name, group->name, NAME_SIZE);
  std::memcpy(work->fax, group->fax, FAX_SIZE);
  verbose("Adding group %s\n", work->name);
  int rc = pb_check_name(dst.handle, dst.header, work->name);
  if (rc == PB_OK) rc = pb_add_record(dst.handle, &dst.header, work);
  if (rc == PB_IO_ERROR)
    report_error(dst.path.c_str());
  else if (rc > 0)
    say("%s-%s\n", pb_error_text(rc), work->name);
  return rc;
}

// Nothing is left to flush, as each member is written to the file when it is added.
int pb_end_group(PB_ENTRY_T*) { return 0; }

int pb_add_member_by_name(PB_ENTRY_T* work, const PB_ENTRY_T* member) {
  verbose("Adding individual %s to group %s\n", member->name, work->name);
  int slot = 0;
  // The search ignores case and takes the lowest matching slot of either kind. If that is a group,
  // pb_add_member refuses it and the conversion stops.
  int rc = pb_find_name(dst.handle, dst.header, member->name, &slot);
  if (rc == PB_BAD_SLOT) {
    say("Name '%s' is not found in the phonebook\n   -- Not added to group '%s'\n",
        member->name, work->name);
    return 0;
  }
  if (rc == PB_OK) {
    rc = pb_add_member(dst.handle, &dst.header, work->slot, slot);
    // pb_add_member changes its own copies of the records, so work is read again to pick up the
    // new link and hardware code.
    if (rc == PB_OK) rc = pb_read_record(dst.handle, dst.header, work, work->slot);
  }
  if (rc == PB_OK) return 0;
  if (rc == PB_IO_ERROR)
    report_error(dst.path.c_str());
  else
    say("%s-%s-%s\n", pb_error_text(rc), work->name, member->name);
  return 1;
}

}  // namespace

// The initialisers are positional and must follow the member order of FORMAT_DRIVER_T.
const FORMAT_DRIVER_T pb_driver = {
    pb_open_source,      pb_open_dest,     pb_close_source, pb_close_dest,
    pb_start_pass,       pb_read_individual, pb_write_individual, pb_start_pass,
    pb_read_group,       pb_write_group,   pb_end_group,    pb_start_members,
    pb_read_member,      pb_add_member_by_name,    pb_read_fields,  pb_write_fields,
};

}  // namespace qx::dc
