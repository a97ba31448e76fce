// Inside the expression compiler: the tree node, its kinds, the type table of the operations
// and functions, the ranks that promotion follows, and the three passes (parse, infer types,
// generate code) that the compiler runs over one text.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

// Node kinds: leaves 1-7; from 8 on the operation numbers of the machine, with 68 IF and 72 a
// message send.
enum : uint16_t {
  NK_LINK = 0,       // argument chain: left the argument, right the next link
  NK_LITERAL = 1,    // text holds the constant
  NK_FIELD = 2,      // value[0] file, value[1] field
  NK_INDIRECT_FIELD = 3,
  NK_WINDOW = 4,     // value[0] window, value[1] storage class
  NK_OPERAND = 5,    // value[0] slot or window, value[1] storage class, value[2] indirect bit
  NK_VARIABLE = 6,   // value[0] the group-6 word
  NK_STORED = 7,     // value[0] the data-area offset of the code
  NK_NEGATE = 16,
  NK_ABS = 23,
  NK_NOT = 47,
  NK_IF = 68,
  NK_SEND = 72,      // value[0] the message number
  NK_AND = 77,
  NK_OR = 78,
};

constexpr int8_t NO_TYPE = -1;

struct EXPR_NODE_T {
  EXPR_NODE_T* left = nullptr;   // operand, or the first link of the arguments
  EXPR_NODE_T* right = nullptr;  // second operand, or the next link of a chain
  EXPR_NODE_T* allocated = nullptr;  // every node of one compilation, for freeing
  uint16_t kind = 0;
  uint8_t produced = 0;          // the type the node's code works in (the column)
  uint8_t result = 0;            // the type of the value its code leaves
  int8_t required = NO_TYPE;     // the type its parent wants (a conversion follows)
  uint8_t fixed = 0;             // not promoted: parentheses, date and indicator literals
  uint8_t function_argument = 0; // an operator that is an argument of a function
  int32_t value[3] = {};
  char* text = nullptr;          // a literal's constant, zero-terminated
};

// Rank of a value type for promotion: indicator 0, string 1, date 2, integer 3, number 4,
// real 5.
int type_rank(int type);

// How an operation types its operands and its result.
constexpr int8_t RESULT_FOLLOWS = -1;  // the result has the operands' working type
struct OPERATION_TYPES_T {
  uint8_t natural;     // natural operand type
  uint8_t accepts;     // bit t: operand type t acceptable (for operators)
  uint8_t promoted;    // the working type is raised to the operands' highest
  int8_t result;       // the result type, or RESULT_FOLLOWS
  uint8_t args;        // arguments of a function
  uint8_t arg_types[3];
};
// The types of operation op (8..87); null for an operation without one.
const OPERATION_TYPES_T* operation_types(int op);

// The built-in function of an upper-cased name: its operation (23..87), or 0.
int function_operation(const char* name);

// Operators: 1 AND, OR; 2 the comparisons; 3 everything else.
int operator_level(int op);

// The operations that "$" and a character may select, and that the operator words name.
bool binary_operation(int op);

// Operator-set state of select_operator_set.
struct OPERATOR_SET_T {
  uint8_t older = 0;     // "<" and ">" are MIN and MAX; +, -, * take numbers only
  uint8_t divide_natural;  // natural type of "/"
};
extern OPERATOR_SET_T operator_set;

// Allocates a node of the running compilation (text bytes after it for a literal, with one
// byte spare before the text so a sign can be put in front). A failed allocation is the
// internal error of module expparse at `line`.
EXPR_NODE_T* new_node(int kind, size_t text_bytes, int line);

// The scanner over one text (a symbol's text compiled in place gets a scanner of its own).
struct SCANNER_T {
  const char* text;
  size_t pos = 0;
  int* depth;         // nesting of parentheses, calls and symbol texts of the compilation
  int symbol_depth;   // symbol texts compiled in place around this one
  bool* has_send;     // set when the tree sends a message

  char peek(size_t ahead = 0) const { return text[pos + ahead]; }
  // Skips the blanks (characters 1 to 32).
  void skip_blanks() {
    while (text[pos] >= 1 && text[pos] <= 32) ++pos;
  }
};

// A literal node of value type `type` holding the n characters of `text`.
EXPR_NODE_T* literal_node(const char* text, size_t n, int type);
// The conversion of `arg` to value type `type` (STRING, DATE, INTEGER, NUMBER or REAL; an
// indicator as INTEGER), which generates nothing but the argument's conversion.
EXPR_NODE_T* conversion_node(int type, EXPR_NODE_T* arg);
// Error `number` with a detail of at most 40 characters of `text` (n of them).
void compile_error(int number, const char* text = "", size_t n = 40);

// Pass 1: the tree of the scanner's text; null after an error.
EXPR_NODE_T* parse_text(SCANNER_T& s);
// A reference after its "|" (the scanner stands on the "|"); null after an error.
EXPR_NODE_T* parse_reference(SCANNER_T& s);
// Pass 2: the types of the tree for `required` (NO_TYPE: free).
void infer_types(EXPR_NODE_T* node, int required);
// Pass 3 (a node's code and its conversion to its required type).
void generate_node(EXPR_NODE_T* node);
// Frees every node of the running compilation.
void free_nodes();

}  // namespace qx
