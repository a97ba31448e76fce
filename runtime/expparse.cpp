// The expression compiler's scanner and parser: constants, strings, words and operators; the
// three precedence levels (arithmetic and the other binary operators, then the comparisons,
// then AND and OR, each left-associative); primaries, sign folding and names (built-in
// functions, message sends from "GET_" symbols, symbol texts compiled in place). Also the
// compiler's entry points.
#include "runtime/expparse.h"

#include <cstring>
#include <new>

#include "lib/chartab.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/natset.h"
#include "lib/strutil.h"
#include "platform/stackroom.h"
#include "runtime/evalstk.h"
#include "runtime/expnode.h"
#include "runtime/expr.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"
#include "runtime/runsym.h"

namespace qx {

namespace {

constexpr int NESTING_LIMIT = 64;         // parentheses, calls and symbol texts inside each other
constexpr int SYMBOL_NESTING_LIMIT = 16;  // symbol texts compiled in place inside each other
constexpr size_t WORD_LIMIT = 255;
constexpr size_t EXPRESSION_STACK_MARGIN = 128 * 1024;

// Every node of the running compilation (compilations never nest: nothing runs while one is
// under way).
EXPR_NODE_T* compilation_nodes = nullptr;

bool digit(char c) { return c >= '0' && c <= '9'; }
bool word_start(char c) {
  return (char_class(uint8_t(c)) & CC_ALPHA) || c == '_' || c == '#';
}
bool word_char(char c) {
  return c && (word_start(c) || digit(c) || c == natset().decimal_separator);
}
bool hex_digit(char c) { return digit(c) || (c >= 'A' && c <= 'F'); }

// The word at the scanner, upper-cased and cut to WORD_LIMIT characters, into `word`.
size_t scan_word(SCANNER_T& s, char* word) {
  size_t n = 0;
  while (word_char(s.peek())) {
    char c = char(to_upper_char(uint8_t(s.peek())));
    if (n < WORD_LIMIT) word[n++] = c;
    ++s.pos;
  }
  word[n] = '\0';
  return n;
}

// The word at the scanner without moving past it.
void peek_word(SCANNER_T& s, char* word) {
  size_t at = s.pos;
  scan_word(s, word);
  s.pos = at;
}

bool at_word(SCANNER_T& s, const char* expected) {
  if (!word_start(s.peek())) return false;
  char word[WORD_LIMIT + 1];
  peek_word(s, word);
  return std::strcmp(word, expected) == 0;
}

struct WORD_OPERATOR_T {
  const char* word;
  int op;
};
const WORD_OPERATOR_T word_operators[] = {
    {"IAND", 12}, {"IOR", 13}, {"AND", 77}, {"OR", 78}, {"MIN", 14}, {"MAX", 15},
    {"LT", 17},   {"LE", 18},  {"EQ", 19},  {"GE", 20}, {"GT", 21},  {"NE", 22},
    {"MATCHES", 84}, {"CONTAINS", 85},
};

// The operator at the scanner: its operation, 0 where the operand list ends (the end of the
// text, ")", "," or ITEM, none of them taken), -1 after error 52.
int scan_operator(SCANNER_T& s) {
  s.skip_blanks();
  char c = s.peek();
  if (!c || c == ')' || c == ',') return 0;
  if (c == '^') {
    ++s.pos;
    return 41;
  }
  if (c == '$') {
    char x = s.peek(1);
    int op = uint8_t(x) - 31;
    if (!x || !binary_operation(op)) {
      char text[3] = {'$', x, 0};
      compile_error(52, text);
      return -1;
    }
    s.pos += 2;
    return op;
  }
  if (word_start(c)) {
    char word[WORD_LIMIT + 1];
    if (at_word(s, "ITEM")) return 0;
    scan_word(s, word);
    for (const WORD_OPERATOR_T& w : word_operators)
      if (std::strcmp(word, w.word) == 0) return w.op;
    compile_error(52, word);
    return -1;
  }
  const char* set = operator_set.older ? "+-*/++<>+<<=>><" : "+-*/++--+<<=>><";
  const char* at = std::strchr(set, c);
  if (!at) {
    char text[2] = {c, 0};
    compile_error(52, text);
    return -1;
  }
  int position = int(at - set) + 1;
  ++s.pos;
  if (position <= 9) return position + 7;
  char next = s.peek();
  if (position == 10) {  // "<"
    if (next == '=') return ++s.pos, 18;
    if (next == '>') return ++s.pos, 22;
    return 17;
  }
  if (position == 12) {  // "="
    if (next == '>') return ++s.pos, 20;
    if (next == '<') return ++s.pos, 18;
    return 19;
  }
  if (next == '=') return ++s.pos, 20;  // ">"
  return 21;
}

EXPR_NODE_T* parse_expression(SCANNER_T& s);
EXPR_NODE_T* parse_operand(SCANNER_T& s);

// A chain of argument links holding `args`.
EXPR_NODE_T* argument_chain(EXPR_NODE_T* const* args, int count) {
  EXPR_NODE_T* first = nullptr;
  EXPR_NODE_T** link = &first;
  for (int i = 0; i < count; ++i) {
    EXPR_NODE_T* l = new_node(NK_LINK, 0, 362);
    l->left = args[i];
    *link = l;
    link = &l->right;
  }
  return first;
}

// A function node of operation op over `args`; AND and OR, ABS and negation take their
// operands directly.
EXPR_NODE_T* operation_node(int op, EXPR_NODE_T* const* args, int count) {
  EXPR_NODE_T* n = new_node(op, 0, 362);
  if (op == NK_AND || op == NK_OR || (op >= 8 && op <= 23)) {
    n->left = args[0];
    n->right = count > 1 ? args[1] : nullptr;
  } else {
    n->left = argument_chain(args, count);
  }
  return n;
}

// Binary operators combine their operands directly; the operations that "$" and the
// operator words reach among the functions (power, APPEND, POS, MOD, MATCHES, CONTAINS) take
// them as their two arguments.
EXPR_NODE_T* binary_node(int op, EXPR_NODE_T* left, EXPR_NODE_T* right) {
  EXPR_NODE_T* args[2] = {left, right};
  return operation_node(op, args, 2);
}

EXPR_NODE_T* parse_expression(SCANNER_T& s) {
  EXPR_NODE_T* operands[8];
  int ops[8];
  int n_operands = 0, n_ops = 0;
  auto combine = [&] {
    int op = ops[--n_ops];
    EXPR_NODE_T* right = operands[--n_operands];
    EXPR_NODE_T* left = operands[--n_operands];
    operands[n_operands++] = binary_node(op, left, right);
  };
  EXPR_NODE_T* first = parse_operand(s);
  if (!first) return nullptr;
  operands[n_operands++] = first;
  for (;;) {
    int op = scan_operator(s);
    if (op < 0) return nullptr;
    if (op == 0) break;
    // Left-associative: the pending operators that bind at least as tightly go first, so
    // that at most one operator of each level waits.
    while (n_ops > 0 && operator_level(ops[n_ops - 1]) >= operator_level(op)) combine();
    ops[n_ops++] = op;
    EXPR_NODE_T* next = parse_operand(s);
    if (!next) return nullptr;
    operands[n_operands++] = next;
  }
  while (n_ops > 0) combine();
  return operands[0];
}

// Expects `c` at the scanner (after blanks) and moves past it; else error 51 with it.
bool expect(SCANNER_T& s, char c) {
  s.skip_blanks();
  if (s.peek() == c) {
    ++s.pos;
    return true;
  }
  char text[2] = {c, 0};
  compile_error(51, text);
  return false;
}

// "(" and `count` arguments separated by "," (a following ITEM skipped) or ITEM, then ")".
bool parse_arguments(SCANNER_T& s, EXPR_NODE_T** args, int count) {
  if (!expect(s, '(')) return false;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      s.skip_blanks();
      if (s.peek() == ',') {
        ++s.pos;
        s.skip_blanks();
        if (at_word(s, "ITEM")) s.pos += 4;
      } else if (at_word(s, "ITEM")) {
        s.pos += 4;
      } else {
        compile_error(51, ",");
        return false;
      }
    }
    args[i] = parse_expression(s);
    if (!args[i]) return false;
  }
  return expect(s, ')');
}

