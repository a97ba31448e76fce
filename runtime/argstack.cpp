// The argument stack's slots, frames and heap copies, and the argument lists of the program's
// argument-list area.
#include "runtime/argstack.h"

#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "runtime/interp.h"
#include "runtime/operand.h"

namespace qx {

// Keeps call arguments, frames and locals on one growing stack, where a slot's type byte decides
// whether its value is a plain integer or a heap copy owned by the slot. Arguments are pushed
// first, push_frame then stores their count and the old base above them, and pop_frame unwinds all
// of it. Loads and stores move values between a slot and the accumulator. The closing section
// fetches operand descriptors from the program's argument-list area, with a bounds check before
// the bytes are read.
uint8_t* argstacktypes = nullptr;
intptr_t* argstackval = nullptr;
int32_t arg_capacity = 0;
int32_t arg_top = 0;
int32_t arg_frame_base = 0;
int32_t arg_count = 0;

namespace {

// Types whose value is a heap copy (a null pointer for the empty string).
bool has_copy(uint8_t type) {
  return type == VT_STRING || type == VT_NUMBER || type == VT_DATE || type == VT_REAL;
}

// Bytes of the heap copy of the accumulator as type `type` (0: no copy).
size_t copy_size(int type) {
  switch (type) {
    // Two extra bytes hold the length: 5 characters take 7 bytes. An empty string gives 0 and is
    // stored as a null pointer.
    case VT_STRING: return valstr_length ? size_t(valstr_length) + 2 : 0;
    case VT_NUMBER:
    case VT_DATE: return NUMBER_SIZE;
    case VT_REAL: return 8;
    default: return 0;
  }
}

void fill_copy(uint8_t* p, int type) {
  switch (type) {
    case VT_STRING:
      put_le16(p, valstr_length);
      std::memcpy(p + 2, valstr, valstr_length);
      break;
    case VT_NUMBER:
    case VT_DATE: std::memcpy(p, acc.number, NUMBER_SIZE); break;
    case VT_REAL: {
      uint64_t bits;
      std::memcpy(&bits, &acc.real, 8);
      put_le64(p, bits);
      break;
    }
    default: break;
  }
}

void free_slot_copy(int32_t s) {
  // The type is tested first because an integer slot's value is no pointer and must not reach
  // mem_free.
  if (has_copy(argstacktypes[s]) && argstackval[s]) {
    void* p = reinterpret_cast<void*>(argstackval[s]);
    mem_free(&p);
  }
  argstackval[s] = 0;
}

// The slot's new value as push_argument stores it: a fresh copy, or the integer by value.
// Out of memory: error 10 and the empty string.
void set_slot_value(int32_t s, int type) {
  size_t n = copy_size(type);
  argstacktypes[s] = uint8_t(type);
  if (!has_copy(uint8_t(type))) {
    argstackval[s] = acc.integer;
    return;
  }
  argstackval[s] = 0;
  if (n == 0) return;
  uint8_t* p = nullptr;
  if (!mem_alloc(&p, n)) {
    // With the value already 0, the string type makes the slot read as an empty string instead of
    // a number without its copy.
    argstacktypes[s] = VT_STRING;
    return;
  }
  fill_copy(p, type);
  argstackval[s] = reinterpret_cast<intptr_t>(p);
}

// A new top slot (the stack grown when needed); 0 with error 10 when memory is short.
int32_t new_top() {
  // Index 0 holds no value, which leaves 0 free to mean failure. With 128 slots and a top of 127,
  // index 128 is out of range and the arrays grow first.
  if (!ensure_arg_capacity(arg_top + 1)) return 0;
  ++arg_top;
  argstacktypes[arg_top] = VT_STRING;
  argstackval[arg_top] = 0;
  return arg_top;
}

}  // namespace

int init_arg_stack(int32_t capacity) {
  argstacktypes = static_cast<uint8_t*>(mem_alloc_retry(size_t(capacity)));
  argstackval = static_cast<intptr_t*>(mem_alloc_retry(size_t(capacity) * sizeof(intptr_t)));
  if (!argstacktypes || !argstackval) return 0;
  std::memset(argstacktypes, 0, size_t(capacity));
  std::memset(argstackval, 0, size_t(capacity) * sizeof(intptr_t));
  arg_capacity = capacity;
  arg_top = arg_frame_base = arg_count = 0;
  return 1;
}

int ensure_arg_capacity(int32_t index) {
  if (index < arg_capacity) return 1;
  // Doubles until the index fits: from 128 slots, index 300 leads to 256 and then 512.
  int64_t grown = arg_capacity > 0 ? arg_capacity : ARG_STACK_START;
  while (grown <= index) grown *= 2;
  if (grown > INT32_MAX / int64_t(sizeof(intptr_t))) {
    set_error(10);
    return 0;
  }
  uint8_t* types = nullptr;
  intptr_t* values = nullptr;
  // Both new arrays are had before the old ones are touched, so a failure of either leaves the
  // stack usable.
  if (!mem_alloc(&types, size_t(grown)) || !mem_alloc(&values, size_t(grown) * sizeof(intptr_t))) {
    mem_free(&types);
    return 0;
  }
  std::memset(types, 0, size_t(grown));
  std::memset(values, 0, size_t(grown) * sizeof(intptr_t));
  if (arg_capacity > 0) {
    // The heap pointers are moved as they are and keep their owner slots, so afterwards just the
    // old arrays are freed, not the copies.
    std::memcpy(types, argstacktypes, size_t(arg_capacity));
    std::memcpy(values, argstackval, size_t(arg_capacity) * sizeof(intptr_t));
  }
  mem_free(&argstacktypes);
  mem_free(&argstackval);
  argstacktypes = types;
  argstackval = values;
  arg_capacity = int32_t(grown);
  return 1;
}

void push_argument() {
  int type = acc.type;
  size_t n = copy_size(type);
  uint8_t* p = nullptr;
  // The copy is allocated before the slot is taken, so running out of memory here leaves the top
  // and the count as they were.
  if (n && !mem_alloc(&p, n)) return;
  int32_t s = new_top();
  if (!s) {
    mem_free(&p);
    return;
  }
  argstacktypes[s] = uint8_t(type);
  if (has_copy(uint8_t(type))) {
    if (p) fill_copy(p, type);
    argstackval[s] = reinterpret_cast<intptr_t>(p);
  } else {
    argstackval[s] = acc.integer;
  }
  ++arg_count;
}

void push_empty_values(int n) {
  for (int i = 0; i < n; ++i)
    if (!new_top()) return;
}

// With two arguments in slots 1 and 2 and a base of 0, slot 3 gets the old base 0, slot 4 the
// count 2, the base becomes 4 and the locals start at slot 5.
void push_frame(int n_locals) {
  int32_t s = new_top();
  if (!s) return;
  argstacktypes[s] = VT_FRAME_BASE;
  argstackval[s] = arg_frame_base;
  s = new_top();
  if (!s) {
    // Drops the saved base again, so that no half-built frame stays on the stack; it is a plain
    // number with nothing to free.
    --arg_top;
    return;
  }
  argstacktypes[s] = VT_INTEGER;
  argstackval[s] = arg_count;
  arg_frame_base = s;
  push_empty_values(n_locals);
  arg_count = 0;
}

void pop_frame() {
  // A frame is its count slot at the base with the saved base below it.
  if (arg_frame_base < 2 || arg_frame_base > arg_top ||
      argstacktypes[arg_frame_base - 1] != VT_FRAME_BASE)
    return;
  while (arg_top > arg_frame_base) free_slot_copy(arg_top--);
  // Both links are read while arg_frame_base still points at this frame. For base 4, count 2 and
  // saved base 0, the top falls to 2 and the loop below then frees slots 2 and 1.
  int32_t count = int32_t(argstackval[arg_frame_base]);
  int32_t saved = int32_t(argstackval[arg_frame_base - 1]);
  arg_top = arg_frame_base - 2;
  arg_frame_base = saved;
  if (count < 0) count = 0;
  for (int32_t i = 0; i < count && arg_top > 0; ++i) free_slot_copy(arg_top--);
  arg_count = 0;
}

// Expects the count slot on top, so the locals must be gone already. The arguments stay on the
// stack and are counted again as pending.
void pop_frame_links() {
  if (arg_top < 2) return;
  arg_count = int32_t(argstackval[arg_top]);
  arg_frame_base = int32_t(argstackval[arg_top - 1]);
  arg_top -= 2;
}

int32_t arg_slot_index(int32_t v, bool for_store) {
  int64_t s = int64_t(arg_frame_base) + v;
  bool bad = s < 1 || s > arg_top || (for_store && (v == 0 || v == -1));
  // Keeps a negative v within this call's own arguments: with base 4 and count 2, v = -3 gives
  // slot 1 and passes, while -4 fails. Testing `bad` first also keeps -v from overflowing, since
  // the lowest int32_t has already failed the range test.
  if (!bad && v < 0 && arg_frame_base >= 1) {
    int64_t saved_count = int32_t(argstackval[arg_frame_base]);
    bad = int64_t(-v) - 1 > saved_count;
  }
  if (bad) {
    set_error(57);
    return 0;
  }
  return int32_t(s);
}

int load_arg_slot(int32_t s) {
  uint8_t type = argstacktypes[s];
  const uint8_t* p = reinterpret_cast<const uint8_t*>(argstackval[s]);
  acc.type = type;
  switch (type) {
    case VT_STRING:
      if (p) set_valstr(reinterpret_cast<const char*>(p + 2), get_le16(p));
      else set_valstr("", 0);
      break;
    case VT_NUMBER:
    case VT_DATE:
      if (p) std::memcpy(acc.number, p, NUMBER_SIZE);
      else number_clear(acc.number);
      break;
    case VT_REAL: {
      uint64_t bits = p ? get_le64(p) : 0;
      std::memcpy(&acc.real, &bits, 8);
      break;
    }
    default: acc.integer = int32_t(argstackval[s]); break;
  }
  return type;
}

void store_arg_slot(int32_t s, int type) {
  uint8_t old = argstacktypes[s];
  uint8_t* p = reinterpret_cast<uint8_t*>(argstackval[s]);
  // Overwrites in place when the size cannot change: a 5-character string replaces another of 5,
  // but one of 3 needs a new block. An empty string takes the other path, as it must end up as a
  // null pointer.
  if (has_copy(old) && p && old == type && has_copy(uint8_t(type)) &&
      (type != VT_STRING || (valstr_length && get_le16(p) == valstr_length))) {
    fill_copy(p, type);
    return;
  }
  // Must come before set_slot_value, which overwrites the type that tells whether there is a copy
  // to free.
  free_slot_copy(s);
  set_slot_value(s, type);
}

void clear_arg_stack() {
  while (arg_top > 0) free_slot_copy(arg_top--);
  arg_frame_base = arg_count = 0;
}

// ---- argument lists ----

namespace {

uint8_t list_operand[3];

// The descriptor at byte `at` of the area, or the empty operand with error 35.
const uint8_t* area_descriptor(uint64_t at) {
  // The sum is 64 bits wide, so a large offset cannot wrap past the test. In an area of 10 bytes,
  // 7 is the last valid start.
  if (at + 3 > arglist_area_bytes()) {
    set_error(35);
    std::memset(list_operand, 0, sizeof list_operand);
  } else {
    std::memcpy(list_operand, prog.arglist + at, 3);
  }
  return list_operand;
}

}  // namespace

int arg_list_count(uint32_t offset) {
  if (offset >= arglist_area_bytes()) {
    set_error(35);
    return 0;
  }
  return prog.arglist[offset];
}

const uint8_t* arg_list_operand(uint32_t offset, int b) {
  if (b < 0) b = 0;
  // Skips the count byte: offset 20 with b = 2 reads bytes 27 to 29. b is not compared with the
  // list's count, so callers must keep it below arg_list_count.
  return area_descriptor(uint64_t(offset) + 1 + 3 * uint64_t(b));
}

void arg_list_load(uint32_t offset, int b, int type) {
  uint8_t d[3];
  // A local copy keeps the descriptor intact even if the shared buffer is refilled while the
  // operand is being loaded; the calls below do the same.
  std::memcpy(d, arg_list_operand(offset, b), 3);
  load_operand_as(d, type);
}

int16_t arg_list_int(uint32_t offset, int b) {
  uint8_t d[3];
  std::memcpy(d, arg_list_operand(offset, b), 3);
  return load_operand_int(d);
}

void arg_list_store(uint32_t offset, int b, int type) {
  uint8_t d[3];
  std::memcpy(d, arg_list_operand(offset, b), 3);
  store_operand(d, type);
}

void arg_list_store_string(uint32_t offset, int b) {
  uint8_t d[3];
  std::memcpy(d, arg_list_operand(offset, b), 3);
  store_string_operand(d);
}

void arg_list_load_at(uint32_t offset, int type) {
  uint8_t d[3];
  // The offset is used unshifted, so 20 reads bytes 20 to 22, where descriptor 0 of a list at 20
  // starts at 21.
  std::memcpy(d, area_descriptor(offset), 3);
  load_operand_as(d, type);
}

void arg_list_store_at(uint32_t offset, int type) {
  uint8_t d[3];
  std::memcpy(d, area_descriptor(offset), 3);
  store_operand(d, type);
}

}  // namespace qx
