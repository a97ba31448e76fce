// The constraint optimiser: the reach test over relations, the automatic index choice, the
// walk over the ordering index's segments that seeds the buffer and finds the constraints
// that bound the scan, the classification of the rest, and the three expressions. Then the
// constrained find, the test of every constraint, priming and putting constraint values.
#include "runtime/dbcmd/constrn2.h"

#include <cstring>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/isam/buildkey.h"
#include "lib/isam/collate.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "lib/memalloc.h"
#include "runtime/dbcmd/cnsexpr.h"

namespace qx {

namespace {

struct SEGMENT_T {
  int field;
  int flags;
};

// The segments of index x of f as the optimiser walks them: the low 4 bits of the count byte
// (16 segments walk as none); record-number order is one RECNUM segment.
std::vector<SEGMENT_T> walk_segments(const FCB_T* f, int x) {
  std::vector<SEGMENT_T> segs;
  if (x == 0) {
    segs.push_back({0, 0});
    return segs;
  }
  int count = index_def(f, x)[0] & 0x0F;
  for (int s = 0; s < count; ++s)
    segs.push_back({index_segment_field(f, x, s), index_segment_flags(f, x, s)});
  return segs;
}

int position_of(const FCB_T* f, int m) { return field_position(f, m); }
int length_of(const FCB_T* f, int m) { return field_length(f, m); }

// Two fields share bytes (a RECNUM segment, field 0, overlaps only field 0).
bool overlaps(const FCB_T* f, int a, int b) {
  if (a == b) return true;
  if (a == 0 || b == 0) return false;
  int pa = position_of(f, a), pb = position_of(f, b);
  return pa < pb + length_of(f, b) && pb < pa + length_of(f, a);
}

bool same_start(const FCB_T* f, int a, int b) {
  return a == b || (a != 0 && b != 0 && position_of(f, a) == position_of(f, b));
}

// Error 77 unless every constraint of the main file names a field of its definition.
bool main_fields_defined(const CONSTRAINT_SET_T* set, const FCB_T* f) {
  const CONSTRAINT_FILE_NODE_T* node = find_constraint_node(set, set->main_file);
  for (const CONSTRAINT_T* c = node ? node->first : nullptr; c; c = c->next) {
    if (c->field > fcb_nf(f)) {
      set_error(77);
      return false;
    }
  }
  return true;
}

// The character of the highest collating weight.
uint8_t highest_character() {
  int best = 0;
  for (int c = 1; c < 256; ++c)
    if (collate_weight(uint8_t(c)) > collate_weight(uint8_t(best))) best = c;
  return uint8_t(best);
}

bool numeric_type(const FCB_T* f, int m) {
  int t = field_type(f, m);
  return m == 0 || t == FT_N || t == FT_D;
}

// Puts a value text into field m of file n: numbers by number_from_text, dates by
// text_to_date (never compiled), other fields as text; `pad` (not 0) fills a begins-with
// prefix of a backward scan up to the field's length. Returns whether the value was padded.
bool put_value_text(int n, int m, const char* text, uint8_t pad) {
  FCB_T* f = open_file_block(n);
  if (!f) {
    set_error(72);
    return false;
  }
  if (numeric_type(f, m)) {
    uint8_t number[NUMBER_SIZE];
    bool was_pending = error_pending();
    if (field_type(f, m) == FT_D && m != 0) text_to_date(text, number);
    else number_from_text(text, number);
    if (!was_pending && error_pending()) return false;
    put_field_number(n, m, number);
    return false;
  }
  std::string v = text;
  bool padded = false;
  size_t length = size_t(length_of(f, m));
  if (pad && v.size() < length) {
    v.append(length - v.size(), char(pad));
    padded = true;
  }
  put_field_text(n, m, v.data(), v.size());
  return padded;
}

// Field m of file n takes the value of field k of file p: a record number as a number, any
// other field's bytes as they are.
void copy_field_value(int n, int m, int p, int k) {
  if (m == 0 || k == 0) {
    uint8_t number[NUMBER_SIZE];
    if (get_field_number(p, k, number)) put_field_number(n, m, number);
    return;
  }
  FCB_T* fp = open_file_block(p);
  if (!fp || k > fcb_nf(fp)) {
    set_error(fp ? 77 : 72);
    return;
  }
  std::vector<char> buffer(size_t(length_of(fp, k)) + 1);
  int length = get_field_text(p, k, buffer.data(), buffer.size());
  if (length >= 0) put_field_text(n, m, buffer.data(), size_t(length));
}

bool relates_to_itself(const CONSTRAINT_T* c) {
  return c->second_file == c->file && c->second_field == c->field;
}

bool is_relation(const CONSTRAINT_T* c) {
  return c->kind == CK_RELATION || c->kind == CK_DATASET_RELATION;
}

// The reach test proper: the visited set holds the files already tried.
bool reach(CONSTRAINT_SET_T* set, int a, int b) {
  CONSTRAINT_FILE_NODE_T* node = constraint_node(set, a);
  if (!node || node->mark) return false;
  if (a == b) return true;
  mark_visited_file(a);
  FCB_T* fa = open_file_block(a);
  if (!fa) return false;
  for (int i = 1; i <= fcb_nf(fa); ++i) {
    int p = field_related_file(fa, i);
    if (!open_file_block(p) || visited_file(p)) continue;
    if (reach(set, p, b)) return true;
  }
  return false;
}

// The files the main file reaches through relations to open files, never entering a file
// whose node is marked (a file reaches itself).
void reachable_files(const CONSTRAINT_SET_T* set, int a, std::vector<bool>* seen) {
  (*seen)[size_t(a)] = true;
  FCB_T* fa = open_file_block(a);
  if (!fa) return;
  for (int i = 1; i <= fcb_nf(fa); ++i) {
    int p = field_related_file(fa, i);
    if (!open_file_block(p) || (*seen)[size_t(p)]) continue;
    const CONSTRAINT_FILE_NODE_T* node = find_constraint_node(set, p);
    if (node && node->mark) continue;
    reachable_files(set, p, seen);
  }
}

bool ends_range(int op, bool forward) {
  if (op == CO_EQ || op == CO_BEGINS) return true;
  return forward ? (op == CO_LT || op == CO_LE) : (op == CO_GT || op == CO_GE);
}

bool seeds_range(int op, bool forward) { return ends_range(op, !forward); }

// How a segment's key orders its field: by collating weight (case-sensitive or upper-cased),
// by number (N, D, the record number), or by the raw bytes (O; T and B with their length).
enum KEY_KIND { KEY_TEXT, KEY_TEXT_NO_CASE, KEY_NUMBER, KEY_RAW, KEY_RAW_TEXT };

KEY_KIND key_kind(const FCB_T* f, int e, int flags) {
  if (e == 0) return KEY_NUMBER;
  switch (field_type(f, e)) {
    case FT_A: return (flags & SEG_NO_CASE) ? KEY_TEXT_NO_CASE : KEY_TEXT;
    case FT_N:
    case FT_D: return KEY_NUMBER;
    case FT_O: return KEY_RAW;
    default: return KEY_RAW_TEXT;
  }
}

// Whether a constraint with this operator can bound or seed a scan over keys of this kind:
// only when the records it passes lie together in key order. Equality always does; a prefix
// does on keys that keep the text's bytes in order; the ordering comparisons only where the
// comparison orders as the key does (a case-sensitive comparison does not order as upper-cased
// keys, a text comparison not as raw bytes, a number's text not as its value).
bool bounds_keys(int op, KEY_KIND kind, bool numeric_field) {
  if (op == CO_EQ) return true;
  if (op == CO_BEGINS)
    return !numeric_field && (kind == KEY_TEXT || kind == KEY_TEXT_NO_CASE || kind == KEY_RAW);
  if (kind == KEY_TEXT) return !numeric_field;
  if (kind == KEY_NUMBER) return numeric_field;
  return false;
}

// The byte that fills a backward prefix: the highest collating weight, or FFh for raw keys.
uint8_t high_fill(KEY_KIND kind) {
  return kind == KEY_RAW || kind == KEY_RAW_TEXT ? 0xFF : highest_character();
}

// The length of the run of segments from s on that lie back to back in the record, each
// beginning where the one before ends and keyed alike (same flags, same type), so that a
// longer field's order is the key's order over it.
int run_length(const FCB_T* f, const std::vector<SEGMENT_T>& segs, size_t s) {
  int e = segs[s].field;
  if (e == 0) return length_of(f, 0);
  int run = length_of(f, e);
  int end = position_of(f, e) + run;
  for (size_t k = s + 1; k < segs.size(); ++k) {
    int g = segs[k].field;
    if (g == 0 || position_of(f, g) != end || segs[k].flags != segs[s].flags ||
        field_type(f, g) != field_type(f, e))
      break;
    run += length_of(f, g);
    end += length_of(f, g);
  }
  return run;
}

// The walk of the optimiser over the ordering index (step 2).
struct WALK_T {
  CONSTRAINT_SET_T* set = nullptr;
  FCB_T* f = nullptr;
  int mf = 0;
  int x = 0;                  // the ordering index
  bool deactivated = false;
  bool seeded_here = false;   // a seed was written on the segment being walked

