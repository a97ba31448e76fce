// QXMAINT's work model of file definitions: per file number a work record (the three names of
// its filelist.cfg entry and its field names), a status word, and the engine's control block
// as its definition record; the operations every screen of the tool reads and changes them by.
#pragma once
#include <cstdint>
#include <string>

#include "lib/isam/fcb.h"

namespace qx {

constexpr int DD_TABLE_SIZE = 256;
constexpr int DD_LIST_FILES = 250;      // file numbers the file list shows and loads
constexpr int DD_NAME_SIZE = 16;        // a field name of at most 15 characters and its zero
constexpr int DD_MAX_INDEX = 16;        // indexes the tool deletes, lists and changes

// File reference {file number, field or index number}.
struct FILE_REF_T {
  uint8_t file = 0;
  uint8_t item = 0;
};
inline FILE_REF_T file_ref(int n, int item = 0) { return {uint8_t(n), uint8_t(item)}; }

// The work record of one file.
struct DD_WORK_T {
  std::string lpszRootName;
  std::string lpszDisplayName;
  std::string lpszVornName;
  char* field_names = nullptr;       // names_loaded x 16 bytes
  uint16_t names_loaded = 0;
  uint8_t reserved = 0;
  uint16_t field_map[256] = {};
  uint16_t indexes_to_create = 0;
  uint16_t index_files_to_delete = 0;
};

extern DD_WORK_T* lpDDFiles[DD_TABLE_SIZE];
extern uint32_t dd_status[DD_TABLE_SIZE];
extern uint32_t dd_global_status;

// Status bits.
enum : int {
  ST_ANY_CHANGE = 0,   // the 1-3 group
  ST_CHANGED = 1,
  ST_ALLOCATED = 2,
  ST_GROUP3 = 3,
  ST_READ_ONLY = 4,
  ST_CUSTOM = 5,
  ST_LOADED = 6,
  ST_NO_RECORD = 10,   // pseudo-bit: no work record
  ST_NEW_TABLE = 12,
  ST_RESTRUCTURE = 14,
  ST_CHECKSUMS = 16,
};

// Index status types of GetIndexStatusBit / SetIndexStatusBit.
enum : int {
  IX_UNDEFINED = 0, IX_REBUILD = 1, IX_BATCH = 2, IX_NO_CASE = 3, IX_DESCENDING = 4,
  IX_CREATE = 5, IX_DELETE = 6,
};

// Tables and loading (error 10 on no memory; the load ends at the end of filelist.cfg).
int allocate_tables();
int load_all_entries();
void free_tables();
int read_filelist_work_entry(int n);
int write_filelist_entry(int n, const char* root, const char* display, const char* logical);
int remove_entry(int n);
DD_WORK_T* new_work_record(int n);
void drop_work_record(int n);
int next_free_number(FILE_REF_T ref);

// Definition records.
int allocate_definition(int n);
int open_definition(FILE_REF_T ref, bool exclusive);
void reset_status(int n);
int release_definition(FILE_REF_T ref);
int delete_file(const char* name);

// Names.
const char* root_name(FILE_REF_T ref);
const char* display_name(FILE_REF_T ref);
const char* logical_name(FILE_REF_T ref);
const char* field_name(FILE_REF_T ref);
void SetFileRootName(FILE_REF_T ref, const char* text);
void SetFileDisplayName(FILE_REF_T ref, const char* text);
void SetFileVornName(FILE_REF_T ref, const char* text);

// Definition values (0 with error 8194 for a file number outside 1..255).
FCB_T* definition_block(FILE_REF_T ref);
int def_field_count(FILE_REF_T ref);
uint32_t def_max_records(FILE_REF_T ref);
uint32_t def_records_in_use(FILE_REF_T ref);
int def_record_length(FILE_REF_T ref);
int def_reuse_deleted(FILE_REF_T ref);
int def_reread(FILE_REF_T ref);
int def_compression(FILE_REF_T ref);
int def_checksums(FILE_REF_T ref);
int def_format(FILE_REF_T ref);
void set_def_format(FILE_REF_T ref, int value);
std::string def_dat_path(FILE_REF_T ref);
int field_offset(FILE_REF_T ref);
int field_type_of(FILE_REF_T ref);
int field_decimals_of(FILE_REF_T ref);
int field_length_of(FILE_REF_T ref);
FILE_REF_T related_field(FILE_REF_T ref);
int relation_state(FILE_REF_T ref);
int main_index_of(FILE_REF_T ref);
FILE_REF_T make_field_reference(FILE_REF_T ref, int k);
int definition_record_length(FILE_REF_T ref);

// Indexes (1..16; error 8215 outside).
int GetIndexStatusBit(FILE_REF_T ref, int i, int segment, int type);
void SetIndexStatusBit(FILE_REF_T ref, int i, int segment, int type, int value);
int segment_count(FILE_REF_T ref, int i);
FILE_REF_T hfieldGetIndexSegment(FILE_REF_T ref, int i, int c);
int key_length(FILE_REF_T ref, int i);
int field_in_index(FILE_REF_T ref, int i);
int index_levels(int key_length, uint32_t capacity);

// Status.
bool test_status(FILE_REF_T ref, int b);
void set_status(FILE_REF_T ref, int b, bool value);
void mark_changed(int n);
int count_with_status(uint32_t mask);

// The "ERROR:" line of a misused operation on standard output, then exit code 0.
[[noreturn]] void work_model_stop(const char* line);

}  // namespace qx
