// The argument stack: the parallel arrays `argstacktypes` and `argstackval`, indexed from 1,
// that carry the arguments, locals and call frames of program methods and user functions;
// storage class 14 reads and writes its slots relative to the frame base. Also the
// argument-list calls over the program's argument-list area.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

constexpr int32_t ARG_STACK_START = 128;  // slots at start-up

// One value-type byte per slot (VT_FRAME_BASE for a saved frame base).
extern uint8_t* argstacktypes;
// One pointer-sized value per slot: an integer in its low 32 bits, or a heap copy (a string
// as a 16-bit length and its bytes, null for the empty string; a number or date as 12 bytes;
// a real as 8 bytes).
extern intptr_t* argstackval;
extern int32_t arg_capacity;   // slots of both arrays (index 0 is not used)
extern int32_t arg_top;        // index of the topmost slot, 0 = empty
extern int32_t arg_frame_base; // the slot that holds the current call's argument count
extern int32_t arg_count;      // arguments pushed for the coming call

// Allocates both arrays with `capacity` slots, empty stack. 0 when memory is short (the
// arrays are then null).
int init_arg_stack(int32_t capacity);

// Grows both arrays by doubling while `index` has reached the capacity. 1, or 0 with error
// 10 (the arrays unchanged).
int ensure_arg_capacity(int32_t index);

// Pushes the accumulator as the next argument and counts it. Out of memory: error 10 and
// nothing pushed (a string, number or real whose copy cannot be made).
void push_argument();

// Pushes n empty strings without counting them.
void push_empty_values(int n);

// Opens a call frame: the caller's frame base (type 99) and the argument count (type 3) are
// pushed, the frame base becomes the count's slot, n empty locals follow, the count is 0.
void push_frame(int n_locals);

// Closes the current frame: the locals above it and then the call's arguments are freed and
// dropped, the count and frame base of the caller come back, the count becomes 0. Nothing
// when no frame is open.
void pop_frame();

// Restores the count and the frame base from the top two slots, frees nothing.
void pop_frame_links();

// The slot index of relative slot v: v = 1..n locals, v = 0 the count, v = -1 the saved
// frame base, v = -2 .. -(count + 1) the arguments. 0 with error 57 when -v - 1 is above the
// saved count or the slot lies outside 1..top; `for_store` also refuses v = 0 and -1.
int32_t arg_slot_index(int32_t v, bool for_store);

// Loads slot s (1..top) into the accumulator in the slot's own type; returns that type.
int load_arg_slot(int32_t s);

// Stores the accumulator (of value type `type`) into slot s, reusing its heap copy when the
// type (and for strings the length) is the same, else freeing it. Out of memory: error 10,
// the slot then holds the empty string.
void store_arg_slot(int32_t s, int type);

// Frees every slot's heap copy and empties the stack (the arrays stay).
void clear_arg_stack();

// ---- argument lists in the argument-list area ----
// A list at an offset: a count byte, then that many 3-byte operand descriptors. An offset or
// descriptor outside the area is error 35: the count is 0, the descriptor is the empty
// operand (class 0), a store writes nothing.

int arg_list_count(uint32_t offset);
// A copy of descriptor b (0-based) in one shared 3-byte buffer that the next argument-list
// call overwrites.
const uint8_t* arg_list_operand(uint32_t offset, int b);
void arg_list_load(uint32_t offset, int b, int type);
int16_t arg_list_int(uint32_t offset, int b);
void arg_list_store(uint32_t offset, int b, int type);
void arg_list_store_string(uint32_t offset, int b);
// The same for a descriptor at the offset itself (no count byte).
void arg_list_load_at(uint32_t offset, int type);
void arg_list_store_at(uint32_t offset, int type);

}  // namespace qx
