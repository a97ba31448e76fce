// The heap's consistency check and its memory report: a walk over every block from the heap
// base to the break, following the free list alongside, with the totals compared against the
// heap's statistics. Damage stops the program (exit codes 42 and 999).
#pragma once
#include <cstdint>

#include "lib/heap.h"

namespace qx {

// Where heap_report and the statistics go. Default: standard output.
extern void (*heap_print_hook)(const char* text);

// Walks the heap and stops the program on damage: "Heap error in allocated blocks" or "Block
// outside of normal size range" with exit code 42, "Memory list is BAD!" with exit code 999.
// Nothing when the heap is empty. Damage texts go to the standard error stream.
void heap_check_in(HEAP_T* heap);
void heap_check();

// "\nHeap memory report\n", heap_check, "\nHeap memory is OK  " and the statistics at `level`
// (0 totals, 1 also each free fragment, 2 also each used block), through heap_print_hook.
void heap_report(int level);

// The statistics lines at `level` through `print`.
void heap_print_stats(const HEAP_T* heap, int level, void (*print)(const char*));

}  // namespace qx
