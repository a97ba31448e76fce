// The compiler and the machine against a reference evaluator written here from the rules of
// expressions: random texts of integers, numbers and dates with + - * /, comparisons, AND,
// OR, parentheses and unary minus, converted to numbers and integers. The reference scans
// constants as the scanner does (a date "1/2/3" of 1-4, 1-2 and 1-4 digits), parses three
// levels (arithmetic flat and tightest, then comparisons, then AND and OR), infers types by
// rank with push-down into literals and operators and fixed parentheses, and computes
// integers in 32 bits (integer "/" truncating) and numbers through the exact oracle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "runtime/evalstk.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"
#include "tests/runtime/support/exprfix.h"
#include "tests/support/bcdoracle.h"

namespace qx {
namespace {

using test::i128;

// Generator builds a text, Reference turns it into a tree of Node, and the test compares the
// result with what text_to_value leaves in acc. On one Reference the order is expression(), then
// infer(), then eval(), because eval() relies on the types that infer() stores in the nodes. The
// error state of the library is shared by both sides, so it is cleared around the reference's date
// parsing and again before the machine runs. Numbers and dates travel as integers multiplied by
// SCALE, so 2.5 is 250000000, while integers and indicators stay plain.
const i128 SCALE = i128(100000000);

// The order in which types win when operands differ. It is kept apart from the VT_ codes, whose
// own order plays no part; a type not listed ranks above numbers.
int rank(int t) {
  switch (t) {
    case VT_INDICATOR: return 0;
    case VT_STRING: return 1;
    case VT_DATE: return 2;
    case VT_INTEGER: return 3;
    case VT_NUMBER: return 4;
    default: return 5;
  }
}
int higher(int a, int b) { return rank(a) >= rank(b) ? a : b; }

// ---- the reference's tree ----

enum Kind { LITERAL, ARITH, NEGATE, COMPARE, LOGICAL };

// result is the type the node is computed in and required the type its parent wants, with -1 for
// no demand; eval() converts from the first to the second. fixed stops a parent from raising
// result. The child pointers do not own: the nodes belong to Reference::nodes.
struct Node {
  Kind kind = LITERAL;
  char op = 0;         // + - * / for ARITH; = # < > l g for COMPARE (# NE, l LE, g GE); & |
  int type = 0;        // a literal's type
  i128 value = 0;      // a literal's value: scaled for numbers and dates, plain for integers
  bool fixed = false;
  Node* left = nullptr;
  Node* right = nullptr;
  int result = 0, required = -1;
};

// Use a fresh object for each text: p must point at a zero-terminated string that outlives
// parsing, and the three flags are set but never cleared.
struct Reference {
  std::vector<std::unique_ptr<Node>> nodes;
  const char* p = nullptr;
  bool bad = false;
  bool error = false;          // a conversion at run time failed (error 4135)
  bool compile_error = false;  // a date constant was refused

  // The vector holds pointers to nodes, so the address returned here stays valid when a later call
  // makes the vector grow.
  Node* make(Kind k) {
    nodes.push_back(std::make_unique<Node>());
    nodes.back()->kind = k;
    return nodes.back().get();
  }

