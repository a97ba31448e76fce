// The file pool: every file the database programs open is a pooled-file record on one list.
// When the process runs out of descriptors, the least recently used file that holds no pin is
// closed and reopened by its stored name and mode on its next use. On top: the opening of a
// name along the QXPATH search list, and reads and writes by 128-byte unit or byte offset
// with a 0/255 status.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// Names composed at run time (a search-path directory and a file name) may be as long as
// Linux allows.
constexpr size_t POOL_NAME_SIZE = 4096;

struct POOLED_FILE_T {
  char name[POOL_NAME_SIZE];  // full name as opened (directory and name, as spelt)
  int handle;                 // file-table handle, -1 while not open
  uint32_t stamp;             // LRU stamp; 0 = not open
  uint8_t pin;                // non-zero: never closed by the pool (locks, open channels)
  uint8_t read_only;          // a read-write open fell back to reading only
  uint8_t in_list;            // linked on the pool list
  unsigned mode;              // open flags (platform OPEN_*) used to reopen it
  POOLED_FILE_T* next;
};

// The DOS sharing bits that every open along the search list passes: deny none and not
// inherited by default; deny write (20h) makes a read-write open exclude other programs'
// writers (and fail while one has the file open for writing).
constexpr uint16_t SHARE_DENY_NONE = 0xC0;
constexpr uint16_t SHARE_DENY_WRITE = 0x20;
extern uint16_t file_share_mode;

// The pool's state.
extern POOLED_FILE_T* file_pool_head;
extern uint32_t file_pool_counter;   // the LRU counter
extern uint8_t file_pool_status;     // the last status (0 or 255)
extern uint8_t file_pool_detach_flag;  // per-open flag of the callers (create along the path)
extern uint32_t file_lock_offset;    // random offset of the engine's index locks

// Empties the pool list, counter 0, a new random index-lock offset.
void file_pool_init();

// Zeroes the record (not open, handle -1) and copies the name (cut to the record's size).
void file_pool_init_record(POOLED_FILE_T* record, const char* name);

// Zeroes the record, checks the name (its last component by the DOS file-name rules, the
// whole by the record's size), removes a leading at-sign and the character after it,
// stores it as spelt. 1 when valid, else 0 (the record stays zeroed).
int set_file_block_name(POOLED_FILE_T* record, const char* name);

// The name (up to its first blank) into *name_out and the directories it is tried in: the
// QXPATH list for a bare name, the single empty directory for a name with a drive or a
// directory; a trailing ":" (a device such as "PRN:") is cut and the empty directory used;
// "@:" at the end is cut and the QXPATH list used.
void search_list_for_name(const char* name, std::string* name_out, std::vector<std::string>* dirs);

// Opens the name along its search list with `mode` (platform OPEN_* flags). Success: status 0,
// the record holds the full name and is on the pool list. Failure: status 255. When no
// descriptor is left, the least recently used unpinned file is closed and the open retried;
// with none to close the open fails (error 7). A refused read-write open of an existing file
// falls back to reading only (record->read_only = 1).
void open_on_path(POOLED_FILE_T* record, const char* name, uint8_t* status, unsigned mode);

// open_on_path with the default open mode.
void open_file(POOLED_FILE_T* record, const char* name, uint8_t* status);

// A nested change of the default open mode (one saved value, a depth counter).
void push_open_mode(unsigned mode);
void pop_open_mode();
unsigned default_open_mode();

// Creates (or truncates) the file read-write: along the path when the detach flag is set,
// else at the name as given.
void file_create(POOLED_FILE_T* record, const char* name, uint8_t* status);

// open_file, and file_create when that fails.
void file_open_or_create(POOLED_FILE_T* record, const char* name, uint8_t* status);

// Deletes the name in the first directory of its search list; status 0 or 255.
void delete_on_path(const char* name, uint8_t* status);

// Closes the file (file_pool_close); status 255 when the close failed, else 0.
void file_close(POOLED_FILE_T* record, uint8_t* status);

// Links a just-opened record at the head of the list, stamps it and clears its pin.
void file_pool_register(POOLED_FILE_T* record, int handle);

// Makes the record usable: an open one is stamped, a closed one reopened by its stored name
// and mode (pin kept). Result the status (0 or 255); on failure the name goes to the error
// detail text.
uint8_t file_pool_attach(POOLED_FILE_T* record);

int file_pool_is_open(const POOLED_FILE_T* record);
void file_pool_touch(POOLED_FILE_T* record);

// Closes the least recently used unpinned file. 1 when one was closed; 0 and error 7 when
// there is none.
int file_pool_close_lru();

// Closes the file and unlinks it; 0, or 255 when the close failed. A record that holds a
// standard descriptor (0..2) is a fatal stop.
uint8_t file_pool_close(POOLED_FILE_T* record);

// Removes the record from the list; error 80 (name as detail) when it is not on it.
void file_pool_unlink(POOLED_FILE_T* record);

// Closes every pooled file (flag 1) or every unpinned one (flag 0).
void file_pool_close_all(int flag);

// Copies the record to a new place and relinks the list to the copy.
void file_pool_move(POOLED_FILE_T* old_record, POOLED_FILE_T* new_record);

// Stores the pin; a non-zero pin first reopens a closed file.
void file_pool_pin(POOLED_FILE_T* record, uint8_t value);

// With the commit option on (bit 7 of terminal record byte 98) and the file open: its data
// written through to the disk (no descriptor is needed for it).
void file_flush(POOLED_FILE_T* record);

// n units of 128 bytes at byte offset unit * 128. Status 0 when all were transferred, else
// 255. The reads return the bytes read.
size_t file_read_recs(POOLED_FILE_T* record, void* buffer, uint8_t* status, size_t n, uint32_t unit);
size_t file_write_recs(POOLED_FILE_T* record, const void* buffer, uint8_t* status, size_t n,
                       uint32_t unit);
size_t file_read_recs16(POOLED_FILE_T* record, void* buffer, uint8_t* status, size_t n, uint16_t unit);
size_t file_write_recs16(POOLED_FILE_T* record, const void* buffer, uint8_t* status, size_t n,
                         uint16_t unit);

// n bytes at a byte offset; status as above. The read returns the bytes read, the write the
// bytes written.
size_t file_read_at(POOLED_FILE_T* record, void* buffer, uint8_t* status, size_t n, int64_t offset);
size_t file_write_at(POOLED_FILE_T* record, const void* buffer, uint8_t* status, size_t n,
                     int64_t offset);

// The file's size, or -1 (status 255) when it cannot be had.
int64_t file_size(POOLED_FILE_T* record, uint8_t* status);

// Sets the file's size; status 0 or 255.
void file_truncate(POOLED_FILE_T* record, int64_t length, uint8_t* status);

}  // namespace qx