EXPR_NODE_T* parse_call(SCANNER_T& s, int op) {
  const OPERATION_TYPES_T* types = operation_types(op);
  int count = op <= 40 ? 1 : types->args;
  EXPR_NODE_T* args[3] = {};
  if (!parse_arguments(s, args, count)) return nullptr;
  return operation_node(op, args, count);
}

// The message number of a "GET_" symbol's text: decimal, or hexadecimal digits after "$";
// false when the text is no such number or does not fit 16 bits.
bool message_number(const char* text, int* m) {
  while (*text >= 1 && *text <= 32) ++text;
  int64_t v = 0;
  int digits = 0;
  if (*text == '$') {
    for (++text; hex_digit(*text) && digits <= 4; ++text, ++digits)
      v = v * 16 + (digit(*text) ? *text - '0' : *text - 'A' + 10);
  } else {
    bool negative = *text == '-';
    if (negative) ++text;
    for (; digit(*text) && digits <= 5; ++text, ++digits) v = v * 10 + (*text - '0');
    if (negative) v = -v;
  }
  while (*text >= 1 && *text <= 32) ++text;
  if (digits == 0 || *text || v < -32768 || v > 65535) return false;
  *m = int16_t(uint16_t(v));
  return true;
}

// A message send written like a call: as many arguments as the message's signature has, the
// first the receiving object's id. A message sent through the message-argument register
// carries at most one argument after the object id: a signature of three is error 54.
EXPR_NODE_T* parse_send(SCANNER_T& s, int m, const char* name) {
  int cls = message_signature_class(m);
  const MESSAGE_SIGNATURE_T& sig = message_signatures[cls];
  bool argument_stack = m < 0 || (m >= 1024 && m <= 4095);
  if (!argument_stack && sig.count > 2) {
    compile_error(54, name);
    return nullptr;
  }
  EXPR_NODE_T* args[3] = {};
  if (!parse_arguments(s, args, sig.count)) return nullptr;
  EXPR_NODE_T* n = new_node(NK_SEND, 0, 362);
  n->left = argument_chain(args, sig.count);
  n->value[0] = m;
  n->value[1] = cls;
  *s.has_send = true;
  return n;
}

