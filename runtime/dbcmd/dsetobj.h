// Data-set objects: the record each data set keeps beside its object (main file, indexes,
// options and state, its constraint set, the updated files, the records found and the lists
// of clients, servers and attached objects), the small lists they are made of, the register
// of every data set and the list of active ones, the pending notification reasons, and the
// guard that every data-set operation runs under.
#pragma once
#include <cstdint>

#include "runtime/dbcmd/constrn1.h"
#include "runtime/dbcmd/dslist.h"
#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;
struct DATA_SET_T;

// Options (byte).
enum : uint8_t {
  DSO_READ_ONLY = 0x01,   // no save, no delete
  DSO_NO_DELETE = 0x02,
  DSO_NO_RELATE = 0x04,   // parents are not positioned after a find (also the set's flag)
  DSO_UNCOUNTED = 0x08,   // set at creation: while clear, counts in its servers' counters
  DSO_CHANGED = 0x10,     // messages 100/101
  DSO_CONSTRAINT = 0x20,  // the constraint option of its set's orderings
  DSO_DISPLAY = 0x40,     // display state
  DSO_LINKED = 0x80,      // linked to a parent data set (351)
};
// State (byte).
enum : uint8_t {
  DSS_CREATING = 0x01,  // the save creates a new record
  DSS_DELETING = 0x02,
  DSS_ACTIVE = 0x04,
  DSS_STALE = 0x08,     // changed since the last refresh
  DSS_UP = 0x10,        // reached upwards (through a server link) in the current pass
  DSS_DOWN = 0x20,      // reached downwards (through a client link)
  DSS_VISITED = 0x40,   // visited in the current walk
  DSS_REBUILT = 0x80,   // the constraint set was rebuilt (345) and not yet checked (346)
};

// A client of a data set, and whether it counts in the data set's client counter.
struct DS_CLIENT_T {
  DATA_SET_T* data_set;
  uint8_t counted;
};
// An attached object, and whether it counts in the display count.
struct DS_ATTACHED_T {
  OBJECT_T* object;
  uint8_t counted;
};
// A record of an updated file at the last find.
struct DS_FOUND_T {
  uint16_t file;
  int32_t record;
};

struct DATA_SET_T {
  OBJECT_T* object = nullptr;     // null once the object is gone (freed after the operation)
  int16_t main_file = 0;          // 0 = none
  int16_t ordering_index = -1;    // -1 = none
  int16_t constraint_index = -1;  // -1 = none
  uint8_t options = 0;
  uint8_t state = 0;
  int16_t parent_file = 0;
  uint16_t display_count = 0;
  uint16_t client_counter = 0;
  CONSTRAINT_SET_T* set = nullptr;
  int32_t record = 0;             // main file's record when last found (0 = none)
  DS_LIST_T<uint16_t> updated;    // other files saved and cleared with the main file
  DS_LIST_T<DS_FOUND_T> found;
  DS_LIST_T<DS_CLIENT_T> clients;
  DS_LIST_T<DATA_SET_T*> servers;
  DS_LIST_T<DS_ATTACHED_T> attached;
  DATA_SET_T* next = nullptr;     // the register of every data set
};

// The keys the lists are searched by.
inline const DATA_SET_T* key_of(const DS_CLIENT_T& c) { return c.data_set; }
inline const DATA_SET_T* key_of(const DATA_SET_T* s) { return s; }
inline const OBJECT_T* key_of(const DS_ATTACHED_T& a) { return a.object; }
inline uint16_t key_of(const DS_FOUND_T& f) { return f.file; }

// ---- the register ----
// Every data set's record, and the active ones (newest first).
extern DATA_SET_T* data_sets;
extern DS_LIST_T<DATA_SET_T*> active_data_sets;
// The third file set: the files found during one operation.
extern uint8_t found_files[VISITED_SET_SIZE];

// The record of a data-set object; null for any other object (and for a dead one).
DATA_SET_T* data_set_of(const OBJECT_T* object);
// The data set whose object has this id; null when the id names no live data set.
DATA_SET_T* data_set_by_id(int32_t id);

