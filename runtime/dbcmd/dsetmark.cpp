// The passes of data sets over their trees: the three file sets and the marking of a data
// set's files, the walks up through the servers, the tree marking with its two queues, and
// the notification of the attached objects with the file sets kept around each message.
#include <cstring>

#include "lib/errstat.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "runtime/dbcmd/dbcmd.h"
#include "runtime/dbcmd/dsetops.h"
#include "ui/object.h"

namespace qx {

namespace {

// Each file mark updates three bitmaps together, one bit per file number from 0 to 255; set_bit
// ignores other numbers. Walks over the data sets follow server and client links and leave
// direction bits in each state, which marked_data_sets collects afterwards, so a marking pass has
// to come first. Pending reasons on the objects tell who still gets a message. Sends to attached
// objects go through send_kept, which shields the bitmaps from changes made by the receivers.
void set_bit(uint8_t* set, int n, bool on) {
  if (n < 0 || n > 255) return;
  // File 10, for example, is bit 2 (mask 0x04) of byte 1.
  uint8_t bit = uint8_t(1u << (n & 7));
  if (on) set[n >> 3] |= bit;
  else set[n >> 3] &= uint8_t(~bit);
}

// The three file sets, kept around a message to an attached object.
struct FILE_SETS_T {
  uint8_t visited[VISITED_SET_SIZE], cleared[VISITED_SET_SIZE], found[VISITED_SET_SIZE];
  FILE_SETS_T() {
    std::memcpy(visited, visited_files, VISITED_SET_SIZE);
    std::memcpy(cleared, data_set_files, VISITED_SET_SIZE);
    std::memcpy(found, found_files, VISITED_SET_SIZE);
  }
  void put_back() const {
    std::memcpy(visited_files, visited, VISITED_SET_SIZE);
    std::memcpy(data_set_files, cleared, VISITED_SET_SIZE);
    std::memcpy(found_files, found, VISITED_SET_SIZE);
  }
};

// The receiver may run passes that rewrite the global sets; putting the copy back gives the next
// object the same sets. The receiver's answer is dropped.
void send_kept(OBJECT_T* o, int message, int32_t a1, int32_t a2) {
  FILE_SETS_T kept;
  object_ask(o, message, a1, a2);
  kept.put_back();
}

bool contains(const std::vector<DATA_SET_T*>& v, const DATA_SET_T* d) {
  for (const DATA_SET_T* x : v)
    if (x == d) return true;
  return false;
}

// Depth first, with d added after its servers. Noting d as seen before the recursion ends loops
// and keeps a shared server single: if d has servers A and B, both served by C, the result is C,
// A, B, d.
void servers_first_from(DATA_SET_T* d, std::vector<DATA_SET_T*>* seen,
                        std::vector<DATA_SET_T*>* out) {
  if (contains(*seen, d)) return;
  seen->push_back(d);
  for (int i = 0; i < d->servers.count; ++i) servers_first_from(d->servers.items[i], seen, out);
  out->push_back(d);
}

// A FIFO queue of data sets.
struct QUEUE_T {
  std::vector<DATA_SET_T*> items;
  size_t head = 0;
  bool empty() const { return head == items.size(); }
  // Taken entries stay in the vector and only head moves; the queue must not be empty here.
  DATA_SET_T* take() { return items[head++]; }
  void add_servers(const DATA_SET_T* d) {
    for (int i = 0; i < d->servers.count; ++i) items.push_back(d->servers.items[i]);
  }
  void add_clients(const DATA_SET_T* d) {
    for (int i = 0; i < d->clients.count; ++i) items.push_back(d->clients.items[i].data_set);
  }
};

// The bound of a notification: far more rounds than the data sets could ever need.
constexpr int NOTIFY_ROUNDS_PER_DATA_SET = 64;

}  // namespace

void empty_file_sets() {
  std::memset(visited_files, 0, VISITED_SET_SIZE);
  std::memset(data_set_files, 0, VISITED_SET_SIZE);
  std::memset(found_files, 0, VISITED_SET_SIZE);
}

void mark_file_found(int n) {
  set_bit(visited_files, n, true);
  set_bit(data_set_files, n, false);
  set_bit(found_files, n, true);
}

void mark_file_cleared(int n) {
  set_bit(visited_files, n, false);
  set_bit(data_set_files, n, true);
  set_bit(found_files, n, false);
}

namespace {

// Number 0 means no file, and a closed file keeps its bits as they were. A file limited to one
// record counts as found even when no record is active.
void mark_one_file(int n) {
  if (n <= 0 || !ds_file_open(n)) return;
  if (ds_max_records(n) == 1 || ds_current_record(n) != 0) mark_file_found(n);
  else mark_file_cleared(n);
}

}  // namespace

void mark_data_set_files(DATA_SET_T* d) {
  for (int i = 0; i < d->updated.count; ++i) mark_one_file(d->updated.items[i]);
  mark_one_file(d->main_file);
}

std::vector<DATA_SET_T*> servers_first(DATA_SET_T* d) {
  std::vector<DATA_SET_T*> seen, out;
  servers_first_from(d, &seen, &out);
  return out;
}

std::vector<DATA_SET_T*> servers_of(DATA_SET_T* d) {
  std::vector<DATA_SET_T*> all = servers_first(d);
  // The walk adds d last, so dropping the final entry leaves just its servers.
  all.pop_back();
  return all;
}

void mark_files_upwards(DATA_SET_T* d) {
  for (DATA_SET_T* x : servers_first(d)) mark_data_set_files(x);
}

// Covers the whole register, not just the active list, so no mark or reason of an earlier pass
// leaks into the next.
void reset_marks() {
  for (DATA_SET_T* d = data_sets; d; d = d->next) {
    d->state &= uint8_t(~(DSS_UP | DSS_DOWN | DSS_VISITED));
    set_pending_reason(d->object, 0);
    for (int i = 0; i < d->attached.count; ++i) set_pending_reason(d->attached.items[i].object, 0);
  }
}

// Say d has server S, and S has clients d and C and server T. S is taken first and queues T
// upwards, d and C downwards; T is marked next, d is dropped as a repeat, and C is marked
// DSS_DOWN.
void mark_tree(DATA_SET_T* d) {
  reset_marks();
  d->state |= DSS_DOWN;
  QUEUE_T up, down;
  up.add_servers(d);
  down.add_clients(d);
  while (!up.empty() || !down.empty()) {
    // Waiting servers go before any client, even those queued by a data set that was itself
    // reached downwards.
    bool upward = !up.empty();
    DATA_SET_T* x = upward ? up.take() : down.take();
    if (ds_marked(x)) continue;
    x->state |= upward ? DSS_UP : DSS_DOWN;
    if (upward) {
      up.add_servers(x);
      down.add_clients(x);
    } else {
      down.add_clients(x);
      up.add_servers(x);
    }
  }
}

void mark_upwards(DATA_SET_T* d) {
  reset_marks();
  d->state |= DSS_UP;
  QUEUE_T up;
  up.add_servers(d);
  while (!up.empty()) {
    DATA_SET_T* x = up.take();
    if (ds_marked(x)) continue;
    x->state |= DSS_UP;
    up.add_servers(x);
  }
}

std::vector<DATA_SET_T*> marked_data_sets() {
  std::vector<DATA_SET_T*> out;
  for (int i = 0; i < active_data_sets.count; ++i)
    if (ds_marked(active_data_sets.items[i])) out.push_back(active_data_sets.items[i]);
  // Inactive data sets follow the active ones; the ds_active test keeps an active one from being
  // listed twice.
  for (DATA_SET_T* d = data_sets; d; d = d->next)
    if (ds_marked(d) && !ds_active(d)) out.push_back(d);
  return out;
}

void notify_attached(int message, int32_t argument) {
  std::memcpy(visited_files, found_files, VISITED_SET_SIZE);
  // With 3 active data sets this allows 64 * 4 = 256 rounds, which ends the loop even if receivers
  // keep raising reasons.
  for (int round = 0; round < NOTIFY_ROUNDS_PER_DATA_SET * (active_data_sets.count + 1); ++round) {
    DATA_SET_T* d = nullptr;
    for (int i = 0; i < active_data_sets.count && !d; ++i)
      if (pending_reason(active_data_sets.items[i]->object)) d = active_data_sets.items[i];
    if (!d) return;
    // Cleared before the sends, so a reason raised by a receiver survives and is served in a later
    // round.
    set_pending_reason(d->object, 0);
    // The list may change under the sends: it is read again each time.
    for (int i = 0; i < d->attached.count; ++i) {
      OBJECT_T* o = d->attached.items[i].object;
      int reason = pending_reason(o);
      if (!reason) continue;
      set_pending_reason(o, 0);
      // Message 454 with argument 0 carries each object's own reason, so an object with reason 3
      // receives 3; otherwise all receive the same argument.
      send_kept(o, message, message == 454 && argument == 0 ? reason : argument, 0);
    }
  }
}

// Reason 1 serves here as a "not sent yet" flag and replaces any earlier reason. It is cleared
// before the send, so an object listed twice is told once.
void notify_with_marking(DATA_SET_T* d, int message, int32_t argument) {
  std::memcpy(visited_files, found_files, VISITED_SET_SIZE);
  for (int i = 0; i < d->attached.count; ++i) set_pending_reason(d->attached.items[i].object, 1);
  for (int i = 0; i < d->attached.count; ++i) {
    OBJECT_T* o = d->attached.items[i].object;
    if (!pending_reason(o)) continue;
    set_pending_reason(o, 0);
    send_kept(o, message, argument, 0);
  }
}

void send_to_marked_attached(int message, int32_t a1, int32_t a2) {
  // The list is built before the first send, so marks changed by receivers do not alter which data
  // sets are visited.
  for (DATA_SET_T* d : marked_data_sets())
    for (int i = 0; i < d->attached.count; ++i) send_kept(d->attached.items[i].object, message, a1, a2);
}

bool file_number_ok(int32_t n) {
  if (n >= 0 && n <= 255) return true;
  set_error(72);
  return false;
}

}  // namespace qx
