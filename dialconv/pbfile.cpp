// The KTF phone-book record library: header, fixed parts, whole records, adding records and
// linking members into groups. Every field is read and written little-endian, byte by byte,
// and every length, count and offset read from the file is checked before it is used.
#include "dialconv/pbfile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "dialconv/dcmsg.h"
#include "dialconv/dctext.h"
#include "lib/bytes.h"
#include "platform/files.h"

namespace qx::dc {

namespace {

using plat::file_ops;

// Header places.
constexpr int H_SIGNATURE = 0, H_MAJOR = 2, H_MINOR = 3, H_RECORDS = 4, H_UNUSED = 6,
              H_FIELD_COUNT = 8, H_NAMES = 10, H_SLOTS = 160;
// Record places.
constexpr int R_SLOT = 0, R_LINKS = 2, R_LENGTH = 4, R_KIND = 6, R_HDW = 7, R_NAME = 8, R_FAX = 40;

const char* const error_texts[] = {
    "Unknown error number",
    "Invalid record number",
    "Name cannot be blank (or is too long)",
    "Name already exists in phonebook",
    "Invalid telephone number",
    "Invalid update request",
    "Phone book file is full",
    "Damaged phone book record",
    "Link list is full",
};

bool has_nul(const uint8_t* p, size_t n) { return std::memchr(p, 0, n) != nullptr; }

// Writes `n` bytes at `offset`: 0, or -1 with the system error noted.
int write_bytes(int handle, const uint8_t* p, size_t n, int64_t offset) {
  int64_t rc = file_ops().write_at(handle, p, n, offset);
  if (rc == int64_t(n)) return 0;
  note_system_error(rc, true);
  return PB_IO_ERROR;
}

// Reads `n` bytes of a record at `offset`: 0; PB_DAMAGED when the file ends before the
// record does (its slot or length lies); -1 with the system error noted when the read fails.
int read_record_bytes(int handle, uint8_t* p, size_t n, int64_t offset) {
  int64_t rc = file_ops().read_at(handle, p, n, offset);
  if (rc == int64_t(n)) return 0;
  if (rc >= 0) return PB_DAMAGED;
  note_system_error(rc);
  return PB_IO_ERROR;
}

int write_word(int handle, int offset, uint16_t value) {
  uint8_t b[2];
  put_le16(b, value);
  return write_bytes(handle, b, 2, offset);
}

void encode_header(const PB_HEADER_T& h, uint8_t* b) {
  std::memset(b, 0, PB_HEADER_SIZE);
  put_le16(b + H_SIGNATURE, PB_SIGNATURE);
  b[H_MAJOR] = h.major;
  b[H_MINOR] = h.minor;
  put_le16(b + H_RECORDS, h.records);
  put_le16(b + H_UNUSED, h.unused);
  put_le16(b + H_FIELD_COUNT, h.field_count);
  std::memcpy(b + H_NAMES, h.names, sizeof h.names);
  for (int i = 0; i < PB_SLOTS; ++i) put_le32(b + H_SLOTS + 4 * i, h.slots[i]);
}

// The length of the user values of a record whose fixed part is `e`.
int value_bytes(const PB_ENTRY_T& e) {
  return int(e.length) - PB_FIXED_SIZE - 2 * int(e.link_count);
}

}  // namespace

const char* pb_error_text(int code) {
  if (code < 0 || code >= int(sizeof error_texts / sizeof error_texts[0])) code = 0;
  return error_texts[code];
}

int pb_create_file(const char* path) {
  PB_HEADER_T h;
  h.field_count = 2;
  std::strcpy(h.names[0], "Voice Phone");
  std::strcpy(h.names[1], "Comment");
  std::vector<uint8_t> b(PB_HEADER_SIZE);
  encode_header(h, b.data());
  int handle = file_ops().open(
      path, plat::OPEN_READ_WRITE | plat::OPEN_CREATE | plat::OPEN_EXCLUSIVE, nullptr);
  if (handle < 0) {
    note_system_error(handle);
    return 1;
  }
  int rc = write_bytes(handle, b.data(), b.size(), 0);
  file_ops().close(handle);
  return rc == 0 ? 0 : 1;
}

int pb_open_file(const char* path, PB_HEADER_T* header, int* read_only) {
  int handle = file_ops().open(path, plat::OPEN_READ_WRITE, read_only);
  if (handle < 0) {
    note_system_error(handle);
    return -1;
  }
  std::vector<uint8_t> b(PB_HEADER_SIZE);
  int64_t got = file_ops().read_at(handle, b.data(), b.size(), 0);
  if (got < 0) {
    note_system_error(got);
    file_ops().close(handle);
    return -1;
  }
  // The signature is looked at before anything else; a file without it is left untouched.
  bool ok = got == PB_HEADER_SIZE && get_le16(b.data() + H_SIGNATURE) == PB_SIGNATURE;
  if (ok) {
    PB_HEADER_T& h = *header;
    h.major = b[H_MAJOR];
    h.minor = b[H_MINOR];
    h.records = get_le16(b.data() + H_RECORDS);
    h.unused = get_le16(b.data() + H_UNUSED);
    h.field_count = get_le16(b.data() + H_FIELD_COUNT);
    std::memcpy(h.names, b.data() + H_NAMES, sizeof h.names);
    for (int i = 0; i < PB_SLOTS; ++i) h.slots[i] = get_le32(b.data() + H_SLOTS + 4 * i);
    ok = h.records <= PB_SLOTS && h.field_count <= MAX_USER_FIELDS;
    for (int i = 0; ok && i < MAX_USER_FIELDS; ++i)
      ok = has_nul(b.data() + H_NAMES + FIELD_NAME_SIZE * i, FIELD_NAME_SIZE);
  }
  if (!ok) {
    file_ops().close(handle);
    return -2;
  }
  return handle;
}

void pb_close_file(int handle) {
  if (handle >= 0) file_ops().close(handle);
}

int pb_read_fixed(int handle, const PB_HEADER_T& header, PB_ENTRY_T* entry, int slot) {
  std::memset(entry, 0, sizeof *entry);
  if (slot < 0 || slot >= PB_SLOTS || header.slots[slot] == 0) return PB_BAD_SLOT;
  if (header.slots[slot] < uint32_t(PB_HEADER_SIZE)) return PB_DAMAGED;
  uint8_t b[PB_FIXED_SIZE];
  if (int rc = read_record_bytes(handle, b, sizeof b, header.slots[slot]); rc) return rc;
  if (!has_nul(b + R_NAME, NAME_SIZE) || !has_nul(b + R_FAX, FAX_SIZE)) return PB_DAMAGED;
  entry->slot = get_le16(b + R_SLOT);
  entry->link_count = get_le16(b + R_LINKS);
  entry->length = get_le16(b + R_LENGTH);
  entry->kind = b[R_KIND];
  entry->hdw = b[R_HDW];
  std::memcpy(entry->name, b + R_NAME, NAME_SIZE);
  std::memcpy(entry->fax, b + R_FAX, FAX_SIZE);
  if (entry->link_count > MAX_LINKS) return PB_DAMAGED;
  // Only an individual carries user values, each at most 60 bytes with its NUL.
  int values = value_bytes(*entry);
  int most = entry->kind == KIND_INDIVIDUAL ? VALUE_SIZE * header.field_count : 0;
  if (values < 0 || values > most) return PB_DAMAGED;
  return PB_OK;
}

int pb_read_record(int handle, const PB_HEADER_T& header, PB_ENTRY_T* entry, int slot) {
  if (int rc = pb_read_fixed(handle, header, entry, slot); rc) return rc;
  size_t rest = size_t(entry->length) - PB_FIXED_SIZE;
  std::vector<uint8_t> b(rest);
  if (rest) {
    if (int rc = read_record_bytes(handle, b.data(), rest, int64_t(header.slots[slot]) + PB_FIXED_SIZE); rc)
      return rc;
  }
  size_t at = 0;
  size_t values_end = size_t(value_bytes(*entry));
  if (entry->kind == KIND_INDIVIDUAL) {
    for (int i = 0; i < header.field_count; ++i) {
      size_t room = values_end - at;
      if (room > size_t(VALUE_SIZE)) room = VALUE_SIZE;
      const void* nul = std::memchr(b.data() + at, 0, room);
      if (!nul) return PB_DAMAGED;
      size_t n = size_t(static_cast<const uint8_t*>(nul) - (b.data() + at));
      std::memcpy(entry->user[i], b.data() + at, n < VALUE_SIZE ? n : VALUE_SIZE - 1);
      at += n + 1;
    }
  }
  if (at != values_end) return PB_DAMAGED;
  for (int i = 0; i < entry->link_count; ++i) entry->links[i] = get_le16(b.data() + at + 2 * i);
  return PB_OK;
}

int pb_write_record(int handle, PB_HEADER_T* header, PB_ENTRY_T* entry, int slot) {
  entry->name[NAME_SIZE - 1] = 0;
  entry->fax[FAX_SIZE - 1] = 0;
  // 1. The record's length: fixed part, user values with their NULs, links.
  std::vector<uint8_t> b(PB_FIXED_SIZE);
  if (entry->kind == KIND_INDIVIDUAL) {
    for (int i = 0; i < header->field_count; ++i) {
      entry->user[i][VALUE_SIZE - 1] = 0;
      size_t n = std::strlen(entry->user[i]);
      b.insert(b.end(), entry->user[i], entry->user[i] + n + 1);
    }
  }
  for (int i = 0; i < entry->link_count; ++i) {
    uint8_t w[2];
    put_le16(w, entry->links[i]);
    b.insert(b.end(), w, w + 2);
  }
  entry->length = uint16_t(b.size());
  entry->slot = uint16_t(slot);

  // 2. A record that grew goes to the end of the file; one that did not stays where it is.
  int64_t offset = 0;
  if (header->slots[slot] != 0) {
    PB_ENTRY_T old;
    if (int rc = pb_read_fixed(handle, *header, &old, slot); rc) return rc;
    uint16_t unused = header->unused;
    if (old.length < entry->length) {
      unused = uint16_t(unused + old.length);
    } else {
      offset = header->slots[slot];
      unused = uint16_t(unused + (old.length - entry->length));
    }
    if (old.length != entry->length) {
      header->unused = unused;
      if (write_word(handle, H_UNUSED, unused)) return PB_IO_ERROR;
    }
  }
  if (offset == 0) {
    offset = file_ops().size(handle);
    if (offset < 0) {
      note_system_error(offset);
      return PB_IO_ERROR;
    }
    // Slot offsets are 32 bits wide.
    if (offset + int64_t(b.size()) > int64_t(UINT32_MAX)) {
      note_system_error(-EFBIG);
      return PB_IO_ERROR;
    }
  }

  // 3. The slot table follows the record.
  if (header->slots[slot] != uint32_t(offset)) {
    header->slots[slot] = uint32_t(offset);
    uint8_t w[4];
    put_le32(w, uint32_t(offset));
    if (write_bytes(handle, w, 4, H_SLOTS + 4 * slot)) return PB_IO_ERROR;
  }

  // 4. The record itself.
  put_le16(b.data() + R_SLOT, entry->slot);
  put_le16(b.data() + R_LINKS, entry->link_count);
  put_le16(b.data() + R_LENGTH, entry->length);
  b[R_KIND] = entry->kind;
  b[R_HDW] = entry->hdw;
  std::memcpy(b.data() + R_NAME, entry->name, NAME_SIZE);
  std::memcpy(b.data() + R_FAX, entry->fax, FAX_SIZE);
  return write_bytes(handle, b.data(), b.size(), offset);
}

int pb_check_name(int handle, const PB_HEADER_T& header, const char* name) {
  size_t n = strnlen(name, NAME_SIZE);
  bool blank = true;
  for (size_t i = 0; i < n; ++i) blank = blank && name[i] == ' ';
  if (n < 1 || n >= size_t(NAME_SIZE) || blank) return PB_BAD_NAME;
  int slot;
  int rc = pb_find_name(handle, header, name, &slot);
  if (rc == PB_OK) return PB_NAME_EXISTS;
  return rc == PB_BAD_SLOT ? PB_OK : rc;
}

int pb_find_name(int handle, const PB_HEADER_T& header, const char* name, int* slot) {
  PB_ENTRY_T e;
  for (int i = 0; i < PB_SLOTS; ++i) {
    if (header.slots[i] == 0) continue;
    if (int rc = pb_read_fixed(handle, header, &e, i); rc) return rc;
    if (equal_nocase(e.name, name)) {
      *slot = i;
      return PB_OK;
    }
  }
  return PB_BAD_SLOT;
}

int pb_add_record(int handle, PB_HEADER_T* header, PB_ENTRY_T* entry) {
  if (entry->kind == KIND_INDIVIDUAL && strnlen(entry->fax, FAX_SIZE) >= size_t(FAX_SIZE))
    return PB_BAD_FAX;
  if (int rc = pb_check_name(handle, *header, entry->name); rc) return rc;
  int slot = 0;
  while (slot < PB_SLOTS && header->slots[slot] != 0) ++slot;
  if (slot == PB_SLOTS) return PB_FULL;
  if (int rc = pb_write_record(handle, header, entry, slot); rc) return rc;
  header->records = uint16_t(header->records + 1);
  return write_word(handle, H_RECORDS, header->records);
}

int pb_add_member(int handle, PB_HEADER_T* header, int group, int member) {
  // 1. The group must be a group and the member an individual.
  PB_ENTRY_T g, m;
  if (int rc = pb_read_record(handle, *header, &g, group); rc) return rc;
  if (int rc = pb_read_record(handle, *header, &m, member); rc) return rc;
  if (g.kind != KIND_GROUP || m.kind != KIND_INDIVIDUAL) return PB_BAD_UPDATE;

  // 2. Already linked both ways: nothing to do.
  bool in_group = false, in_member = false;
  for (int i = 0; i < g.link_count; ++i) in_group = in_group || g.links[i] == member;
  for (int i = 0; i < m.link_count; ++i) in_member = in_member || m.links[i] == group;
  if (in_group && in_member) return PB_OK;
  // A list that must grow and is full refuses the link before anything is written.
  if ((!in_member && m.link_count >= MAX_LINKS) || (!in_group && g.link_count >= MAX_LINKS))
    return PB_LINKS_FULL;

  // 3. The individual learns its group.
  if (!in_member) {
    m.links[m.link_count++] = uint16_t(group);
    if (int rc = pb_write_record(handle, header, &m, member); rc) return rc;
  }
  // 4.
  if (in_group) return PB_OK;

  // 5. A member of another hardware code: the group takes its members' common code, or 0.
  if (m.hdw != g.hdw) {
    PB_ENTRY_T f;
    bool first = true;
    for (int i = 0; i < g.link_count; ++i) {
      int rc = pb_read_fixed(handle, *header, &f, g.links[i]);
      if (rc == PB_BAD_SLOT) continue;  // a member no longer present
      if (rc) return rc;
      if (first) {
        g.hdw = f.hdw;
        first = false;
      } else if (f.hdw != g.hdw) {
        g.hdw = 0;
        break;
      }
    }
  }

  // 6. The group learns its member.
  g.links[g.link_count++] = uint16_t(member);
  return pb_write_record(handle, header, &g, group);
}

}  // namespace qx::dc
