// Item link groups: items of different menus (or different items of one) that share one
// text. A group is a growable list of {object id, item index} pairs; the group being filled
// is the current one (commands 1122 and 1123).
#pragma once
#include <cstdint>

namespace qx {

struct OBJECT_T;

struct LINK_MEMBER_T {
  int16_t object_id;
  int16_t index;
};
struct LINK_GROUP_T {
  LINK_MEMBER_T* members;
  int count, capacity;
};
struct LINK_GROUPS_T {
  LINK_GROUP_T** groups = nullptr;
  int count = 0, capacity = 0;
  LINK_GROUP_T* current = nullptr;
};
extern LINK_GROUPS_T link_groups;

// A new group with room for `size` members, registered in the set (which grows by 4) and
// made current. Error 10 when memory is short.
void start_link_group(int size);
// The item `index` of the menu that the object answers to 457 joins the current group: an
// item that is in another group already merges the current group into that one (which then
// becomes current); an item of the current group changes nothing; otherwise the pair is
// appended and the item marked as linked.
void add_to_link_group(int object_id, int index);
// Every other member of the item's group whose object is shown and holds that many items gets
// message 18 (its index plus its index offset, text) and 146 (that index, 1).
void share_item_text(int object_id, int index, const char* text);
// MENU message 452: each visible linked item of the object takes the text of a member of its
// group that is marked changed (18 and 146).
void refresh_linked_items(OBJECT_T* object);
// Releases every group and the set (the UI reset).
void free_link_groups();
// The set as a nested run keeps it: taken out (the live set empty), put back (the live one,
// the nested program's, released first).
LINK_GROUPS_T take_link_groups();
void put_back_link_groups(LINK_GROUPS_T groups);

}  // namespace qx
