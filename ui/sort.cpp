// Sorting the items of a menu or list by text: a stable merge sort of the linked list with
// the collating comparison (the shorter text counts as filled with blanks).
#include <cstring>

#include "lib/errstat.h"
#include "lib/isam/collate.h"
#include "lib/memalloc.h"
#include "ui/item.h"

namespace qx {

namespace {

int compare_texts(const MENU_ITEM_T* a, const MENU_ITEM_T* b) {
  const char* x = a->mi_name ? a->mi_name : "";
  const char* y = b->mi_name ? b->mi_name : "";
  return collate_compare(reinterpret_cast<const uint8_t*>(x), reinterpret_cast<const uint8_t*>(y),
                         int(std::strlen(x)), int(std::strlen(y)));
}

// Sorts the n items from `list` and answers the new head; the left run's item goes first when
// it is not after (ascending) or not before (descending) the right run's.
MENU_ITEM_T* sort_run(MENU_ITEM_T* list, int n, int direction, MENU_ITEM_T* head) {
  if (n <= 1) {
    if (list) list->next = nullptr;
    return list;
  }
  int half = n / 2;
  MENU_ITEM_T* right = list;
  for (int i = 0; i < half; ++i) right = right->next;
  right = sort_run(right, n - half, direction, head);
  list = sort_run(list, half, direction, head);
  MENU_ITEM_T* tail = head;
  while (list && right) {
    int c = compare_texts(list, right);
    bool left_first = direction < 0 ? c >= 2 : c <= 2;
    MENU_ITEM_T*& taken = left_first ? list : right;
    tail->next = taken;
    tail = taken;
    taken = taken->next;
  }
  tail->next = list ? list : right;
  return head->next;
}

}  // namespace

void sort_items(MENU_OBJECT_T* m, int direction) {
  if (m->item_count < 2) return;
  MENU_ITEM_T* head = nullptr;
  if (!mem_alloc(&head, sizeof(MENU_ITEM_T))) internal_error("sort : 58 ( head != 0L )");
  std::memset(head, 0, sizeof *head);
  m->first_item = sort_run(m->first_item, m->item_count, direction, head);
  mem_free(&head);
  MENU_ITEM_T* last = m->first_item;
  while (last->next) last = last->next;
  m->last_item = last;
  forget_known_indexes(m);
}

}  // namespace qx
