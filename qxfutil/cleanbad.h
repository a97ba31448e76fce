// Reading a .BAD report for the clean-up of duplicate records: its entries, the groups of
// records that share a key, and deleting all but one record of a group with all its keys in
// the file's online indexes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lib/seqdev.h"
#include "qxfutil/ddwork.h"

namespace qx {

// Results of the clean-up steps.
enum : int {
  CLEAN_STOPPED = 2, CLEAN_GROUP_TOO_LARGE = 7, CLEAN_GROUP_LOADED = 8, CLEAN_NO_MEMORY = 11,
  CLEAN_ONE_LEFT = 12, CLEAN_GROUP_DONE = 13, CLEAN_ALL_DONE = 14,
};
constexpr int CLEAN_GROUP_LIMIT = 20;

// Results of open_cleanup.
enum : int {
  CLEAN_READY = 1, CLEAN_NO_DUPLICATES = 3, CLEAN_NO_REPORT = 4, CLEAN_NO_INDEXES = 5,
  CLEAN_NO_DEFINITION = 6,
};

// The clean-up of one file: its definition open, its online indexes open, its .BAD report
// beside its .DAT open in `ch` at the first DUPLICATE line. `has_bad` tells whether BAD lines
// came before it. 1 ready, 2 stopped, 3 no DUPLICATE line, 4 no report, 5 indexes not opened,
// 6 definition not opened; unless ready, everything is closed again.
int open_cleanup(FILE_REF_T ref, CHANNEL_T* ch, bool* has_bad);

// Ends the clean-up: definition released, report closed; when no group was left unresolved
// and it held no BAD line the report is deleted. Returns the UI text to show: 16428 (groups
// left, report kept), 16459 (report deleted), 20600 (BAD lines, report kept).
int finish_cleanup(FILE_REF_T ref, CHANNEL_T* ch, bool unresolved, bool has_bad);

// Reads the next line: its first word and two numbers (a line split at commas, numbers in
// decimal with leading blanks allowed). False at the end of the report, both numbers 0.
bool read_bad_entry(CHANNEL_T* ch, std::string* word, int32_t* first, int32_t* second);

// Whether another line can be read; the position is kept.
bool bad_entries_left(CHANNEL_T* ch);

// Opens indexes 1..16 of the file that are defined, not batch and not open. On failure all
// are closed again. Returns 0, or 1 with the error pending.
int open_online_indexes(FILE_REF_T ref);
void close_file_indexes(FILE_REF_T ref);

// The group starting at the channel's position, not consumed: the records that still exist,
// ascending, in *list. 8 loaded, 7 more than `limit`, 12 only one left, 2 stopped.
// A DUPLICATE line continues a group when its first number is the previous line's second and
// its second record shares the key that the group's first two records share in some index.
int load_duplicate_group(FILE_REF_T ref, CHANNEL_T* ch, std::vector<int32_t>* list, int limit);

// Deletes every record of the group at the channel's position except `keep`, each with all
// its keys, and moves past the group. 13 done, 2 stopped (a failed read answered 1171, or
// the progress window's stop).
int delete_group_except(FILE_REF_T ref, CHANNEL_T* ch, int32_t keep, bool progress);

// Moves past the group at the channel's position.
void skip_group(CHANNEL_T* ch, FILE_REF_T ref);

// Keeps the first record of every group and deletes the others. 14 done, 2 stopped.
int delete_all_duplicates(FILE_REF_T ref, CHANNEL_T* ch);

// Results of next_group.
enum : int { NEXT_SHOWN = 1, NEXT_FINISH = 2, NEXT_ENDED = 3 };

// Loads the next group of the report into `list` for the work area, passing over groups of
// which one record is left. NEXT_SHOWN: the group is in `list` (the status line shows the
// logical name and the count); NEXT_FINISH: no group left, stopped or no memory, or a group
// over the limit answered 1009 (the screen finishes); NEXT_ENDED: a group over the limit
// answered 1206 and all but its first record were deleted.
int next_group(FILE_REF_T ref, CHANNEL_T* ch, std::vector<int32_t>* list);

// The lines of a record pane for record `r`: one per field except O and B fields, the field's
// name padded to 16 characters and its value (A and T text up to 239 characters, N the number,
// D the date). 0, or 1 with the read's error pending.
int show_record(FILE_REF_T ref, int32_t r, std::vector<std::string>* lines);

}  // namespace qx
