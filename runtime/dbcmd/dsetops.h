// The operations of data sets over their trees of servers and clients: file sets, tree
// marking and notification (dsetmark), activation, links and the constraint set (dsetact),
// finds and their propagation (dsetfind), saves with their back-out (dsetsave), deletes with
// their cascade and clears (dsetdel). DATA_SET_HANDLER (dsethand) answers messages with them.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/dbcmd/dsetobj.h"

namespace qx {

// ---- file sets, marking and notification ----
// The relation visited-file set holds the files found, the data-set file set the files
// cleared; the found set collects the files found during one operation.
void empty_file_sets();
void mark_file_found(int n);
void mark_file_cleared(int n);
// Each updated file and the main file by whether a record is current (a file of maximum 1
// always counts as found).
void mark_data_set_files(DATA_SET_T* d);
// The same for d and its servers, recursively.
void mark_files_upwards(DATA_SET_T* d);

// d and its servers (recursively), each once, servers before the data sets they serve.
std::vector<DATA_SET_T*> servers_first(DATA_SET_T* d);
// d's servers (recursively), each once, without d.
std::vector<DATA_SET_T*> servers_of(DATA_SET_T* d);

// Every data set's marks (bits 4-6) and its own and its attached objects' reasons cleared.
void reset_marks();
// From d: bit 5 on d, then every data set linked to d once, bit 4 on those first reached
// through a server link and bit 5 on those reached through a client link (the upward queue
// always emptied first).
void mark_tree(DATA_SET_T* d);
// d and its servers (recursively), all with bit 4.
void mark_upwards(DATA_SET_T* d);
inline bool ds_marked(const DATA_SET_T* d) { return d->state & (DSS_UP | DSS_DOWN); }
inline bool ds_visited(const DATA_SET_T* d) { return d->state & DSS_VISITED; }
inline bool ds_active(const DATA_SET_T* d) { return d->state & DSS_ACTIVE; }
// The data sets the last marking reached, in the active list's order and then the rest.
std::vector<DATA_SET_T*> marked_data_sets();

// While some active data set has a pending reason: its reason cleared, and each of its
// attached objects with a pending reason, in list order, gets `message` with `argument` (454
// with 0: its own reason). The found set becomes the visited set first; the three sets are
// kept around each message.
void notify_attached(int message, int32_t argument);
// Every attached object of d gets reason 1, then each of them the message.
void notify_with_marking(DATA_SET_T* d, int message, int32_t argument);
// Sends the message to every attached object of the data sets the last marking reached.
void send_to_marked_attached(int message, int32_t a1, int32_t a2);

// ---- activation, links and the constraint set ----
void activate_data_set(DATA_SET_T* d);
// Only when d is active, no client of it is active and nothing is attached.
void deactivate_data_set(DATA_SET_T* d);
void rebuild_constraints(DATA_SET_T* d);  // 345
void check_constraints(DATA_SET_T* d);    // 346
// 347: error 72 for a number outside 0..255.
void set_main_file(DATA_SET_T* d, int32_t file);
void link_to_parent_object(DATA_SET_T* d);  // 351
void attach_object(DATA_SET_T* d, OBJECT_T* o);  // 381
void detach_object(DATA_SET_T* d, OBJECT_T* o);  // 382
// The object is being destroyed: it leaves every data set's lists; a data set is unlinked on
// both sides, deactivated, taken out of the active list and its set and lists are freed.
void forget_destroyed_object(OBJECT_T* o);

// ---- finds and propagation ----
// This data set when the file is its main file, else the first server (depth first, in list
// order) responsible for it, else this one when the file is one of its updated files; null.
DATA_SET_T* responsible_data_set(DATA_SET_T* d, int file);
void refresh_found(DATA_SET_T* d, int reason);
void clear_data_set(DATA_SET_T* d, int reason);
void server_changed(DATA_SET_T* s);
void client_refind(DATA_SET_T* c);
void clear_and_propagate(DATA_SET_T* d, int reason);
void record_moved(DATA_SET_T* d);
// The propagation after a successful find from d.
void propagate_found(DATA_SET_T* d);

// Find modes of the data sets: 0-4 as the engine's, 5 the set as it stands, 6 GE from the
// start of the index, 7 LE from the end.
enum : int { DS_MODE_AS_IS = 5, DS_MODE_FIRST = 6, DS_MODE_LAST = 7 };

// 385 (the activation and attaching run it too); true when a record was found.
bool find_with_propagation(DATA_SET_T* self, int mode, int index, int file);
void find_by_field(DATA_SET_T* self, int mode, int field, int file);        // 388
void find_without_propagation(DATA_SET_T* self, int mode, int index, int file);  // 389
void find_by_record_number(DATA_SET_T* self, int file, int32_t record);      // 390
void find_by_record_propagating(DATA_SET_T* self, int file, int32_t record); // 391
void find_in_own_set(DATA_SET_T* self);                                      // 393
// 359: 1 when nothing was refound.
int refind_after_change(DATA_SET_T* self, int file);
void refind_tree(DATA_SET_T* self);  // 458
void clear_with_propagation(DATA_SET_T* d);  // 342

// ---- saves, deletes and clears ----
// 375 and 354: 0 done, non-zero refused or failed (indicator 127 set).
int save_data_set(DATA_SET_T* d);
int delete_data_set(DATA_SET_T* d);
void clear_data_sets(DATA_SET_T* d);  // 427
// Step 1 of saves and deletes: d's record and its servers' found again by number under the
// lock, the tree marked upwards, every open file refreshed in multi-user mode. False when an
// error is pending (25 when d's record is gone).
bool refind_before_change(DATA_SET_T* d);
// A refusal or failure: indicator 127 set; the answer (1 for none).
int ds_failed(int answer);

// Error 72 unless 0 <= n <= 255.
bool file_number_ok(int32_t n);

}  // namespace qx
