// The machine's string operations: joins (groups 8-10 column 0), trimming, case, search,
// substrings, padding, repetition, replacement, insertion and removal, centring, overlay,
// pattern matching, the comparisons of strings and EVAL. Results are cut to the maximum
// string length; counts and positions outside the text act as the nearest sensible value
// and never reach outside a buffer.
#include <cstring>
#include <string>

#include "lib/chartab.h"
#include "lib/errstat.h"
#include "lib/isam/collate.h"
#include "runtime/evalstk.h"
#include "runtime/exprmach.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"

namespace qx {

namespace {

bool blank(char c) { return is_blank_char(uint8_t(c)); }

uint32_t trailing_kept(const char* s, uint32_t n) {
  while (n > 0 && blank(s[n - 1])) --n;
  return n;
}

uint32_t leading_blanks(const char* s, uint32_t n) {
  uint32_t i = 0;
  while (i < n && blank(s[i])) ++i;
  return i;
}

void set_length(uint32_t n) {
  valstr_length = uint16_t(n);
  valstr[n] = '\0';
}

// valstr = the text (cut to the maximum string length).
void set_text(const std::string& s) { set_valstr(s.data(), s.size()); }

// 0-based index of `needle` in `hay` at or after `from`; -1 when absent.
int64_t find_bytes(const char* hay, uint32_t hn, const char* needle, uint32_t nn, uint32_t from) {
  if (nn > hn || from > hn - nn) return -1;
  const void* at = memmem(hay + from, hn - from, needle, nn);
  return at ? static_cast<const char*>(at) - hay : -1;
}

// A count popped from above the top string.
int64_t pop_count() { return pop_integer(); }

}  // namespace

int string_on_top() {
  if (evalstk.string_depth > 0) return 1;
  stack_fault();
  return 0;
}

// ---- joins ----

// The right string is kept whole and the left one cut so that both fit.
void concat_string(uint16_t) {
  STRING_REF_T a = pop_string_ref();
  uint32_t limit = string_limit();
  uint32_t lb = valstr_length < limit ? valstr_length : limit;
  uint32_t la = a.length;
  if (la > limit - lb) la = limit - lb;
  std::memmove(valstr + la, valstr, lb);
  std::memmove(valstr, a.text, la);
  set_length(la + lb);
}

namespace {

// The left string without trailing blanks, `gap` blanks when it is not empty, the right
// string without leading blanks; the left one cut so that all fits.
void join(uint32_t gap) {
  STRING_REF_T a = pop_string_ref();
  uint32_t limit = string_limit();
  uint32_t skip = leading_blanks(valstr, valstr_length);
  uint32_t lb = valstr_length - skip;
  if (lb > limit) lb = limit;
  uint32_t la = trailing_kept(a.text, a.length);
  if (la == 0) gap = 0;
  if (uint64_t(la) + gap + lb > limit) {
    la = limit - lb > gap ? limit - lb - gap : 0;
    if (la == 0) gap = 0;
  }
  std::memmove(valstr + la + gap, valstr + skip, lb);
  std::memmove(valstr, a.text, la);
  if (gap) valstr[la] = ' ';
  set_length(la + gap + lb);
}

}  // namespace

void join_trimmed(uint16_t) { join(0); }
void join_blank(uint16_t) { join(1); }

// Strings cannot be divided: error 56, and the two strings become one empty string.
void div_string(uint16_t) {
  pop_string_ref();
  set_error(56);
  set_length(0);
}

// ---- trimming and case ----

void rtrim_string(uint16_t) {
  if (string_on_top()) set_length(trailing_kept(valstr, valstr_length));
}

void ltrim_string(uint16_t) {
  if (!string_on_top()) return;
  uint32_t skip = leading_blanks(valstr, valstr_length);
  std::memmove(valstr, valstr + skip, valstr_length - skip);
  set_length(valstr_length - skip);
}

void trim_string(uint16_t word) {
  rtrim_string(word);
  ltrim_string(word);
}

void upper_string(uint16_t) {
  if (!string_on_top()) return;
  for (uint32_t i = 0; i < valstr_length; ++i) valstr[i] = char(to_upper_char(uint8_t(valstr[i])));
}

void lower_string(uint16_t) {
  if (!string_on_top()) return;
  for (uint32_t i = 0; i < valstr_length; ++i) valstr[i] = char(to_lower_char(uint8_t(valstr[i])));
}

// ---- characters and positions ----

void ascii_code(uint16_t) {
  int32_t code = valstr_length ? uint8_t(valstr[0]) : 0;
  pop_string();
  push_integer(code);
}

void character_string(uint16_t) {
  int32_t code = pop_integer();
  if (evalstk.aborted) return;
  spill_string();
  valstr[0] = char(uint8_t(code));
  set_length(1);
}

// POS: the 1-based position of the second string in the top string; 0 when absent or empty.
void position_in(uint16_t) {
  STRING_REF_T needle = pop_string_ref();
  int64_t at = needle.length ? find_bytes(valstr, valstr_length, needle.text, needle.length, 0) : -1;
  pop_string();
  push_integer(int32_t(at + 1));
}

// CONTAINS: the 1-based position of the top string in the second string; 0 when absent or
// empty, as POS.
void contains_string(uint16_t) {
  STRING_REF_T hay = pop_string_ref();
  int64_t at = valstr_length ? find_bytes(hay.text, hay.length, valstr, valstr_length, 0) : -1;
  pop_string();
  push_integer(int32_t(at + 1));
}

// ---- substrings and padding: a negative count acts as 0 ----

void left_string(uint16_t) {
  if (!string_on_top()) return;
  int64_t n = pop_count();
  if (evalstk.aborted) return;
  if (n < 0) n = 0;
  if (n < valstr_length) set_length(uint32_t(n));
}

void right_string(uint16_t) {
  if (!string_on_top()) return;
  int64_t n = pop_count();
  if (evalstk.aborted) return;
  if (n < 0) n = 0;
  if (n >= valstr_length) return;
  std::memmove(valstr, valstr + valstr_length - n, size_t(n));
  set_length(uint32_t(n));
}

void pad_string(uint16_t) {
  if (!string_on_top()) return;
  int64_t n = pop_count();
  if (evalstk.aborted) return;
  if (n < 0) n = 0;
  if (n > string_limit()) n = string_limit();
  for (int64_t i = valstr_length; i < n; ++i) valstr[i] = ' ';
  set_length(uint32_t(n));
}

// MID: top = start (1-based), second = length; empty when the start is 0 or below, beyond the
// end, or the length is 0 or below.
void mid_string(uint16_t) {
  if (!string_on_top()) return;
  int64_t start = pop_integer();
  int64_t length = pop_integer();
  if (evalstk.aborted) return;
  if (start < 1 || start > valstr_length || length < 1) {
    set_length(0);
    return;
  }
  int64_t n = valstr_length - start + 1;
  if (length < n) n = length;
  std::memmove(valstr, valstr + start - 1, size_t(n));
  set_length(uint32_t(n));
}

// n copies, n reduced so that they fit; 0 or less gives the empty string.
void repeat_string(uint16_t) {
  if (!string_on_top()) return;
  int64_t n = pop_count();
  if (evalstk.aborted) return;
  uint32_t len = valstr_length;
  if (n < 1 || len == 0) {
    set_length(0);
    return;
  }
  if (n > string_limit() / len) n = string_limit() / len;
  for (int64_t i = 1; i < n; ++i) std::memcpy(valstr + i * len, valstr, len);
  set_length(uint32_t(n * len));
}

// Trimmed both sides and centred in exactly n characters (n limited to 0..the maximum); a
// longer text keeps its first n characters.
void center_string(uint16_t word) {
  if (!string_on_top()) return;
  int64_t n = pop_count();
  if (evalstk.aborted) return;
  if (n < 0) n = 0;
  if (n > string_limit()) n = string_limit();
  trim_string(word);
  uint32_t len = valstr_length < n ? valstr_length : uint32_t(n);
  uint32_t before = uint32_t((n - len) / 2);
  std::memmove(valstr + before, valstr, len);
  std::memset(valstr, ' ', before);
  std::memset(valstr + before + len, ' ', size_t(n - before - len));
  set_length(uint32_t(n));
}

// ---- replacement, insertion, removal, overlay ----

namespace {

// Search text, subject and replacement (the top string, cut to 255 characters): the first
// or every occurrence, from left to right and continuing after each inserted replacement.
// The subject never grows past the maximum: the replacement that would pass it is cut and
// ends the replacing. Every occurrence of an empty search text with an empty replacement
// would never end: the subject stays as it is.
void replace(bool every) {
  std::string replacement(valstr, valstr_length > 255 ? 255 : valstr_length);
  STRING_REF_T subject_ref = pop_string_ref();
  std::string subject(subject_ref.text, subject_ref.length);
  STRING_REF_T search_ref = pop_string_ref();
  std::string search(search_ref.text, search_ref.length);
  if (evalstk.aborted) return;
  size_t limit = string_limit();
  if (every && search.empty() && replacement.empty()) {
    set_text(subject);
    return;
  }
  // The result is built in one pass: the subject's text up to each occurrence, then the
  // replacement, the search going on after the occurrence (never inside a replacement).
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t at = subject.find(search, from);
    if (at == std::string::npos) break;
    out.append(subject, from, at - from);
    from = at + search.size();
    size_t rest = subject.size() - from;
    size_t room = limit > out.size() + rest ? limit - out.size() - rest : 0;
    bool cut = replacement.size() > room;
    out.append(replacement, 0, cut ? room : replacement.size());
    if (cut || !every) break;
  }
  out.append(subject, from, std::string::npos);
  set_text(out);
}

// The operands of INSERT and OVERSTRIKE: the position p on top (below 1 it acts as 1), the
// text below the target, and the target (the top string), padded with blanks to p - 1
// characters. False when p lies past the maximum length: the target then stays.
bool text_at_position(std::string* text, std::string* target, size_t* at) {
  int64_t p = pop_integer();
  if (p < 1) p = 1;
  STRING_REF_T text_ref = pop_string_ref();
  text->assign(text_ref.text, text_ref.length);
  if (evalstk.aborted || p > string_limit()) return false;
  target->assign(valstr, valstr_length);
  *at = size_t(p - 1);
  if (target->size() < *at) target->resize(*at, ' ');
  return true;
}

}  // namespace