// A symbol's text compiled in place. It is copied out of the symbol buffer first, which the
// next lookup overwrites; a text that reaches itself stops at a fixed depth.
EXPR_NODE_T* parse_symbol_text(SCANNER_T& s, const char* name, const char* text) {
  if (s.symbol_depth >= SYMBOL_NESTING_LIMIT) {
    compile_error(54, name);
    return nullptr;
  }
  char copy[WORD_LIMIT + 1];
  std::strncpy(copy, text, WORD_LIMIT);
  copy[WORD_LIMIT] = '\0';
  SCANNER_T inner{copy, 0, s.depth, s.symbol_depth + 1, s.has_send};
  return parse_text(inner);
}

EXPR_NODE_T* parse_name(SCANNER_T& s) {
  char word[WORD_LIMIT + 1];
  scan_word(s, word);
  if (int op = function_operation(word)) return parse_call(s, op);
  char get[WORD_LIMIT + 5] = "GET_";
  std::strcat(get, word);
  int m;
  if (const char* text = lookup_symbol(get); text && message_number(text, &m))
    return parse_send(s, m, word);
  if (const char* text = lookup_symbol(word)) return parse_symbol_text(s, word, text);
  compile_error(54, word);
  return nullptr;
}

// A number constant (the interpreter's scanner of constants decides its type).
EXPR_NODE_T* parse_number(SCANNER_T& s) {
  size_t length = 0;
  CONSTANT_KIND kind = scan_number_constant(s.text + s.pos, &length);
  if (kind == CONST_INVALID || kind == CONST_NONE) {
    if (kind == CONST_NONE) compile_error(51, s.text + s.pos, 1);
    return nullptr;
  }
  EXPR_NODE_T* n = literal_node(s.text + s.pos, length, int(kind));
  s.pos += length;
  return n;
}

