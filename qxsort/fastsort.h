// The paged in-place quicksort of an index's leaf level (module fastsort): the leaves are
// sorted where they lie in the index file through two windows of page frames, with the pivot
// always taken from pages in memory, and checked for order afterwards.
#pragma once
#include <cstdint>

#include "qxsort/sortfl.h"

namespace qx {

constexpr int SORT_FRAME_SIZE = 1024;
constexpr int SORT_CHUNK_FRAMES = 16;     // frames come in 16 KB chunks
constexpr int SORT_MIN_FRAMES = 32;
constexpr int SORT_MAX_FRAMES = 512;
constexpr uint32_t SORT_KEEP_FREE = 25000;  // bytes of memory the sort leaves free
constexpr int SORT_RANGE_STACK = 125;

// M: the frames memory allows, (free - 25000) / 1024, at most 512 (below 32: no sort).
int sort_frame_budget(uint32_t free_memory);

// The number of 16 KB chunks taken for a budget of M frames and a leaf level of `pages`
// pages: chunks are added while the frames so far are at most M - 16 and either at most the
// page count or the chunk count so far is odd. The windows get (chunks / 2) x 16 frames each.
int plan_sort_chunks(int budget, int32_t pages);

// The leaf pages of n entries, P to a page: ceil(n / P).
int32_t sort_leaf_pages(int32_t entries, int per_page);

// Sorts the leaf level of index k of the file being rebuilt, with the free memory of the tool
// heap. Errors 530-532, 534, 535 (and 10) stay pending; an internal check that fails ends
// QXSORT with exit code 1.
void sort_index_pages(int k);

// The same for one index under construction with a given free-memory figure.
void sort_leaf_level(SORT_INDEX_T* s, uint32_t free_memory);

}  // namespace qx
