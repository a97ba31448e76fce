// The paged quicksort of the leaf level: page frames in 16 KB chunks split into two windows
// that each map a run of W leaf pages, cursors that move across pages and runs, the pivot
// found by frame arithmetic over the pages in memory, partitions on direct pointers within one
// page, a stack of 125 ranges, and the three internal checks that end QXSORT.
#include "qxsort/fastsort.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/isam/dbfile.h"
#include "lib/memalloc.h"
#include "lib/screen.h"
#include "platform/exits.h"
#include "qxsort/qxsort.h"

namespace qx {

namespace {

constexpr int ENTRIES_AT = 4;  // the entries of a page start after its count words

struct WINDOW_T {
  int first = 1;       // first frame
  int32_t run = -1;    // first page of the mapped run, -1 none
  int uses = 0;
  bool dirty = false;  // an entry of the run was moved since it was read
};

struct CURSOR_T {
  int32_t index = 0, page = 0, slot = 0;
  int frame = 0, window = -1;
  int32_t run = 0;
  uint8_t* entry = nullptr;
};

struct SORT_STATE_T {
  SORT_INDEX_T* s = nullptr;
  int E = 0, P = 0, W = 0;
  int32_t N = 0, pages = 0, first_leaf = 0;
  std::vector<uint8_t*> chunks;
  WINDOW_T win[2];
  uint8_t* pivot = nullptr;
  uint8_t* swap = nullptr;
  int32_t stack_lo[SORT_RANGE_STACK], stack_hi[SORT_RANGE_STACK];
  int depth = 0;
  int last_percent = -1;
} st;

[[noreturn]] void internal_stop(const char* text) {
  screen_clear();
  startup_console_restore();
  std::fputs(text, stdout);
  std::fflush(stdout);
  plat::exit_process(EXIT_INTERNAL);
}

uint8_t* frame_memory(int frame) {
  int f = frame - 1;
  return st.chunks[size_t(f / SORT_CHUNK_FRAMES)] + size_t(f % SORT_CHUNK_FRAMES) * SORT_FRAME_SIZE;
}

void report_io(int number) { report_sort_error(number, {FORMAT_ARG_T::of(st.s->index_name.c_str())}); }

// Reads the pages of window w's run into its frames (up to the last leaf page), or writes them
// back, in transfers of up to 16 pages.
bool transfer_run(int w, bool write) {
  const WINDOW_T& win = st.win[w];
  int32_t end = std::min(win.run + st.W, st.pages);
  for (int32_t p = win.run; p < end;) {
    int frame = win.first + int(p - win.run);
    int32_t n = std::min<int32_t>(SORT_CHUNK_FRAMES - (frame - 1) % SORT_CHUNK_FRAMES, end - p);
    uint32_t offset = uint32_t(st.first_leaf + p) * SORT_FRAME_SIZE;
    size_t bytes = size_t(n) * SORT_FRAME_SIZE;
    if (write) {
      if (dbfile_write_at(&st.s->icb.file, frame_memory(frame), bytes, offset) != 0) {
        report_io(535);
        return false;
      }
    } else {
      int status = 255;
      dbfile_read_at(&st.s->icb.file, frame_memory(frame), bytes, offset, &status);
      if (status != 0) {
        report_io(531);
        return false;
      }
    }
    p += n;
  }
  return true;
}

bool write_back(int w) {
  WINDOW_T& win = st.win[w];
  if (win.run < 0 || !win.dirty) return true;
  win.dirty = false;
  return transfer_run(w, true);
}

// The window that maps run r, preferring window b; -1 with the error pending.
int map_sort_page(int32_t r, int b) {
  int other = 1 - b;
  if (st.win[b].run == r) {
    ++st.win[b].uses;
    return b;
  }
  if (st.win[other].run == r) {
    ++st.win[other].uses;
    return other;
  }
  int w = st.win[b].uses == 0 ? b : other;
  if (st.win[w].uses != 0) {
    report_sort_error(530);
    return -1;
  }
  if (!write_back(w)) return -1;
  st.win[w].run = r;
  if (!transfer_run(w, false)) {
    st.win[w].run = -1;
    return -1;
  }
  ++st.win[w].uses;
  return w;
}

void release_sort_window(int w) {
  if (w >= 0 && st.win[w].uses > 0) --st.win[w].uses;
}

void cursor_set(CURSOR_T& c, int32_t index) {
  c.index = index;
  c.page = index / st.P;
  c.slot = index % st.P;
  c.run = (c.page / st.W) * st.W;
  c.window = -1;
}

void point(CURSOR_T& c) { c.entry = frame_memory(c.frame) + ENTRIES_AT + size_t(c.slot) * st.E; }

void bind(CURSOR_T& c, int w) {
  c.window = w;
  c.run = st.win[w].run;
  c.frame = st.win[w].first + int(c.page - c.run);
  point(c);
}

bool cursor_next(CURSOR_T& c) {
  ++c.index;
  if (++c.slot == st.P) {
    c.slot = 0;
    ++c.page;
    if (c.page - c.run == st.W) {  // past the window's last frame: the next run
      int old = c.window;
      release_sort_window(old);
      int w = map_sort_page(c.run + st.W, old);
      if (w < 0) return false;
      bind(c, w);
      return true;
    }
    ++c.frame;
  }
  point(c);
  return true;
}

bool cursor_prev(CURSOR_T& c) {
  --c.index;
  if (--c.slot < 0) {
    c.slot = st.P - 1;
    --c.page;
    if (c.page < c.run) {  // before the window's first frame: the run before
      int old = c.window;
      release_sort_window(old);
      int w = map_sort_page(c.run - st.W, old);
      if (w < 0) return false;
      bind(c, w);
      return true;
    }
    --c.frame;
  }
  point(c);
  return true;
}

// Both cursors mapped, the windows exchanged first when the runs lie the other way round.
bool map_cursor_pair(CURSOR_T& L, CURSOR_T& R) {
  if (L.run != R.run && (st.win[1].run == L.run || st.win[0].run == R.run)) std::swap(st.win[0], st.win[1]);
  int wl = map_sort_page(L.run, 0);
  if (wl < 0) return false;
  bind(L, wl);
  int wr = map_sort_page(R.run, 1);
  if (wr < 0) return false;
  bind(R, wr);
  return true;
}

int compare(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, size_t(st.E)); }

void exchange(CURSOR_T& a, CURSOR_T& b) {
  std::memcpy(st.swap, a.entry, size_t(st.E));
  std::memcpy(a.entry, b.entry, size_t(st.E));
  std::memcpy(b.entry, st.swap, size_t(st.E));
  st.win[a.window].dirty = st.win[b.window].dirty = true;
}

bool push_sort_range(int32_t lo, int32_t hi) {
  if (st.depth == SORT_RANGE_STACK) {
    report_sort_error(532);
    return false;
  }
  st.stack_lo[st.depth] = lo;
  st.stack_hi[st.depth] = hi;
  ++st.depth;
  return true;
}

bool pop_sort_range(int32_t* lo, int32_t* hi) {
  if (st.depth == 0) return false;
  --st.depth;
  *lo = st.stack_lo[st.depth];
  *hi = st.stack_hi[st.depth];
  return true;
}

// The pivot's place: a slot midway between the cursors, on a frame midway between theirs
// counted over the frames in memory only.
uint8_t* pivot_entry(const CURSOR_T& L, const CURSOR_T& R) {
  int frame, slot;
  if (L.page == R.page) {
    frame = L.frame;
    slot = (L.slot + R.slot) / 2;
  } else {
    int d = st.P - L.slot;
    int h = (d + R.slot + 1) / 2;
    int carry = 0;
    if (h < d) {
      slot = L.slot + h;
    } else {
      slot = h - d;
      carry = 1;
    }
    if (L.window == R.window) {
      frame = (L.frame + R.frame + carry) / 2;
    } else {
      int c = st.win[L.window].first + st.W - L.frame;
      int a = (R.frame - st.win[R.window].first + carry + c) / 2;
      frame = a < c ? L.frame + a : st.win[R.window].first + a - c;
    }
  }
  if ((frame == L.frame && slot < L.slot) || (frame == R.frame && slot > R.slot))
    internal_stop("Internal Error: Mid Error!!\n");
  return frame_memory(frame) + ENTRIES_AT + size_t(slot) * st.E;
}

// The partition of [lo, ...] around the pivot within one page, on direct pointers.
void partition_in_page(CURSOR_T& L, CURSOR_T& R, int32_t lo) {
  uint8_t* base = L.entry - size_t(L.slot) * st.E;
  const int32_t page_start = L.index - L.slot;
  const int E = st.E;
  int l = L.slot, r = R.slot, lo_slot = int(lo - page_start);
  auto at = [&](int i) { return base + size_t(i) * E; };
  int previous = INT_MIN;
  for (;;) {
    while (l < r && compare(at(l), st.pivot) < 0) ++l;
    while (l < r && compare(st.pivot, at(r)) < 0) --r;
    int g = r - l;
    if (g > 0) {
      std::memcpy(st.swap, at(l), size_t(E));
      std::memcpy(at(l), at(r), size_t(E));
      std::memcpy(at(r), st.swap, size_t(E));
      st.win[L.window].dirty = true;
    }
    if (g == 0) {
      if (r == lo_slot) ++r;
      else --l;
    }
    // Equal entries would never let the cursors meet: the same stop as across pages.
    if (g > 1 && g == previous) internal_stop("Internal error: Duplicate records detected in sort file!\n");
    previous = g;
    if (g <= 1) break;
  }
  L.slot = l;
  L.index = page_start + l;
  point(L);
  R.slot = r;
  R.index = page_start + r;
  point(R);
}

// The partition across pages through the cursors.
bool partition(CURSOR_T& L, CURSOR_T& R, int32_t lo) {
  if (L.page == R.page) {
    partition_in_page(L, R, lo);
    return true;
  }
  int32_t previous = INT32_MIN;
  for (;;) {
    while (L.index < R.index && compare(L.entry, st.pivot) < 0)
      if (!cursor_next(L)) return false;
    while (L.index < R.index && compare(st.pivot, R.entry) < 0)
      if (!cursor_prev(R)) return false;
    int32_t g = R.index - L.index;
    if (g > 0) exchange(L, R);
    if (g == 0 && !(R.index == lo ? cursor_next(R) : cursor_prev(L))) return false;
    if (L.page != R.page && g == previous)
      internal_stop("Internal error: Duplicate records detected in sort file!\n");
    previous = g;
    if (g <= 1) return true;
  }
}

void show_percent(int64_t steps) {
  int64_t percent = steps * 100 / st.N + 1;
  if (percent > 100) percent = 100;
  if (percent % 5 != 0 || percent == st.last_percent) return;
  st.last_percent = int(percent);
  set_progress_percent(int(percent));
}

// Every entry is not greater than the next, read page by page from the file.
void verify_sorted(int E, int32_t N) {
  uint8_t* pages = st.chunks[0];
  bool have_previous = false;
  for (int32_t p = 0; p < st.pages; p += SORT_CHUNK_FRAMES) {
    int32_t n = std::min<int32_t>(SORT_CHUNK_FRAMES, st.pages - p);
    int status = 255;
    dbfile_read_at(&st.s->icb.file, pages, size_t(n) * SORT_FRAME_SIZE,
                   uint32_t(st.first_leaf + p) * SORT_FRAME_SIZE, &status);
    if (status != 0) {
      report_io(531);
      return;
    }
    for (int32_t q = 0; q < n; ++q) {
      int32_t in_page = std::min<int32_t>(st.P, N - (p + q) * st.P);
      const uint8_t* e = pages + size_t(q) * SORT_FRAME_SIZE + ENTRIES_AT;
      for (int32_t i = 0; i < in_page; ++i, e += E) {
        if (have_previous && std::memcmp(st.swap, e, size_t(E)) > 0)
          internal_stop("Internal error: File not sorted!!!\n");
        std::memcpy(st.swap, e, size_t(E));
        have_previous = true;
      }
    }
  }
}

bool setup_sort_windows(uint32_t free_memory) {
  int budget = sort_frame_budget(free_memory);
  if (budget < SORT_MIN_FRAMES) {
    report_sort_error(534);
    return false;
  }
  int chunks = plan_sort_chunks(budget, st.pages);
  for (int i = 0; i < chunks; ++i) {
    auto* x = static_cast<uint8_t*>(tool_alloc(size_t(SORT_CHUNK_FRAMES) * SORT_FRAME_SIZE));
    if (!x) {
      char check[80];
      internal_check_text(check, sizeof check, "fastsort", 126, "x");
      internal_error(check);
    }
    st.chunks.push_back(x);
  }
  st.W = (chunks / 2) * SORT_CHUNK_FRAMES;
  st.win[0] = WINDOW_T{1, -1, 0, false};
  st.win[1] = WINDOW_T{st.W + 1, -1, 0, false};
  return true;
}

void free_sort_memory() {
  for (uint8_t* c : st.chunks) tool_free(c);
  st.chunks.clear();
  if (st.pivot) tool_free(st.pivot);
  if (st.swap) tool_free(st.swap);
  st.pivot = st.swap = nullptr;
}

void run_sort() {
  int32_t lo = 0, hi = st.N - 1;
  int64_t steps = 0;
  while (!error_pending()) {
    CURSOR_T L, R;
    cursor_set(L, lo);
    cursor_set(R, hi);
    int32_t t = hi - lo;
    show_percent(++steps);
    if (!map_cursor_pair(L, R)) return;
    if (t <= 1) {
      if (t == 1 && compare(L.entry, R.entry) >= 0) exchange(L, R);
      release_sort_window(L.window);
      release_sort_window(R.window);
      if (!pop_sort_range(&lo, &hi)) return;
      continue;
    }
    std::memcpy(st.pivot, pivot_entry(L, R), size_t(st.E));
    if (!partition(L, R, lo)) return;
    release_sort_window(L.window);
    release_sort_window(R.window);
    int32_t left = L.index - lo + 1, right = hi - R.index + 1;
    if (left <= 1 && right <= 1) {
      if (!pop_sort_range(&lo, &hi)) return;
    } else if (left <= 1) {
      lo = R.index;
    } else if (right <= 1) {
      hi = L.index;
    } else if (left >= right) {  // the larger part waits, the left one when both are equal
      if (!push_sort_range(lo, L.index)) return;
      lo = R.index;
    } else {
      if (!push_sort_range(R.index, hi)) return;
      hi = L.index;
    }
  }
}

}  // namespace