// "$" and 1 to 8 hexadecimal digits: an integer constant.
EXPR_NODE_T* parse_hex(SCANNER_T& s) {
  size_t start = s.pos++;
  uint32_t v = 0;
  int digits = 0;
  for (; hex_digit(s.peek()); ++s.pos, ++digits)
    v = v * 16 + uint32_t(digit(s.peek()) ? s.peek() - '0' : s.peek() - 'A' + 10);
  if (digits == 0 || digits > 8) {
    compile_error(51, s.text + start, s.pos - start);
    return nullptr;
  }
  char text[12];
  long_to_text(int32_t(v), text);
  return literal_node(text, std::strlen(text), VT_INTEGER);
}

// Text between two equal quote characters; no escape.
EXPR_NODE_T* parse_string(SCANNER_T& s) {
  char quote = s.peek();
  const char* begin = s.text + s.pos + 1;
  const char* end = std::strchr(begin, quote);
  if (!end) {
    char text[2] = {quote, 0};
    compile_error(51, text);
    return nullptr;
  }
  size_t n = size_t(end - begin);
  if (n > 0xFFFF) n = 0xFFFF;
  s.pos = size_t(end - s.text) + 1;
  return literal_node(begin, n, VT_STRING);
}

// A minus in front of a literal goes into its text: a leading "-" becomes a blank, a leading
// blank a "-", otherwise a "-" is put in front.
void fold_sign(EXPR_NODE_T* n) {
  if (n->text[0] == '-') {
    n->text[0] = ' ';
  } else if (n->text[0] == ' ') {
    n->text[0] = '-';
  } else {
    --n->text;
    n->text[0] = '-';
  }
}

EXPR_NODE_T* parse_primary(SCANNER_T& s) {
  s.skip_blanks();
  char c = s.peek();
  if (c == '|') return parse_reference(s);
  if (digit(c)) return parse_number(s);
  if (c == '$') return parse_hex(s);
  if (c == '"' || c == '\'') return parse_string(s);
  if (word_start(c)) return parse_name(s);
  if (c == '(') {
    ++s.pos;
    EXPR_NODE_T* n = parse_expression(s);
    if (!n || !expect(s, ')')) return nullptr;
    n->fixed = 1;
    return n;
  }
  if (c == '-') {
    ++s.pos;
    EXPR_NODE_T* n = parse_operand(s);
    if (!n) return nullptr;
    if (n->kind == NK_LITERAL && n->produced != VT_STRING) {
      fold_sign(n);
      return n;
    }
    return operation_node(NK_NEGATE, &n, 1);
  }
  if (c == '~') {
    ++s.pos;
    EXPR_NODE_T* arg = nullptr;
    if (!parse_arguments(s, &arg, 1)) return nullptr;
    return operation_node(NK_NOT, &arg, 1);
  }
  // Nothing that can start an operand: an unknown name.
  compile_error(54, s.text + s.pos, c ? 1 : 0);
  return nullptr;
}

EXPR_NODE_T* parse_operand(SCANNER_T& s) {
  if (*s.depth >= NESTING_LIMIT) {
    compile_error(57);
    return nullptr;
  }
  ++*s.depth;
  EXPR_NODE_T* n = parse_primary(s);
  --*s.depth;
  return n;
}

bool tree_sends(const EXPR_NODE_T* n) {
  if (!n) return false;
  return n->kind == NK_SEND || tree_sends(n->left) || tree_sends(n->right);
}

