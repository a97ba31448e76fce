// mkhelp: writes a help database (helpctx, helpgrp, helpxrf, helpsbj) through the engine from
// a readable source of groups, subjects with their texts, the groups each subject belongs to
// and the contexts that lead to a topic; then reads every context back the way help finds it.
//
//   mkhelp SOURCE DEFDIR      (run in the directory that receives the files)
//
// Source lines (";" starts a comment line):
//   group TITLE
//   subject TITLE             then "| text" lines: the subject's text, one line each
//   in GROUP TITLE            the last subject belongs to the group (a topic)
//   context APP | PROGRAM | NAME -> GROUP TITLE | SUBJECT TITLE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/isam/create.h"
#include "lib/isam/dbmsdev.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "lib/seqdev.h"

namespace qx {
namespace {

enum : int { CTX = 254, GRP = 251, XRF = 253, SBJ = 252 };
// TEXT_LIMIT counts the newline kept after each text line, so "Hello" uses 6 of the 462.
constexpr size_t TITLE_LIMIT = 40, NAME_LIMIT = 15, TEXT_LIMIT = 462;

// Groups are held by title and looked up only when the database is written, so a subject may name
// a group that the source defines further down.
struct Subject {
  std::string title, text;
  std::vector<std::string> groups;
};
struct Context {
  std::string app, program, name, group, subject;
  // Kept because a missing topic is noticed only after the whole source has been read.
  long line;
};

std::vector<std::string> groups;
std::vector<Subject> subjects;
std::vector<Context> contexts;
// Titles to the record numbers the engine gave on saving. write_database fills these maps and
// verify_database reads them.
std::map<std::string, int32_t> group_record, subject_record;
std::map<std::pair<std::string, std::string>, int32_t> topic_record;

int fail(const std::string& why) {
  std::fprintf(stderr, "mkhelp: %s\n", why.c_str());
  return 1;
}
// Reads the pending error, so it must be called before anything clears that error.
int engine_fail(const std::string& what) {
  return fail(what + ": error " + std::to_string(error_number()) +
              (err_state.detail[0] ? std::string(" (") + err_state.detail + ")" : ""));
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
// Gives one part more than there are separators, empty parts included: "A||B" yields "A", "" and
// "B". Callers can therefore check the field count exactly.
std::vector<std::string> split(const std::string& s, char c) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = s.find(c, start)) != std::string::npos; start = at + 1) out.push_back(trim(s.substr(start, at - start)));
  out.push_back(trim(s.substr(start)));
  return out;
}

int read_source(const char* path) {
  std::ifstream in(path);
  if (!in) return fail(std::string("cannot read ") + path);
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string where = std::string(path) + ":" + std::to_string(number) + ": ";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested on the untrimmed line, so the bar must stand in the first column and the indentation
    // of the text survives.
    if (!line.empty() && line[0] == '|') {
      if (subjects.empty()) return fail(where + "text before any subject");
      std::string& text = subjects.back().text;
      // One blank after the bar is dropped: "|  x" adds " x" and a newline, while a bare "|" adds
      // an empty line.
      text += line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1) + "\n";
      if (text.size() > TEXT_LIMIT) return fail(where + "subject text longer than " + std::to_string(TEXT_LIMIT));
      continue;
    }
    std::string t = trim(line);
    if (t.empty() || t[0] == ';') continue;
    // Only a blank ends the keyword; with a tab after it, the word would not be recognised.
    size_t blank = t.find(' ');
    std::string word = t.substr(0, blank), rest = blank == std::string::npos ? "" : trim(t.substr(blank));
    if ((word == "group" || word == "subject" || word == "in") && (rest.empty() || rest.size() > TITLE_LIMIT))
      return fail(where + "a title of 1 to 40 characters is needed");
    if (word == "group") {
      for (const std::string& g : groups)
        if (g == rest) return fail(where + "group \"" + rest + "\" is defined twice");
      groups.push_back(rest);
    } else if (word == "subject") {
      for (const Subject& s : subjects)
        if (s.title == rest) return fail(where + "subject \"" + rest + "\" is defined twice");
      subjects.push_back({rest, "", {}});
    } else if (word == "in") {
      if (subjects.empty()) return fail(where + "\"in\" before any subject");
      subjects.back().groups.push_back(rest);
    } else if (word == "context") {
      size_t arrow = rest.find("->");
      if (arrow == std::string::npos) return fail(where + "context without \"->\"");
      std::vector<std::string> names = split(rest.substr(0, arrow), '|');
      std::vector<std::string> topic = split(rest.substr(arrow + 2), '|');
      if (names.size() != 3 || topic.size() != 2) return fail(where + "context APP | PROGRAM | NAME -> GROUP | SUBJECT");
      // The application and program names may be empty, but the context name may not.
      if (names[0].size() > NAME_LIMIT || names[1].size() > NAME_LIMIT || names[2].empty() ||
          names[2].size() > TITLE_LIMIT)
        return fail(where + "names of at most 15, 15 and 1 to 40 characters");
      // The topic's two titles are stored unchecked, since its group or subject may still follow
      // in the source.
      contexts.push_back({names[0], names[1], names[2], topic[0], topic[1], number});
    } else {
      return fail(where + "unknown line \"" + word + "\"");
    }
  }
  return 0;
}