  void blanks() {
    while (*p == ' ') ++p;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // A constant as the scanner reads it.
  Node* constant() {
    const char* start = p;
    while (digit(*p)) ++p;
    // Counted before any decimal point. The count decides both whether a date is possible and
    // whether a plain constant is an integer.
    size_t digits = size_t(p - start);
    Node* n = make(LITERAL);
    if (*p == '.') {
      const char* f = ++p;
      while (digit(*p)) ++p;
      n->type = VT_NUMBER;
      n->value = test::scaled(std::string(start, size_t(p - start)).c_str());
      (void)f;
      return n;
    }
    // Looks ahead with q and e and moves p only once the whole date has matched. In "7/2 + 1" no
    // second slash follows, so p stays on the first slash, the constant is 7 and oper() later
    // reads a division.
    if (*p == '/' && digits <= 4) {
      const char* q = p + 1;
      const char* m = q;
      while (digit(*q)) ++q;
      if ((q - m == 1 || q - m == 2) && *q == '/') {
        const char* y = q + 1;
        const char* e = y;
        while (digit(*e)) ++e;
        if (e - y >= 1 && e - y <= 4) {
          // The day number as the date parser gives it; a date it refuses (error 16) stops
          // the compilation, and the value is then 0.
          uint8_t day[12];
          // Cleared first so that error_pending() speaks of this date alone, and again afterwards
          // so that a refused date does not show up in a later check.
          clear_error();
          text_to_date(std::string(start, size_t(e - start)).c_str(), day);
          if (error_pending()) compile_error = true;
          clear_error();
          test::NUM bytes;
          std::memcpy(bytes.data(), day, 12);
          n->type = VT_DATE;
          // A date keeps its type in a wider context: in date + 1 the sum is done as an integer,
          // and the day number is converted by eval() instead of the constant being retyped.
          n->fixed = true;
          n->value = test::unpack(bytes);
          p = e;
          return n;
        }
      }
    }
    i128 v = 0;
    for (const char* c = start; c < p; ++c) v = v * 10 + (*c - '0');
    // Eight digits still fit 32 bits. 12345678 is an integer, while 123456789 becomes a number and
    // is therefore scaled.
    n->type = digits <= 8 ? VT_INTEGER : VT_NUMBER;
    n->value = n->type == VT_INTEGER ? v : v * SCALE;
    return n;
  }

  // Reads one operand with its signs. On a text it cannot read it sets bad and returns null, which
  // the callers pass up.
  Node* operand() {
    blanks();
    if (*p == '(') {
      ++p;
      Node* n = expression();
      blanks();
      if (*p != ')') bad = true;
      else ++p;
      // Marks just the outermost node inside the parentheses. In (7/2) + 0.5 the division stays an
      // integer one, giving 3 and then 3.5; without parentheses it is raised to a number and the
      // sum is 4.
      if (n) n->fixed = true;
      return n;
    }
    if (*p == '-') {
      ++p;
      Node* n = operand();
      if (!n) return nullptr;
      // Folding the sign leaves a literal that can still take a wider type, and - -5 becomes 5
      // with no NEGATE node. A parenthesized constant is folded too but stays fixed.
      if (n->kind == LITERAL) {
        // The sign goes into the constant's text, which the date parser skips.
        if (n->type != VT_DATE) n->value = -n->value;
        return n;
      }
      Node* neg = make(NEGATE);
      neg->left = n;
      return neg;
    }
    if (digit(*p)) return constant();
    bad = true;
    return nullptr;
  }

  // A higher level binds tighter. The four arithmetic operators share one level, so 2 + 3 * 4 is
  // 20.
  static int level(char op) {
    if (op == '&' || op == '|') return 1;
    if (op == '+' || op == '-' || op == '*' || op == '/') return 3;
    return 2;
  }

  // The operator at p, or 0 at the end of the operand list.
  char oper() {
    blanks();
    // Moves p only on a match, and wants a blank after the word, so ANDY is not taken for AND.
    auto word = [&](const char* w) {
      size_t n = std::strlen(w);
      if (std::strncmp(p, w, n) == 0 && p[n] == ' ') {
        p += n;
        return true;
      }
      return false;
    };
    char c = *p;
    if (c == '+' || c == '-' || c == '*' || c == '/') return *p++;
    if (c == '<') {
      ++p;
      if (*p == '=') return ++p, 'l';
      if (*p == '>') return ++p, '#';
      return '<';
    }
    if (c == '>') {
      ++p;
      if (*p == '=') return ++p, 'g';
      return '>';
    }
    if (c == '=') {
      ++p;
      if (*p == '<') return ++p, 'l';
      if (*p == '>') return ++p, 'g';
      return '=';
    }
    if (word("AND")) return '&';
    if (word("OR")) return '|';
    if (word("EQ")) return '=';
    if (word("NE")) return '#';
    if (word("LT")) return '<';
    if (word("GT")) return '>';
    if (word("LE")) return 'l';
    if (word("GE")) return 'g';
    return 0;
  }

  Node* combine(char op, Node* l, Node* r) {
    Node* n = make(level(op) == 3 ? ARITH : level(op) == 2 ? COMPARE : LOGICAL);
    n->op = op;
    n->left = l;
    n->right = r;
    return n;
  }

  // Two stacks, with one operand more than operators whenever the loop starts again. A null from
  // operand() abandons the expression.
  Node* expression() {
    std::vector<Node*> operands;
    std::vector<char> ops;
    Node* first = operand();
    if (!first) return nullptr;
    operands.push_back(first);
    for (;;) {
      char op = oper();
      if (!op) break;
      // Equal levels are combined at once, which makes operators group from the left: 10 - 2 - 3
      // is (10 - 2) - 3 = 5. In 1 < 2 + 3 the "<" waits, because "+" has the higher level.
      while (!ops.empty() && level(ops.back()) >= level(op)) {
        Node* r = operands.back();
        operands.pop_back();
        Node* l = operands.back();
        operands.back() = combine(ops.back(), l, r);
        ops.pop_back();
      }
      ops.push_back(op);
      Node* next = operand();
      if (!next) return nullptr;
      operands.push_back(next);
    }
    // The operators left here rise in level from bottom to top, so combining from the top keeps
    // the tighter ones first.
    while (!ops.empty()) {
      Node* r = operands.back();
      operands.pop_back();
      Node* l = operands.back();
      operands.back() = combine(ops.back(), l, r);
      ops.pop_back();
    }
    return operands[0];
  }

  // ---- types ----

  static bool accepts(const Node* n, int t) {
    if (t == VT_INDICATOR) return n->kind == NEGATE;
    if (n->kind == LITERAL || n->kind == NEGATE) return true;
    if (n->kind == ARITH) return n->op != '/' || t != VT_STRING;
    // Comparisons and logical nodes keep their indicator result; a wider context converts the 0 or
    // 1 afterwards.
    return false;
  }

  // Raises a subtree to type t, never lowers it. required is set even when the node refuses the
  // type, so that eval() converts its finished value. Where the node accepts, the type goes down
  // to its operands, so the operation itself runs in t.
  void coerce(Node* n, int t) {
    n->required = t;
    if (n->result == t) return;
    if (rank(n->result) < rank(t) && !n->fixed && accepts(n, t)) {
      n->result = t;
      if (n->kind == ARITH || n->kind == NEGATE) {
        coerce(n->left, t);
        if (n->right) coerce(n->right, t);
      }
    }
  }

  // Works bottom up, then back down: operands are typed without a demand, the highest rank among
  // them and the demand is chosen, and coerce() pushes it into them. For 7/2 wanted as a number,
  // both literals become numbers and the result is 3.5; wanted as an integer it is 3.
  void infer(Node* n, int required) {
    n->required = required;
    switch (n->kind) {
      case LITERAL:
        n->result = n->type;
        // Only a higher rank retypes the literal. For 2.5 wanted as an integer, result stays a
        // number and eval() truncates it to 2.
        if (required >= 0 && required != VT_INDICATOR && !n->fixed &&
            rank(required) > rank(n->type))
          n->result = required;
        return;
      case ARITH:
      case NEGATE: {
        infer(n->left, -1);
        if (n->right) infer(n->right, -1);
        // Division has no string form, so it starts from integer where the other operators start
        // from string.
        int natural = n->kind == ARITH && n->op == '/' ? VT_INTEGER : VT_STRING;
        int w = required >= 0 ? required : natural;
        w = higher(w, n->left->result);
        if (n->right) w = higher(w, n->right->result);
        if (w == VT_INDICATOR && n->kind == ARITH) w = VT_STRING;
        if (w == VT_STRING && n->op == '/') w = VT_DATE;
        coerce(n->left, w);
        if (n->right) coerce(n->right, w);
        n->result = w;
        return;
      }
      case COMPARE: {
        infer(n->left, -1);
        infer(n->right, -1);
        // Both sides get one common type, so eval() hands back values on the same scale. In 1 <
        // 2.5 the literal 1 becomes a number, 100000000 against 250000000.
        int w = higher(higher(VT_STRING, n->left->result), n->right->result);
        coerce(n->left, w);
        coerce(n->right, w);
        n->result = VT_INDICATOR;
        return;
      }
      case LOGICAL:
        // Operands are converted to indicators before they are tested, which drops the fraction:
        // 0.5 AND 1 gives 0.
        infer(n->left, VT_INDICATOR);
        infer(n->right, VT_INDICATOR);
        n->result = VT_INDICATOR;
        return;
    }
  }

  // ---- values: integers and indicators as int32, numbers and dates scaled ----

  i128 convert(i128 v, int from, int to) {
    if (to < 0 || from == to) return v;
    bool from_int = from == VT_INTEGER || from == VT_INDICATOR || from == VT_STRING;
    bool to_int = to == VT_INTEGER || to == VT_INDICATOR || to == VT_STRING;
    if (from_int && !to_int) return v * SCALE;
    if (!from_int && to_int) {
      // Truncates toward zero, so -2.5 becomes -2. A result outside 32 bits, such as 3000000000,
      // sets error and counts as 0, and evaluation goes on with that 0.
      i128 q = v / SCALE;
      if (q < INT32_MIN || q > INT32_MAX) {
        error = true;
        return 0;
      }
      return q;
    }
    return v;
  }

  // Keeps the low 32 bits with their sign: 2147483647 + 1 becomes -2147483648.
  static i128 wrap(i128 v) { return i128(int32_t(uint32_t(uint64_t(v)))); }

  // Needs infer() first. Operands come back already converted to this node's working type, because
  // their own required was set to it.
  i128 eval(Node* n) {
    i128 v = 0;
    int t = n->result;
    // Strings are handled like integers here. The arithmetic that Generator writes has just dates,
    // integers and numbers at its leaves, so its nodes never get the string type.
    bool integer = t == VT_INTEGER || t == VT_INDICATOR || t == VT_STRING;
    switch (n->kind) {
      case LITERAL:
        v = convert(n->value, n->type, t);
        break;
      case NEGATE:
        v = eval(n->left);
        v = integer ? wrap(-v) : -v;
        break;
      case ARITH: {
        i128 a = eval(n->left), b = eval(n->right);
        if (integer) {
          switch (n->op) {
            case '+': v = wrap(a + b); break;
            case '-': v = wrap(a - b); break;
            case '*': v = wrap(a * b); break;
            // Dividing by 0 gives 0. For -1 the negation is wrapped, because -2147483648 / -1
            // would leave the 32-bit range; it stays -2147483648.
            default: v = b == 0 ? 0 : b == -1 ? wrap(-a) : a / b; break;
          }
        } else {
          switch (n->op) {
            case '+': v = test::oracle_add(a, b); break;
            case '-': v = test::oracle_sub(a, b); break;
            case '*': v = test::oracle_mul(a, b); break;
            default: v = test::oracle_div(a, b); break;
          }
        }
        break;
      }
      case COMPARE: {
        i128 a = eval(n->left), b = eval(n->right);
        switch (n->op) {
          case '=': v = a == b; break;
          case '#': v = a != b; break;
          case '<': v = a < b; break;
          case '>': v = a > b; break;
          case 'l': v = a <= b; break;
          default: v = a >= b; break;
        }
        break;
      }
      case LOGICAL: {
        i128 a = eval(n->left) != 0;
        // The right side is evaluated only when the left does not settle the result. This matters
        // for errors: 1 = 2 AND 3000000000 must not report the failed conversion of its right
        // side.
        if (n->op == '&') v = a ? eval(n->right) != 0 : 0;
        else v = a ? 1 : eval(n->right) != 0;
        break;
      }
    }
    return convert(v, t, n->required);
  }
};

// ---- random texts ----

struct Generator {
  std::mt19937_64 rng;
  explicit Generator(uint64_t seed) : rng(seed) {}
  // n must be above 0, since it is the divisor; the result runs from 0 to n - 1.
  int pick(int n) { return int(rng() % uint64_t(n)); }
  std::string space() { return pick(3) ? " " : ""; }