void replace_first(uint16_t) { replace(false); }
void replace_every(uint16_t) { replace(true); }

// INSERT: inserted text, target (the top string), position p: the text inserted before
// position p, the result cut to the maximum.
void insert_string(uint16_t) {
  std::string text, target;
  size_t at;
  if (!text_at_position(&text, &target, &at)) return;
  target.insert(at, text);
  set_text(target);
}

// OVERSTRIKE: overlay text, target (the top string), position p: the text written over the
// target from p, extending it, within the maximum.
void overstrike_string(uint16_t) {
  std::string text, target;
  size_t at;
  if (!text_at_position(&text, &target, &at)) return;
  if (target.size() < at + text.size()) target.resize(at + text.size(), ' ');
  target.replace(at, text.size(), text);
  set_text(target);
}

// REMOVE: string, position p, count n (top): when the string reaches p, up to n characters
// from p go; a position below 1 or a count below 1 removes nothing.
void remove_string(uint16_t) {
  if (!string_on_top()) return;
  int64_t n = pop_integer();
  int64_t p = pop_integer();
  if (evalstk.aborted || p < 1 || p > valstr_length || n < 1) return;
  int64_t keep_from = p - 1 + n;
  if (keep_from > valstr_length) keep_from = valstr_length;
  std::memmove(valstr + p - 1, valstr + keep_from, size_t(valstr_length - keep_from));
  set_length(uint32_t(valstr_length - (keep_from - (p - 1))));
}

