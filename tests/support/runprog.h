// Running a built program from a test without a terminal: in a directory, with a text on its
// standard input, its standard output and error captured, and its exit code.
#pragma once
#include <string>
#include <vector>

namespace qx::test {

struct PROGRAM_RUN_T {
  int code = -1;    // exit code; -1 when the program did not end by itself
  std::string out;  // standard output (with standard error too when merged)
  std::string err;
};

struct RUN_OPTIONS_T {
  std::string input;                // standard input (empty: nothing, as from /dev/null)
  bool replace_environment = false; // true: the program sees only `environment`
  std::vector<std::string> environment;  // "NAME=value" entries (added unless replacing)
  long file_size_limit = -1;        // bytes the program may write into a file (-1: no limit)
  long stack_limit = 0;             // > 0: bytes of the program's main stack
  bool merge_error = false;         // standard error into `out`
  int timeout_ms = 0;               // > 0: the program is killed after this long (code -1)
};

// Runs argv[0] (a path) with its arguments in `dir`. Output comes through pipes, which a file
// size limit does not touch.
PROGRAM_RUN_T run_program(const std::vector<std::string>& argv, const std::string& dir,
                          const RUN_OPTIONS_T& options = {});

// The path of program `name` in the build's program folder (QX_BIN).
std::string program_path(const std::string& name);

}  // namespace qx::test