void neutral_value(int type) {
  set_valstr("", 0);
  acc.integer = 0;
  acc.real = 0;
  std::memset(acc.number, 0, sizeof acc.number);
  acc.type = int16_t(type < 0 ? VT_INTEGER : type);
}

}  // namespace

// ---- nodes ----

EXPR_NODE_T* new_node(int kind, size_t text_bytes, int line) {
  void* block = nullptr;
  if (!mem_alloc(&block, sizeof(EXPR_NODE_T) + text_bytes)) {
    char check[80];
    internal_check_text(check, sizeof check, "expparse", line, "newtuple");
    internal_error(check);
  }
  EXPR_NODE_T* n = new (block) EXPR_NODE_T;
  n->kind = uint16_t(kind);
  n->allocated = compilation_nodes;
  compilation_nodes = n;
  return n;
}

EXPR_NODE_T* literal_node(const char* text, size_t n, int type) {
  EXPR_NODE_T* node = new_node(NK_LITERAL, n + 2, 338);
  node->text = reinterpret_cast<char*>(node + 1) + 1;
  std::memcpy(node->text, text, n);
  node->text[n] = '\0';
  node->produced = node->result = uint8_t(type);
  node->fixed = type == VT_DATE || type == VT_INDICATOR;
  return node;
}

EXPR_NODE_T* conversion_node(int type, EXPR_NODE_T* arg) {
  int op = type == VT_STRING ? 24 : type == VT_DATE ? 25 : type == VT_NUMBER ? 27
         : type == VT_REAL ? 28 : 26;
  return operation_node(op, &arg, 1);
}

void free_nodes() {
  while (compilation_nodes) {
    EXPR_NODE_T* next = compilation_nodes->allocated;
    void* block = compilation_nodes;
    mem_free(&block);
    compilation_nodes = next;
  }
}

void compile_error(int number, const char* text, size_t n) {
  set_error(number);
  char detail[41];
  size_t k = 0;
  while (k < n && k < 40 && text[k]) {
    detail[k] = text[k];
    ++k;
  }
  detail[k] = '\0';
  set_error_detail(detail);
}

EXPR_NODE_T* parse_text(SCANNER_T& s) {
  EXPR_NODE_T* n = parse_expression(s);
  if (!n) return nullptr;
  s.skip_blanks();
  if (s.peek()) {
    compile_error(54, s.text + s.pos);
    return nullptr;
  }
  return n;
}

// ---- entry points ----

int compile_expression(const char* text, int type) {
  emitted_words = 0;
  bool pending_before = error_pending();
  int depth = 0;
  bool has_send = false;
  SCANNER_T s{text ? text : "", 0, &depth, 0, &has_send};
  EXPR_NODE_T* tree = parse_text(s);
  int result = 0;
  bool failed = !tree || (!pending_before && error_pending());
  if (!failed) {
    infer_types(tree, type < 0 ? NO_TYPE : type);
    result = generate_expression_code(tree);
    emit_code_word(88);
    emit_code_word(0);
    if (!pending_before && error_pending()) result = 0;
  }
  free_nodes();
  return result;
}

int generate_expression_code(EXPR_NODE_T* tree) {
  bool sends = tree_sends(tree);
  if (sends) emit_op(77, 0);
  generate_node(tree);
  int type = tree->required != NO_TYPE ? tree->required : tree->result;
  emit_op(31, type);
  if (sends) emit_op(78, 0);
  emit_code_word(0);
  return type;
}

void compile_and_run(const char* text, int type) {
  if (plat::stack_room() < EXPRESSION_STACK_MARGIN) {
    set_error(89);
    interp.stop = 1;
    neutral_value(type);
    return;
  }
  uint32_t start = evalstk.top;
  compile_expression(text, type);
  if (emitted_words & 1) emit_code_word(0);
  if (!error_pending() && evalstk.base) eval_expression(evalstk.base + start);
  else neutral_value(type);
  evalstk.top = start;
}

}  // namespace qx
