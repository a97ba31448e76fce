// Unit-test set-up of the expression machine and compiler: a clean interpreter with the
// expression hooks installed and an empty evaluation stack, code of the builder's assembler
// placed in an in-memory data area and run, and readers of the accumulator's value.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "tests/runtime/support/rtfix.h"
#include "tools/vrx/vrxcode.h"

namespace qx::test {

// reset_interpreter, then the expression hooks, an empty evaluation stack and machine, no
// message argument, the newer operator set.
void reset_expressions();

// Appends the assembled code `e` to the program's data area, installs the program and runs
// the code; returns the accumulator's value type. The program keeps the code.
int run_code(MEMORY_PROGRAM_T& program, const vrx::Expr& e);

// The packed number of a text ("12.5").
struct PACKED_T {
  uint8_t b[12];
};
PACKED_T packed(const char* text);

// The accumulator's number register as the text of a number conversion ("2.5", "-3").
std::string number_result();

// text_to_value of `text` for `type`; the accumulator's value as text: a string as it is, a
// number, date or real through their string conversions, an integer or indicator in decimal.
std::string value_text(const char* text, int type);
// The accumulator's value as such a text.
std::string accumulator_text();

// A program assembled from a source and loaded as the running program over in-memory files
// (its data area, windows and debug symbols), for the compiler's names and references.
class LoadedProgram {
 public:
  // Installs the files and the file pool (once per process) and reset_expressions.
  void start();
  // Assembles `source` into P.VRX and loads it; false with the assembler's or loader's
  // complaint in *why.
  bool load(const std::string& source, std::string* why);
  // Puts a file into the in-memory files (a database file, filelist.cfg).
  void put_file(const std::string& name, const std::string& bytes) { files_.put(name, bytes); }
  // Frees the program that load() loaded (an in-memory program a test installed instead is
  // only forgotten) and gives the files back.
  void stop();

 private:
  plat::FakeFiles files_;
  bool loaded_ = false;
};

}  // namespace qx::test
