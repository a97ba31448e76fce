// The program-source assembler: a small lexer per line, directives for the header, data,
// pages, windows, text pages, expressions and symbols, and instruction lines with their
// operands and conditions, all handed to ProgramBuilder.
#include "tools/vrx/vrxasm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "tools/vrx/vrxbuild.h"
#include "tools/vrx/vrxcmd.h"
#include "tools/vrx/vrxcode.h"

namespace qx::vrx {

namespace {

enum TokKind { T_END, T_WORD, T_NUMBER, T_STRING, T_PUNCT };

struct Tok {
  TokKind kind = T_END;
  std::string text;
  char punct = 0;
};

bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '.';
}

// Splits one line into tokens; `why` is set for a malformed string.
std::vector<Tok> lex(const std::string& line, std::string* why) {
  std::vector<Tok> out;
  size_t i = 0, n = line.size();
  while (i < n) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
    if (c == ';') break;
    Tok t;
    if (c == '"') {
      t.kind = T_STRING;
      ++i;
      bool closed = false;
      while (i < n) {
        char d = line[i++];
        if (d == '"') { closed = true; break; }
        if (d == '\\' && i < n) {
          char e = line[i++];
          if (e == 'n') t.text += '\n';
          else if (e == 't') t.text += '\t';
          else if (e == '0') t.text += '\0';
          else if (e == 'x' && i + 1 < n + 1) {
            std::string hex = line.substr(i, 2);
            char* end = nullptr;
            long v = std::strtol(hex.c_str(), &end, 16);
            if (hex.size() != 2 || *end) { *why = "bad \\x escape"; return {}; }
            t.text += char(v);
            i += 2;
          } else t.text += e;
        } else t.text += d;
      }
      if (!closed) { *why = "string without its closing quote"; return {}; }
    } else if ((c >= '0' && c <= '9') ||
               ((c == '-' || c == '+') && i + 1 < n &&
                ((line[i + 1] >= '0' && line[i + 1] <= '9') || line[i + 1] == '.'))) {
      t.kind = T_NUMBER;
      t.text += c;
      ++i;
      while (i < n) {
        char d = line[i];
        bool sign_after_e = (d == '-' || d == '+') && (line[i - 1] == 'e' || line[i - 1] == 'E') &&
                            t.text.find("0x") == std::string::npos;
        if (word_char(d) || d == '/' || sign_after_e) { t.text += d; ++i; }
        else break;
      }
    } else if (word_char(c)) {
      t.kind = T_WORD;
      while (i < n && word_char(line[i])) t.text += line[i++];
    } else {
      t.kind = T_PUNCT;
      t.punct = c;
      t.text = std::string(1, c);
      ++i;
    }
    out.push_back(t);
  }
  return out;
}

bool parse_long(const std::string& s, long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  size_t d = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  bool hex = s.size() > d + 1 && s[d] == '0' && (s[d + 1] == 'x' || s[d + 1] == 'X');
  long x = std::strtol(s.c_str(), &end, hex ? 16 : 10);
  if (*end || errno) return false;
  *v = x;
  return true;
}

struct DataItem { uint16_t offset; uint8_t sc, vt; };
struct WindowItem { int number; uint8_t sc, vt; };

class Assembler {
 public:
  explicit Assembler(bool unchecked) { b_.set_unchecked(unchecked); }
  bool run(const std::string& source, std::vector<uint8_t>& out, std::string& errors);

 private:
  // Token cursor of the current line.
  std::vector<Tok> t_;
  size_t k_ = 0;
  int line_ = 0;
  std::string errors_;
  bool failed_line_ = false;

  ProgramBuilder b_;
  std::map<std::string, DataItem> data_;
  std::map<std::string, WindowItem> windows_;
  std::map<std::string, int> pages_;
  std::map<std::string, Label> labels_;
  std::map<std::string, uint16_t> constants_;

  enum Mode { TOP, PAGE, TEXTPAGE, EXPR } mode_ = TOP;
  // The page or text page being read.
  Page_T page_;
  std::string page_name_;
  std::vector<std::pair<std::string, Window_T>> page_windows_;
  int text_len_ = 0;
  std::vector<std::string> texts_;
  // The expression being read.
  Expr expr_;
  std::string expr_name_;
  int expr_type_ = -1;
  std::map<std::string, std::vector<int>> expr_jumps_;