  // Seeds are search keys: the record stops being active just before the first is written,
  // so that writing them removes no keys.
  bool before_seed() {
    if (!deactivated) {
      deactivate_record(mf);
      deactivated = true;
    }
    return !error_pending();
  }

  void note_seed(size_t s, bool made_up) {
    uint16_t bit = uint16_t(1u << (s & 15));
    if (made_up) set->made_up_segments = uint16_t(set->made_up_segments | bit);
    else set->made_up_segments = uint16_t(set->made_up_segments & ~bit);
  }

  // A field against field constraint whose other file cannot be reached becomes a value
  // constraint holding the other field's current value.
  bool convert_to_value(CONSTRAINT_T* c) {
    std::string v;
    if (!field_value_text(c->second_file, c->second_field, &v)) return false;
    if (c->op == CO_MATCHES && v.find('?') == std::string::npos) {
      c->op = CO_BEGINS;
      size_t star = v.find('*');
      if (star != std::string::npos) v.resize(star);
    }
    char* value = nullptr;
    if (!mem_alloc(&value, v.size() + 1)) {
      char check[80];
      internal_check_text(check, sizeof check, "constrn2", 1433, "crnt->value");
      internal_error(check);
    }
    std::memcpy(value, v.c_str(), v.size() + 1);
    mem_free(&c->value);
    c->value = value;
    c->kind = CK_VALUE;
    return true;
  }