// ---- matching and comparison ----

// The subject (second) against the pattern (top) over the shorter length: "?" any one
// character, "*" a match of the rest; a pattern that ends first needs blanks for the rest of
// the subject, a subject that ends first a "*" at that place of the pattern.
void matches_pattern(uint16_t) {
  STRING_REF_T s = pop_string_ref();
  const char* p = valstr;
  uint32_t pl = valstr_length, sl = s.length, n = sl < pl ? sl : pl;
  int match = -1;
  for (uint32_t i = 0; i < n && match < 0; ++i) {
    if (p[i] == '*') match = 1;
    else if (p[i] != '?' && p[i] != s.text[i]) match = 0;
  }
  if (match < 0) {
    if (pl < sl) match = leading_blanks(s.text + pl, sl - pl) == sl - pl;
    else if (sl < pl) match = p[sl] == '*';
    else match = 1;
  }
  pop_string();
  push_integer(match);
}

// LT, LE, GE, GT through the collating compare (the shorter text padded with the weight of a
// blank); EQ and NE byte by byte over the shorter length, the rest of the longer text being
// blanks or zero bytes.
void compare_string(uint16_t word) {
  STRING_REF_T a = pop_string_ref();
  const char* b = valstr;
  uint32_t lb = valstr_length;
  int group = group_of(word), holds;
  if (group == 19 || group == 22) {
    uint32_t n = a.length < lb ? a.length : lb;
    bool equal = std::memcmp(a.text, b, n) == 0;
    const char* rest = a.length > lb ? a.text : b;
    for (uint32_t i = n; equal && i < (a.length > lb ? a.length : lb); ++i)
      equal = rest[i] == '\0' || blank(rest[i]);
    holds = (group == 19) == equal;
  } else {
    int order = collate_compare(reinterpret_cast<const uint8_t*>(a.text),
                                reinterpret_cast<const uint8_t*>(b), a.length, int(lb));
    holds = group == 17 ? order == 0 : group == 18 ? order != 4 : group == 20 ? order != 0
                                                                              : order == 4;
  }
  pop_string();
  push_integer(holds);
}

// ---- EVAL ----

// The top string turned into a string value (a constant as it stands, anything else compiled
// and run as an expression); the result replaces it.
void eval_string(uint16_t) {
  if (!string_on_top()) return;
  std::string text(valstr, valstr_length);
  text_to_value(text.c_str(), VT_STRING);
  if (acc.type != VT_STRING) set_valstr("", 0);
}

}  // namespace qx
