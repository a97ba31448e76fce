// QXINDEX's reindex menu: all indexes with the data check, the batch indexes, one index chosen
// from the list of defined ones, and, for files in the current header layout, the definition
// and the deletion of the ad hoc index 15.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/screen.h"
#include "lib/strutil.h"
#include "qxsort/qxindex.h"

namespace qx {

namespace {

constexpr int PROMPT_ROW = 23;
constexpr int OPTION_INDENT = 18;
constexpr int SEGMENT_COLUMN = 10;  // where an index's segment names start, also after a wrap

const FCB_T* menu_file() { return open_file_block(reindex.open_file); }

bool index_defined(int i) {
  const FCB_T* f = menu_file();
  return f && i >= 1 && i <= MAX_INDEXES && index_segment_count(f, i) > 0;
}

// The name of field m as the .tag file gave it ("FIELD m" for a field it does not know).
std::string field_name(int m) {
  if (m >= 0 && m <= reindex.field_count && reindex.field_names[m]) return reindex.field_names[m];
  return "FIELD " + std::to_string(m);
}

void clear_prompt_row(int row) {
  screen_clear_to_end(row, 0);
  screen_goto(row, 0);
}

}  // namespace

// One line for each index, its segment names wrapping at the last column; lines below the
// prompt row are left out.
int show_index_list() {
  const FCB_T* f = menu_file();
  const int width = screen.last_col + 1;
  int row = 5;
  for (int i = 1; i <= MAX_INDEXES && f; ++i) {
    const int segments = std::min(index_segment_count(f, i), MAX_SEGMENTS);
    if (segments == 0) continue;
    char number[16];
    std::snprintf(number, sizeof number, "%2d -->    ", i);
    if (row < PROMPT_ROW) {
      screen_goto(row, 0);
      screen_write_string(number);
    }
    int col = SEGMENT_COLUMN;
    for (int s = 0; s < segments; ++s) {
      std::string text = "<" + field_name(index_segment_field(f, i, s)) + ">   ";
      if (col > SEGMENT_COLUMN && col + int(text.size()) > width) {
        ++row;
        col = SEGMENT_COLUMN;
      }
      // A name too long for a line is cut at the last column, never wrapped by the screen.
      if (col + int(text.size()) > width) text.resize(size_t(std::max(width - col, 0)));
      if (row < PROMPT_ROW) {
        screen_goto(row, col);
        screen_write_string(text.c_str());
      }
      col += int(text.size());
    }
    ++row;
  }
  return std::min(row, PROMPT_ROW);
}

namespace {

void recreate_one_index() {
  screen_clear();
  screen_goto(0, 0);
  show_centred("RE-CREATE ONE INDEX");
  screen_goto(2, 0);
  screen_write_string("INDEX                FIELD NAMES");
  screen_goto(3, 0);
  screen_write_string("NUMBER");
  const int row = show_index_list();
  for (;;) {
    clear_prompt_row(row);
    static const char prompt[] = "ENTER INDEX NUMBER TO CREATE: ";
    screen_write_string(prompt);
    char answer[3];
    ask_answer(row, int(sizeof prompt - 1), answer, 2);
    int32_t n = text_to_long(answer);
    if (answer[0] && n >= 1 && n <= REINDEX_AD_HOC_INDEX && index_defined(int(n))) {
      reindex.index_number = n;
      break;
    }
  }
  reindex.flags &= uint16_t(~RX_BATCH);
}

void define_ad_hoc_index() {
  reindex.next_field = 1;
  show_field_page();
  reindex.slot_count = 2;
  reindex.index_number = REINDEX_AD_HOC_INDEX;
  bool record_number = false;
  bool invalid = false;
  while (reindex.slot_count - 2 < REINDEX_MAX_FIELDS) {
    clear_prompt_row(PROMPT_ROW);
    screen_write_string("ENTER FIELD NUMBER TO INDEX: [   ]");
    // The last answer's fault stays in view while the next one is typed.
    if (invalid) {
      screen_goto(PROMPT_ROW, 55);
      screen_write_string("INVALID FIELD NUMBER");
    }
    char answer[4];
    int key = ask_answer(PROMPT_ROW, 30, answer, 3);
    if (key == KN_FIRST_PAGE) {
      reindex.next_field = 1;
      show_field_page();
      continue;
    }
    if (key == KN_NEXT_PAGE) {
      show_field_page();
      continue;
    }
    if (!answer[0]) break;
    int32_t n = text_to_long(answer);
    invalid = n < 0 || n > reindex.field_count;
    if (invalid) continue;
    ++reindex.slot_count;
    std::snprintf(reindex.slots[reindex.slot_count], REINDEX_SLOT_SIZE, "%s", answer);
    if (n == 0) record_number = true;
  }
  if (reindex.slot_count - 2 < REINDEX_MAX_FIELDS && !record_number) {
    clear_prompt_row(PROMPT_ROW);
    screen_write_string("DO YOU WANT TO ALLOW FOR DUPLICATE RECORDS IN THE DATA FILE? ");
    // The record number as the last segment makes equal keys distinct.
    if (ask_yes_no(1)) {
      ++reindex.slot_count;
      std::snprintf(reindex.slots[reindex.slot_count], REINDEX_SLOT_SIZE, "0");
    }
  }
  // The ad hoc index is a batch index.
  reindex.flags |= RX_BATCH;
  std::snprintf(reindex.slots[2], REINDEX_SLOT_SIZE, "%d", REINDEX_AD_HOC_INDEX);
}

void delete_ad_hoc_index() {
  reindex.index_number = REINDEX_AD_HOC_INDEX;
  if (!index_defined(REINDEX_AD_HOC_INDEX)) end_reindex();
  clear_prompt_row(PROMPT_ROW);
  screen_write_string("DELETE \"AD HOC\" INDEX (Y OR N): ");
  if (!ask_yes_no(0)) end_reindex();
  reindex.flags |= RX_DELETE;
  build_sort_command(reindex.open_file, REINDEX_AD_HOC_INDEX);
}

// The menu until an offered option is chosen: 1..3, and 4 and 5 for the current layout.
int choose_option(bool ad_hoc) {
  static const char* const options[] = {
      "1.... RE-CREATE ALL INDEXES AND CHECK DATA FILE",
      "2.... RE-CREATE ALL BATCH INDEXES",
      "3.... RE-CREATE ONE INDEX",
      "4.... DEFINE & CREATE \"AD HOC\" INDEX",
      "5.... DELETE \"AD HOC\" INDEX",
  };
  for (;;) {
    screen_clear();
    screen_goto(0, 0);
    show_centred("TESSARIN 3.01b");
    show_centred("REINDEX UTILITY");
    show_centred(reindex.root.c_str());
    screen_new_line();
    for (int i = 0; i < (ad_hoc ? 5 : 3); ++i) {
      screen_new_line();
      show_indented(OPTION_INDENT, options[i]);
    }
    if (!ad_hoc) {
      screen_new_line();
      show_indented(OPTION_INDENT, "OPTIONS 4 & 5 NOT AVAILABLE FOR 2.3 FILES");
    }
    clear_prompt_row(PROMPT_ROW);
    static const char prompt[] = "PLEASE ENTER OPTION REQUIRED: ";
    screen_write_string(prompt);
    char answer[2];
    ask_answer(PROMPT_ROW, int(sizeof prompt - 1), answer, 1);
    const int option = answer[0] - '0';
    if (option >= 1 && option <= (ad_hoc ? 5 : 3)) return option;
  }
}

}  // namespace

void reindex_menu() {
  if (reindex.flags & RX_FIELDS) return;
  // The ad hoc index needs the current header layout: an older one was converted at the open.
  const FCB_T* f = menu_file();
  const bool ad_hoc = f && f->image[H_LAYOUT] != LAYOUT_CONVERTED;
  switch (choose_option(ad_hoc)) {
    case 1:  // every index, and the data checked
      reindex.index_number = 0;
      break;
    case 2:
      reindex.index_number = 0;
      reindex.flags |= RX_BATCH;
      break;
    case 3: recreate_one_index(); break;
    case 4: define_ad_hoc_index(); break;
    case 5: delete_ad_hoc_index(); break;
  }
}

}  // namespace qx