  // The constraint on the segment field that stands for c with its first `length` bytes,
  // unless the node holds one already.
  void add_compare_length(CONSTRAINT_T* c, int e, int length) {
    CONSTRAINT_FILE_NODE_T* node = find_constraint_node(set, mf);
    for (CONSTRAINT_T* k = node->first; k; k = k->next)
      if (k->origin == c || (k->field == e && k->kind == c->kind && k->op == c->op)) return;
    CONSTRAINT_T* k = add_constraint(set, mf, c->kind);
    if (!k) return;
    k->field = uint8_t(e);
    k->op = c->op;
    k->second_file = c->second_file;
    k->second_field = c->second_field;
    k->compare_length = uint8_t(length);
    k->origin = c;
    if (c->value) {
      size_t n = std::strlen(c->value);
      if (!mem_alloc(&k->value, n + 1)) {
        char check[80];
        internal_check_text(check, sizeof check, "constrn2", 1617, "constraint->value");
        internal_error(check);
      }
      std::memcpy(k->value, c->value, n + 1);
    }
  }

  // The ordering key of the buffer as it stands (record-number order: the number).
  std::string buffer_key() {
    if (x == 0) {
      uint32_t r = uint32_t(fcb_current_record(f));
      return std::string{char(r >> 24), char(r >> 16), char(r >> 8), char(r)};
    }
    uint8_t key[MAX_KEY_LENGTH + 1];
    int n = build_key_into(f, x, key);
    return std::string(reinterpret_cast<char*>(key), size_t(n));
  }

  // The seed-related state of the buffer: its bytes, the record number, the made-up marks.
  struct SEED_STATE_T {
    std::vector<uint8_t> bytes;
    int32_t record = 0;
    uint16_t made_up = 0;
  };
  SEED_STATE_T base;  // the buffer before the segment's first seed

