// The expression tests' set-up and readers.
#include "tests/runtime/support/exprfix.h"

#include <cstring>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/realfmt.h"
#include "lib/seqdev.h"
#include "runtime/convert.h"
#include "runtime/evalstk.h"
#include "runtime/expparse.h"
#include "runtime/expr.h"
#include "runtime/exprmach.h"
#include "runtime/interp.h"
#include "runtime/loadprog.h"
#include "runtime/numconst.h"
#include "tools/vrx/vrxasm.h"

namespace qx::test {

// Puts the expression machine into a known state, runs expression code on it and turns what the
// code leaves in the accumulator into text a test can compare. All of it works on the
// interpreter's global state, so reset_expressions has to run before run_code or value_text.
// LoadedProgram takes the longer way: source is assembled, stored as P.VRX in the in-memory files
// and read by the real loader, in the order start, load, stop.
void reset_expressions() {
  reset_interpreter();
  // This has to follow reset_interpreter, which empties runtime_hooks.
  install_expression_hooks();
  init_eval_stack();
  evalstk.top = evalstk.entry_top = 0;
  evalstk.string_depth = 0;
  evalstk.aborted = 0;
  machine = MACHINE_T{};
  in_expression = 0;
  message_argument = 0;
  message_argument_copy = nullptr;
  select_operator_set(30);
}

int run_code(MEMORY_PROGRAM_T& program, const vrx::Expr& e) {
  // The offset is taken before the code is appended, because it is where the code will begin; a
  // pointer would not survive the insert, which may move the bytes.
  size_t at = program.data.size();
  std::vector<uint8_t> bytes = e.bytes();
  program.data.insert(program.data.end(), bytes.begin(), bytes.end());
  program.install();
  eval_expression(prog.data + at);
  return acc.type;
}

PACKED_T packed(const char* text) {
  PACKED_T p;
  number_from_text(text, p.b);
  return p;
}

std::string number_result() {
  char b[NUMBER_TEXT_SIZE + 1];
  return number_value_text(acc.number, b);
}

std::string accumulator_text() {
  switch (acc.type) {
    // The length is passed explicitly, so zero bytes inside the string are kept.
    case VT_STRING: return std::string(valstr, valstr_length);
    case VT_NUMBER: return number_result();
    case VT_DATE: {
      char b[DATE_TEXT_SIZE];
      return date_to_text(acc.number, b, sizeof b);
    }
    case VT_REAL: {
      char b[REAL_GENERAL_TEXT_SIZE];
      return real_to_general_text(acc.real, b);
    }
    default: return std::to_string(acc.integer);
  }
}

std::string value_text(const char* text, int type) {
  text_to_value(text, type);
  return accumulator_text();
}

void LoadedProgram::start() {
  files_.install();
  reset_expressions();
  static bool once = [] {
    file_pool_init();
    register_standard_devices();
    return true;
  }();
  (void)once;
  startup_search_path();
}

bool LoadedProgram::load(const std::string& source, std::string* why) {
  std::vector<uint8_t> out;
  std::string errors;
  if (!vrx::assemble(source, out, errors)) {
    *why = errors;
    return false;
  }
  files_.put("P.VRX", std::string(out.begin(), out.end()));
  // The whole buffer is cleared so that no word of an earlier command line is left behind the "P".
  std::memset(command_line, 0, COMMAND_LINE_SIZE);
  std::strcpy(command_line, "P");
  load_program();
  // Set before the error check, so that stop() also frees what a failed load left behind.
  loaded_ = true;
  if (error_pending()) {
    *why = "load: error " + std::to_string(err_state.number);
    return false;
  }
  return true;
}

void LoadedProgram::stop() {
  if (loaded_) free_program();
  loaded_ = false;
  close_program_file();
  clear_error();
  files_.uninstall();
  // An in-memory program's pointers lead into vectors the test owns, so they are dropped here
  // without being freed.
  prog = PROGRAM_T{};
}

}  // namespace qx::test
