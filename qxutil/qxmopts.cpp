// The option parser: an option is exactly a dash and a letter; -C takes the next argument as
// a number read the way atol reads it, and only a value that reads as 0 may be -A.
#include "qxutil/qxmopts.h"

#include <cstdlib>
#include <cstring>

namespace qx {

MAINT_OPTIONS_T maint_options;

namespace {

constexpr size_t OPTION_TEXT_LIMIT = 256;

bool is_option(const char* arg, char letter) {
  return arg[0] == '-' && (arg[1] == letter || arg[1] == letter - 'A' + 'a') && arg[2] == 0;
}

std::string option_error(int argc, char** argv) {
  std::string text;
  for (int i = maint_options.first_arg; i <= maint_options.last_arg && i < argc; ++i) {
    text += argv[i];
    text += ' ';
  }
  if (text.size() > OPTION_TEXT_LIMIT) text.resize(OPTION_TEXT_LIMIT);
  return "TESSARIN FILE MAINTENANCE UTILITY\n\nError: Incorrect command line option: " + text + "\n";
}

}  // namespace

int parse_maint_options(int argc, char** argv, std::string* message) {
  maint_options = MAINT_OPTIONS_T{};
  bool seen_c = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    maint_options.first_arg = maint_options.last_arg = i;
    bool ok = false;
    if (is_option(arg, 'C') && seen_c && i + 1 < argc) {
      maint_options.last_arg = i + 1;  // a second -C is named with its value
    } else if (is_option(arg, 'C')) {
      seen_c = true;
      if (i + 1 < argc) {
        maint_options.last_arg = ++i;
        long value = std::atol(argv[i]);
        if (value >= 1 && value <= 250) {
          maint_options.convert_file = int(value);
          ok = true;
        } else if (value == 0 && is_option(argv[i], 'A')) {
          maint_options.convert_file = 0;
          ok = true;
        }
        maint_options.convert = ok;
      }
    } else if (is_option(arg, 'I') && !maint_options.in_place) {
      maint_options.in_place = ok = true;
    } else if (is_option(arg, 'Q') && !maint_options.quiet) {
      maint_options.quiet = ok = true;
    }
    if (!ok) {
      *message = option_error(argc, argv);
      return 1;
    }
  }
  return 0;
}

}  // namespace qx