// Field 0 is the record number. A failed read gives 0, which add_record's callers take as failure.
int32_t record_number(int n) {
  uint8_t num[NUMBER_SIZE];
  return get_field_number(n, 0, num) ? number_to_long(num) : 0;
}
void put_long(int n, int field, int32_t v) {
  uint8_t num[NUMBER_SIZE];
  number_from_long(v, num);
  put_field_number(n, field, num);
}
// Strips trailing blanks and control characters, so that a stored title compares equal to the
// trimmed one from the source. The cast keeps characters above 127 from counting as negative and
// being stripped too.
std::string field_text(int n, int field) {
  char buffer[1024];
  int length = get_field_text(n, field, buffer, sizeof buffer);
  std::string s(buffer, length < 0 ? 0 : size_t(length));
  while (!s.empty() && uint8_t(s.back()) < 33) s.pop_back();
  return s;
}

// A new record of file n from `fill`; its record number.
template <class FILL>
int32_t add_record(int n, FILL fill) {
  // The buffer is cleared first so that nothing of the previous record carries over into fields
  // that `fill` leaves alone.
  db_clear(n);
  fill();
  // The results of the puts inside `fill` are not looked at there; a failed one shows up here as a
  // pending error and stops the save.
  if (error_pending() || !db_save(n)) return 0;
  return record_number(n);
}

int write_database() {
  // The order follows the references: a topic stores the record numbers of its group and subject,
  // and a context stores that of its topic. With group record 2 and subject record 5, the topic
  // holds 2 and 5.
  for (const std::string& g : groups) {
    int32_t r = add_record(GRP, [&] { put_field_string(GRP, 1, g.c_str()); });
    if (!r) return engine_fail("group \"" + g + "\"");
    group_record[g] = r;
  }
  for (const Subject& s : subjects) {
    int32_t r = add_record(SBJ, [&] {
      put_field_string(SBJ, 1, s.title.c_str());
      put_field_text(SBJ, 2, s.text.data(), s.text.size());
    });
    if (!r) return engine_fail("subject \"" + s.title + "\"");
    subject_record[s.title] = r;
    for (const std::string& g : s.groups) {
      if (!group_record.count(g)) return fail("subject \"" + s.title + "\" is in group \"" + g + "\", which is not defined");
      // The map allows one topic per pair; a second one would overwrite the number that contexts
      // and the check rely on.
      if (topic_record.count({g, s.title})) return fail("subject \"" + s.title + "\" is in group \"" + g + "\" twice");
      int32_t t = add_record(XRF, [&] {
        put_long(XRF, 1, group_record[g]);
        put_long(XRF, 2, r);
      });
      if (!t) return engine_fail("topic " + g + " / " + s.title);
      topic_record[{g, s.title}] = t;
    }
  }
  for (const Context& c : contexts) {
    // Both titles must match a pair made by an "in" line; a defined group and a defined subject
    // alone are not enough.
    auto topic = topic_record.find({c.group, c.subject});
    if (topic == topic_record.end())
      return fail("line " + std::to_string(c.line) + ": no topic " + c.group + " / " + c.subject);
    int32_t r = add_record(CTX, [&] {
      put_field_string(CTX, 1, c.app.c_str());
      put_field_string(CTX, 2, c.program.c_str());
      put_field_string(CTX, 3, c.name.c_str());
      put_long(CTX, 4, topic->second);
    });
    if (!r) return engine_fail("context " + c.name);
  }
  return 0;
}

