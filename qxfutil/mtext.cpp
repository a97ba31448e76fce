// The texts by number with their checked formats, kept per text and signature until the
// source changes.
#include "qxfutil/mtext.h"

#include "lib/errstat.h"
#include "lib/strutil.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace qx {

namespace {

MAINT_TEXT_SOURCE text_source = nullptr;
std::map<std::pair<int, std::string>, TEXT_FORMAT_T> formats;
// Each text copied out of the source once: the UI program's reader gives every text in one
// buffer that its next call overwrites, and a text is often the argument of another.
std::map<int, std::string> texts;
std::string slot_8232, slot_8210, slot_8217, slot_8209, slot_8216;

constexpr size_t FORMATTED_SIZE = 513;  // the longest box text and its zero

}  // namespace

void set_maint_text_source(MAINT_TEXT_SOURCE source) {
  text_source = source;
  formats.clear();
  texts.clear();
}

const char* maint_text(int n) {
  auto it = texts.find(n);
  if (it == texts.end()) {
    const char* t = text_source ? text_source(n) : nullptr;
    it = texts.emplace(n, t ? t : "").first;
  }
  return it->second.c_str();
}

std::string maint_format(int n, const char* signature, std::initializer_list<FORMAT_ARG_T> args) {
  auto key = std::make_pair(n, std::string(signature));
  auto it = formats.find(key);
  if (it == formats.end())
    it = formats.emplace(key, check_text_format(maint_text(n), signature)).first;
  char out[FORMATTED_SIZE];
  format_text(it->second, std::vector<FORMAT_ARG_T>(args), out, sizeof out);
  return out;
}

std::string maint_error_line(int error) {
  char text[256] = {};
  get_error_text(error, text, sizeof text);
  trim_right(text);
  char line[320];
  std::snprintf(line, sizeof line, "Error #%d: %s.", error, text);
  return line;
}

void fill_text_slots() {
  slot_8232 = maint_text(8232);
  slot_8210 = maint_text(8210);
  slot_8217 = maint_text(8217);
  slot_8209 = maint_text(8209);
  slot_8216 = maint_text(8216);
}

std::string field_zero_name() { return slot_8232; }
std::string unnamed_field(int k) { return maint_format(8210, "d", {FORMAT_ARG_T::of(int64_t(k))}); }
std::string unnamed_file(int n) { return maint_format(8217, "d", {FORMAT_ARG_T::of(int64_t(n))}); }

}  // namespace qx
