// qxtermlist: writes a termlist.cfg from a text description of its terminal entries.
//
// The description is a list of lines; "#" starts a comment. "entry NAME" begins an entry
// (NAME "$" is the template that ends the list), then one field per line: a field name of the
// terminal record and its value, a number (decimal or 0x hex) or a quoted string with the
// escapes \e \b \r \n \t \\ \" and \xNN. "key STRING NUMBER" adds the translation of a key
// sequence to a key number (below 512); the prefix states are chosen here. "record0 NAME"
// makes record 0 a copy of the named entry. Usage: qxtermlist description output.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/termlist.h"

namespace {

using qx::TERMINAL_T;

struct ENTRY_T {
  std::string name;
  TERMINAL_T rec{};
  std::map<unsigned, unsigned> states;  // code -> prefix state given to it
  unsigned next_state = 0x200;
};

int line_number = 0;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "qxtermlist: line %d: %s\n", line_number, message.c_str());
  std::exit(1);
}

// Parses a quoted string with escapes; returns its bytes.
std::string parse_string(const std::string& text, size_t* pos) {
  size_t i = *pos;
  if (i >= text.size() || text[i] != '"') fail("a quoted string expected");
  ++i;
  std::string out;
  while (i < text.size() && text[i] != '"') {
    char c = text[i++];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (i >= text.size()) fail("an escape at the end of the line");
    char e = text[i++];
    switch (e) {
      case 'e': out.push_back('\x1b'); break;
      case 'b': out.push_back('\b'); break;
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case '\\': out.push_back('\\'); break;
      case '"': out.push_back('"'); break;
      case 'x': {
        if (i + 2 > text.size() || !std::isxdigit(uint8_t(text[i])) ||
            !std::isxdigit(uint8_t(text[i + 1])))
          fail("\\x needs two hex digits");
        out.push_back(char(std::strtol(text.substr(i, 2).c_str(), nullptr, 16)));
        i += 2;
        break;
      }
      default: fail(std::string("unknown escape \\") + e);
    }
  }
  if (i >= text.size()) fail("the string is not closed");
  *pos = i + 1;
  return out;
}

long parse_number(const std::string& text, size_t* pos) {
  while (*pos < text.size() && text[*pos] == ' ') ++*pos;
  const char* start = text.c_str() + *pos;
  char* end = nullptr;
  long v = std::strtol(start, &end, 0);
  if (end == start) fail("a number expected");
  *pos += size_t(end - start);
  return v;
}

void skip_blanks(const std::string& text, size_t* pos) {
  while (*pos < text.size() && (text[*pos] == ' ' || text[*pos] == '\t')) ++*pos;
}

void set_counted(uint8_t* field, size_t width, const std::string& codes) {
  if (codes.size() > width - 1) fail("more codes than the field holds");
  for (char c : codes)
    if (c == '\0') fail("a code of 0 cannot be sent");
  field[0] = uint8_t(codes.size());
  std::memcpy(field + 1, codes.data(), codes.size());
}

void set_text(char* field, size_t width, const std::string& text) {
  if (text.size() > width - 1) fail("the text is longer than its field");
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), text.size());
}

void add_key(ENTRY_T* e, const std::string& seq, long result) {
  if (seq.empty()) fail("an empty key sequence");
  if (result < 0 || result >= 512) fail("a key's result must lie below 512");
  TERMINAL_T& r = e->rec;
  qx::terminal_set_key_start(&r, uint8_t(seq[0]), 1);
  unsigned code = uint8_t(seq[0]);
  for (size_t i = 0; i + 1 < seq.size(); ++i) {
    unsigned state;
    auto it = e->states.find(code);
    if (it != e->states.end()) {
      state = it->second;
    } else {
      if (e->next_state > 0xFF00) fail("too many prefix states");
      state = e->next_state;
      e->next_state += 0x100;
      e->states[code] = state;
      if (!qx::terminal_add_key(&r, uint16_t(code), uint16_t(state))) fail("the key table is full");
    }
    code = state + uint8_t(seq[i + 1]);
  }
  if (e->states.count(code)) fail("a key sequence is the start of another");
  for (const qx::TERM_KEY_T& k : r.key_table)
    if (k.code == code && (k.code || k.result) && k.result != result)
      fail("the key sequence is given twice");
  if (!qx::terminal_add_key(&r, uint16_t(code), uint16_t(result))) fail("the key table is full");
}