// Each context found as help finds it (equal on the main index of field 3 with the three
// names), its topic reached through the relations, and each topic by both of its indexes.
int verify_database() {
  for (const Context& c : contexts) {
    db_clear(CTX);
    put_field_string(CTX, 1, c.app.c_str());
    put_field_string(CTX, 2, c.program.c_str());
    put_field_string(CTX, 3, c.name.c_str());
    if (!db_find(CTX, -3, FIND_EQ)) return engine_fail("check: context " + c.name);
    // After this call the group and subject buffers are expected to hold the records behind the
    // context's topic, which the next test compares by title.
    if (!relate_file(CTX)) return engine_fail("check: relations of context " + c.name);
    if (field_text(GRP, 1) != c.group || field_text(SBJ, 1) != c.subject)
      return fail("check: context " + c.name + " leads to " + field_text(GRP, 1) + " / " + field_text(SBJ, 1));
  }
  for (const auto& [key, topic] : topic_record) {
    // Both key fields are filled, so the same buffer contents serve either index, and each must
    // arrive at the very record saved for this pair.
    for (int designator : {-1, -2}) {
      db_clear(XRF);
      put_long(XRF, 1, group_record[key.first]);
      put_long(XRF, 2, subject_record[key.second]);
      if (!db_find(XRF, designator, FIND_EQ) || record_number(XRF) != topic)
        return engine_fail("check: topic " + key.first + " / " + key.second);
    }
  }
  for (const Subject& s : subjects) {
    // Index 0 with field 0 set finds the record directly by its number.
    put_long(SBJ, 0, subject_record[s.title]);
    if (!db_find(SBJ, 0, FIND_EQ)) return engine_fail("check: subject " + s.title);
    char buffer[1024];
    // Read without field_text, which would strip the newline that ends the text and make the
    // comparison fail.
    int n = get_field_text(SBJ, 2, buffer, sizeof buffer);
    if (n < 0 || std::string(buffer, size_t(n)) != s.text) return fail("check: the text of subject " + s.title);
  }
  return 0;
}

int run(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkhelp SOURCE DEFDIR\n");
    return 2;
  }
  // The engine is set up before any file call, devices included.
  heap_init();
  startup_search_path();
  multiuser_init();
  register_standard_devices();
  register_dbms_device();
  // The source is read before any file is created, so a syntax error in it ends the run without
  // touching an existing database.
  if (int e = read_source(argv[1])) return e;
  const struct {
    int number;
    const char* def;
    const char* root;
  } files[] = {{CTX, "HELPCTX.DEF", "helpctx"}, {GRP, "HELPGRP.DEF", "helpgrp"},
               {XRF, "HELPXRF.DEF", "helpxrf"}, {SBJ, "HELPSBJ.DEF", "helpsbj"}};
  for (const auto& f : files) {
    std::string def = std::string(argv[2]) + "/" + f.def;
    if (!create_file_from_def(255, def.c_str(), "", false)) return engine_fail(std::string("creating ") + f.root);
    // db_open_as returns nonzero on failure, the reverse of create_file_from_def above.
    if (db_open_as(f.number, f.root, 1, 8, 4)) return engine_fail(std::string("opening ") + f.root);
  }
  if (int e = write_database()) return e;
  if (int e = verify_database()) return e;
  for (const auto& f : files) db_close(f.number);
  // The results of db_close are not used, so a failure while closing is seen only as a pending
  // error.
  if (error_pending()) return engine_fail("closing");
  std::printf("help database: %zu groups, %zu subjects, %zu topics, %zu contexts\n", groups.size(),
              subjects.size(), topic_record.size(), contexts.size());
  return 0;
}

}  // namespace
}  // namespace qx

int main(int argc, char** argv) { return qx::run(argc, argv); }
