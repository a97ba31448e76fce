// zepasm: the assembler of ZEPINSTL's menu scripts. It reads a script source (labels,
// instructions, named texts, patch lists, fragments and an optional factory copy), packs the
// texts with a fragment table, and writes the script image as a C++ source file.
//   zepasm <source> <output.cpp>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "zeptools/zepscript.h"

namespace qx::zep {
namespace {

// Assembles a script in one pass over the source, then lays out and links the image. The loop in
// run() feeds lines to the parsers, which append to shared buffers: instructions to code, texts
// and byte strings to their own lists, and a Fixup for each word whose target has no address yet.
// After the last line, run() appends the data, chooses fragments, packs the texts, and fills in
// the header and the fixups. This order matters, because fragments are chosen by counting words
// over the complete set of texts. Errors are collected along the way, and any one of them stops
// the output from being written.
std::string source_name;
int line_no = 0;
bool failed = false;

// Reports and carries on, so one run can show several mistakes. Callers may leave half an
// instruction in code after this, which does no harm because run() returns 1 before opening the
// output once failed is set.
void error(const std::string& what) {
  std::fprintf(stderr, "%s:%d: %s\n", source_name.c_str(), line_no, what.c_str());
  failed = true;
}

// A lexer over one source line.
struct Line {
  std::string s;
  size_t i = 0;
  // Commas count as blanks, so operands may be separated either way. A semicolon starts a comment
  // just where a token could begin; one inside a quoted text is read by quoted() and stays part of
  // the text.
  void blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
    if (i < s.size() && s[i] == ';') i = s.size();
  }
  bool done() {
    blanks();
    return i >= s.size();
  }
  // The zero returned at the end of the line matches none of the characters callers test for, so
  // they need no separate end check.
  char peek() {
    blanks();
    return i < s.size() ? s[i] : '\0';
  }
  // Returns an empty string, without moving past the character, when the next one cannot be part
  // of a word. Callers see this as an unknown or missing name.
  std::string word() {
    blanks();
    size_t b = i;
    while (i < s.size() && (std::isalnum((unsigned char)s[i]) || s[i] == '_' || s[i] == '.')) ++i;
    return s.substr(b, i - b);
  }
  // A number: decimal, 0x hexadecimal, or a character in quotes.
  bool number(long* v) {
    blanks();
    // The closing quote must stand exactly two places on, so 'A' gives 65 and takes three
    // characters. This is tested before strtol, which would reject the quote.
    if (i + 2 < s.size() && s[i] == '\'' && s[i + 2] == '\'') {
      *v = (unsigned char)s[i + 1];
      i += 3;
      return true;
    }
    char* end = nullptr;
    const char* p = s.c_str() + i;
    long n = std::strtol(p, &end, 0);
    if (end == p) return false;
    i += size_t(end - p);
    *v = n;
    return true;
  }
  // A quoted string with its escapes: \n new line, \f clear screen, \v two lines down, \t tab,
  // \xHH a byte.
  bool quoted(std::string* out) {
    // Appends to out instead of replacing it, which lets bytes() join several strings. Fails if
    // the line ends before the closing quote.
    blanks();
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    while (i < s.size() && s[i] != '"') {
      char c = s[i++];
      if (c != '\\' || i >= s.size()) {
        *out += c;
        continue;
      }
      char e = s[i++];
      switch (e) {
        case 'n': *out += '\x01'; break;
        case 'f': *out += '\x1a'; break;
        case 'v': *out += '\x02'; break;
        case 't': *out += '\t'; break;
        case 'x':
          if (i + 2 <= s.size()) {
            *out += char(std::strtol(s.substr(i, 2).c_str(), nullptr, 16));
            i += 2;
          }
          break;
        default: *out += e; break;
      }
    }
    if (i >= s.size()) return false;
    ++i;
    return true;
  }
  // Bytes: quoted strings and #hex runs, in any order, to the end of the line.
  bool bytes(std::string* out) {
    // Succeeds if at least one item was read, so an empty operand is an error. For example, #0A1B
    // "ab" gives the four bytes 0A 1B 61 62. An odd number of hex digits is refused, since digits
    // are taken in pairs.
    bool any = false;
    while (!done()) {
      if (peek() == '"') {
        if (!quoted(out)) return false;
      } else if (peek() == '#') {
        ++i;
        size_t b = i;
        while (i < s.size() && std::isxdigit((unsigned char)s[i])) ++i;
        std::string h = s.substr(b, i - b);
        if (h.size() % 2) return false;
        for (size_t k = 0; k < h.size(); k += 2) *out += char(std::strtol(h.substr(k, 2).c_str(), nullptr, 16));
      } else {
        return false;
      }
      any = true;
    }
    return any;
  }
};

// Where a word of the code must point: a label, a text, a byte string or a fixed value.
struct Fixup {
  size_t at;
  enum Kind { LABEL, TEXT, DATA } kind;
  std::string label;
  int index;
  int line;
};

// Starts with room for the header, so an offset in code is also the final offset in the image.
// Labels and fixups rely on this and are never shifted.
std::string code;                 // the script's instructions
std::vector<Fixup> fixups;
std::map<std::string, size_t> labels;
std::vector<std::string> texts;   // raw texts, packed later
std::map<std::string, int> message_texts;
std::vector<std::string> datas;   // byte strings, placed as they are
std::string factory;
bool has_factory = false;
// Keyed by entry number, which run() limits to 0..127. A text refers to entry n by the byte 0x80 +
// n, so entry 5 is written \x85.
std::map<int, std::string> explicit_fragments;  // fragments given by the source, by entry

void emit8(int v) { code += char(v & 0xFF); }
// Low byte first, keeping the low 16 bits: 0x1234 becomes 34 12, and -1 becomes FF FF.
void emit16(long v) {
  emit8(int(v & 0xFF));
  emit8(int((v >> 8) & 0xFF));
}
// The position is recorded before the placeholder is added, so the opcode and any earlier operands
// must already have been emitted.
void emit_fixup(Fixup::Kind k, const std::string& label, int index) {
  fixups.push_back({code.size(), k, label, index, line_no});
  emit16(0);
}

// A text operand: a quoted text or @NAME of a message.
bool text_operand(Line& l) {
  if (l.peek() == '@') {
    ++l.i;
    std::string name = l.word();
    // The name is looked up after the whole source has been read, so a message may be defined
    // below its first use.
    fixups.push_back({code.size(), Fixup::TEXT, name, -1, line_no});
    emit16(0);
    return true;
  }
  std::string t;
  if (!l.quoted(&t)) return false;
  texts.push_back(t);
  emit_fixup(Fixup::TEXT, "", int(texts.size() - 1));
  return true;
}

void data_operand(const std::string& bytes) {
  datas.push_back(bytes);
  emit_fixup(Fixup::DATA, "", int(datas.size() - 1));
}

// Bytes are appended at the current position, and "at" moves that position forward. Addresses
// count from kFactoryFirst: with 10 bytes read, "at" kFactoryFirst + 16 adds 6 zero bytes. Moving
// back over bytes already given is refused.
bool parse_factory_line(Line& l) {
  if (l.done()) return true;
  if (l.peek() == '"' || l.peek() == '#') {
    std::string b;
    if (!l.bytes(&b)) return false;
    factory += b;
    return true;
  }
  std::string w = l.word();
  long v;
  if (w == "at" && l.number(&v)) {
    if (v < kFactoryFirst || size_t(v - kFactoryFirst) < factory.size()) return false;
    factory.resize(size_t(v - kFactoryFirst), '\0');
    return l.done();
  }
  return false;
}

// Emits the opcode followed by its operands in the order they are stored, and finally checks that
// nothing is left on the line. The put forms return early because bytes() has already read to the
// end.
void parse_instruction(Line& l) {
  std::string op = l.word();
  long a, b;
  if (op == "end") emit8(OP_END);
  else if (op == "save") emit8(OP_SAVE);
  else if (op == "ret") emit8(OP_RETURN);
  else if (op == "key") emit8(OP_KEY);
  else if (op == "select") {
    if (!l.number(&a)) return error("select needs an offset");
    emit8(OP_SELECT);
    emit16(a);
  } else if (op == "text") {
    emit8(OP_TEXT);
    if (!text_operand(l)) return error("text needs a text");
  } else if (op == "put" || op == "putw") {
    std::string bytes;
    if (!l.bytes(&bytes)) return error("put needs bytes");
    // The length goes in front of the bytes, as one byte for put and as two, low byte first, for
    // putw. The instruction itself holds just the opcode and a pointer to this block, which is
    // placed after the code.
    if (op == "put") {
      if (bytes.size() > 255) return error("more than 255 bytes");
      bytes.insert(bytes.begin(), char(bytes.size()));
      emit8(OP_PUT);
    } else {
      size_t n = bytes.size();
      bytes.insert(0, std::string{char(n & 0xFF), char(n >> 8)});
      emit8(OP_PUTW);
    }
    data_operand(bytes);
    return;
  } else if (op == "call" || op == "goto") {
    emit8(op == "call" ? OP_CALL : OP_GOTO);
    emit_fixup(Fixup::LABEL, l.word(), 0);
  } else if (op == "branch") {
    emit8(OP_BRANCH);
    while (!l.done()) {
      // The key may be the word "other" or a number, and word() would also swallow digits. The
      // rest of the line is remembered by length so that the position can be put back before
      // number() reads it.
      std::string save = l.s.substr(l.i);
      long key;
      if (l.word() == "other") key = 0;
      else {
        l.i = l.s.size() - save.size();
        if (!l.number(&key) || key <= 0 || key > 255) return error("bad key in branch");
      }
      emit8(int(key));
      emit_fixup(Fixup::LABEL, l.word(), 0);
      if (key == 0) break;
    }
    // Each arm takes three bytes: the key and a two-byte target. The last arm's key is therefore
    // three bytes from the end, and it must be the zero that "other" emits, which is why zero is
    // refused as an ordinary key.
    if (code.size() < 3 || code[code.size() - 3] != 0) error("branch must end with other");
  } else if (op == "numb" || op == "numw") {
    emit8(op == "numb" ? OP_NUMB : OP_NUMW);
    if (!text_operand(l)) return error("number field needs a prompt");
    if (!l.number(&a) || !l.number(&b)) return error("number field needs min and max");
    if (op == "numb") {
      emit8(int(a));
      emit8(int(b));
    } else {
      emit16(a);
      emit16(b);
    }
  } else if (op == "switch1" || op == "switch2" || op == "switch3") {
    // The digit in the name selects the opcode, so switch2 gives OP_SWITCH1 + 1. The three switch
    // opcodes must stay consecutive.
    emit8(OP_SWITCH1 + (op[6] - '1'));
    if (!text_operand(l)) return error("switch needs a prompt");
  } else if (op == "native") {
    std::string name = l.word();
    int n = -1;
    // The position in kNativeNames is the number written to the script, so reordering that table
    // changes the encoding.
    for (int i = 0; i < NAT_COUNT; ++i)
      if (name == kNativeNames[i]) n = i;
    if (n < 0) return error("unknown native routine " + name);
    emit8(OP_NATIVE);
    emit16(n);
  } else {
    return error("unknown instruction " + op);
  }
  if (!l.done()) error("unexpected text after the instruction");
}

// Chooses the fragments: the entries the source gives, and in the others the words that
// save the most bytes. `slots` gets 128 entries; an empty one is unused.
void choose_fragments(std::vector<std::string>* slots, std::vector<bool>* is_word) {
  std::map<std::string, long> count;
  for (const std::string& t : texts)
    for (size_t i = 0; i < t.size();) {
      if (!std::isalpha((unsigned char)t[i])) {
        ++i;
        continue;
      }
      size_t b = i;
      while (i < t.size() && std::isalpha((unsigned char)t[i])) ++i;
      // One following space is counted as part of the word, so it is saved too. This makes "Press
      // " and "Press" separate candidates.
      if (i < t.size() && t[i] == ' ') ++i;
      if (i - b >= 3) ++count[t.substr(b, i - b)];
    }
  std::vector<std::pair<long, std::string>> ranked;
  for (auto& [w, n] : count) {
    // Each use shrinks from the word's length to one code byte; against that stand the stored
    // word, its terminator and a two-byte table entry. "Press " used 4 times saves 5 * 4 - (6 + 3)
    // = 11 bytes.
    long saving = long(w.size() - 1) * n - long(w.size() + 1 + 2);
    if (saving > 0) ranked.push_back({-saving, w});
  }
  // Savings are stored negated, so ascending order puts the largest first. Equal savings fall back
  // to alphabetical order, which keeps the output the same from run to run.
  std::sort(ranked.begin(), ranked.end());
  slots->assign(128, std::string());
  is_word->assign(128, false);
  // The source's own fragments take their entries first, because texts refer to them by number.
  // The ranked words then fill the gaps until all 128 entries are used.
  for (auto& [n, f] : explicit_fragments) (*slots)[size_t(n)] = f;
  size_t next = 0;
  for (const auto& r : ranked) {
    while (next < 128 && explicit_fragments.count(int(next))) ++next;
    if (next >= 128) break;
    (*slots)[next] = r.second;
    (*is_word)[next++] = true;
  }
}

// Replaces words by code bytes, taking the longest fragment that matches at each position, and
// ends the text with a zero byte. If entry 3 is "Press ", then "Press any key" becomes 0x83
// followed by "any key".
std::string pack(const std::string& t, const std::vector<std::string>& fragments,
                 const std::vector<bool>& is_word) {
  std::string out;
  for (size_t i = 0; i < t.size();) {
    size_t best = 0;
    int which = -1;
    for (size_t f = 0; f < fragments.size(); ++f) {
      const std::string& w = fragments[f];
      // Fragments given by the source are not substituted here; they appear where the text already
      // contains their code byte.
      if (!is_word[f] || w.empty()) continue;
      // A match may begin only where no letter precedes it, so a fragment is not used in the
      // middle of a word. It may still cover just the beginning of a longer word.
      if (w.size() > best && t.compare(i, w.size(), w) == 0 && (i == 0 || !std::isalpha((unsigned char)t[i - 1]))) {
        best = w.size();
        which = int(f);
      }
    }
    if (which >= 0) {
      out += char(0x80 + which);
      i += best;
    } else {
      out += t[i++];
    }
  }
  return out + '\0';
}

int run(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zepasm <source> <output.cpp>\n");
    return 2;
  }
  source_name = argv[1];
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "zepasm: cannot read %s\n", argv[1]);
    return 1;
  }
  code.assign(size_t(HDR_WORDS) * 2, '\0');
  std::string raw;
  bool in_factory = false, in_patch = false;
  while (std::getline(in, raw)) {
    ++line_no;
    Line l{raw};
    if (l.done()) continue;
    if (in_factory) {
      // The end word is tested on a copy, so the line itself is still unread when it turns out to
      // be ordinary content.
      Line probe = l;
      if (probe.word() == "endfactory") {
        in_factory = false;
        continue;
      }
      if (!parse_factory_line(l)) error("bad factory line");
      continue;
    }
    if (in_patch) {
      Line probe = l;
      if (probe.word() == "endpatch") {
        in_patch = false;
        // A patch list is a run of address and data pointer pairs closed by a zero word. That is
        // why an entry with address zero is refused below.
        emit16(0);
        continue;
      }
      long at;
      std::string bytes;
      if (l.word() != "at" || !l.number(&at) || at == 0 || !l.bytes(&bytes) || bytes.size() > 255) {
        error("bad patch line");
        continue;
      }
      emit16(at);
      bytes.insert(bytes.begin(), char(bytes.size()));
      data_operand(bytes);
      continue;
    }
    // A label (a word followed by a colon) may stand before an instruction.
    size_t colon = raw.find(':');
    size_t quote = raw.find('"');
    // A colon after the first quote belongs to a text, as in text "Drive: ", and does not make a
    // label.
    if (colon != std::string::npos && (quote == std::string::npos || colon < quote)) {
      Line lab{raw.substr(0, colon)};
      std::string name = lab.word();
      if (!lab.done() || name.empty()) {
        error("bad label");
        continue;
      }
      if (labels.count(name)) error("label defined twice: " + name);
      labels[name] = code.size();
      l = Line{raw.substr(colon + 1)};
      if (l.done()) continue;
    }
    Line probe = l;
    std::string first = probe.word();
    if (first == "message") {
      l.word();
      std::string name = l.word();
      std::string t;
      if (!l.quoted(&t) || !l.done()) {
        error("message needs a name and a text");
        continue;
      }
      texts.push_back(t);
      message_texts[name] = int(texts.size() - 1);
    } else if (first == "fragment") {
      l.word();
      long n;
      std::string t;
      if (!l.number(&n) || n < 0 || n > 127 || !l.quoted(&t) || !l.done() || explicit_fragments.count(int(n)))
        error("fragment needs a free entry 0..127 and a text");
      else
        explicit_fragments[int(n)] = t;
    } else if (first == "factory") {
      if (has_factory) error("a second factory copy");
      has_factory = in_factory = true;
    } else if (first == "patch") {
      emit8(OP_PATCH);
      in_patch = true;
    } else {
      parse_instruction(l);
    }
  }
  if (in_factory || in_patch) error("missing endfactory or endpatch");
  // The header has a slot for each of these messages, so all of them must be defined even if no
  // instruction uses them.
  for (int m = 0; m < MSG_COUNT; ++m)
    if (!message_texts.count(kMessageNames[m])) error(std::string("message not defined: ") + kMessageNames[m]);

  // The image: header and code, then byte strings, packed texts, the fragments and their
  // table, and the factory copy.
  std::string image = code;
  // Overwrites two bytes that must already exist; it does not lengthen the image.
  auto put16 = [&](size_t at, size_t v) {
    image[at] = char(v & 0xFF);
    image[at + 1] = char((v >> 8) & 0xFF);
  };
  std::vector<size_t> data_at, text_at;
  for (const std::string& d : datas) {
    data_at.push_back(image.size());
    image += d;
  }
  std::vector<std::string> fragments;
  std::vector<bool> is_word;
  choose_fragments(&fragments, &is_word);
  for (const std::string& t : texts) {
    // A code byte in a text must name a fragment that the source gives.
    for (unsigned char c : t)
      if (c >= 0x80 && !explicit_fragments.count(c - 0x80)) error("a code byte without its fragment");
    text_at.push_back(image.size());
    image += pack(t, fragments, is_word);
  }
  std::vector<size_t> frag_at(128);
  for (size_t f = 0; f < 128; ++f) {
    frag_at[f] = image.size();
    // An unused entry shows its own code byte.
    image += fragments[f].empty() ? std::string{char(0x80 + f), '\0'} : fragments[f] + '\0';
  }
  size_t table = image.size();
  for (size_t f = 0; f < 128; ++f) {
    // Makes room for one two-byte entry, which the next line overwrites with the fragment's
    // offset.
    image += "  ";
    put16(table + 2 * f, frag_at[f]);
  }
  size_t factory_at = 0;
  if (has_factory) {
    if (factory.size() > size_t(kFactorySize)) error("the factory copy is too long");
    // Padding comes before the marker check, so a short copy is compared against zeros and not
    // read past its end.
    factory.resize(size_t(kFactorySize), '\0');
    for (const MARKER_T& m : kMarkers)
      if (std::memcmp(factory.data() + (m.offset - kFactoryFirst), m.bytes, 3) != 0)
        error("the factory copy lacks a marker");
    factory_at = image.size();
    image += factory;
  }
  // Header words hold offsets from the start of the image. Execution enters right after the
  // header, and a factory offset of zero means that there is no copy.
  put16(size_t(HDR_ENTRY) * 2, size_t(HDR_WORDS) * 2);
  put16(size_t(HDR_FRAGMENTS) * 2, table);
  put16(size_t(HDR_FACTORY) * 2, factory_at);
  for (int m = 0; m < MSG_COUNT; ++m)
    if (message_texts.count(kMessageNames[m]))
      put16(size_t(HDR_MESSAGES + m) * 2, text_at[size_t(message_texts[kMessageNames[m]])]);
  for (const Fixup& f : fixups) {
    size_t v = 0;
    // Makes errors name the line that used the label or message, not the last line read.
    line_no = f.line;
    if (f.kind == Fixup::LABEL) {
      if (!labels.count(f.label)) error("label not defined: " + f.label);
      else v = labels[f.label];
    } else if (f.kind == Fixup::TEXT) {
      if (f.index >= 0) v = text_at[size_t(f.index)];
      else if (!message_texts.count(f.label)) error("message not defined: " + f.label);
      else v = text_at[size_t(message_texts[f.label])];
    } else {
      v = data_at[size_t(f.index)];
    }
    put16(f.at, v);
  }
  // Offsets are stored in 16 bits, and put16 would silently drop the higher bits of a larger one.
  if (image.size() > 0xFFFF) error("the image is larger than 64 KB");
  if (failed) return 1;

  std::ostringstream out;
  out << "// Written by zepasm from " << source_name.substr(source_name.find_last_of('/') + 1)
      << ": the menu-script image that ZEPINSTL runs.\n"
      << "#include <cstddef>\n#include <cstdint>\n\n"
      << "extern \"C\" const uint8_t zep_script_image[] = {";
  for (size_t i = 0; i < image.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    // The cast through unsigned char keeps bytes from 0x80 up in the range 128..255 where char is
    // signed.
    out << " " << unsigned((unsigned char)image[i]) << ",";
  }
  out << "\n};\nextern \"C\" const size_t zep_script_size = " << image.size() << ";\n";
  // Opened only after every check has passed, so a failed assembly leaves an existing output file
  // as it was.
  std::ofstream o(argv[2]);
  o << out.str();
  if (!o.good()) {
    std::fprintf(stderr, "zepasm: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace qx::zep

int main(int argc, char** argv) { return qx::zep::run(argc, argv); }