// A new record for the object: the data-set initialisation (options bit 3, indexes -1, its own
// constraint set numbered 0, room for one entry in each list). Null with error 10.
DATA_SET_T* new_data_set(OBJECT_T* object);

// Takes the record out of the register and the active list and frees its constraint set; the
// record itself is released at once, or once the outermost data-set message has been answered.
void retire_data_set(DATA_SET_T* d);

// Links and unlinks: the client into the server's clients (counted when its options bit 3 is
// clear) and the server into the client's servers. False with error 10 (nothing linked).
bool link_data_sets(DATA_SET_T* server, DATA_SET_T* client);
void unlink_data_sets(DATA_SET_T* server, DATA_SET_T* client);
// Options bit 3 of the client changed: each link counts as the bit now says.
void recount_client_links(DATA_SET_T* client);

// ---- pending reasons (flags C bits 3-5 of the data set's and attached objects) ----
int pending_reason(const OBJECT_T* object);
void set_pending_reason(OBJECT_T* object, int reason);
// Reason r on the data set and on each attached object whose reason is lower.
void raise_reasons(DATA_SET_T* d, int r);

// ---- helpers over the engine ----
// File n is open.
bool ds_file_open(int n);
// The file's maximum record count (0 when not open).
int32_t ds_max_records(int n);
// The file's record is active and unchanged (status 4).
bool ds_record_unchanged(int n);
// The current record number when a record is active, else 0.
int32_t ds_current_record(int n);
// The main file holds the data set's remembered record (active, that number).
bool ds_holds_record(const DATA_SET_T* d);
// Finds record `record` of file n by number (the buffer ended first); false when it is not
// there (the not-found errors 25, 41, 42 cleared).
bool ds_find_by_number(int n, int32_t record, bool relate_parents);
// The data set's set relates its main file to file p.
bool ds_relates(const DATA_SET_T* d, int p);

// ---- the guard of every data-set operation ----
// Variable 99 holds the operation (0 none, 1 find, 2 clear, 4 save, 5 delete, 6 back-out);
// saves and deletes also set variable 101 to 1 and run under lock-all. Every way out puts
// both variables back and gives the lock back.
constexpr int IV_DATA_SET_OPERATION = 99;
constexpr int IV_METHOD_ERROR_MODE = 101;
enum : int { DS_OP_NONE = 0, DS_OP_FIND = 1, DS_OP_CLEAR = 2, DS_OP_SAVE = 4, DS_OP_DELETE = 5,
             DS_OP_BACK_OUT = 6 };
// 1 while a data-set operation runs (another one requested meanwhile does nothing).
bool ds_operation_running();

class DS_OPERATION_T {
 public:
  DS_OPERATION_T(int operation, bool locked);
  ~DS_OPERATION_T();
  DS_OPERATION_T(const DS_OPERATION_T&) = delete;
  DS_OPERATION_T& operator=(const DS_OPERATION_T&) = delete;

 private:
  int32_t saved_operation_;
  int32_t saved_mode_;
  bool locked_;
};

// A data-set message is being answered: records of data sets destroyed meanwhile are kept
// (dead) until the outermost one ends.
class DS_BUSY_T {
 public:
  DS_BUSY_T();
  ~DS_BUSY_T();
  DS_BUSY_T(const DS_BUSY_T&) = delete;
  DS_BUSY_T& operator=(const DS_BUSY_T&) = delete;
};

// Releases every data-set record at once (the object system was released without its
// objects being destroyed), and empties the active list and the found set.
void free_all_data_sets();

// Sends to the data set's object (nothing, 0, when it is gone).
MsgValue ds_send(DATA_SET_T* d, int message, int32_t a1 = 0, int32_t a2 = 0);
int32_t ds_ask(DATA_SET_T* d, int message, int32_t a1 = 0, int32_t a2 = 0);
int32_t object_ask(OBJECT_T* o, int message, int32_t a1 = 0, int32_t a2 = 0);

}  // namespace qx
