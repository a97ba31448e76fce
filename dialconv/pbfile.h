// The KTF phone-book file (.PB): a 4160-byte header with a table of 1000 record slots, then
// variable-length records of individuals and groups. This small record library creates and
// opens such files, reads, writes and adds records, and links members into groups.
#pragma once
#include <cstdint>

#include "dialconv/dialconv.h"

namespace qx::dc {

constexpr int PB_SLOTS = 1000;
constexpr int PB_HEADER_SIZE = 4160;
constexpr int PB_FIXED_SIZE = 87;
constexpr uint16_t PB_SIGNATURE = 0xBB1A;

// Library results. 0 success, 1-6 the file's own refusals, 7-8 refusals of damaged or
// overfull records, -1 a read, write or seek that failed (its system error is noted for
// report_error).
enum PB_RESULT {
  PB_IO_ERROR = -1,
  PB_OK = 0,
  PB_BAD_SLOT = 1,      // "Invalid record number"
  PB_BAD_NAME = 2,      // "Name cannot be blank (or is too long)"
  PB_NAME_EXISTS = 3,   // "Name already exists in phonebook"
  PB_BAD_FAX = 4,       // "Invalid telephone number"
  PB_BAD_UPDATE = 5,    // "Invalid update request"
  PB_FULL = 6,          // "Phone book file is full"
  PB_DAMAGED = 7,       // a record whose lengths, counts or strings do not fit its fields
  PB_LINKS_FULL = 8,    // a link list that already holds 1000 links
};

// The header as kept in memory while the file is open.
struct PB_HEADER_T {
  uint8_t major = 1, minor = 11;
  uint16_t records = 0;      // records in use
  uint16_t unused = 0;       // bytes of records that were moved or shortened
  uint16_t field_count = 0;  // user field count 0..10
  FIELD_NAMES_T names = {};
  uint32_t slots[PB_SLOTS] = {};  // file offsets; 0 = free slot
};

// The text of a library result: a code outside the table gives the text of 0.
const char* pb_error_text(int code);

// Writes a new phone book: signature, version 1.11, no records, the user fields "Voice Phone"
// and "Comment". 0 on success; 1 when the file cannot be created (also when it exists) or the
// header is not written whole (the system error is noted).
int pb_create_file(const char* path);

// Opens a phone book for reading and writing and reads its header into `header`. Returns the
// handle, -1 when the file cannot be opened or read (system error noted), or -2 when it is no
// phone book: wrong signature, short header, or counts and names that do not fit their fields.
// A write-protected file opens for reading only; then *read_only (may be null) is set to 1.
int pb_open_file(const char* path, PB_HEADER_T* header, int* read_only = nullptr);

// Closes a handle from pb_open_file.
void pb_close_file(int handle);

// Reads the 87-byte fixed part of `slot` into `entry` (cleared first). PB_BAD_SLOT for a slot
// >= 1000 or a free slot, PB_DAMAGED when the record lies inside the header or its name, fax
// number, link count or length do not fit, -1 on a failed read.
int pb_read_fixed(int handle, const PB_HEADER_T& header, PB_ENTRY_T* entry, int slot);

// Reads the whole record of `slot` into `entry` (cleared first): the fixed part, an
// individual's user values (as many as the header holds) and the links. Codes as
// pb_read_fixed; PB_DAMAGED also when the values and links do not fill the record exactly.
int pb_read_record(int handle, const PB_HEADER_T& header, PB_ENTRY_T* entry, int slot);

// Writes `entry` as the record of `slot`: its length is computed (user values longer than 59
// characters are cut in the entry), a record that grew moves to the end of the file, one that
// did not stays in place, and the unused-bytes counter and the slot table follow. 0, a code of
// pb_read_fixed for a damaged old record, or -1. REQUIRES: slot < 1000, link count <= 1000.
int pb_write_record(int handle, PB_HEADER_T* header, PB_ENTRY_T* entry, int slot);

// 0 when `name` may be added; PB_BAD_NAME unless it has 1..31 characters not all blanks;
// PB_NAME_EXISTS when a record holds it (case-insensitively); a read code otherwise.
int pb_check_name(int handle, const PB_HEADER_T& header, const char* name);

// Adds `entry` in the first free slot (entry->slot is set): PB_BAD_FAX for an individual
// whose fax number has 47 or more characters, the codes of pb_check_name, PB_FULL with no
// free slot, or those of pb_write_record; the record count is written back (-1 on failure).
int pb_add_record(int handle, PB_HEADER_T* header, PB_ENTRY_T* entry);

// Finds the record whose name equals `name` case-insensitively: 0 with *slot set, PB_BAD_SLOT
// when none does, or a read code.
int pb_find_name(int handle, const PB_HEADER_T& header, const char* name, int* slot);

// Links individual `member` into group `group` (both link lists) and recomputes the group's
// hdw from its members. 0 (also when already linked), PB_BAD_UPDATE when the kinds are wrong,
// PB_LINKS_FULL when a list that must grow holds 1000 links (nothing written), a read code,
// or a code of pb_write_record.
int pb_add_member(int handle, PB_HEADER_T* header, int group, int member);

}  // namespace qx::dc
