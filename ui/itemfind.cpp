// Finding an item whose text matches a wildcard pattern (message 61).
#include "ui/item.h"
#include "ui/wildcard.h"

namespace qx {

int find_item_matching(MENU_OBJECT_T* m, const char* pattern, int from) {
  uint8_t code[WILDCARD_BUFFER];
  if (compile_wildcard(pattern, code) < 0) return -1;
  if (from < 0) from = 0;
  MENU_ITEM_T* item = nth_item_quiet(m, from);
  for (int i = from; item; item = item->next, ++i)
    if (match_wildcard(code, item->mi_name)) return i;
  return -1;
}

}  // namespace qx
