// Item link groups: creating and filling groups, merging, and passing a changed text to the
// other members.
#include "ui/linkgrp.h"

#include <algorithm>

#include "lib/memalloc.h"
#include "ui/item.h"
#include "ui/itempnt.h"
#include "ui/ui_send.h"

namespace qx {

// Keeps sets of menu items that share one text and carries a changed text from one member to the
// others. Groups are started, filled and merged through the current group, and stay registered in
// link_groups until a merge or a reset releases them. Text travels two ways: share_item_text
// pushes it to the other members, while refresh_linked_items pulls it from a member marked
// changed. Both end in give_text, which sends messages and so can run handlers that alter or
// destroy objects.
LINK_GROUPS_T link_groups;

namespace {

constexpr int SET_STEP = 4;

// Doubling keeps repeated appends cheap: capacity 4 with need 5 gives 8. A false answer leaves
// members, count and capacity as they were.
bool grow_members(LINK_GROUP_T* g, int need) {
  if (need <= g->capacity) return true;
  int size = std::max(need, g->capacity * 2);
  void* p = nullptr;
  if (g->members) p = mem_realloc(g->members, size_t(size) * sizeof(LINK_MEMBER_T));
  else mem_alloc(&p, size_t(size) * sizeof(LINK_MEMBER_T));
  if (!p) return false;
  g->members = static_cast<LINK_MEMBER_T*>(p);
  g->capacity = size;
  return true;
}

bool has_member(const LINK_GROUP_T* g, LINK_MEMBER_T m) {
  for (int i = 0; i < g->count; ++i)
    if (g->members[i].object_id == m.object_id && g->members[i].index == m.index) return true;
  return false;
}

// A duplicate pair, or one for which no room can be had, is dropped without notice to the caller.
void append(LINK_GROUP_T* g, LINK_MEMBER_T m) {
  if (!has_member(g, m) && grow_members(g, g->count + 1)) g->members[g->count++] = m;
}

LINK_GROUP_T* group_of(int object_id, int index) {
  for (int i = 0; i < link_groups.count; ++i)
    if (has_member(link_groups.groups[i], {int16_t(object_id), int16_t(index)}))
      return link_groups.groups[i];
  return nullptr;
}

// Closes the gap in the set, so the order of the other groups holds. The caller's own pointer to
// the group is stale afterwards.
void release_group(LINK_GROUP_T* g) {
  for (int i = 0; i < link_groups.count; ++i)
    if (link_groups.groups[i] == g) {
      std::copy(link_groups.groups + i + 1, link_groups.groups + link_groups.count,
                link_groups.groups + i);
      link_groups.count--;
      break;
    }
  if (link_groups.current == g) link_groups.current = nullptr;
  mem_free(&g->members);
  mem_free(&g);
}

// The menu whose items the object's pairs name: the object's answer to 457.
MENU_OBJECT_T* owning_menu(int object_id) {
  OBJECT_T* o = live_object(object_id);
  if (!o) return nullptr;
  return menu_of(live_object(mv_long(send_message(o, 457, mv_int(0), mv_int(0)))));
}

void give_text(int object_id, int index, const char* text) {
  OBJECT_T* o = live_object(object_id);
  if (!o) return;
  send_message(o, 18, mv_int(index), mv_text(text));
  // Message 18 may have run code that destroyed the object, so its id is looked up again before
  // 146 is sent.
  if (live_object(object_id) == o) send_message(o, 146, mv_int(index), mv_int(1));
}

}  // namespace

void start_link_group(int size) {
  LINK_GROUP_T* g = nullptr;
  if (!mem_alloc(&g, sizeof(LINK_GROUP_T))) return;
  *g = LINK_GROUP_T{};
  if (!grow_members(g, std::max(size, 1))) {
    mem_free(&g);
    return;
  }
  // The set gets its room before the group is registered, so a failure here only has to undo the
  // new group: its members first, then the record that points to them.
  if (link_groups.count == link_groups.capacity) {
    int size_now = link_groups.capacity + SET_STEP;
    void* p = nullptr;
    if (link_groups.groups) p = mem_realloc(link_groups.groups, size_t(size_now) * sizeof(LINK_GROUP_T*));
    else mem_alloc(&p, size_t(size_now) * sizeof(LINK_GROUP_T*));
    if (!p) {
      mem_free(&g->members);
      mem_free(&g);
      return;
    }
    link_groups.groups = static_cast<LINK_GROUP_T**>(p);
    link_groups.capacity = size_now;
  }
  link_groups.groups[link_groups.count++] = g;
  link_groups.current = g;
}

void add_to_link_group(int object_id, int index) {
  LINK_GROUP_T* current = link_groups.current;
  MENU_OBJECT_T* m = owning_menu(object_id);
  MENU_ITEM_T* item = m ? nth_item(m, index) : nullptr;
  if (!current || !item) return;
  LINK_MEMBER_T pair = {int16_t(object_id), int16_t(index)};
  LINK_GROUP_T* other = group_of(object_id, index);
  if (other == current) return;
  if (other) {
    // The item's pair is already in the other group, so only the current group's members move.
    // With current {A, B} and other {C, D}, adding C leaves one group {C, D, A, B}.
    for (int i = 0; i < current->count; ++i) append(other, current->members[i]);
    release_group(current);
    // This must follow release_group, which sets current to null when it releases the current
    // group.
    link_groups.current = other;
    return;
  }
  append(current, pair);
  item->flags2 |= MI2_LINKED;
}

void share_item_text(int object_id, int index, const char* text) {
  LINK_GROUP_T* g = group_of(object_id, index);
  if (!g) return;
  for (int i = 0; i < g->count; ++i) {
    LINK_MEMBER_T mb = g->members[i];
    if (mb.object_id == object_id && mb.index == index) continue;
    OBJECT_T* o = live_object(mb.object_id);
    MENU_OBJECT_T* m = owning_menu(mb.object_id);
    if (!o || !m || !(o->flags_b & FB_SHOWN) || mb.index >= m->item_count) continue;
    // Stored indexes leave out the menu's offset, so it is added for the message: index 2 with
    // offset 10 is sent as 12.
    give_text(mb.object_id, mb.index + m->index_offset, text);
  }
}

void refresh_linked_items(OBJECT_T* o) {
  MENU_OBJECT_T* m = menu_of(o);
  if (!m) return;
  int start = m->offset_switch ? m->index_offset : std::max(top_index(m), 0);
  // Only the visible page is looked at: from item 5 with a page of 10 and 12 items, the loop
  // covers 5 to 11.
  int end = std::min<int>(start + page_size(m), m->item_count);
  for (int i = start; i < end; ++i) {
    MENU_ITEM_T* item = nth_item_quiet(m, i);
    if (!item || !(item->flags2 & MI2_LINKED)) continue;
    LINK_GROUP_T* g = group_of(o->id, i);
    for (int k = 0; g && k < g->count; ++k) {
      LINK_MEMBER_T mb = g->members[k];
      if (mb.object_id == o->id && mb.index == i) continue;
      MENU_OBJECT_T* other = owning_menu(mb.object_id);
      MENU_ITEM_T* source = other ? nth_item_quiet(other, mb.index) : nullptr;
      if (!source || !(source->flags & MI_CHANGED)) continue;
      give_text(o->id, i, source->mi_name ? source->mi_name : "");
      // The first changed member in group order supplies the text; later ones are not looked at.
      break;
    }
    if (live_object(o->id) != o) return;
  }
}

void free_link_groups() {
  for (int i = 0; i < link_groups.count; ++i) {
    mem_free(&link_groups.groups[i]->members);
    mem_free(&link_groups.groups[i]);
  }
  mem_free(&link_groups.groups);
  link_groups = LINK_GROUPS_T{};
}

// Ownership of the arrays passes to the caller. Emptying the live set keeps a later
// free_link_groups from releasing them.
LINK_GROUPS_T take_link_groups() {
  LINK_GROUPS_T taken = link_groups;
  link_groups = LINK_GROUPS_T{};
  return taken;
}

void put_back_link_groups(LINK_GROUPS_T groups) {
  free_link_groups();
  link_groups = groups;
}

}  // namespace qx