  SEED_STATE_T capture() {
    return {std::vector<uint8_t>(f->record, f->record + fcb_record_length(f)),
            fcb_current_record(f), set->made_up_segments};
  }
  void restore(const SEED_STATE_T& state) {
    std::memcpy(f->record, state.bytes.data(), state.bytes.size());
    fcb_set_current_record(f, state.record);
    set->made_up_segments = state.made_up;
  }

  // Writes one seed. Of several on a segment the one furthest in the scan's direction stays
  // (the first of equal ones), each written over the segment as it was before its seeds, so
  // that bytes a shorter seed leaves keep their priming: a seed short of another constraint's
  // start would begin the scan before the records that its range term passes, and the scan
  // would end at once.
  void seed(CONSTRAINT_T* c, int e, size_t s, bool forward, uint8_t fill) {
    if (is_relation(c) && relates_to_itself(c)) return;
    if (!before_seed()) return;
    SEED_STATE_T best;
    std::string best_key;
    if (seeded_here) {
      best = capture();
      best_key = buffer_key();
      restore(base);
    } else {
      base = capture();
    }
    bool padded = false;
    if (is_relation(c)) {
      copy_field_value(mf, c->field, c->second_file, c->second_field);
    } else {
      uint8_t pad = (c->op == CO_BEGINS && !forward) ? fill : 0;
      padded = put_value_text(mf, c->field, c->value ? c->value : "", pad);
    }
    if (error_pending()) return;
    if (seeded_here) {
      int mode = set->find_mode;
      bool ascending = mode == FIND_EQ || mode == FIND_GE || mode == FIND_GT;
      std::string key = buffer_key();
      if (ascending ? key <= best_key : key >= best_key) {
        restore(best);
        return;
      }
    }
    seeded_here = true;
    // A seed that leaves bytes of the segment as primed, or pads, makes a made-up key.
    bool covers = same_start(f, c->field, e) && length_of(f, c->field) >= length_of(f, e);
    note_seed(s, padded || !covers);
  }

