// QXMAINT's command line: -C with a file number 1..250 or -A, -I and -Q, each a separate
// argument of a dash and a letter in either case, each given once.
#pragma once
#include <string>

namespace qx {

struct MAINT_OPTIONS_T {
  bool convert = false;
  int convert_file = 0;  // 0: all files
  bool in_place = false;
  bool quiet = false;
  // The first and last argument of the option being parsed (for the error line).
  int first_arg = 0, last_arg = 0;
};
extern MAINT_OPTIONS_T maint_options;

// Parses argv[1..argc-1] into maint_options. Returns 0; 1 on a bad option, with the text of
// the error (the banner line and the error line naming the option's arguments) in *message.
int parse_maint_options(int argc, char** argv, std::string* message);

}  // namespace qx
