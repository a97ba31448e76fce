// The lists data sets are made of: {capacity, count, items} on the program's heap, growing by
// 4 entries; adding an entry that is present already does nothing, removing shifts the rest
// down, and a list that becomes empty is freed.
#pragma once
#include <cstdint>
#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"

namespace qx {

template <class T>
struct DS_LIST_T {
  uint16_t capacity = 0;
  uint16_t count = 0;
  T* items = nullptr;
};

// A list of file numbers is keyed by the number itself (other entries by a key_of of their
// own type, found where the type is declared).
inline uint16_t key_of(uint16_t file) { return file; }

constexpr int DS_LIST_STEP = 4;
constexpr int DS_LIST_MAX = 0xFFFF - DS_LIST_STEP;

// Room for at least n entries; false with error 10 (the list as it was).
template <class T>
bool ds_list_reserve(DS_LIST_T<T>* list, int n) {
  if (n <= list->capacity) return true;
  if (n > DS_LIST_MAX) {
    set_error(10);
    return false;
  }
  T* items = nullptr;
  if (!mem_alloc(&items, sizeof(T) * size_t(n))) return false;
  if (list->count) std::memcpy(static_cast<void*>(items), list->items, sizeof(T) * list->count);
  mem_free(&list->items);
  list->items = items;
  list->capacity = uint16_t(n);
  return true;
}

// The index of the first entry whose key (key_of) equals `key`, -1 when none.
template <class T, class K>
int ds_list_find(const DS_LIST_T<T>* list, K key) {
  for (int i = 0; i < list->count; ++i)
    if (key_of(list->items[i]) == key) return i;
  return -1;
}

// Adds `item` at the end (at the front with `first`); nothing when an entry with its key is
// present. False with error 10 when no room can be had.
template <class T>
bool ds_list_add(DS_LIST_T<T>* list, const T& item, bool first = false) {
  if (ds_list_find(list, key_of(item)) >= 0) return true;
  if (list->count == list->capacity && !ds_list_reserve(list, list->capacity + DS_LIST_STEP))
    return false;
  if (first) {
    std::memmove(static_cast<void*>(list->items + 1), list->items, sizeof(T) * list->count);
    list->items[0] = item;
  } else {
    list->items[list->count] = item;
  }
  ++list->count;
  return true;
}

template <class T>
void ds_list_free(DS_LIST_T<T>* list) {
  mem_free(&list->items);
  list->capacity = list->count = 0;
}

template <class T>
void ds_list_remove_at(DS_LIST_T<T>* list, int index) {
  if (index < 0 || index >= list->count) return;
  std::memmove(static_cast<void*>(list->items + index), list->items + index + 1,
               sizeof(T) * size_t(list->count - index - 1));
  if (--list->count == 0) ds_list_free(list);
}

// Removes the entry whose key is `key`; false when there is none.
template <class T, class K>
bool ds_list_remove(DS_LIST_T<T>* list, K key) {
  int i = ds_list_find(list, key);
  if (i < 0) return false;
  ds_list_remove_at(list, i);
  return true;
}

// Empties the list (and frees it).
template <class T>
void ds_list_clear(DS_LIST_T<T>* list) {
  ds_list_free(list);
}

}  // namespace qx
