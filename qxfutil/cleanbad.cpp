// The .BAD report's entries and duplicate groups, and their deletion. The report holds each
// index's DUPLICATE lines in turn, so a chain of lines may run on from one index's groups into
// the next's: a line joins a group only when its record shares the group's key.
#include "qxfutil/cleanbad.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/btree.h"
#include "lib/isam/buildkey.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/record.h"
#include "platform/files.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/mtext.h"
#include "qxfutil/rebuild.h"

namespace qx {

namespace {

constexpr int ANSWER_STOP = 1171;
constexpr const char* DUPLICATE_WORD = "DUPLICATE";  // as QXSORT writes it

// Moves to the next DUPLICATE line (BAD lines and their dumps are passed over); false at the
// end of the report.
bool skip_to_duplicate(CHANNEL_T* ch) {
  for (;;) {
    int64_t at = channel_tell(ch);
    std::string word;
    int32_t a, b;
    if (!read_bad_entry(ch, &word, &a, &b)) return false;
    if (word == DUPLICATE_WORD) {
      channel_seek(ch, at);
      return true;
    }
  }
}

// The keys of one record in every defined index (empty when it does not exist).
struct RECORD_KEYS_T {
  bool exists = false;
  std::string key[MAX_INDEXES];
};

// Reads record r in record-number order; false when it does not exist (a read error stays
// pending).
bool read_by_number(FCB_T* f, int n, int32_t r) {
  set_current_file(n);
  clear_record_buffer(f);
  if (r < 1) return false;
  fcb_set_current_record(f, r);
  bool was = error_pending();
  if (db_find(n, 0, FIND_EQ)) return true;
  int e = error_number();
  if (!was && (e == 25 || e == 41 || e == 42)) clear_error();
  return false;
}

RECORD_KEYS_T keys_of(FCB_T* f, int n, int32_t r) {
  RECORD_KEYS_T k;
  bool was = error_pending();
  k.exists = read_by_number(f, n, r);
  if (!was && error_pending()) clear_error();
  if (!k.exists) return k;
  for (int i = 1; i <= MAX_INDEXES; ++i) {
    if (index_segment_count(f, i) == 0) continue;
    uint8_t out[KEY_BUFFER_SIZE] = {};
    int len = build_key_into(f, i, out);
    k.key[i - 1].assign(reinterpret_cast<char*>(out), size_t(std::max(len, 0)));
  }
  clear_record_buffer(f);
  return k;
}

// One group as the report holds it: its record numbers in line order.
struct GROUP_T {
  std::vector<int32_t> records;
  bool stopped = false;
};

// Reads the group at the channel's position and leaves the channel at the first line after
// it. `limit` > 0 ends the read when that many records are taken (the channel is then left
// where it stands).
GROUP_T read_group(FILE_REF_T ref, CHANNEL_T* ch, size_t limit = 0) {
  GROUP_T g;
  FCB_T* f = definition_block(ref);
  int n = ref.file;
  RECORD_KEYS_T base;
  bool shared[MAX_INDEXES] = {};
  int32_t previous = 0;
  if (!skip_to_duplicate(ch)) return g;
  for (;;) {
    int64_t at = channel_tell(ch);
    std::string word;
    int32_t a, b;
    if (!read_bad_entry(ch, &word, &a, &b)) break;
    if (!g.records.empty()) {
      bool joins = a == previous && word == DUPLICATE_WORD;
      if (joins && f) {
        RECORD_KEYS_T k = keys_of(f, n, b);
        if (k.exists && base.exists) {
          joins = false;
          for (int i = 0; i < MAX_INDEXES; ++i)
            if (shared[i] && k.key[i] == base.key[i]) joins = true;
        }
      }
      if (!joins) {
        channel_seek(ch, at);
        break;
      }
    } else if (f) {
      // The key the group's first two records share, in whichever index they share it.
      RECORD_KEYS_T ka = keys_of(f, n, a), kb = keys_of(f, n, b);
      base = ka.exists ? ka : kb;
      for (int i = 0; i < MAX_INDEXES; ++i)
        shared[i] = index_segment_count(f, i + 1) != 0 && (!ka.exists || !kb.exists || ka.key[i] == kb.key[i]);
      g.records.push_back(a);
    }
    if (g.records.empty()) g.records.push_back(a);
    g.records.push_back(b);
    previous = b;
    if (maint_hooks.cancelled()) {
      g.stopped = true;
      break;
    }
    if (limit && g.records.size() > limit) break;
  }
  return g;
}

}  // namespace

bool read_bad_entry(CHANNEL_T* ch, std::string* word, int32_t* first, int32_t* second) {
  *first = *second = 0;
  word->clear();
  char line[256] = {};
  size_t got = channel_read_line(ch, line, sizeof line);
  if (got == 0 && channel_status(ch)) {
    clear_error();
    return false;
  }
  const char* p = line;
  const char* comma = std::strchr(p, ',');
  word->assign(p, comma ? size_t(comma - p) : std::strlen(p));
  while (!word->empty() && word->back() == ' ') word->pop_back();
  if (comma) {
    *first = int32_t(std::strtol(comma + 1, nullptr, 10));
    const char* c2 = std::strchr(comma + 1, ',');
    if (c2) *second = int32_t(std::strtol(c2 + 1, nullptr, 10));
  }
  return true;
}

bool bad_entries_left(CHANNEL_T* ch) {
  int64_t at = channel_tell(ch);
  std::string word;
  int32_t a, b;
  bool left = read_bad_entry(ch, &word, &a, &b);
  channel_seek(ch, at);
  return left;
}

int open_online_indexes(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  if (!f) return 1;
  int buffers = std::max(0, (isam_free_memory() - 7000) / 1100);
  for (int i = 1; i <= MAX_INDEXES && !error_pending(); ++i) {
    if (index_segment_count(f, i) == 0 || index_is_batch(f, i) || f->isfiles[i - 1]) continue;
    auto* icb = new ICB_T;
    icb->expected_key_length = uint16_t(index_key_length(f, i));
    std::string name = std::string(f->root) + ".K" + std::to_string(i);
    if (index_open(icb, name.c_str(), buffers)) {
      delete icb;
      break;
    }
    f->isfiles[i - 1] = icb;
  }
  if (!error_pending()) return 0;
  int kept = error_number();
  clear_error();
  close_file_indexes(ref);
  clear_error();
  set_error(kept);
  maint_hooks.error_box(16427, logical_name(ref), 0);
  return 1;
}

void close_file_indexes(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  if (!f) return;
  for (ICB_T*& icb : f->isfiles) {
    if (!icb) continue;
    index_close(icb);
    delete icb;
    icb = nullptr;
  }
}

namespace {
// The report's name: beside the data file, where QXSORT wrote it; a report of the same name
// elsewhere along the search path belongs to another file.
std::string report_name(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  std::string t = f && f->dat ? std::string(f->dat->name) : std::string(root_name(ref)) + ".DAT";
  return with_extension(t, ".BAD");
}
}  // namespace

int open_cleanup(FILE_REF_T ref, CHANNEL_T* ch, bool* has_bad) {
  *has_bad = false;
  open_definition(ref, false);
  if (error_number() == 62) clear_error();
  if (error_pending() || !definition_block(ref)) {
    clear_error();
    release_definition(ref);
    clear_error();
    return CLEAN_NO_DEFINITION;
  }
  int result;
  std::string name = report_name(ref);
  if (open_online_indexes(ref)) {
    result = CLEAN_NO_INDEXES;
  } else if (plat::file_ops().kind(name.c_str()) != plat::KIND_REGULAR) {
    result = CLEAN_NO_REPORT;
  } else {
    open_channel(ch, name.c_str(), CHANNEL_INPUT);
    if (channel_status(ch)) {
      result = CLEAN_NO_REPORT;
    } else {
      maint_hooks.task_window(TASK_OPEN, maint_text(16429));
      maint_hooks.task_window(TASK_TEXT, maint_text(20544));
      result = CLEAN_NO_DUPLICATES;
      for (;;) {
        int64_t at = channel_tell(ch);
        std::string word;
        int32_t a, b;
        if (!read_bad_entry(ch, &word, &a, &b)) break;
        if (word.substr(0, word.find(' ')) == "BAD") *has_bad = true;
        if (word == DUPLICATE_WORD) {
          channel_seek(ch, at);
          result = CLEAN_READY;
          break;
        }
        if (maint_hooks.cancelled()) {
          result = CLEAN_STOPPED;
          break;
        }
      }
      maint_hooks.task_window(TASK_CLOSE, "");
    }
  }
  if (result != CLEAN_READY) {
    close_channel(ch);
    clear_error();
    close_file_indexes(ref);
    release_definition(ref);
    clear_error();
  }
  return result;
}

int finish_cleanup(FILE_REF_T ref, CHANNEL_T* ch, bool unresolved, bool has_bad) {
  std::string name = report_name(ref);
  close_file_indexes(ref);
  release_definition(ref);
  close_channel(ch);
  clear_error();
  if (unresolved) return 16428;
  if (has_bad) return 20600;
  plat::file_ops().unlink(name.c_str());
  return 16459;
}

int load_duplicate_group(FILE_REF_T ref, CHANNEL_T* ch, std::vector<int32_t>* list, int limit) {
  int64_t kept = channel_tell(ch);
  list->clear();
  FCB_T* f = definition_block(ref);
  GROUP_T g = read_group(ref, ch, size_t(limit));
  channel_seek(ch, kept);
  if (g.stopped) return CLEAN_STOPPED;
  if (g.records.size() > size_t(limit)) return CLEAN_GROUP_TOO_LARGE;
  for (int32_t r : g.records) {
    bool was = error_pending();
    if (f && read_by_number(f, ref.file, r)) list->push_back(r);
    if (!was && error_pending()) clear_error();
  }
  if (f) clear_record_buffer(f);
  std::sort(list->begin(), list->end());
  list->erase(std::unique(list->begin(), list->end()), list->end());
  if (list->size() <= 1) return CLEAN_ONE_LEFT;
  return CLEAN_GROUP_LOADED;
}

int delete_group_except(FILE_REF_T ref, CHANNEL_T* ch, int32_t keep, bool progress) {
  FCB_T* f = definition_block(ref);
  int n = ref.file;
  if (progress) maint_hooks.task_window(TASK_OPEN, maint_text(16429));
  GROUP_T g = read_group(ref, ch);
  int result = g.stopped ? CLEAN_STOPPED : CLEAN_GROUP_DONE;
  std::vector<int32_t> done;
  // A record to keep that an earlier group took away leaves the group's first remaining
  // record in its place, so that no key loses all its records.
  if (f && std::find(g.records.begin(), g.records.end(), keep) != g.records.end()) {
    bool was = error_pending();
    if (!read_by_number(f, n, keep)) {
      for (int32_t r : g.records)
        if (read_by_number(f, n, r)) {
          keep = r;
          break;
        }
    }
    if (!was && error_pending()) clear_error();
  }
  for (int32_t r : g.records) {
    if (result != CLEAN_GROUP_DONE || !f) break;
    if (r == keep || std::find(done.begin(), done.end(), r) != done.end()) continue;
    done.push_back(r);
    maint_hooks.task_window(TASK_TEXT, maint_format(16444, "d", {FORMAT_ARG_T::of(int64_t(r))}));
    if (read_by_number(f, n, r)) {
      // With its keys, so that no index points at the released slot.
      if (db_delete(n)) {
        if (f->dat) dbfile_flush(f->dat);
        continue;
      }
    } else if (!error_pending()) {
      continue;  // already gone
    }
    // The run-time error box shows the pending error with the record's number: it is cleared
    // only after the box, whose Retry ends the deletions.
    std::string number = std::to_string(r);
    if (maint_hooks.error_box(16426, number.c_str(), ANSWER_STOP) == ANSWER_STOP) result = CLEAN_STOPPED;
    clear_error();
    if (maint_hooks.cancelled()) result = CLEAN_STOPPED;
  }
  if (f) clear_record_buffer(f);
  if (progress) maint_hooks.task_window(TASK_CLOSE, "");
  return result;
}

void skip_group(CHANNEL_T* ch, FILE_REF_T ref) { read_group(ref, ch); }

namespace {
constexpr int ANSWER_FINISH = 1009, ANSWER_SKIP = 1200, ANSWER_DELETE = 1206;

// The first record named by the group at the channel's position; the position is kept.
int32_t first_of_group(CHANNEL_T* ch) {
  int64_t kept = channel_tell(ch);
  int32_t first = 0, second = 0;
  if (skip_to_duplicate(ch)) {
    std::string word;
    read_bad_entry(ch, &word, &first, &second);
  }
  channel_seek(ch, kept);
  return first;
}
}  // namespace

int next_group(FILE_REF_T ref, CHANNEL_T* ch, std::vector<int32_t>* list) {
  maint_hooks.task_window(TASK_OPEN, maint_text(16429));
  maint_hooks.task_window(TASK_TEXT, maint_text(20502));
  int outcome = NEXT_FINISH;
  list->clear();
  while (bad_entries_left(ch)) {
    int loaded = load_duplicate_group(ref, ch, list, CLEAN_GROUP_LIMIT);
    if (loaded == CLEAN_GROUP_LOADED) {
      outcome = NEXT_SHOWN;
      break;
    }
    if (loaded == CLEAN_ONE_LEFT) {
      skip_group(ch, ref);
      continue;
    }
    if (loaded != CLEAN_GROUP_TOO_LARGE) break;  // stopped, or no memory
    int answer = maint_hooks.question(12302, CLEAN_GROUP_LIMIT, ANSWER_FINISH);
    if (answer == ANSWER_SKIP) {
      skip_group(ch, ref);
      continue;
    }
    if (answer == ANSWER_DELETE &&
        delete_group_except(ref, ch, first_of_group(ch), false) != CLEAN_STOPPED)
      outcome = NEXT_ENDED;
    break;
  }
  if (outcome != NEXT_SHOWN) list->clear();
  maint_hooks.task_window(TASK_CLOSE, "");
  return outcome;
}

int show_record(FILE_REF_T ref, int32_t r, std::vector<std::string>* lines) {
  lines->clear();
  FCB_T* f = definition_block(ref);
  int n = ref.file;
  if (!f) {
    set_error(72);
    return 1;
  }
  set_current_file(n);
  clear_record_buffer(f);
  if (r < 1) {
    set_error(25);
    return 1;
  }
  fcb_set_current_record(f, r);
  if (!db_find(n, 0, FIND_EQ)) {
    if (!error_pending()) set_error(25);
    return 1;
  }
  constexpr size_t TEXT_SHOWN = 239;  // of an A or T field
  const int nf = def_field_count(ref);
  for (int k = 1; k <= nf; ++k) {
    FILE_REF_T field = file_ref(n, k);
    int type = field_type_of(field);
    if (type == FT_O || type == FT_B) continue;
    std::string line = field_name(field);
    line.resize(16, ' ');
    if (type == FT_N || type == FT_D) {
      uint8_t number[12] = {};
      if (get_field_number(n, k, number)) {
        char text[64] = {};
        if (type == FT_D) {
          date_to_text(number, text, DATE_TEXT_SIZE);
        } else {
          number_to_text(number, text, 40, field_decimals_of(field));
          size_t lead = std::strspn(text, " ");
          std::memmove(text, text + lead, std::strlen(text + lead) + 1);
        }
        line += text;
      }
    } else {
      std::vector<char> text(size_t(std::max(field_length_of(field), 1)) + 1, '\0');
      int got = get_field_text(n, k, text.data(), text.size());
      if (got > 0) line.append(text.data(), std::min(size_t(got), TEXT_SHOWN));
    }
    if (error_pending()) clear_error();
    lines->push_back(line);
  }
  clear_record_buffer(f);
  return 0;
}

int delete_all_duplicates(FILE_REF_T ref, CHANNEL_T* ch) {
  maint_hooks.task_window(TASK_OPEN, maint_text(8193));
  int result = CLEAN_ALL_DONE;
  while (skip_to_duplicate(ch)) {
    int64_t at = channel_tell(ch);
    std::string word;
    int32_t first, second;
    read_bad_entry(ch, &word, &first, &second);
    channel_seek(ch, at);
    if (delete_group_except(ref, ch, first, false) == CLEAN_STOPPED) {
      result = CLEAN_STOPPED;
      break;
    }
  }
  maint_hooks.task_window(TASK_CLOSE, "");
  return result;
}

}  // namespace qx
