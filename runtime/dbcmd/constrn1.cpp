// The set list and the records of constraint sets: finding and creating sets, per-file nodes,
// adding constraints of every kind (with the MATCHES rules), relation constraints from the
// file definitions, and freeing sets.
#include "runtime/dbcmd/constrn1.h"

#include <cstring>
#include <new>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "lib/memalloc.h"

namespace qx {

// Owns the sets; they are pushed at its head, so a walk meets the newest first.
CONSTRAINT_SET_T* constraint_sets = nullptr;
// Points into the list and owns nothing. Freeing the set it names resets it to null.
CONSTRAINT_SET_T* current_constraint_set = nullptr;

namespace {

// A zeroed record of type T from the program's heap; null with error 10.
template <class T>
T* new_record() {
  void* p = nullptr;
  if (!mem_alloc(&p, sizeof(T))) return nullptr;
  // The value-initialisation applies the member defaults of T. No destructor is run later, because
  // mem_free only gives back the storage, so T must not gain members that need one.
  return new (p) T();
}

// Does not return, so callers write through the allocated pointer straight after the check.
[[noreturn]] void value_check_failed() {
  char check[80];
  internal_check_text(check, sizeof check, "constrn1", 276, "constraint->value");
  internal_error(check);
}

void free_constraints(CONSTRAINT_FILE_NODE_T* node) {
  CONSTRAINT_T* c = node->first;
  while (c) {
    // The link is read before its constraint is freed.
    CONSTRAINT_T* next = c->next;
    mem_free(&c->value);
    mem_free(&c);
    c = next;
  }
}

}  // namespace

CONSTRAINT_SET_T* find_constraint_set(int32_t n) {
  for (CONSTRAINT_SET_T* s = constraint_sets; s; s = s->next)
    if (s->number == n) return s;
  return nullptr;
}

CONSTRAINT_SET_T* new_constraint_set(int32_t n) {
  CONSTRAINT_SET_T* s = new_record<CONSTRAINT_SET_T>();
  if (!s) return nullptr;
  s->number = n;
  s->next = constraint_sets;
  constraint_sets = s;
  return s;
}

CONSTRAINT_SET_T* get_constraint_set(int32_t n) {
  CONSTRAINT_SET_T* s = find_constraint_set(n);
  return s ? s : new_constraint_set(n);
}

CONSTRAINT_SET_T* ensure_constraint_set() {
  // Unlike select_constraint_set, this leaves visited_files as it is.
  if (!current_constraint_set) current_constraint_set = get_constraint_set(1);
  return current_constraint_set;
}

void select_constraint_set(int32_t n) {
  if (current_constraint_set && current_constraint_set->number == n) return;
  if (current_constraint_set)
    std::memcpy(current_constraint_set->file_set, visited_files, VISITED_SET_SIZE);
  // When creation fails, the old set stays current and visited_files is unchanged; only the saved
  // copy was refreshed.
  CONSTRAINT_SET_T* s = get_constraint_set(n);
  if (!s) return;
  current_constraint_set = s;
  // A set just created has a zeroed file_set, so selecting it empties visited_files.
  std::memcpy(visited_files, s->file_set, VISITED_SET_SIZE);
}

CONSTRAINT_FILE_NODE_T* find_constraint_node(const CONSTRAINT_SET_T* set, int file) {
  for (CONSTRAINT_FILE_NODE_T* node = set->nodes; node; node = node->next)
    if (node->file == file) return node;
  return nullptr;
}

CONSTRAINT_FILE_NODE_T* constraint_node(CONSTRAINT_SET_T* set, int file) {
  if (CONSTRAINT_FILE_NODE_T* node = find_constraint_node(set, file)) return node;
  CONSTRAINT_FILE_NODE_T* node = new_record<CONSTRAINT_FILE_NODE_T>();
  if (!node) return nullptr;
  node->file = uint8_t(file);
  node->next = set->nodes;
  set->nodes = node;
  return node;
}

CONSTRAINT_T* add_constraint(CONSTRAINT_SET_T* set, int file, uint16_t kind) {
  CONSTRAINT_FILE_NODE_T* node = constraint_node(set, file);
  if (!node) return nullptr;
  CONSTRAINT_T* c = new_record<CONSTRAINT_T>();
  if (!c) return nullptr;
  c->kind = kind;
  c->file = uint8_t(file);
  // Appending through last keeps the order of adding without a walk. The optimiser also relies on
  // it: a constraint added while it walks this node is still reached through next.
  if (node->last) node->last->next = c;
  else node->first = c;
  node->last = c;
  // With this cleared, the next constrained_find calls optimise_constraints, which rebuilds the
  // three expressions.
  set->optimised = 0;
  set->option = 0;
  return c;
}

// Examples for MATCHES: "ABC" becomes EQ "ABC"; "AB*C" becomes begins-with "AB", and the "C" takes
// no part; "AB?D" stays MATCHES and adds begins-with "AB"; "?BC" stays MATCHES alone. The text
// must not be null.
void add_value_constraint(CONSTRAINT_SET_T* set, int file, int field, int op, const char* text) {
  size_t length = std::strlen(text);
  const char* question = nullptr;
  if (op == CO_MATCHES) {
    question = std::strchr(text, '?');
    if (question) {
      // Stays MATCHES with the whole text.
    } else if (const char* star = std::strchr(text, '*')) {
      op = CO_BEGINS;
      length = size_t(star - text);
    } else {
      op = CO_EQ;
    }
  }
  CONSTRAINT_T* c = add_constraint(set, file, CK_VALUE);
  if (!c) return;
  c->field = uint8_t(field);
  c->op = uint8_t(op);
  // The length may already be cut at the "*", so the terminator is written separately and not
  // copied from the text.
  if (!mem_alloc(&c->value, length + 1)) value_check_failed();
  std::memcpy(c->value, text, length);
  c->value[length] = '\0';
  if (question && question != text) {
    // The part before the "?" bounds the scan: the text cut there, with a "*" in its place.
    size_t k = size_t(question - text);
    char* prefix = nullptr;
    // Room for the k bytes before the "?", the "*" and the terminator.
    if (!mem_alloc(&prefix, k + 2)) value_check_failed();
    std::memcpy(prefix, text, k);
    prefix[k] = '*';
    prefix[k + 1] = '\0';
    // The recursion goes one level deep, since the prefix holds no "?". An earlier "*" still cuts
    // it: "A*B?" gives the prefix "A*B*", which ends as begins-with "A".
    add_value_constraint(set, file, field, CO_MATCHES, prefix);
    mem_free(&prefix);
  }
}

void add_field_constraint(CONSTRAINT_SET_T* set, int file, int field, int op, int second_file,
                          int second_field) {
  CONSTRAINT_T* c = add_constraint(set, file, CK_FIELDS);
  if (!c) return;
  c->field = uint8_t(field);
  c->op = uint8_t(op);
  c->second_file = uint8_t(second_file);
  c->second_field = uint8_t(second_field);
}

void add_expression_constraint(CONSTRAINT_SET_T* set, int file, uint16_t offset) {
  CONSTRAINT_T* c = add_constraint(set, file, CK_EXPRESSION);
  if (c) c->expression = offset;
}

void add_relation_constraint(CONSTRAINT_SET_T* set, int file, int field) {
  // A second relation on the same field would count its bytes twice when the optimiser sums how
  // much of a segment is fixed. The lookup creates no node.
  if (CONSTRAINT_FILE_NODE_T* node = find_constraint_node(set, file))
    for (CONSTRAINT_T* c = node->first; c; c = c->next)
      if (c->kind == CK_RELATION && c->field == field) return;
  // The parent from the definition; a field that relates to nothing names itself.
  int parent = file, parent_field = field;
  FCB_T* f = open_file_block(file);
  if (f && field >= 1 && field <= fcb_nf(f) && field_related_file(f, field) != 0) {
    parent = field_related_file(f, field);
    parent_field = field_related_field(f, field);
  }
  CONSTRAINT_T* c = add_constraint(set, file, CK_RELATION);
  if (!c) return;
  c->field = uint8_t(field);
  c->op = CO_EQ;
  c->second_file = uint8_t(parent);
  c->second_field = uint8_t(parent_field);
}

int add_relation_constraints(CONSTRAINT_SET_T* set, int f, int p) {
  FCB_T* fb = open_file_block(f);
  if (!fb) return 1;
  // Marked as soon as f is known to be open, before any field is checked, so the mark stays even
  // when the result is 1.
  mark_visited_file(f);
  int found = 0;
  for (int i = 1; i <= fcb_nf(fb); ++i) {
    if (field_related_file(fb, i) != p) continue;
    add_relation_constraint(set, f, i);
    // Counts a matching field even when add_relation_constraint finds its constraint already
    // there.
    found = 1;
  }
  return found ? 0 : 1;
}

// Looks at kind 1 only; a data set's relation (kind 4) does not count.
int has_relation_constraint(const CONSTRAINT_SET_T* set, int f, int p) {
  const CONSTRAINT_FILE_NODE_T* node = find_constraint_node(set, f);
  if (!node) return 0;
  for (const CONSTRAINT_T* c = node->first; c; c = c->next)
    if (c->kind == CK_RELATION && c->second_file == p) return 1;
  return 0;
}

void free_constraint_set(CONSTRAINT_SET_T* set) {
  // Walking the links themselves lets the head and a middle set be unlinked alike. The pointer is
  // only compared until it is found, so a set not in the list is not read.
  CONSTRAINT_SET_T** link = &constraint_sets;
  while (*link && *link != set) link = &(*link)->next;
  if (!*link) return;
  *link = set->next;
  if (current_constraint_set == set) current_constraint_set = nullptr;
  CONSTRAINT_FILE_NODE_T* node = set->nodes;
  while (node) {
    CONSTRAINT_FILE_NODE_T* next = node->next;
    free_constraints(node);
    mem_free(&node);
    node = next;
  }
  mem_free(&set->range_expression);
  mem_free(&set->main_filter);
  mem_free(&set->related_filter);
  set->number = -1;
  mem_free(&set);
}

// Each pass unlinks the head, so the list shrinks until it is empty.
void free_all_constraint_sets() {
  while (constraint_sets) free_constraint_set(constraint_sets);
  current_constraint_set = nullptr;
}

// Ownership passes to the caller: until the pointers are given back, nothing here can find or free
// those sets.
void take_constraint_sets(void** current, void** list) {
  *current = current_constraint_set;
  *list = constraint_sets;
  current_constraint_set = nullptr;
  constraint_sets = nullptr;
}

void give_constraint_sets(void* current, void* list) {
  // Sets still in the list are freed before the pointers are overwritten, since nothing else would
  // reach them.
  free_all_constraint_sets();
  current_constraint_set = static_cast<CONSTRAINT_SET_T*>(current);
  constraint_sets = static_cast<CONSTRAINT_SET_T*>(list);
}

}  // namespace qx
