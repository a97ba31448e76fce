// Constraint sets: numbered, program-wide collections of record-selection conditions over a
// main file and its related files, kept in one list (newest first) with a node per file and
// the constraints of each file in the order they were added. The optimiser (constrn2) and
// the expression text (cnsexpr) work on these records; the database commands build them.
#pragma once
#include <cstdint>

namespace qx {

// Constraint kinds.
enum : uint16_t {
  CK_VALUE = 0,             // field against a value text
  CK_RELATION = 1,          // field equals its parent's field
  CK_FIELDS = 2,            // field against another field
  CK_EXPRESSION = 3,        // a stored expression of the program
  CK_DATASET_RELATION = 4,  // relation of a data set
};

// Constraint operators (also the find modes 0..4).
enum : uint8_t {
  CO_LT = 0, CO_LE = 1, CO_EQ = 2, CO_GE = 3, CO_GT = 4, CO_NE = 5,
  CO_MATCHES = 6, CO_CONTAINS = 7, CO_BEGINS = 9,
};

// Classes the optimiser gives (a mask: a range term on a case-insensitive segment is also a
// main filter).
enum : uint8_t { CC_NONE = 0, CC_MAIN = 1, CC_RANGE = 2, CC_RELATED = 4 };

struct CONSTRAINT_T {
  uint16_t kind = 0;
  uint8_t file = 0;
  uint8_t field = 0;
  uint8_t op = 0;
  uint8_t cls = 0;
  CONSTRAINT_T* next = nullptr;  // next constraint of the node
  char* value = nullptr;         // kind 0: own copy of the value text
  uint16_t expression = 0;       // kind 3: the stored expression's operand offset
  uint8_t second_file = 0;       // kind 2: the other field's file; kinds 1 and 4: the parent
  uint8_t second_field = 0;
  uint8_t compare_length = 0;    // 0 whole field; n: only the first n bytes take part
  // The optimiser's own bookkeeping.
  CONSTRAINT_T* origin = nullptr;  // a compare-length addition: the constraint it stands for
  uint8_t fold_case = 0;           // its range term compares upper-cased texts
};

struct CONSTRAINT_FILE_NODE_T {
  CONSTRAINT_T* first = nullptr;
  CONSTRAINT_FILE_NODE_T* next = nullptr;
  uint8_t mark = 0;  // the optimiser's: 0, 1 or 4 (files not searched through)
  uint8_t file = 0;
  CONSTRAINT_T* last = nullptr;
};

constexpr int VISITED_SET_SIZE = 32;
// Find mode of a set whose mode was outside 0..4: its constrained finds answer 3.
constexpr uint8_t FIND_MODE_NONE = 255;

struct CONSTRAINT_SET_T {
  CONSTRAINT_SET_T* next = nullptr;
  CONSTRAINT_FILE_NODE_T* nodes = nullptr;
  int16_t ordering_index = 0;  // 0 record-number order, n index n
  uint8_t main_file = 0;
  uint8_t find_mode = 0;       // 0 LT, 1 LE, 2 EQ, 3 GE, 4 GT; FIND_MODE_NONE
  int32_t number = 0;          // -1 once freed
  uint8_t* range_expression = nullptr;
  uint8_t* main_filter = nullptr;
  uint8_t* related_filter = nullptr;
  uint8_t file_set[VISITED_SET_SIZE] = {};  // the visited-file set while another set is current
  uint8_t optimised = 0;
  uint8_t option = 0;     // data sets: relations are related-file filters, not ranges
  uint8_t no_relate = 0;  // the constrained find does not position parent records
  // Kept beside the Part's fields:
  uint8_t data_set_owned = 0;   // a data set's own set: command 218 leaves it alone
  uint16_t made_up_segments = 0;  // segments holding a made-up key (priming, padded seeds)
  int32_t last_found = 0;       // EQ mode: record number the last find returned, 0 none
};

// The program's sets, newest first, and the current set of the database commands.
extern CONSTRAINT_SET_T* constraint_sets;
extern CONSTRAINT_SET_T* current_constraint_set;

// The set with number n, or null.
CONSTRAINT_SET_T* find_constraint_set(int32_t n);
// A zeroed set with number n at the head of the list; null with error 10 when no memory.
CONSTRAINT_SET_T* new_constraint_set(int32_t n);
// find_constraint_set, else new_constraint_set.
CONSTRAINT_SET_T* get_constraint_set(int32_t n);
// The current set; when there is none, set 1 (found or created) becomes current. Null only
// with error 10.
CONSTRAINT_SET_T* ensure_constraint_set();
// Command 208: makes set n current; the visited-file set is kept with the set it leaves and
// taken from the set it selects. Nothing when set n is current already.
void select_constraint_set(int32_t n);

// The node of `file`, created at the head of the node list when missing (null: error 10).
CONSTRAINT_FILE_NODE_T* constraint_node(CONSTRAINT_SET_T* set, int file);
// The node of `file`, or null; nothing is created.
CONSTRAINT_FILE_NODE_T* find_constraint_node(const CONSTRAINT_SET_T* set, int file);

// A new zeroed constraint appended to the file's node; the set stops being optimised and its
// option is cleared. Null with error 10.
CONSTRAINT_T* add_constraint(CONSTRAINT_SET_T* set, int file, uint16_t kind);
// Kind 0 with its own copy of `text` (an allocation failure is the internal-error stop).
// MATCHES becomes begins-with (cut at the first "*") or EQ when the text has no "?"; with a
// "?" it stays, and unless the "?" comes first, the text cut at the "?" with a "*" there is
// added as well.
void add_value_constraint(CONSTRAINT_SET_T* set, int file, int field, int op, const char* text);
void add_field_constraint(CONSTRAINT_SET_T* set, int file, int field, int op, int second_file,
                          int second_field);
void add_expression_constraint(CONSTRAINT_SET_T* set, int file, uint16_t offset);
// Kind 1, EQ, to the field's related file and field (the file and field themselves when it
// relates to nothing); nothing when the node has a kind-1 constraint on that field already.
void add_relation_constraint(CONSTRAINT_SET_T* set, int file, int field);
// 1 when f is not open or no field of f relates to p; else f joins the visited-file set and
// every field of f related to p gets a relation constraint.
int add_relation_constraints(CONSTRAINT_SET_T* set, int f, int p);
// 1 when f's node holds a kind-1 constraint whose parent is p.
int has_relation_constraint(const CONSTRAINT_SET_T* set, int f, int p);

// Unlinks the set from the list and frees it with its nodes, constraints, values and
// expressions; nothing at all when it is not in the list. The current set, when it is this
// one, is none afterwards.
void free_constraint_set(CONSTRAINT_SET_T* set);
// Frees the whole list; no set is current.
void free_all_constraint_sets();

// Nested runs: the program's list and current set are handed out and both cleared for the
// child; given back, they replace the child's (which the child's end has freed).
void take_constraint_sets(void** current, void** list);
void give_constraint_sets(void* current, void* list);

}  // namespace qx