int sort_frame_budget(uint32_t free_memory) {
  if (free_memory < SORT_KEEP_FREE) return 0;
  uint32_t m = (free_memory - SORT_KEEP_FREE) / SORT_FRAME_SIZE;
  return m > uint32_t(SORT_MAX_FRAMES) ? SORT_MAX_FRAMES : int(m);
}

int plan_sort_chunks(int budget, int32_t pages) {
  int chunks = 0;
  while (chunks * SORT_CHUNK_FRAMES <= budget - SORT_CHUNK_FRAMES &&
         (chunks * SORT_CHUNK_FRAMES <= pages || chunks % 2 == 1))
    ++chunks;
  return chunks;
}

int32_t sort_leaf_pages(int32_t entries, int per_page) {
  return entries <= 0 ? 0 : (entries + per_page - 1) / per_page;
}

void sort_leaf_level(SORT_INDEX_T* s, uint32_t free_memory) {
  st = SORT_STATE_T{};
  st.s = s;
  st.E = s->build.entry_size;
  st.P = s->build.per_block;
  st.N = s->build.written;
  st.first_leaf = s->build.level_first[s->build.levels - 1];
  st.pages = sort_leaf_pages(st.N, st.P);
  if (st.N <= 0) return;
  st.pivot = static_cast<uint8_t*>(tool_alloc(size_t(st.E) + 1));
  st.swap = static_cast<uint8_t*>(tool_alloc(size_t(st.E)));
  if (!st.pivot || !st.swap || !setup_sort_windows(free_memory)) {
    free_sort_memory();
    return;
  }
  run_sort();
  if (!error_pending()) {
    set_progress_percent(100);
    if (write_back(0) && write_back(1)) verify_sorted(st.E, st.N);
  }
  free_sort_memory();
}

void sort_index_pages(int k) {
  if (SORT_INDEX_T* s = sort_indexes[k]) sort_leaf_level(s, sort_free_memory());
}

}  // namespace qx
