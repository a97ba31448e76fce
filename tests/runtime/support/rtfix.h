// Unit-test set-up of the interpreter: the heap and the interpreter's state started once per
// process, a clean state for each test, and a program's blocks held in memory so that operand
// tests need no program file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qx::test {

// Starts the heap and init_interpreter_state once, then: no error pending, every variable and
// indicator 0, no program blocks, an empty argument stack, empty accumulators, the national
// settings' defaults, no runtime hooks.
void reset_interpreter();

// A program's data area, window table and argument-list area in memory. install() points the
// interpreter's blocks at them (they must outlive the test's use of the interpreter).
struct MEMORY_PROGRAM_T {
  std::vector<uint8_t> data;     // the data area (its size is data.size() - 1)
  std::vector<uint8_t> windows;  // (count + 1) records of 16 bytes
  std::vector<uint8_t> arglist;  // a separate argument-list area; empty: the data area serves

  // A string item of `capacity` at the end of the data area; returns its operand offset.
  uint16_t add_string(int capacity, const std::string& text);
  // A 12-byte number item; returns its operand offset (the bytes begin at offset - 1).
  uint16_t add_number(const uint8_t* number);
  // An 8-byte real item.
  uint16_t add_real(double value);
  // A window record of value type byte `type` and input word `input`; returns its number.
  int add_window(uint8_t type, uint16_t input = 0);
  void install();
};

// A 3-byte operand descriptor.
struct OPERAND_BYTES_T {
  uint8_t b[3];
  const uint8_t* p() const { return b; }
};
OPERAND_BYTES_T operand(uint8_t storage_class, uint8_t value_type, uint16_t value,
                        bool indirect = false);
OPERAND_BYTES_T field_operand(uint8_t file, uint8_t field, uint8_t storage_class,
                              uint8_t value_type, bool indirect = false);

// One instruction of an in-memory program.
struct INSTRUCTION_T {
  uint16_t command = 0;
  OPERAND_BYTES_T op1{}, op2{};
  uint8_t conditions[3] = {};
};
// Makes `code` instructions 1..n of an instruction array held in memory (element 0 empty):
// the last instruction n, the program counter 1, no stop.
void install_code(const std::vector<INSTRUCTION_T>& code);
// Frees the array install_code made.
void free_code();

// valstr as a std::string.
std::string valstr_text();

}  // namespace qx::test