  std::string literal() {
    switch (pick(8)) {
      case 0: return std::to_string(100000000 + pick(900000000));  // nine digits: a number
      case 1:
      case 2: return std::to_string(pick(1000)) + "." + std::to_string(pick(100));
      case 3:
        // Days stop at 28 so that they exist in whichever month is drawn. Years run from 0 to 2499
        // and so have one to four digits.
        return std::to_string(1 + pick(12)) + "/" + std::to_string(1 + pick(28)) + "/" +
               std::to_string(pick(2500));
      default: return std::to_string(pick(pick(2) ? 10 : 1000));
    }
  }

  std::string primary(int depth) {
    int r = pick(10);
    if (r < 6 || depth == 0) return literal();
    if (r < 8) return "(" + space() + arithmetic(depth - 1) + space() + ")";
    return std::string("-") + space() + primary(depth - 1);
  }

  std::string arithmetic(int depth) {
    static const char* ops[] = {"+", "-", "*", "/"};
    std::string s = primary(depth);
    int terms = pick(4);
    for (int i = 0; i < terms; ++i) {
      const char* op = ops[pick(4)];
      std::string next = primary(depth);
      // A division without blanks before digits may make the scanner see a date; digits
      // with a decimal part after it would make a date followed by a stray character.
      bool digits = next.find_first_not_of("0123456789") == std::string::npos;
      // For example, 1/2 followed by "/" and 3.5 without blanks would read as the date 1/2/3 and a
      // stray ".5".
      if (op[0] == '/' && !digits) s += std::string(" / ") + next;
      else if (op[0] == '/' && pick(2)) s += "/" + next;
      else s += space() + op + space() + next;
    }
    return s;
  }