struct NUMBER_FIELD_T {
  const char* name;
  size_t offset;
};
#define QX_NUM(f) {#f, offsetof(TERMINAL_T, f)}
const NUMBER_FIELD_T number_fields[] = {
    QX_NUM(leave_when_full), QX_NUM(index_create_mode), QX_NUM(date_flags),
    QX_NUM(report_char),     QX_NUM(last_column),       QX_NUM(last_row),
    QX_NUM(fill_char),       QX_NUM(column_bias),       QX_NUM(line_bias),
    QX_NUM(cursor_flags),    QX_NUM(screen_mode),
};
#undef QX_NUM

struct CODES_FIELD_T {
  const char* name;
  size_t offset, width;
};
#define QX_CODES(f) {#f, offsetof(TERMINAL_T, f), sizeof(TERMINAL_T::f)}
const CODES_FIELD_T codes_fields[] = {
    QX_CODES(init_codes),      QX_CODES(backspace_codes), QX_CODES(clear_eol_codes),
    QX_CODES(normal_codes),    QX_CODES(highlight_codes), QX_CODES(clear_codes),
    QX_CODES(exit_codes),      QX_CODES(column_codes),    QX_CODES(line_codes),
    QX_CODES(cursor_end_codes),
};
#undef QX_CODES

void set_field(ENTRY_T* e, const std::string& name, const std::string& line, size_t pos) {
  auto* base = reinterpret_cast<uint8_t*>(&e->rec);
  skip_blanks(line, &pos);
  for (const NUMBER_FIELD_T& f : number_fields) {
    if (name != f.name) continue;
    long v = line[pos] == '"' ? 0 : parse_number(line, &pos);
    if (line[pos] == '"') {  // a character given as a string
      std::string s = parse_string(line, &pos);
      if (s.size() != 1) fail("one character expected");
      v = uint8_t(s[0]);
    }
    if (v < 0 || v > 255) fail("the value does not fit in a byte");
    base[f.offset] = uint8_t(v);
    return;
  }
  for (const CODES_FIELD_T& f : codes_fields) {
    if (name != f.name) continue;
    set_counted(base + f.offset, f.width, parse_string(line, &pos));
    return;
  }
  if (name == "graph_display_driver") {
    set_text(e->rec.graph_display_driver, sizeof e->rec.graph_display_driver, parse_string(line, &pos));
  } else if (name == "graph_printer_driver") {
    set_text(e->rec.graph_printer_driver, sizeof e->rec.graph_printer_driver, parse_string(line, &pos));
  } else if (name == "graph_mode") {
    long v = parse_number(line, &pos);
    if (v < 0 || v > 0xFFFF) fail("graph_mode is a 16-bit number");
    e->rec.graph_mode = uint16_t(v);
  } else if (name == "key") {
    std::string seq = parse_string(line, &pos);
    add_key(e, seq, parse_number(line, &pos));
  } else {
    fail("unknown field " + name);
  }
}

std::string rest_as_name(const std::string& line, size_t pos) {
  skip_blanks(line, &pos);
  std::string n = line.substr(pos);
  while (!n.empty() && (n.back() == ' ' || n.back() == '\t' || n.back() == '\r')) n.pop_back();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qxtermlist description output\n");
    return 2;
  }
  FILE* in = std::fopen(argv[1], "r");
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<ENTRY_T> entries;
  std::string record0;
  char buf[1024];
  while (std::fgets(buf, sizeof buf, in)) {
    ++line_number;
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    size_t pos = 0;
    skip_blanks(line, &pos);
    if (pos >= line.size() || line[pos] == '#') continue;
    size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    std::string word = line.substr(pos, end - pos);
    if (word == "entry") {
      ENTRY_T e;
      e.name = rest_as_name(line, end);
      if (!qx::terminal_set_name(&e.rec, e.name.c_str())) fail("a name has at most 20 characters");
      entries.push_back(e);
    } else if (word == "record0") {
      record0 = rest_as_name(line, end);
    } else {
      if (entries.empty()) fail("a field before the first entry");
      set_field(&entries.back(), word, line, end);
    }
  }
  std::fclose(in);
  if (entries.empty() || entries.back().name != "$") fail("the last entry must be the \"$\" template");
  const ENTRY_T* installed = nullptr;
  for (const ENTRY_T& e : entries)
    if (e.name == record0) installed = &e;
  if (!installed) fail("record0 must name an entry");

  std::vector<uint8_t> file((entries.size() + 2) * qx::TERM_SLOT_SIZE, 0);
  TERMINAL_T r0 = installed->rec;
  std::memset(r0.reserved, 0, sizeof r0.reserved);  // record 0's reserved block starts empty
  qx::terminal_encode(r0, file.data());
  for (size_t i = 0; i < entries.size(); ++i)
    qx::terminal_encode(entries[i].rec, file.data() + qx::termlist_entry_offset(int(i + 1)));
  FILE* out = std::fopen(argv[2], "wb");
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
