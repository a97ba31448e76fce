// The expression compiler (module expparse): it scans expression text, builds a tree, infers
// and coerces the value types and generates code for the expression machine on top of the
// evaluation stack. Names in the text are resolved through the running program's debug
// symbols. String-to-value conversions (text_to_value), EVAL and the constraint filters use it.
#pragma once
#include <cstdint>

namespace qx {

struct EXPR_NODE_T;

// Compiles `text` for value type `type` (negative: the expression's own type) onto the
// evaluation stack at its top: the code, then the words 88 and 0 (88 follows the end word and
// never runs). Returns the result type; 0 after an error, which is then pending (51 an
// expected character missing, a bad hexadecimal constant or date part; 52 an unknown
// operator; 54 an unknown name or text left over; 55 a bad reference; 56 "%" on a window
// without a total; 57 no room for the code, or nesting too deep; 16 a bad date separator),
// the tree freed and nothing run. The emitted words stay above the former top.
int compile_expression(const char* text, int type);

// Step 3 of text_to_value: `text` compiled for `type` at the top of the evaluation stack, an
// odd count of words padded with a 0 word, run when no error is pending, and the stack top
// set back. After an error the accumulator holds the type's neutral value. Too little
// machine stack for another nesting is error 89 and the stop flag.
void compile_and_run(const char* text, int type);

// The code of a tree: the save of the argument count (77) when the tree sends a message, the
// tree's code, OUTPUT (31) in the result type, the restore (78) and the end word. Returns the
// result type.
int generate_expression_code(EXPR_NODE_T* tree);

// Appends a code word at the stack top and counts it (error 57 when the stack is full).
void emit_code_word(uint16_t word);
// Appends op x 8 + type for an op below 32, else op + 224.
void emit_op(int op, int type);
// Words appended since compile_expression began.
extern uint32_t emitted_words;

// Selects the operator set of a compiler revision: the older one for revisions 1 to 29 (0
// counts as 23), where "<" and ">" are MIN and MAX and +, -, * take numbers only; "/" works on
// integers above revision 22 and on numbers otherwise. Without a call the newer set of
// revision 30 holds, which QXRUN keeps.
void select_operator_set(int revision);

// The signature class (0..9) of message m from its descriptor; class 3 outside 1..461.
int message_signature_class(int m);
// The signature class of a descriptor word.
int signature_class_of_descriptor(int descriptor);

// The ten signature classes: the result type and the argument types (the first argument is
// the receiving object's id).
struct MESSAGE_SIGNATURE_T {
  uint8_t result;
  uint8_t count;
  uint8_t args[3];
};
extern const MESSAGE_SIGNATURE_T message_signatures[10];

}  // namespace qx