  void fail(const std::string& text) {
    if (failed_line_) return;
    failed_line_ = true;
    errors_ += "line " + std::to_string(line_) + ": " + text + "\n";
  }
  const Tok& peek() const { static Tok end; return k_ < t_.size() ? t_[k_] : end; }
  bool at_end() const { return k_ >= t_.size(); }
  bool punct(char c) {
    if (peek().kind == T_PUNCT && peek().punct == c) { ++k_; return true; }
    return false;
  }
  void expect(char c) { if (!punct(c)) fail(std::string("expected ") + c); }
  std::string word() {
    if (peek().kind != T_WORD) { fail("expected a name"); return ""; }
    return t_[k_++].text;
  }
  std::string name_or_string() {
    if (peek().kind == T_STRING || peek().kind == T_WORD) return t_[k_++].text;
    fail("expected a name");
    return "";
  }
  std::string string_tok() {
    if (peek().kind != T_STRING) { fail("expected a quoted text"); return ""; }
    return t_[k_++].text;
  }
  std::string number_text() {
    if (peek().kind != T_NUMBER) { fail("expected a number"); return "0"; }
    return t_[k_++].text;
  }
  long integer(long lo, long hi) {
    long v = 0;
    bool neg = punct('-');
    std::string s = number_text();
    if (!failed_line_ && !parse_long(s, &v)) fail("not an integer: " + s);
    if (neg) v = -v;
    if (!failed_line_ && (v < lo || v > hi))
      fail(std::to_string(v) + " outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
  }
  void done() { if (!at_end()) fail("unexpected " + peek().text); }

  Label label(const std::string& name) {
    auto it = labels_.find(name);
    if (it != labels_.end()) return it->second;
    Label l = b_.new_label(name);
    labels_[name] = l;
    return l;
  }
  Label label_ref() {
    expect('@');
    return label(word());
  }
  int32_t date_value(const std::string& s);
  uint16_t data_offset();  // $name or a number
  void add_data(const std::string& name, DataItem item);

  Operand_T operand();
  Operand_T operand_body();
  void line(const std::string& text);
  void top_line();
  void page_line(const std::string& raw);
  void textpage_line(const std::string& raw);
  void expr_line();
  void instruction(const std::string& mnemonic);
  void finish_page();
};

int32_t Assembler::date_value(const std::string& s) {
  if (s.find('/') == std::string::npos) {
    long v = 0;
    if (!parse_long(s, &v)) fail("not a date: " + s);
    return int32_t(v);
  }
  int m = 0, d = 0, y = 0;
  char tail = 0;
  if (std::sscanf(s.c_str(), "%d/%d/%d%c", &m, &d, &y, &tail) != 3 || m < 1 || m > 12 ||
      d < 1 || d > 31 || y < 0)
    fail("not a date mm/dd/yy: " + s);
  return day_number(d, m, y);
}

void Assembler::add_data(const std::string& name, DataItem item) {
  if (data_.count(name)) fail("data item " + name + " defined twice");
  data_[name] = item;
}

uint16_t Assembler::data_offset() {
  if (punct('$')) {
    std::string n = word();
    auto it = data_.find(n);
    if (it == data_.end()) { fail("unknown data item " + n); return 0; }
    return it->second.offset;
  }
  return uint16_t(integer(0, 0xFFFF));
}

Operand_T Assembler::operand() {
  Operand_T o = operand_body();
  if (punct('&')) o.type |= OPERAND_INDIRECT;
  return o;
}

Operand_T Assembler::operand_body() {
  const Tok& t = peek();
  if (t.kind == T_PUNCT) {
    char c = t.punct;
    ++k_;
    switch (c) {
      case '-':
        if (peek().kind == T_NUMBER) { --k_; return op_int(int32_t(integer(-32768, 65535))); }
        return op_none();
      case '@': return op_label(label(word()));
      case '%': return op_var(uint16_t(integer(0, 0xFFFF)));
      case '?': {
        bool neg = punct('!');
        return op_ind(uint8_t(integer(0, 127)), neg);
      }
      case '$': {
        std::string n = word();
        auto it = data_.find(n);
        if (it == data_.end()) { fail("unknown data item " + n); return op_none(); }
        return op_data(it->second.offset, it->second.sc, it->second.vt);
      }
      case '#': {
        if (peek().kind == T_NUMBER) {
          int w = int(integer(1, 0xFFFF));
          if (w <= b_.window_count()) {
            for (const auto& e : windows_)
              if (e.second.number == w) return op_window(uint16_t(w), e.second.sc, e.second.vt);
          }
          return op_window(uint16_t(w), SC_WINDOW_TEXT, VT_STRING);
        }
        std::string n = word();
        auto it = windows_.find(n);
        if (it == windows_.end()) { fail("unknown window " + n); return op_none(); }
        return op_window(uint16_t(it->second.number), it->second.sc, it->second.vt);
      }
      case '*': {
        std::string n = word();
        auto it = pages_.find(n);
        if (it == pages_.end()) { fail("unknown page " + n); return op_none(); }
        return op_int(it->second);
      }
      case '[': {
        std::vector<Operand_T> list;
        if (!punct(']')) {
          do list.push_back(operand()); while (punct(','));
          expect(']');
        }
        return b_.op_list(b_.add_arglist(list));
      }
      default:
        fail(std::string("unexpected ") + c);
        return op_none();
    }
  }
  if (t.kind == T_NUMBER) return op_int(int32_t(integer(-32768, 65535)));
  if (t.kind == T_STRING) {
    std::string s = t_[k_++].text;
    auto it = constants_.find(s);
    uint16_t o = it != constants_.end() ? it->second : (constants_[s] = b_.add_string(int(s.size()), s));
    return op_data(o, SC_STRING, VT_STRING);
  }
  if (t.kind != T_WORD) { fail("expected an operand"); return op_none(); }
  std::string w = t_[k_++].text;
  std::string base = w.substr(0, w.find('.'));
  int vt = -1;
  if (w.size() == base.size() + 2) {
    static const std::string letters = "sndi.rb";
    size_t p = letters.find(w.back());
    if (p != std::string::npos && letters[p] != '.') vt = int(p);
  }
  expect('(');
  std::vector<long> args;
  if (!punct(')')) {
    do args.push_back(integer(-32768, 65535)); while (punct(','));
    expect(')');
  }
  if (failed_line_) return op_none();
  auto need = [&](size_t n) {
    if (args.size() != n) fail(w + " takes " + std::to_string(n) + " value(s)");
    return args.size() == n;
  };
  if (base == "field" && need(2)) {
    if (vt != VT_STRING && vt != VT_NUMBER && vt != VT_DATE) fail("field takes .s .n or .d");
    return op_field(uint8_t(args[0]), uint8_t(args[1]), uint8_t(vt));
  }
  if (base == "win" && need(1)) {
    uint8_t sc = vt == VT_STRING ? SC_WINDOW_TEXT : vt == VT_REAL ? SC_WINDOW_REAL : SC_WINDOW_NUMBER;
    if (vt < 0) fail("win takes a type suffix");
    return op_window(uint16_t(args[0]), sc, uint8_t(vt < 0 ? 0 : vt));
  }
  if (base == "str" && need(1)) return op_data(uint16_t(args[0]), SC_STRING, VT_STRING);
  if (base == "num" && need(1)) return op_data(uint16_t(args[0]), SC_NUMBER, VT_NUMBER);
  if (base == "date" && need(1)) return op_data(uint16_t(args[0]), SC_NUMBER, VT_DATE);
  if (base == "real" && need(1)) return op_data(uint16_t(args[0]), SC_REAL, VT_REAL);
  if (base == "expr" && need(1)) {
    if (vt < 0) fail("expr takes a type suffix");
    return op_data(uint16_t(args[0]), SC_EXPRESSION, uint8_t(vt < 0 ? 0 : vt));
  }
  if (base == "slot" && need(1)) {
    if (vt < 0) fail("slot takes a type suffix");
    return op_slot(int16_t(args[0]), uint8_t(vt < 0 ? 0 : vt));
  }
  if (base == "op" && need(3))
    return op_data(uint16_t(args[2]), uint8_t(args[0] & 15), uint8_t(args[1] & 7));
  if (base == "raw" && need(3)) return op_raw(uint8_t(args[0]), uint8_t(args[1]), uint8_t(args[2]));
  if (!failed_line_) fail("unknown operand form " + w);
  return op_none();
}

void Assembler::instruction(const std::string& m) {
  uint16_t command = 0;
  int kind = 0;  // 0 plain, 1 entry, 2 indicator
  uint16_t flags = 0;
  uint8_t target = 0, operation = 0;
  bool negate = false;
  if (m == "cmd") {
    command = uint16_t(integer(0, 0xFFFF));
  } else if (m == "entry") {
    kind = 1;
    if (peek().kind == T_NUMBER) flags = uint16_t(integer(0, 0x7FFF));
    else do {
      std::string f = word();
      int bit = -1;
      for (int i = 0; entry_flag_name(i); ++i)
        if (f == entry_flag_name(i)) bit = i;
      if (bit < 0) fail("unknown entry flag " + f);
      else flags |= uint16_t(1 << bit);
    } while (punct('+'));
  } else if (m == "ind") {
    kind = 2;
    target = uint8_t(integer(0, 127));
    if (peek().kind == T_WORD && peek().text == "not") { ++k_; negate = true; }
    if (peek().kind == T_NUMBER) operation = uint8_t(integer(0, 63));
    else {
      std::string op = word();
      static const char* rel[6] = {"lt", "le", "eq", "ge", "gt", "ne"};
      static const std::string types = "snir";
      bool found = false;
      for (int r = 0; r < 6 && !found; ++r)
        for (int ty = 0; ty < 4 && !found; ++ty)
          if (op == std::string(rel[r]) + "." + types[size_t(ty)]) {
            operation = uint8_t(r * 4 + ty);
            found = true;
          }
      if (op == "active") { operation = 41; found = true; }
      if (op == "in") { operation = 48; found = true; }
      if (op == "like") { operation = 49; found = true; }
      if (!found) fail("unknown indicator operation " + op);
    }
  } else {
    int c = command_of(m);
    if (c < 0) { fail("unknown command " + m); return; }
    command = uint16_t(c);
  }
  Operand_T a, b2;
  if (!at_end() && !(peek().kind == T_WORD && peek().text == "if")) {
    a = operand();
    if (punct(',')) b2 = operand();
  }
  std::vector<uint8_t> conds;
  if (peek().kind == T_WORD && peek().text == "if") {
    ++k_;
    while (!at_end()) {
      // `0` is the empty condition byte (it ends the testing); `!0` tests indicator 0 off.
      bool neg = punct('!');
      long v = integer(0, 127);
      conds.push_back(cond(uint8_t(v), neg));
    }
  }
  done();
  if (failed_line_) return;
  if (kind == 1) b_.add_entry(flags, a, b2, conds);
  else if (kind == 2) b_.add_indicator(target, negate, operation, a, b2, conds);
  else b_.add(command, a, b2, conds);
}

void Assembler::expr_line() {
  if (peek().kind == T_WORD && peek().text == "end" && t_.size() == 1) {
    expr_.end();
    if (!expr_jumps_.empty()) fail("jump to label ." + expr_jumps_.begin()->first + " that is never placed");
    uint16_t o = b_.add_expression(expr_);
    int vt = expr_type_ < 0 ? 0 : expr_type_;
    add_data(expr_name_, {o, SC_EXPRESSION, uint8_t(vt)});
    mode_ = TOP;
    return;
  }
  if (peek().kind == T_WORD && peek().text[0] == '.' && t_.size() == 2) {
    std::string n = word().substr(1);
    expect(':');
    done();
    for (int h : expr_jumps_[n]) expr_.land(h);
    expr_jumps_.erase(n);
    return;
  }
  std::string m = word();
  if (failed_line_) return;
  if (m == "word") { expr_.word(uint16_t(integer(0, 0xFFFF))); done(); return; }
  size_t dot = m.find('.');
  std::string base = m.substr(0, dot);
  int col = -1;
  if (dot != std::string::npos) {
    static const std::string letters = "sndi.rb";
    size_t p = m.size() == dot + 2 ? letters.find(m.back()) : std::string::npos;
    if (p == std::string::npos || letters[p] == '.') { fail("bad column in " + m); return; }
    col = int(p);
  }
  int w = code_word_of(base, col);
  if (w < 0) { fail("unknown code operation " + m); return; }
  CodeInfo_T info = code_info(uint16_t(w));
  uint8_t c = uint8_t(col < 0 ? 0 : col);
  if (info.inline_kind == INLINE_JUMP) {
    std::string n = word();
    if (n.size() < 2 || n[0] != '.') fail("a jump takes a .label");
    n = n.substr(1);
    done();
    if (!failed_line_) expr_jumps_[n].push_back(expr_.jump(uint8_t(w - 224)));
    return;
  }
  if (!info.grouped || info.inline_kind == INLINE_NONE) {
    if (info.grouped) expr_.group(uint8_t(w >> 3), c);
    else expr_.single(uint8_t(w - 224));
    if (base == "output") expr_type_ = c;
    done();
    return;
  }
  switch (w >> 3) {
    case G_LITERAL:
      if (c == VT_STRING) expr_.lit_string(string_tok());
      else if (c == VT_REAL) {
        std::string s = number_text();
        expr_.lit_real(std::strtod(s.c_str(), nullptr));
      } else if (c == VT_DATE) {
        uint8_t packed[12];
        pack_number(std::to_string(date_value(number_text())), packed, nullptr);
        expr_.lit_number(packed, VT_DATE);
      } else if (c == VT_NUMBER) {
        uint8_t packed[12];
        std::string s = number_text(), why;
        if (!pack_number(s, packed, &why)) fail(why);
        expr_.lit_number(packed, VT_NUMBER);
      } else expr_.lit_integer(int32_t(integer(-2147483647L - 1, 2147483647L)), c);
      break;
    case G_FIELD: {
      uint16_t file = uint16_t(integer(0, 0xFFFF));
      uint16_t fld = uint16_t(integer(0, 0xFFFF));
      expr_.field(c, file, fld);
      break;
    }
    case G_SEND: expr_.send(c, uint16_t(integer(-32768, 0xFFFF))); break;
    case G_CALL:
      if (peek().kind == T_PUNCT && peek().punct == '@') expr_.call(c, label_ref().id);
      else { expr_.call(c, -1); fail("call takes a @label"); }
      break;
    case G_OPERAND: {
      Operand_T o = operand();
      expr_.operand(c, o.value, o.type, o.label);
      break;
    }
    case G_VARIABLE:
      if (c == VT_INTEGER) expr_.variable(c, uint16_t(integer(-32768, 0xFFFF)));
      else if (c == VT_INDICATOR) {
        bool neg = punct('!');
        expr_.variable(c, uint16_t(integer(0, 127) | (neg ? 0x80 : 0)));
      } else {
        // Strings are addressed by their operand offset, numbers, dates and reals by their
        // first byte (one before the operand offset).
        bool named = peek().kind == T_PUNCT && peek().punct == '$';
        uint16_t o = data_offset();
        expr_.variable(c, uint16_t(named && c != VT_STRING ? o - 1 : o));
      }
      break;
    case G_STORED: {
      bool named = peek().kind == T_PUNCT && peek().punct == '$';
      uint16_t o = data_offset();
      expr_.stored(c, uint16_t(named ? o - 1 : o));  // the code's first byte
      break;
    }
  }
  done();
}

void Assembler::finish_page() {
  if (mode_ == TEXTPAGE) {
    int p = b_.add_text_page(uint8_t(text_len_), texts_);
    if (!page_name_.empty()) pages_[page_name_] = p;
  } else {
    if (!page_.text.empty() && page_.text.back() == '\n') page_.text.pop_back();
    int p = b_.add_page(page_);
    if (!page_name_.empty()) pages_[page_name_] = p;
    for (auto& w : page_windows_) {
      int n = b_.add_window(p, w.second);
      uint8_t type = w.second.type;
      WindowItem item{n, SC_WINDOW_TEXT, VT_STRING};
      if (w.second.input & WINPUT_REAL) item = {n, SC_WINDOW_REAL, VT_REAL};
      else if (type == WTYPE_DATE) item = {n, SC_WINDOW_NUMBER, VT_DATE};
      else if (type != WTYPE_TEXT) item = {n, SC_WINDOW_NUMBER, VT_NUMBER};
      if (!w.first.empty()) {
        if (windows_.count(w.first)) fail("window " + w.first + " defined twice");
        windows_[w.first] = item;
      }
    }
  }
  mode_ = TOP;
}

void Assembler::page_line(const std::string& raw) {
  size_t first = raw.find_first_not_of(" \t");
  if (first != std::string::npos && raw[first] == '|') {
    page_.text += raw.substr(first + 1) + "\n";
    return;
  }
  std::string m = word();
  if (m == "endpage") { done(); if (!failed_line_) finish_page(); return; }
  if (m == "text") { page_.text += string_tok(); done(); return; }
  if (m != "window") { fail("unknown page line " + m); return; }
  std::string name = word();
  Window_T w;
  std::string kind = word();
  if (kind == "text") w.type = WTYPE_TEXT;
  else if (kind == "date") w.type = WTYPE_DATE;
  else if (kind == "num") w.type = uint8_t(integer(0, 127));
  else if (kind == "real") {
    w.input |= WINPUT_REAL;
    w.type = peek().kind == T_NUMBER ? uint8_t(integer(0, 129)) : 0;
  } else if (kind == "type") w.type = uint8_t(integer(0, 255));
  else fail("unknown window kind " + kind);
  static const struct { const char* name; uint8_t bit; } flags[] = {
      {"required", WOPT_REQUIRED}, {"upper", WOPT_UPPER}, {"blankzero", WOPT_BLANK_ZERO},
      {"thousands", WOPT_THOUSANDS}, {"currency", WOPT_CURRENCY}, {"signafter", WOPT_SIGN_AFTER},
  };
  while (!at_end() && !failed_line_) {
    std::string o = word();
    bool known = false;
    for (const auto& f : flags)
      if (o == f.name) { w.options |= f.bit; known = true; }
    if (known) continue;
    if (o == "len") {
      w.length = int(integer(0, 255));
      w.zero_length = w.length == 0;
    }
    else if (o == "at") { w.row = int(integer(0, 255)); w.column = int(integer(0, 255)); }
    else if (o == "colour") w.colour = uint8_t(integer(0, 255));
    else if (o == "editor") w.editor = uint8_t(integer(0, 255));
    else if (o == "input") w.input = uint16_t(w.input | integer(0, 0xFFFF));
    else if (o == "numeric") w.input |= WINPUT_NUMERIC;
    else if (o == "centre") w.centre = 1;
    else if (o == "state") w.state = uint8_t(integer(0, 255));
    else if (o == "padchar") w.state = uint8_t((w.state & ~7) | integer(0, 7));
    else if (o == "total") { w.options = uint8_t((w.options & ~3) | CHECK_TOTAL); w.data = data_offset(); }
    else if (o == "check") { w.options = uint8_t((w.options & ~3) | CHECK_LIST); w.data = data_offset(); }
    else if (o == "range") { w.options = uint8_t((w.options & ~3) | CHECK_RANGE); w.data = data_offset(); }
    else if (o == "kind") w.options = uint8_t((w.options & ~3) | integer(0, 3));
    else if (o == "data") w.data = uint16_t(integer(0, 0xFFFF));
    else fail("unknown window option " + o);
  }
  page_windows_.push_back({name, w});
}

void Assembler::textpage_line(const std::string& raw) {
  size_t first = raw.find_first_not_of(" \t");
  if (first != std::string::npos && raw[first] == '|') {
    texts_.push_back(raw.substr(first + 1));
    return;
  }
  std::string m = word();
  if (m == "endpage") { done(); if (!failed_line_) finish_page(); return; }
  if (m == "text") { texts_.push_back(string_tok()); done(); return; }
  fail("unknown text page line " + m);
}

void Assembler::top_line() {
  if (punct('@')) {
    std::string n = word();
    expect(':');
    done();
    if (!failed_line_) b_.bind(label(n));
    return;
  }
  std::string m = word();
  if (failed_line_) return;
  if (m == "program") {
    b_.set_name(name_or_string());
    if (peek().kind == T_STRING) b_.set_title(string_tok());
  } else if (m == "title") b_.set_title(string_tok());
  else if (m == "revision") b_.set_revision(int32_t(integer(-2147483647L, 2147483647L)));
  else if (m == "versions") {
    long a = integer(0, 0xFFFF), c = integer(0, 0xFFFF), d = integer(0, 0xFFFF);
    b_.set_versions(uint16_t(a), uint16_t(c), uint16_t(d));
  } else if (m == "mark") b_.set_format_mark(uint8_t(integer(0, 255)));
  else if (m == "vflag") b_.set_version_flag(uint8_t(integer(0, 255)));
  else if (m == "hlong") {
    int off = int(integer(0, 255));
    b_.set_header_long(off, int32_t(integer(-2147483647L, 2147483647L)));
  } else if (m == "errorlabel") {
    if (peek().kind == T_PUNCT && peek().punct == '@') b_.set_error_label(label_ref());
    else b_.set_error_value(int32_t(integer(-32768, 32767)));
  } else if (m == "findlabel") b_.set_find_label(label_ref());
  else if (m == "keylabel") {
    int i = int(integer(0, 21));
    if (peek().kind == T_PUNCT && peek().punct == '@') b_.set_key_label(i, label_ref());
    else b_.set_key_value(i, int16_t(integer(-32768, 32767)));
  } else if (m == "pads") b_.set_pads(string_tok());
  else if (m == "tool") {
    std::string t = word();
    if (t == "qxquery") b_.set_tool(TOOL_QXQUERY);
    else if (t == "qxmaint") b_.set_tool(TOOL_QXMAINT);
    else if (t == "qxsort") b_.set_tool(TOOL_QXSORT);
    else fail("unknown tool " + t);
  } else if (m == "args") {
    std::string where = word();
    if (where != "data") fail("args takes: data");
    b_.set_args_in_data_area(true);
  } else if (m == "unchecked") b_.set_unchecked(true);
  else if (m == "patch" || m == "patchw" || m == "patchl") {
    size_t off = size_t(integer(0, 0x7FFFFFFF));
    std::vector<uint8_t> bytes;
    while (!at_end() && !failed_line_) {
      long v = integer(-2147483647L - 1, 0xFFFFFFFFL);
      int n = m == "patch" ? 1 : m == "patchw" ? 2 : 4;
      for (int i = 0; i < n; ++i) bytes.push_back(uint8_t(uint64_t(v) >> (8 * i)));
    }
    b_.patch(off, bytes);
  } else if (m == "string") {
    std::string n = word();
    int cap = int(integer(0, 255));
    std::string text = peek().kind == T_STRING ? string_tok() : "";
    if (!failed_line_) add_data(n, {b_.add_string(cap, text), SC_STRING, VT_STRING});
  } else if (m == "number") {
    std::string n = word();
    std::string v = number_text();
    if (!failed_line_) add_data(n, {b_.add_number(v), SC_NUMBER, VT_NUMBER});
  } else if (m == "date") {
    std::string n = word();
    int32_t d = date_value(number_text());
    if (!failed_line_) add_data(n, {b_.add_date(d), SC_NUMBER, VT_DATE});
  } else if (m == "real") {
    std::string n = word();
    double v = std::strtod(number_text().c_str(), nullptr);
    if (!failed_line_) add_data(n, {b_.add_real(v), SC_REAL, VT_REAL});
  } else if (m == "range") {
    std::string n = word();
    std::string lo = number_text(), hi = number_text();
    if (!failed_line_) add_data(n, {b_.add_range(lo, hi), SC_NUMBER, VT_NUMBER});
  } else if (m == "realrange") {
    std::string n = word();
    double lo = std::strtod(number_text().c_str(), nullptr);
    double hi = std::strtod(number_text().c_str(), nullptr);
    if (!failed_line_) add_data(n, {b_.add_real_range(lo, hi), SC_REAL, VT_REAL});
  } else if (m == "bytes") {
    std::string n = word();
    std::vector<uint8_t> bytes;
    while (!at_end() && !failed_line_) bytes.push_back(uint8_t(integer(0, 255)));
    if (!failed_line_) add_data(n, {b_.add_bytes(bytes), SC_STRING, VT_STRING});
  } else if (m == "expr") {
    expr_name_ = word();
    expr_type_ = -1;
    if (peek().kind == T_WORD) {
      static const std::string letters = "sndi.rb";
      std::string ty = word();
      size_t p = ty.size() == 1 ? letters.find(ty[0]) : std::string::npos;
      if (p == std::string::npos || letters[p] == '.') fail("bad expression type " + ty);
      else expr_type_ = int(p);
    }
    expr_ = Expr();
    expr_jumps_.clear();
    if (!failed_line_) mode_ = EXPR;
  } else if (m == "page") {
    page_ = Page_T();
    page_windows_.clear();
    page_name_.clear();
    if (peek().kind == T_WORD && peek().text != "resident" && peek().text != "disk" &&
        peek().text != "chained" && peek().text != "origin" && peek().text != "wcolour" &&
        peek().text != "colour" && peek().text != "lines" && peek().text != "width" &&
        peek().text != "objects")
      page_name_ = word();
    while (!at_end() && !failed_line_) {
      std::string o = word();
      if (o == "resident") page_.resident = true;
      else if (o == "disk") page_.resident = false;
      else if (o == "chained") page_.chained = true;
      else if (o == "origin") { page_.column = uint8_t(integer(0, 255)); page_.row = uint8_t(integer(0, 255)); }
      else if (o == "wcolour") page_.window_colour = uint8_t(integer(0, 255));
      else if (o == "colour") page_.colour = uint8_t(integer(0, 255));
      else if (o == "lines") page_.lines = int(integer(0, 0xFFFF));
      else if (o == "width") page_.width = int(integer(0, 255));
      else if (o == "objects") page_.object_bits = uint8_t(integer(0, 255));
      else fail("unknown page option " + o);
    }
    if (!failed_line_) mode_ = PAGE;
    return;
  } else if (m == "textpage") {
    page_name_.clear();
    texts_.clear();
    if (peek().kind == T_WORD) page_name_ = word();
    text_len_ = int(integer(1, 255));
    if (!failed_line_) mode_ = TEXTPAGE;
  } else if (m == "symbol") {
    std::string n = name_or_string();
    std::string v = string_tok();
    int number = peek().kind == T_NUMBER ? int(integer(0, 0xFFFF)) : -1;
    if (!failed_line_) b_.add_symbol(n, v, number);
  } else {
    instruction(m);
    return;
  }
  done();
}

bool Assembler::run(const std::string& source, std::vector<uint8_t>& out, std::string& errors) {
  size_t pos = 0;
  while (pos <= source.size()) {
    size_t e = source.find('\n', pos);
    std::string raw = source.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    ++line_;
    failed_line_ = false;
    std::string why;
    bool text_line = (mode_ == PAGE || mode_ == TEXTPAGE) &&
                     raw.find_first_not_of(" \t") != std::string::npos &&
                     raw[raw.find_first_not_of(" \t")] == '|';
    if (text_line) {
      if (mode_ == PAGE) page_line(raw);
      else textpage_line(raw);
    } else {
      t_ = lex(raw, &why);
      k_ = 0;
      if (!why.empty()) fail(why);
      else if (!t_.empty()) {
        if (mode_ == TOP) top_line();
        else if (mode_ == PAGE) page_line(raw);
        else if (mode_ == TEXTPAGE) textpage_line(raw);
        else expr_line();
      }
    }
    if (e == std::string::npos) break;
    pos = e + 1;
  }
  if (mode_ != TOP) errors_ += "end of source inside a page or expression\n";
  if (!errors_.empty()) {
    errors = errors_;
    return false;
  }
  if (!b_.build(out)) {
    errors = b_.error();
    return false;
  }
  return true;
}

}  // namespace

bool assemble(const std::string& source, std::vector<uint8_t>& out, std::string& errors,
              bool unchecked) {
  Assembler a(unchecked);
  return a.run(source, out, errors);
}

}  // namespace qx::vrx
