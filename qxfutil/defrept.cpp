// The definition report's lines and paging: page header, the definition's values, one line
// per field, and each index with its segments kept on one page.
#include "qxfutil/defrept.h"

#include <cstdio>
#include <string>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/isam/filetab.h"
#include "lib/seqdev.h"
#include "qxfutil/mtext.h"

namespace qx {

namespace {

// Texts of the values.
constexpr int TYPE_TEXT[7] = {4131, 4134, 4133, 4135, 4136, 4137, 4132};
// Indexed by the low two bits of the compression value, so the four entries must stay in value
// order.
constexpr int COMPRESSION_TEXT[4] = {4127, 4128, 4129, 4130};
constexpr int YES_TEXT = 4125, NO_TEXT = 4126;
constexpr int SEGMENT_SET_TEXT = 4100, SEGMENT_CLEAR_TEXT = 4118;
// A batch index is written as the word the listing reader takes for one.
constexpr int BATCH_TEXT = 4138;

using ARG = FORMAT_ARG_T;
ARG num(int64_t v) { return ARG::of(v); }
// Hands over the string's pointer. A temporary such as length_text's result lives until the end of
// the whole statement, so maint_format has returned before it goes.
ARG txt(const std::string& s) { return ARG::of(s.c_str()); }

// The state of one report run, passed through all the line writers. The channel belongs to
// write_definition_report, which opens and closes it.
struct REPORT_T {
  CHANNEL_T* channel = nullptr;
  FILE_REF_T ref;
  int page_length = 0;  // 0: no paging
  int page = 1;
  // Lines still free on the page, counted down by report_line. In an unpaged report it runs below
  // zero, and no decision is based on it.
  int left = 0;
  std::string date;
  int hour = 0, minute = 0;
};

void report_line(REPORT_T* r, const std::string& line) {
  channel_write_line(r->channel, line.c_str());
  --r->left;
}

void plain_line(REPORT_T* r, int n) { report_line(r, maint_text(n)); }

// With `lines` 0 the break is unconditional; otherwise it comes only when fewer lines are left.
// With 3 lines left, a request for 4 breaks. The count is reset before the caller writes the
// header, so the header's own lines are taken from the new page.
bool page_break_needed(REPORT_T* r, int lines) {
  if (r->page_length <= 0) return false;
  if (lines != 0 && r->left >= lines) return false;
  r->left = r->page_length;
  channel_write_text(r->channel, "\f", 1);
  ++r->page;
  return true;
}

void page_header(REPORT_T* r) {
  plain_line(r, 4122);
  report_line(r, maint_format(4110, "sddd", {txt(r->date), num(r->hour), num(r->minute), num(r->page)}));
  report_line(r, maint_format(4111, "sd", {ARG::of(logical_name(r->ref)), num(r->ref.file)}));
  plain_line(r, 4122);
}

const char* yes_no(int set) { return maint_text(set ? YES_TEXT : NO_TEXT); }

std::string length_text(FILE_REF_T field) {
  int length = field_length_of(field);
  if (field_type_of(field) == FT_N) {
    int decimals = field_decimals_of(field);
    // Two digits to a byte: a length of 4 with 2 decimals is shown as 6 and 2.
    return maint_format(24606, "dd", {num(2 * length - decimals), num(decimals)});
  }
  return std::to_string(length);
}

std::string relation_text(FILE_REF_T field) {
  FILE_REF_T rel = related_field(field);
  if (rel.file == 0) return "";
  std::string parent = logical_name(rel);
  std::string name = field_name(rel);
  return maint_format(4108, "ssdd", {txt(parent), txt(name), num(rel.file), num(rel.item)});
}

void field_lines(REPORT_T* r) {
  int nf = def_field_count(r->ref);
  for (int i = 1; i <= nf; ++i) {
    FILE_REF_T field = file_ref(r->ref.file, i);
    int type = field_type_of(field);
    // A type outside 0..6, including the -1 of an unknown field, takes the first text instead of
    // reading past the table.
    const char* type_text = maint_text(type >= 0 && type <= 6 ? TYPE_TEXT[type] : TYPE_TEXT[0]);
    int main = main_index_of(field);
    // The name has to be a copy: relation_text calls field_name again for the related field, and a
    // default name there would overwrite the shared buffer.
    std::string name = field_name(field);
    report_line(r, maint_format(4104, "dsssdss",
                                {num(i), txt(name), ARG::of(type_text), txt(length_text(field)),
                                 num(field_offset(field)), txt(main ? std::to_string(main) : ""),
                                 txt(relation_text(field))}));
    // Checked after the line is written, so the line that fills the page stays on it. The next
    // page then repeats the header and the column headings.
    if (r->page_length > 0 && r->left <= 0 && page_break_needed(r, 0)) {
      page_header(r);
      plain_line(r, 4105);
      plain_line(r, 4106);
    }
  }
}

const char* segment_text(int set) { return maint_text(set ? SEGMENT_SET_TEXT : SEGMENT_CLEAR_TEXT); }

void index_lines(REPORT_T* r) {
  FCB_T* f = definition_block(r->ref);
  if (!f) return;
  bool first = true;
  // The levels are worked out for the maximum number of records, not for those in use, so they
  // describe a full file.
  uint32_t capacity = fcb_u32(f, H_MAX_RECORDS);
  for (int i = 1; i <= DD_MAX_INDEX; ++i) {
    int s = index_segment_count(f, i);
    if (s == 0) continue;
    int k = key_length(r->ref, i);
    // The segments' lines and the closing line are requested together, which keeps an index whole:
    // three segments ask for 4 lines.
    bool broke = page_break_needed(r, s + 1);
    if (broke) page_header(r);
    else if (first && r->page_length <= 0) plain_line(r, 4123);
    // Column headings come before the first index and again after each page break, but not between
    // indexes on the same page.
    if (first || broke) {
      plain_line(r, 4114);
      plain_line(r, 4115);
    }
    first = false;
    for (int c = 0; c < s; ++c) {
      int flags = index_segment_flags(f, i, c);
      std::string name = field_name(file_ref(r->ref.file, index_segment_field(f, i, c)));
      const char* descending = segment_text(flags & SEG_DESCENDING);
      const char* no_case = segment_text(flags & SEG_NO_CASE);
      // Only the first segment's line carries the index number, key length, levels, segment count
      // and batch word; the others have just the name and the two flags.
      if (c == 0)
        report_line(r, maint_format(4112, "dsssddds",
                                    {num(i), txt(name), ARG::of(descending), ARG::of(no_case),
                                     num(k), num(index_levels(k, capacity)), num(s),
                                     ARG::of(maint_text(index_is_batch(f, i) ? BATCH_TEXT : NO_TEXT))}));
      else
        report_line(r, maint_format(4113, "sss", {txt(name), ARG::of(descending), ARG::of(no_case)}));
    }
    plain_line(r, 4123);
  }
}

}  // namespace

int write_definition_report(FILE_REF_T ref, const char* destination, int lines_per_page) {
  CHANNEL_T channel;
  channel_reset(&channel);
  open_channel(&channel, destination, CHANNEL_OUTPUT);
  // An error pending from before the call also ends here. The old error is cleared first, so that
  // 32 with the destination's name is what the caller sees.
  if (channel_status(&channel) || error_pending()) {
    close_channel(&channel);
    clear_error();
    set_error(32);
    set_error_detail(destination);
    return 1;
  }
  REPORT_T r;
  r.channel = &channel;
  r.ref = ref;
  r.page_length = lines_per_page > 0 ? lines_per_page : 0;
  // Must be set before page_header, whose lines already count against the first page.
  r.left = r.page_length;
  uint8_t number[NUMBER_SIZE] = {};
  int32_t second = 0, hundredths = 0;
  today(number, &r.hour, &r.minute, &second, &hundredths);
  char date[32];
  r.date = date_to_text(number, date, sizeof date);
  page_header(&r);
  report_line(&r, maint_format(4121, "s", {ARG::of(root_name(ref))}));
  report_line(&r, maint_format(4103, "s", {ARG::of(display_name(ref))}));
  report_line(&r, maint_format(4109, "s", {ARG::of(logical_name(ref))}));
  plain_line(&r, 4122);
  report_line(&r, maint_format(4119, "dd", {num(def_record_length(ref)), num(definition_record_length(ref))}));
  report_line(&r, maint_format(4116, "dd", {num(def_max_records(ref)), num(def_records_in_use(ref))}));
  int compression = def_compression(ref);
  // The mask keeps the subscript inside the four texts.
  report_line(&r, maint_format(4101, "s", {ARG::of(maint_text(COMPRESSION_TEXT[compression & 3]))}));
  report_line(&r, maint_format(4120, "s", {ARG::of(yes_no(def_reuse_deleted(ref)))}));
  report_line(&r, maint_format(4117, "s", {ARG::of(yes_no(def_reread(ref)))}));
  report_line(&r, maint_format(4124, "s", {ARG::of(yes_no(def_checksums(ref)))}));
  plain_line(&r, 4122);
  plain_line(&r, 4123);
  plain_line(&r, 4105);
  plain_line(&r, 4106);
  field_lines(&r);
  plain_line(&r, 4123);
  index_lines(&r);
  // Sends out the last page, which no later break would end.
  if (r.page_length > 0) channel_write_text(&channel, "\f", 1);
  // The status is taken while the channel is open, but error 1 is set after the close, so
  // clear_error removes whatever the writes or the close left pending.
  bool bad = channel_status(&channel) != 0;
  close_channel(&channel);
  if (bad) {
    clear_error();
    set_error(1);
  }
  // An error raised while reading the definition's values also gives 1, even when each write
  // succeeded.
  return error_pending() ? 1 : 0;
}

}  // namespace qx
