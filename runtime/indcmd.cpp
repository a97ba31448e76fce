// The indicator commands (bit 14 of the command word): comparisons of two operands by type,
// combinations of indicator-condition triples, the record state of a file, and text
// containment and pattern tests, each stored as 0 or 1 (negated on request) in an indicator.
#include "runtime/indcmd.h"

#include <cstring>
#include <string>

#include "lib/bcdnum.h"
#include "lib/isam/collate.h"
#include "lib/isam/record.h"
#include "lib/strutil.h"
#include "runtime/cmdloop.h"
#include "runtime/interp.h"
#include "runtime/operand.h"

namespace qx {

namespace {

enum : int { OP_COMPARE_LAST = 23, OP_TRIPLES_FIRST = 32, OP_TRIPLES_LAST = 39,
             OP_RECORD_ACTIVE = 41, OP_CONTAINS = 48, OP_PATTERN_FIRST = 49, OP_PATTERN_LAST = 63 };

// Both operands as strings: operand 1 into altstr, operand 2 into valstr.
void load_two_strings() {
  load_operand_as(cmdregs.op1, VT_STRING);
  std::memcpy(altstr, valstr, size_t(valstr_length) + 1);
  altstr_length = valstr_length;
  load_operand_as(cmdregs.op2, VT_STRING);
}

int collate_strings() {
  return collate_compare(reinterpret_cast<const uint8_t*>(altstr), reinterpret_cast<const uint8_t*>(valstr),
                         altstr_length, valstr_length);
}

// -1, 0 or 1 for operand 1 against operand 2 in the compared type (0 string, 1 number,
// 2 integer, 3 real).
int compare_operands(int kind) {
  switch (kind) {
    case 0:
      load_two_strings();
      return collate_strings() / 2 - 1;
    case 1: {
      uint8_t a[NUMBER_SIZE];
      load_operand_number_to(cmdregs.op1, a);
      load_operand_as(cmdregs.op2, VT_NUMBER);
      return number_compare(a, acc.number) / 2 - 1;
    }
    case 2: {
      load_operand_as(cmdregs.op1, VT_INTEGER);
      int32_t a = acc.integer;
      load_operand_as(cmdregs.op2, VT_INTEGER);
      return a < acc.integer ? -1 : a > acc.integer ? 1 : 0;
    }
    default: {
      load_operand_as(cmdregs.op1, VT_REAL);
      double a = acc.real;
      load_operand_as(cmdregs.op2, VT_REAL);
      if (a < acc.real) return -1;
      if (a > acc.real) return 1;
      return a == acc.real ? 0 : 2;  // 2: unordered (a NaN), only NE holds
    }
  }
}

bool relation_holds(int relation, int c) {
  switch (relation) {
    case 0: return c == -1;
    case 1: return c == -1 || c == 0;
    case 2: return c == 0;
    case 3: return c == 0 || c == 1;
    case 4: return c == 1;
    default: return c != 0;
  }
}

// Pattern equality: "?" matches any character; from the first "*" on both texts are cut.
bool pattern_matches() {
  load_two_strings();
  std::string pattern(altstr, altstr_length), text(valstr, valstr_length);
  size_t star = pattern.find('*');
  if (star != std::string::npos) {
    pattern.resize(star);
    if (text.size() > star) text.resize(star);
  }
  for (size_t i = 0; i < pattern.size() && i < text.size(); ++i)
    if (pattern[i] == '?') pattern[i] = text[i];
  return collate_compare(reinterpret_cast<const uint8_t*>(pattern.data()),
                         reinterpret_cast<const uint8_t*>(text.data()), int(pattern.size()),
                         int(text.size())) == 2;
}

}  // namespace

int test_condition_triple(const uint8_t* triple, int and_mode) {
  static const int order[3] = {2, 0, 1};
  bool any = false, all = true;
  for (int i : order) {
    if (triple[i] == 0) break;
    bool holds = test_indicator_condition(triple[i]) != 0;
    any = any || holds;
    all = all && holds;
  }
  return and_mode ? all : any;
}

void exec_indicator_command() {
  const uint16_t word = cmdregs.command;
  const int op = word & 0x3F;
  const int target = (word >> 6) & 0x7F;
  int result = 0;
  if (op <= OP_COMPARE_LAST) {
    result = relation_holds(op >> 2, compare_operands(op & 3));
  } else if (op >= OP_TRIPLES_FIRST && op <= OP_TRIPLES_LAST) {
    int a = test_condition_triple(cmdregs.op1, op & 4);
    int b = test_condition_triple(cmdregs.op2, op & 2);
    result = (op & 1) ? (a && b) : (a || b);
  } else if (op == OP_RECORD_ACTIVE) {
    decode_operand(cmdregs.op1);
    result = record_status(decoded.file) > 1;
  } else if (op == OP_CONTAINS) {
    load_two_strings();
    result = string_find(altstr, valstr) >= 0;
  } else if (op >= OP_PATTERN_FIRST && op <= OP_PATTERN_LAST) {
    result = pattern_matches();
  }
  if (word & 0x2000) result = !result;
  indicator[target] = uint8_t(result ? 1 : 0);
}

}  // namespace qx