  std::string comparison(int depth) {
    static const char* ops[] = {"=", "<>", "<", ">", "<=", ">=", "=<", "=>",
                                " EQ ", " NE ", " LT ", " GT ", " LE ", " GE "};
    std::string s = arithmetic(depth);
    if (pick(3) == 0) return s;
    std::string right = pick(4) == 0 ? "(" + logical(depth - 1) + ")" : arithmetic(depth);
    return s + space() + ops[pick(14)] + space() + right;
  }

  std::string logical(int depth) {
    std::string s = comparison(depth);
    int more = pick(3) == 0 ? 1 + pick(2) : 0;
    // The words carry their own blanks, as oper() needs one after a word and a digit or
    // parenthesis may come next.
    for (int i = 0; i < more; ++i) s += (pick(2) ? " AND " : " OR ") + comparison(depth);
    return s;
  }

  std::string text() {
    std::string s = pick(2) ? logical(2) : arithmetic(3);
    // One constant alone converts without the compiler: give it an operator.
    bool lone = true;
    // Starts at the second character because a leading minus still leaves one constant. "/" is not
    // in the list, since 1/2/1990 is a constant; a plain 7/2 gets the harmless + 0 as well.
    for (size_t i = 1; i < s.size(); ++i)
      if (std::strchr("+-*<>=(ANEOLTG", s[i])) lone = false;
    if (lone) s += " + 0";
    return s;
  }
};

TEST(Differential, RandomTextsAgainstTheReference) {
  test::reset_expressions();
  // A fixed seed, so a failure can be repeated. The loop gives up after ten failures.
  Generator gen(20260101);
  int failures = 0, compared = 0;
  for (int i = 0; i < 10000 && failures < 10; ++i) {
    std::string text = gen.text();
    int type = i % 2 ? VT_NUMBER : VT_INTEGER;
    Reference ref;
    ref.p = text.c_str();
    Node* root = ref.expression();
    ref.blanks();
    ASSERT_TRUE(root && !ref.bad && !*ref.p) << "the reference cannot read " << text;
    ref.infer(root, type);
    // After a refused date nothing runs, so the expected value is 0 and the tree is not evaluated.
    i128 want = ref.compile_error ? 0 : ref.eval(root);
    bool want_error = ref.compile_error || ref.error;

    clear_error();
    text_to_value(text.c_str(), type);
    test::NUM bytes;
    std::memcpy(bytes.data(), acc.number, 12);
    i128 got = type == VT_INTEGER ? i128(acc.integer) : test::unpack(bytes);
    bool error = error_pending();
    // The reference models just these two errors, the failed conversion and the refused date.
    // Another error is a failure by itself, and the text is not counted as compared.
    if (error && error_number() != 4135 && error_number() != 16) {
      ++failures;
      ADD_FAILURE() << text << ": error " << error_number() << " " << err_state.detail;
      continue;
    }
    ++compared;
    // Besides value and error, the accumulator must hold the type asked for and the evaluation
    // stack must be empty again, also after an error.
    if (got != want || error != want_error || acc.type != type || evalstk.top != 0) {
      ++failures;
      ADD_FAILURE() << text << " as " << (type == VT_INTEGER ? "integer" : "number") << ": got "
                    << (type == VT_INTEGER ? std::to_string(int32_t(got)) : test::show(got))
                    << " want "
                    << (type == VT_INTEGER ? std::to_string(int32_t(want)) : test::show(want))
                    << (error != want_error ? " (error differs)" : "");
    }
  }
  // Fails if the loop stopped early or a text was skipped because of an unexpected error.
  EXPECT_EQ(compared, 10000);
}

}  // namespace
}  // namespace qx
