// Command group 12, the file list (768 to 778): reading filelist.cfg entries and their names,
// the changed byte and the record status of a file, emptying a file, and writing an entry.
// The entry being read or built is this group's own 128-byte buffer, filled by 768 and 769
// and by every open with the entry it read, so that keys and error texts never reach it.
#include <cstring>
#include <iterator>

#include "lib/errstat.h"
#include "lib/isam/dbfile.h"
#include "lib/isam/empty.h"
#include "lib/isam/fdef.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/record.h"
#include "runtime/dbcmd/dbcmd.h"
#include "runtime/interp.h"
#include "runtime/operand.h"

namespace qx {

namespace {

constexpr size_t ROOT_MAX = 40, DISPLAY_MAX = 32, LOGICAL_SET_MAX = 10;

uint8_t filelist_entry[FILELIST_ENTRY_SIZE] = {};

// The name in the entry's field at `offset`: it ends at its zero byte or the field's end.
void store_name(const uint8_t* descriptor, size_t offset, size_t size) {
  const char* name = reinterpret_cast<const char*>(filelist_entry + offset);
  set_valstr(name, strnlen(name, size));
  store_operand(descriptor, VT_STRING);
}

// The operand's text, cut to `max` characters, and one zero byte written over the entry's
// field at `offset` as it stands.
void put_name(const uint8_t* descriptor, size_t offset, size_t max) {
  load_operand_as(descriptor, VT_STRING);
  size_t n = strnlen(valstr, valstr_length);
  if (n > max) n = max;
  std::memcpy(filelist_entry + offset, valstr, n);
  filelist_entry[offset + n] = 0;
}

// Reads entry n into the buffer; an entry past the end (or a number outside 0..255) is all
// zero and makes n 0.
int64_t read_entry(int64_t n) {
  if (n < 0 || n > MAX_FILES || read_filelist_record(int(n), filelist_entry) != 0) {
    std::memset(filelist_entry, 0, FILELIST_ENTRY_SIZE);
    return 0;
  }
  return n;
}

void report_entry(int64_t n) {
  if (n > 0) {
    store_name(cmdregs.op1, FL_DISPLAY, FL_DISPLAY_SIZE);
    store_name(cmdregs.op2, FL_LOGICAL, FL_LOGICAL_SIZE);
  }
  intvar[IV_CURRENT_FILE] = int32_t(n);
  indicator[IND_FAILED] = (n == 0 || filelist_entry[FL_LOGICAL] == 0) ? 1 : 0;
}

// 768: entry n = variable 15.
void read_entry_names() { report_entry(read_entry(intvar[IV_CURRENT_FILE])); }

// 769: the next entry after n that has a root name.
void read_next_entry_names() {
  int64_t n = intvar[IV_CURRENT_FILE];
  if (n < 0) {
    report_entry(read_entry(-1));
    return;
  }
  do {
    n = read_entry(n + 1);
  } while (n != 0 && filelist_entry[FL_ROOT] == 0);
  report_entry(n);
}

void entry_root_names() {
  store_name(cmdregs.op1, FL_ROOT, FL_ROOT_SIZE);
  store_name(cmdregs.op2, FL_LOGICAL, FL_LOGICAL_SIZE);
}

void changed_byte() {
  decode_operand(cmdregs.op1);
  indicator[IND_COUNTER] = record_changed(decoded.file) ? 1 : 0;
}

void status_of_record() {
  decode_operand(cmdregs.op1);
  acc.integer = record_status(decoded.file);
  store_operand(cmdregs.op2, VT_INTEGER);
}

// 776: file 0 is variable 15.
void empty_file() {
  load_operand_as(cmdregs.op1, VT_INTEGER);
  int32_t n = acc.integer ? acc.integer : intvar[IV_CURRENT_FILE];
  db_empty(n < 0 || n > MAX_FILES ? 0 : int(n));
}

void set_logical_name() { put_name(cmdregs.op1, FL_LOGICAL, LOGICAL_SET_MAX); }

// 778: the entry as entry n = variable 15, the entries before it made to exist.
void write_entry() {
  int32_t n = intvar[IV_CURRENT_FILE];
  if (n < 0 || n > MAX_FILES) {
    set_error(72);
    return;
  }
  put_name(cmdregs.op1, FL_ROOT, ROOT_MAX);
  put_name(cmdregs.op2, FL_DISPLAY, DISPLAY_MAX);
  if (error_pending()) return;
  if (n >= 2 && !extend_filelist(n - 1)) return;
  DBFILE_T list;
  if (dbfile_open(&list, "filelist.cfg") != 0 || list.read_only ||
      dbfile_write_at(&list, filelist_entry, FILELIST_ENTRY_SIZE,
                      uint32_t(n) * FILELIST_ENTRY_SIZE) != 0)
    set_error(75);
  dbfile_close(&list);
}

void nothing() {}

using FILELIST_HANDLER = void (*)();

const FILELIST_HANDLER filelist_commands[] = {
    read_entry_names,       // 768 entry n: display and logical name
    read_next_entry_names,  // 769 the next entry with a root name
    entry_root_names,       // 770 root and logical name of the entry read
    changed_byte,           // 771 indicator 122 = the file's changed byte
    status_of_record,       // 772 record status 0..4
    nothing,                // 773
    nothing,                // 774
    nothing,                // 775 (no command)
    empty_file,             // 776 empty the file
    set_logical_name,       // 777 the entry's logical name
    write_entry,            // 778 write the entry as entry n
};

}  // namespace

void exec_filelist_command() {
  size_t i = size_t(cmdregs.command) - 768;
  if (i < std::size(filelist_commands)) filelist_commands[i]();
}

void remember_filelist_entry(const uint8_t* entry) {
  std::memcpy(filelist_entry, entry, FILELIST_ENTRY_SIZE);
}

}  // namespace qx
