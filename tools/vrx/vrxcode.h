// Expression code of compiled programs: the table of code words (groups 1-31 by value-type
// column, single operations 32-98), an assembler for code with inline literals and jumps
// patched by distance, and the checker that walks code as the expression machine would.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qx::vrx {

// Value types (the columns of the code groups, bits 4-6 of an operand's type byte).
enum : uint8_t {
  VT_STRING = 0, VT_NUMBER = 1, VT_DATE = 2, VT_INTEGER = 3, VT_REAL = 5, VT_INDICATOR = 6,
};

// Groups (code word = group * 8 + column).
enum : uint8_t {
  G_LITERAL = 1, G_FIELD = 2, G_SEND = 3, G_CALL = 4, G_OPERAND = 5, G_VARIABLE = 6,
  G_STORED = 7, G_ADD = 8, G_SUB = 9, G_MUL = 10, G_DIV = 11, G_IAND = 12, G_IOR = 13,
  G_MIN = 14, G_MAX = 15, G_NEGATE = 16, G_LT = 17, G_LE = 18, G_EQ = 19, G_GE = 20,
  G_GT = 21, G_NE = 22, G_ABS = 23, G_TO_STRING = 24, G_TO_DATE = 25, G_TO_INTEGER = 26,
  G_TO_NUMBER = 27, G_TO_REAL = 28, G_ROUND = 29, G_LENGTH = 30, G_OUTPUT = 31,
};
// Single operations (code word = op + 224) with their own names in the code below.
enum : uint8_t {
  OP_AND_JUMP = 68, OP_OR_JUMP = 69, OP_JUMP = 70, OP_JUMP_IF_FALSE = 71,
  OP_PUSH_ARGUMENT = 73, OP_MESSAGE_ARGUMENT = 74, OP_MESSAGE_ARGUMENT_ADDRESS = 75,
  OP_PUSH_STRING_ARGUMENT = 76, OP_SAVE_ARGUMENT_COUNT = 77, OP_RESTORE_ARGUMENT_COUNT = 78,
};

// What follows a code word inline.
enum InlineKind { INLINE_NONE, INLINE_STRING, INLINE_WORDS, INLINE_JUMP };

struct CodeInfo_T {
  bool valid = false;
  const char* name = nullptr;   // mnemonic without the column suffix
  bool grouped = false;         // group operation (name takes a column suffix)
  uint8_t column = 0;
  int pops = 0, pushes = 0;     // evaluation-stack effect (values)
  InlineKind inline_kind = INLINE_NONE;
  int inline_words = 0;         // for INLINE_WORDS
};

// The table entry of a code word (1..322); invalid words give valid = false.
CodeInfo_T code_info(uint16_t word);
// Column suffix letter of a value type: s n d i r b (0 for columns 4 and 7).
char column_letter(uint8_t column);
// Code word of a mnemonic and column (-1 column for single operations); -1 when unknown.
int code_word_of(const std::string& mnemonic, int column);

// Assembles one expression. Each operation appends its code word and inline data; the code
// is ended by end(). Labels (group 4 calls, operand values) are resolved by ProgramBuilder.
class Expr {
 public:
  void lit_string(const std::string& text);
  void lit_number(const uint8_t packed[12], uint8_t column = VT_NUMBER);
  void lit_integer(int32_t value, uint8_t column = VT_INTEGER);
  void lit_real(double value);
  void field(uint8_t column, uint16_t file, uint16_t field);
  void send(uint8_t column, uint16_t message);
  void call(uint8_t column, int label_id);
  void operand(uint8_t column, uint16_t value, uint8_t type, int label_id = -1);
  // Group 6: column 0 a string's operand offset (length byte before it); columns 1, 2, 5
  // the byte offset where the number or real begins (its operand offset - 1); column 3 an
  // integer-variable number; column 6 an indicator reference (bit 7 negates).
  void variable(uint8_t column, uint16_t word);
  // Group 7: the byte offset where the stored expression's code begins (operand offset - 1).
  void stored(uint8_t column, uint16_t offset);
  void group(uint8_t g, uint8_t column);  // groups without inline data (8..31)
  void single(uint8_t op);                // single operations without inline data
  void word(uint16_t w);                  // any word, unchecked
  // A jump (68..71) whose distance is patched by land(); returns its handle.
  int jump(uint8_t op);
  // The jump lands on the next word appended.
  void land(int handle);
  void end();

  const std::vector<uint16_t>& words() const { return words_; }
  const std::vector<std::pair<size_t, int>>& label_fixups() const { return label_fixups_; }
  const std::vector<std::string>& problems() const { return problems_; }
  std::vector<uint8_t> bytes() const;  // little-endian image of the words

 private:
  std::vector<uint16_t> words_;
  std::vector<std::pair<size_t, int>> label_fixups_;  // word index -> label id
  std::vector<int> open_jumps_;
  std::vector<std::string> problems_;
};

// The data area that code lives in, for checking the offsets of groups 6 and 7.
struct CodeArea_T {
  const uint8_t* data = nullptr;
  size_t size = 0;                       // the area's size (it is read as size + 1 bytes)
  std::vector<size_t>* stored = nullptr; // receives the first byte of each group-7 target
};

// Walks code at `p` (at most `n` bytes) as the expression machine runs it: every word valid,
// inline data inside the area, jumps forward onto operation starts within the code, the
// stack depth never below 0 and 0 at the end word, equal on every path. Labels of group 4
// must lie in 0..last_instruction. With `area`, the constants of group 6 and the stored
// expressions of group 7 must lie inside it. On success returns true and the code's length
// in bytes.
bool check_code(const uint8_t* p, size_t n, int last_instruction, std::string* why,
                size_t* length, const CodeArea_T* area = nullptr);

}  // namespace qx::vrx
