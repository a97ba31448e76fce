// The engine's meeting points with pieces that other modules of the engine and the library
// fill: the record store of compressed files, the record buffer, the locks, the multi-user
// state, the free-memory figure and the key buffer. Each function here does the least its
// caller's step needs until its own module takes it over (the module then removes it here).
#pragma once
#include <cstdint>

namespace qx {

struct FCB_T;
struct ICB_T;

// The shared 260-byte key buffer `keyp` of the start-up (allocated here when a program uses
// the engine before the start-up ran). Never null: the internal-error stop when no memory.
uint8_t* isam_keyp();

// 1 when the settings ask for new index files to get their full size at once.
bool index_preextend_on();

// Free memory as the heap estimates it (at most 32767), used to choose the kept index levels.
int isam_free_memory();

// Multi-user mode: while on, locks are taken and cached index blocks are not trusted.
bool multiuser_on();
// Switches multi-user mode (the locking module's set-up; tests).
void set_multiuser(bool on);
// 1 while this program holds the lock-all lock.
bool lock_all_held();

// Index locks taken by btree_access around one operation: the reader byte for searches, the
// writer region for inserts and deletes. Nothing while multi-user mode is off.
void index_read_lock(ICB_T* icb);
void index_read_unlock(ICB_T* icb);
void index_write_lock(ICB_T* icb);
void index_write_unlock(ICB_T* icb);

// Opens the compressed-record store of file `f` (root name f->root): nothing for compression
// 0; else the .VLD (error 85 when it cannot be opened) and the code table of compression 2
// and 3 (error 85 when the custom table cannot be read). Returns 1 on failure, else 0.
int open_record_store(FCB_T* f);

// Closes and frees the .VLD and a custom code table. Error 80 when the close fails.
void close_record_store(FCB_T* f);

// Fills the record buffer as a cleared record: blanks, N and D fields a positive zero, T and
// B fields zeros; no record current or active, every key due.
void clear_record_buffer(FCB_T* f);

// Reads record 1 into the buffer of a one-record file right after its open.
void read_single_record(FCB_T* f);

// Finishes a record whose keys were removed by a field change and not saved (error 82).
void finish_pending_keys(FCB_T* f);

}  // namespace qx
