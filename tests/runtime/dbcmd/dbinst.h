// An installation for runs of qxrun with the demo's database and a result file: each step of
// a program under test records its number, indicator 126, the error it trapped, a number and
// two texts as one record of RESULT (file 9), which the test reads back from RESULT.DAT.
#pragma once
#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {

struct ROW_T {
  long row = 0, ind = 0, err = 0, num = 0, num2 = 0, num3 = 0;
  std::string text, text2;  // the A fields' bytes, trailing blanks removed
};

// The result fields a step's lines may store into.
inline const char* const R_NUM = "field.n(9,4)";
inline const char* const R_NUM2 = "field.n(9,5)";
inline const char* const R_NUM3 = "field.n(9,6)";
inline const char* const R_TEXT = "field.s(9,7)";    // 40 characters
inline const char* const R_TEXT2 = "field.s(9,8)";   // 60 characters

// A program whose steps write result rows. Each step clears the error field, stores its
// number, runs its lines, stores indicator 126 and then its `after` lines, and saves the row.
class ResultProgram {
 public:
  // The program opens files 1 to 3 of the demo and the result file; errors are trapped.
  explicit ResultProgram(const std::string& prologue = "");
  void step(const std::string& lines, const std::string& after = "");
  // Lines without a row.
  void add(const std::string& lines) { text_ += lines + "\n"; }
  std::string source() const;
  int rows() const { return row_; }

 private:
  std::string text_;
  int row_ = 0;
};

class DbInstallation : public QxrunInstallation {
 public:
  // The demo's filelist.cfg and database files, and RESULT as file 9.
  DbInstallation();
  // qxdbtool with `args` in the installation; its output (standard error joined).
  PROGRAM_RUN_T tool(const std::vector<std::string>& args) const;
  // Assembles and runs the program (as P.VRX).
  PROGRAM_RUN_T run_program(const std::string& source, const std::vector<std::string>& env = {});
  // The result rows written so far.
  std::vector<ROW_T> results() const;
};

// The text of a definition listing in the newer layout: fields as "No. Name Type Length
// Offset [Index] [Relation]" lines and index lines as the listing writes them.
std::string definition_listing(int number, const std::string& name, int record_length,
                               const std::vector<std::string>& fields,
                               const std::vector<std::string>& indexes);

}  // namespace qx::test
