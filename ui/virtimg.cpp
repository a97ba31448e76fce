// The virtual-image table: new images, their definition from a command's argument list, and
// the release and the keeping of the table around a nested run.
#include "ui/virtimg.h"

#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/image.h"
#include "ui/pagehook.h"
#include "ui/uihooks.h"

namespace qx {

VIRTUAL_IMAGES_T virtual_images;

namespace {

constexpr int RANGE_ERROR = 12;
constexpr int INTEGER = 3;
enum : int { ENTRY_COLUMN = -1, ENTRY_RUN = -2, ENTRY_BLOCK = -3 };

bool grow_list(VIRTUAL_IMAGE_T* v, int count) {
  void* p = nullptr;
  size_t bytes = size_t(count) * sizeof(int16_t);
  if (v->windows) p = mem_realloc(v->windows, bytes);
  else mem_alloc(&p, bytes);
  if (!p) return false;
  v->windows = static_cast<int16_t*>(p);
  std::memset(v->windows + v->count, 0, size_t(count - v->count) * sizeof(int16_t));
  v->count = uint8_t(count);
  return true;
}

int32_t list_integer(int list, int b) {
  ui_hooks.arg_list_load(list, b, INTEGER);
  return *ui_hooks.acc.integer;
}

// The entries of one definition being written into an image's list.
struct DEFINITION_T {
  VIRTUAL_IMAGE_T* image;
  int base;        // the base image (mapping of window numbers)
  int next;        // next place in the list (0-based)
  int end;         // places end here
  bool failed;

  // Window n of the base image as a window of the base page, 0 (error 12) when it is none.
  int map(int n) {
    int count = image_window_count(base);
    if (n < 1 || n > count) return fail();
    int k = base < 0 ? virtual_image(-base)->windows[n - 1] : n;
    return k ? k : fail();
  }
  int fail() {
    if (!failed) set_error(RANGE_ERROR);
    failed = true;
    return 0;
  }
  // Appends window k of the base page.
  void put(int k) {
    if (failed) return;
    if (next >= end) {
      fail();
      return;
    }
    image->windows[next++] = int16_t(k);
  }
};

// The window of the base page directly below window k in the same column (the nearest row
// under it), 0 when there is none.
int window_below(int page, int k) {
  const uint8_t* from = image_window_record(page, k);
  if (!from) return 0;
  int best = 0, best_row = 256, count = image_window_count(page);
  for (int n = 1; n <= count; ++n) {
    const uint8_t* r = image_window_record(page, n);
    if (!r || r[winrec::COLUMN] != from[winrec::COLUMN]) continue;
    if (r[winrec::ROW] > from[winrec::ROW] && r[winrec::ROW] < best_row) {
      best = n;
      best_row = r[winrec::ROW];
    }
  }
  return best;
}

// A run of `count` windows of the base page from k.
void put_run(DEFINITION_T& d, int page, int k, int count) {
  for (int i = 0; i < count && !d.failed; ++i) {
    if (k + i > image_window_count(page)) d.fail();
    else d.put(k + i);
  }
}

}  // namespace

const VIRTUAL_IMAGE_T* virtual_image(int n) {
  return n >= 1 && n <= virtual_images.count ? &virtual_images.entries[n - 1] : nullptr;
}

int new_virtual_image(int base, int count) {
  int page = image_index(base);
  if (count < 1 || count > MAX_VIRTUAL_WINDOWS || !page || page > 255 ||
      virtual_images.count >= MAX_VIRTUAL_IMAGES) {
    set_error(RANGE_ERROR);
    return 0;
  }
  void* p = nullptr;
  size_t bytes = size_t(virtual_images.count + 1) * sizeof(VIRTUAL_IMAGE_T);
  if (virtual_images.entries) p = mem_realloc(virtual_images.entries, bytes);
  else mem_alloc(&p, bytes);
  if (!p) return 0;
  virtual_images.entries = static_cast<VIRTUAL_IMAGE_T*>(p);
  VIRTUAL_IMAGE_T v = {uint8_t(page), uint8_t(base < 0 ? -base : 0), 0, nullptr};
  if (!grow_list(&v, count)) return 0;
  virtual_images.entries[virtual_images.count++] = v;
  return virtual_images.count;
}

int define_virtual_image(int list, int extend) {
  int args = ui_hooks.arg_list_count(list);
  if (args < 2) {
    set_error(RANGE_ERROR);
    return 0;
  }
  int base = extend ? 0 : list_integer(list, 0);
  int count = list_integer(list, args - 1);
  int n, start;
  if (extend) {
    n = extend < 0 ? -extend : extend;
    VIRTUAL_IMAGE_T* v = n <= virtual_images.count ? &virtual_images.entries[n - 1] : nullptr;
    if (!v || count < 1 || v->count + count > MAX_VIRTUAL_WINDOWS) {
      set_error(RANGE_ERROR);
      return 0;
    }
    start = v->count;
    if (!grow_list(v, v->count + count)) return 0;
  } else {
    n = new_virtual_image(base, count);
    if (!n) return 0;
    start = 0;
  }
  VIRTUAL_IMAGE_T* v = &virtual_images.entries[n - 1];
  int page = v->base_page;
  int own_base = v->source ? -v->source : v->base_page;
  DEFINITION_T d = {v, own_base, start, v->count, false};
  for (int b = 1; b < args - 1 && !d.failed; ++b) {
    int e = list_integer(list, b);
    if (e >= 0) {
      d.put(d.map(e));
      continue;
    }
    int first = b + 1 < args - 1 ? d.map(list_integer(list, ++b)) : d.fail();
    if (d.failed) break;
    if (e == ENTRY_RUN) {
      int run = b + 1 < args - 1 ? list_integer(list, ++b) : 0;
      put_run(d, page, first, run);
    } else if (e == ENTRY_COLUMN || e == ENTRY_BLOCK) {
      int per_row = 1;
      if (e == ENTRY_BLOCK) per_row = b + 1 < args - 1 ? list_integer(list, ++b) : 0;
      int rows = b + 1 < args - 1 ? list_integer(list, ++b) : 0;
      int k = first;
      for (int r = 0; r < rows && !d.failed; ++r) {
        if (!k) {
          d.fail();
          break;
        }
        put_run(d, page, k, per_row);
        k = window_below(page, k);
      }
    } else {
      d.fail();
    }
  }
  return -n;
}

void free_virtual_images() {
  for (int i = 0; i < virtual_images.count; ++i) mem_free(&virtual_images.entries[i].windows);
  mem_free(&virtual_images.entries);
  virtual_images = VIRTUAL_IMAGES_T{};
}

VIRTUAL_IMAGES_T take_virtual_images() {
  VIRTUAL_IMAGES_T taken = virtual_images;
  virtual_images = VIRTUAL_IMAGES_T{};
  return taken;
}

void put_back_virtual_images(VIRTUAL_IMAGES_T table) {
  free_virtual_images();
  virtual_images = table;
}

}  // namespace qx
