// Records of an open data file: where each lies in the .DAT (fixed slots, or pointer slots
// into the .VLD store), the record buffer's states, reading and writing by number, saving
// with index maintenance and roll-back, deleting, clearing, and refreshing after other users.
#pragma once
#include <cstdint>

namespace qx {

struct FCB_T;

// Index and chain pointers carry 3 bytes and finds start from FFFFFFh: the highest record
// number a file can hold. A new record beyond it is refused with error 81.
constexpr int32_t MAX_RECORD_NUMBER = 0xFFFFFE;

// Record states reported by record_status.
enum : int { RS_NONE = 0, RS_DELETED = 1, RS_KEYS_OUT = 2, RS_CHANGED = 3, RS_UNCHANGED = 4 };

// The 256-bit visited-file set of the relation walks (bit n = file n).
extern uint8_t visited_files[32];

// Byte offset in the .DAT of record n: its place (uncompressed) or its pointer slot.
uint32_t record_place(FCB_T* f, int32_t n);

// Reads the record whose number is the current record number into the buffer. Beyond the
// highest record the dynamic header is re-read under lock-all first; still beyond (or not
// above 0): error 42. Slot or record unreadable: error 4. Success: active, unchanged, no keys
// due, read under lock when lock-all is held. On failure no record is active.
bool read_record(FCB_T* f);

// Reads record n as it is stored into `out` (record-length bytes), leaving the buffer, the
// current record number and the buffer's state as they were. Errors as read_record's.
bool read_stored_record(FCB_T* f, int32_t n, uint8_t* out);

// Writes the buffer under lock-all: mode 1 as a new record (deleted chain head, else highest
// + 1), 0 as a rewrite of the current record, -1 at the current number as a new .VLD chunk
// without looking at the old slot. Errors: 81 number outside 1..highest (or beyond
// MAX_RECORD_NUMBER for a new one) or a slot that does not fit; 4 slot read/write; 6 data
// write; those of the coder and the .VLD store. Changed = failed, active = not failed.
bool write_record(FCB_T* f, int mode);

// Saves the buffer of file n (new record or change) with its keys; see the record layer's
// description for the roll-back. Nothing for an unchanged buffer.
bool db_save(int n);

// Deletes the current record of file n with all its keys. Errors 63, 71, 25, index errors.
bool db_delete(int n);

// Finishes pending keys, then clears the buffer of file n (blanks, zero numbers, empty texts).
bool db_clear(int n);

// Clears the buffer and its state without finishing pending keys: blanks, N and D fields a
// positive zero, T and B fields zeros; no record current or active, every key due.
void clear_record_buffer(FCB_T* f);

// Releases the current record's slot and counts it out (error 71 when none is active).
bool delete_record_data(FCB_T* f);

// Removes the old keys of the indexes that a change of field `field` touches (every index
// whose keys are not yet out when `field` is -1, as a delete does), remembering them as due.
// Nothing when no record is active. Error 4155 for a record not read under lock (multi-user,
// re-read check on, file without mode flag 0x01); key deletions that fail are reported after
// all were tried.
bool remove_changed_keys(FCB_T* f, int field);

// Gives the current record's slot back (deleted chain when re-use is on). Errors 4 and 6.
bool release_record_slot(FCB_T* f);

// A record active with keys due: re-read, saved again with its keys, buffer cleared, error 82.
// True when nothing was pending. (finish_pending_keys of the open and close is the same.)
bool finish_keys(FCB_T* f);
void finish_pending_keys(FCB_T* f);

// Reads record 1 of a one-record file right after its open.
void read_single_record(FCB_T* f);

// When the active record of file n is changed: re-read it under lock-all and save it, so that
// keys removed for the abandoned change go back.
bool reread_and_resave(int n);

// 0..4 as RS_*; 0 also for file number 0 or a file not open.
int record_status(int n);
int record_status_of(FCB_T* f);

// Every open file: index positions forgotten, header re-read in single-user mode, current
// records re-read (error 25 when one was deleted meanwhile).
bool refresh_all_files();

// In multi-user mode and with no error pending: lock-all (the caller unlocks) and refresh.
bool lock_and_refresh_files();

}  // namespace qx