  void segment(const std::vector<SEGMENT_T>& segs, size_t s, bool* end_allowed,
               bool* seed_allowed) {
    int e = segs[s].field;
    int flags = segs[s].flags;
    int mode = set->find_mode;
    bool forward = (mode == FIND_EQ || mode == FIND_GE || mode == FIND_GT) != ((flags & SEG_DESCENDING) != 0);
    KEY_KIND kind = key_kind(f, e, flags);
    int fixed = 0;
    bool some_end = false, some_seed = false;
    seeded_here = false;
    CONSTRAINT_FILE_NODE_T* node = find_constraint_node(set, mf);
    // Constraints added during the walk are appended and taken too.
    for (CONSTRAINT_T* c = node->first; c && !error_pending(); c = c->next) {
      if (c->cls != CC_NONE || !overlaps(f, c->field, e)) continue;
      bool can_end = false, can_seed = false;
      if (is_relation(c)) {
        if (!set->option) {
          c->op = CO_EQ;
          if (same_start(f, c->field, e)) fixed += length_of(f, c->field);
          can_end = can_seed = true;
        }
      } else if (c->kind == CK_FIELDS || c->kind == CK_VALUE) {
        if (c->kind == CK_FIELDS) {
          if (constraint_reach(set, c->file, c->second_file)) continue;
          if (!convert_to_value(c)) return;
        }
        can_end = ends_range(c->op, forward);
        can_seed = seeds_range(c->op, forward);
        if (!bounds_keys(c->op, kind, numeric_type(f, c->field))) can_end = can_seed = false;
        // Only an equality over the start of the segment fixes its bytes.
        if (c->op == CO_EQ && same_start(f, c->field, e)) fixed += length_of(f, c->field);
      }
      if (!*end_allowed) can_end = false;
      if (!*seed_allowed) can_seed = false;
      if (can_end && c->field != e) {
        if (!same_start(f, c->field, e)) {
          can_end = false;
        } else if (length_of(f, c->field) > run_length(f, segs, s)) {
          can_end = false;
          add_compare_length(c, e, length_of(f, e));
        }
      }
      if (can_seed) seed(c, e, s, forward, high_fill(kind));
      if (c->kind == CK_RELATION && set->option) {
        c->cls = CC_RELATED;
      } else if (can_end) {
        c->cls = CC_RANGE;
        if (kind == KEY_TEXT_NO_CASE && !numeric_type(f, c->field)) {
          // Keys are upper-cased, comparisons are not: the range compares upper-cased texts
          // and the constraint itself still filters.
          c->cls = CC_RANGE | CC_MAIN;
          c->fold_case = 1;
        }
      } else if (can_seed) {
        c->cls = CC_MAIN;
      }
      some_end = some_end || can_end;
      some_seed = some_seed || can_seed;
    }
    *end_allowed = some_end && fixed >= length_of(f, e);
    *seed_allowed = some_seed;
  }
};

// The walk of one index for the automatic choice: its score.
int index_score(CONSTRAINT_SET_T* set, const FCB_T* f, int x) {
  const CONSTRAINT_FILE_NODE_T* node = find_constraint_node(set, set->main_file);
  int count = index_def(f, x)[0];
  int score = 0;
  bool seed_allowed = true;
  for (int s = 0; s < count; ++s) {
    int e = index_segment_field(f, x, s);
    KEY_KIND kind = key_kind(f, e, index_segment_flags(f, x, s));
    bool some_end = false, some_seed = false;
    int fixed = 0;
    for (const CONSTRAINT_T* c = node ? node->first : nullptr; c; c = c->next) {
      if (!overlaps(f, c->field, e)) continue;
      bool can_end = false, can_seed = false;
      if (is_relation(c)) {
        can_end = can_seed = true;
      } else if (c->kind == CK_VALUE ||
                 (c->kind == CK_FIELDS && !constraint_reach(set, c->file, c->second_file))) {
        can_end = ends_range(c->op, true);
        can_seed = seeds_range(c->op, true);
        if (!bounds_keys(c->op, kind, numeric_type(f, c->field))) can_end = can_seed = false;
        if (c->op == CO_EQ && same_start(f, c->field, e)) fixed += length_of(f, c->field);
      }
      if (c->field != e && !same_start(f, c->field, e)) can_end = false;
      if (!seed_allowed) can_seed = false;
      some_end = some_end || can_end;
      some_seed = some_seed || can_seed;
    }
    score += (some_end ? 1 : 0) + (some_seed ? 1 : 0);
    seed_allowed = some_seed;
    if (!some_end || fixed < length_of(f, e)) break;
    score += fixed;
  }
  return score;
}

}  // namespace

bool constraint_reach(CONSTRAINT_SET_T* set, int a, int b) {
  clear_visited_files();
  mark_visited_file(a);
  return reach(set, a, b);
}

int choose_ordering_index(CONSTRAINT_SET_T* set, int main_file) {
  FCB_T* f = open_file_block(main_file);
  if (!f) return 0;
  int best = 0, best_score = 0;
  uint8_t saved = set->main_file;
  set->main_file = uint8_t(main_file);
  for (int x = 1; x <= MAX_INDEXES; ++x) {
    int count = index_def(f, x)[0];
    if (count < 1 || count > 15) continue;
    int score = index_score(set, f, x);
    if (score > best_score) {
      best = x;
      best_score = score;
    }
  }
  set->main_file = saved;
  return best;
}

int set_ordering(CONSTRAINT_SET_T* set, int main_file, int mode, int index, int option) {
  FCB_T* f = open_file_block(main_file);
  if (!f) {
    set_error(72);
    return 1;
  }
  if (index > MAX_INDEXES) {
    set_error(79);
    return 1;
  }
  uint8_t saved = set->main_file;
  set->main_file = uint8_t(main_file);
  bool defined = main_fields_defined(set, f);
  set->main_file = saved;
  if (!defined) return 1;
  if (index < 0) index = choose_ordering_index(set, main_file);
  uint8_t m = (mode >= FIND_LT && mode <= FIND_GT) ? uint8_t(mode) : FIND_MODE_NONE;
  if (set->main_file != main_file || set->find_mode != m || set->ordering_index != index ||
      set->option != (option ? 1 : 0)) {
    set->optimised = 0;
    set->last_found = 0;
  }
  set->main_file = uint8_t(main_file);
  set->find_mode = m;
  set->ordering_index = int16_t(index);
  set->option = option ? 1 : 0;
  return 0;
}

int optimise_constraints(CONSTRAINT_SET_T* set) {
  if (error_pending()) return 1;
  int mf = set->main_file;
  FCB_T* f = open_file_block(mf);
  if (!f) {
    set_error(72);
    return 1;
  }
  if (!constraint_node(set, mf) || !main_fields_defined(set, f)) return 1;
  int x = set->ordering_index;
  if (x < 0 || x > MAX_INDEXES) {
    set_error(79);
    return 1;
  }

  // 1. Marks and classes reset; the other files of the main file's relations are not searched
  // through.
  for (CONSTRAINT_FILE_NODE_T* node = set->nodes; node; node = node->next) {
    node->mark = 0;
    for (CONSTRAINT_T* c = node->first; c; c = c->next) {
      c->cls = CC_NONE;
      c->fold_case = 0;
    }
  }
  for (CONSTRAINT_T* c = find_constraint_node(set, mf)->first; c; c = c->next) {
    if (!is_relation(c) || c->second_file == mf) continue;
    if (CONSTRAINT_FILE_NODE_T* parent = constraint_node(set, c->second_file))
      parent->mark = set->option ? 4 : 1;
  }

  // 2. The walk over the ordering index: seeds and range ends.
  WALK_T walk;
  walk.set = set;
  walk.f = f;
  walk.mf = mf;
  walk.x = x;
  std::vector<SEGMENT_T> segs = walk_segments(f, x);
  bool end_allowed = true, seed_allowed = true;
  for (size_t s = 0; s < segs.size() && !error_pending(); ++s)
    walk.segment(segs, s, &end_allowed, &seed_allowed);
  if (error_pending()) return 1;

  // 3. The expressions still match the constraints.
  if (set->optimised) return 0;

  // 4. The rest: main filters, related filters of the files reached, unused otherwise.
  free_constraint_expression(&set->range_expression);
  free_constraint_expression(&set->main_filter);
  free_constraint_expression(&set->related_filter);
  std::vector<bool> reached(256, false);
  reachable_files(set, mf, &reached);
  for (CONSTRAINT_FILE_NODE_T* node = set->nodes; node; node = node->next) {
    if (!reached[node->file]) continue;
    for (CONSTRAINT_T* c = node->first; c; c = c->next) {
      if (c->cls != CC_NONE) continue;
      if (node->file != mf) {
        c->cls = CC_RELATED;
      } else if (c->kind == CK_VALUE) {
        c->cls = CC_MAIN;
      } else if (c->kind == CK_RELATION) {
        c->cls = set->option ? CC_RELATED : CC_MAIN;
      } else if (c->kind == CK_FIELDS) {
        c->cls = constraint_reach(set, c->file, c->second_file) ? CC_RELATED : CC_MAIN;
      } else {
        c->cls = CC_RELATED;
      }
    }
  }

  // 5. The three expressions.
  set->range_expression = build_constraint_expression(set, CM_RANGE);
  if (!error_pending()) set->main_filter = build_constraint_expression(set, CM_MAIN);
  if (!error_pending()) set->related_filter = build_constraint_expression(set, CM_RELATED);
  set->optimised = error_pending() ? 0 : 1;
  return error_pending() ? 1 : 0;
}

int constrained_find(CONSTRAINT_SET_T* set) {
  int mode = set->find_mode;
  if (mode > FIND_GT) return CF_END;
  int mf = set->main_file;
  FCB_T* f = open_file_block(mf);
  // EQ mode finds the same key again: the record the last call returned ends it.
  if (mode == FIND_EQ && set->last_found && f && fcb_byte(f, H_ACTIVE) &&
      !fcb_byte(f, H_CHANGED) && fcb_current_record(f) == set->last_found) {
    set->last_found = 0;
    return CF_END;
  }
  set->last_found = 0;
  if (!set->optimised) optimise_constraints(set);
  int result = CF_END;
  if (!error_pending()) {
    // A made-up key (all highest or lowest values) may equal a record's: the first find
    // takes it in.
    int first = mode;
    if (set->made_up_segments && mode == FIND_LT) first = FIND_LE;
    if (set->made_up_segments && mode == FIND_GT) first = FIND_GE;
    set->made_up_segments = 0;
    db_find(mf, set->ordering_index, first);
    if (mode == FIND_LE) set->find_mode = FIND_LT;
    if (mode == FIND_GE) set->find_mode = FIND_GT;
  }
  while (!error_pending()) {
    if (!run_constraint_expression(set->range_expression)) {
      result = error_pending() ? CF_END : CF_OUT_OF_RANGE;
      break;
    }
    if (run_constraint_expression(set->main_filter)) {
      if (!set->no_relate) relate_file(mf);
      if (!error_pending() && run_constraint_expression(set->related_filter)) {
        result = CF_FOUND;
        break;
      }
    }
    if (error_pending()) break;
    if (mode == FIND_EQ) {
      result = CF_NO_MATCH;
      break;
    }
    db_find(mf, set->ordering_index, set->find_mode);
  }
  if (error_pending()) {
    int e = error_number();
    if (e == 25 || e == 41 || e == 42) clear_error();
    result = CF_END;
  }
  if (result == CF_FOUND && f) set->last_found = fcb_current_record(f);
  return result;
}

int test_all_constraints(CONSTRAINT_SET_T* set) {
  if (error_pending()) return 1;
  uint8_t* code = build_constraint_expression(set, CM_ALL);
  if (error_pending()) return 1;
  int holds = run_constraint_expression(code);
  free_constraint_expression(&code);
  return (holds && !error_pending()) ? 0 : 1;
}

void prime_ordering_index(CONSTRAINT_SET_T* set) {
  int mf = set->main_file;
  FCB_T* f = open_file_block(mf);
  if (!f) {
    set_error(72);
    return;
  }
  if (!db_clear(mf)) return;
  int mode = set->find_mode;
  bool backward_mode = mode == FIND_LT || mode == FIND_LE;
  int x = set->ordering_index;
  set->made_up_segments = 0;
  if (x == 0) {
    if (backward_mode) {
      fcb_set_current_record(f, 0x7FFFFFFF);
      fcb_set_byte(f, H_CHANGED, 1);
      set->made_up_segments = 1;
    }
    return;
  }
  if (x < 0 || x > MAX_INDEXES) return;
  uint8_t top = highest_character();
  int count = index_segment_count(f, x);
  for (int s = 0; s < count && s < MAX_SEGMENTS; ++s) {
    int e = index_segment_field(f, x, s);
    bool descending = index_segment_flags(f, x, s) & SEG_DESCENDING;
    bool high = descending ? !backward_mode : backward_mode;
    set->made_up_segments = uint16_t(set->made_up_segments | (1u << s));
    fcb_set_byte(f, H_CHANGED, 1);
    if (e == 0) {
      if (high) fcb_set_current_record(f, 0x7FFFFFFF);
      break;
    }
    if (e > fcb_nf(f)) break;
    int pos = position_of(f, e) - 1, length = length_of(f, e);
    if (pos < 0 || length <= 0 || pos + length > fcb_record_length(f)) break;
    uint8_t* p = f->record + pos;
    int type = field_type(f, e);
    if (type == FT_N || type == FT_D) p[0] = high ? 0xFF : 0x0F;
    else if (type == FT_O) std::memset(p, high ? 0xFF : 0x00, size_t(length));
    else std::memset(p, high ? top : 0x00, size_t(length));
  }
}

void put_constraint_values(CONSTRAINT_SET_T* set) {
  for (CONSTRAINT_FILE_NODE_T* node = set->nodes; node && !error_pending(); node = node->next) {
    for (CONSTRAINT_T* c = node->first; c && !error_pending(); c = c->next) {
      bool lower_bound = c->op == CO_EQ || c->op == CO_GE || c->op == CO_GT;
      if (c->kind == CK_VALUE && lower_bound)
        put_value_text(c->file, c->field, c->value ? c->value : "", 0);
      else if ((c->kind == CK_FIELDS && lower_bound) || (is_relation(c) && !relates_to_itself(c)))
        copy_field_value(c->file, c->field, c->second_file, c->second_field);
    }
  }
}

}  // namespace qx
