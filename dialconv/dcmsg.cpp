// DIALCONV's console output and the error report of failed file operations.
#include "dialconv/dcmsg.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialconv/dialconv.h"

namespace qx::dc {

namespace {

// 0 none, > 0 an errno value, -1 a transfer that ended early.
int remembered_error = 0;

}  // namespace

void say(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stdout, format, ap);
  va_end(ap);
}

void verbose(const char* format, ...) {
  if (!verbose_flag) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stdout, format, ap);
  va_end(ap);
}

void note_system_error(int64_t rc, bool writing) {
  remembered_error = rc < 0 ? int(-rc) : writing ? ENOSPC : -1;
}

void report_error(const char* text) {
  std::string line = text ? text : "";
  while (!line.empty() && line.back() == '\n') line.pop_back();
  if (remembered_error > 0) {
    line += ": ";
    line += std::strerror(remembered_error);
  } else if (remembered_error < 0) {
    line += ": Unexpected end of file";
  }
  remembered_error = 0;
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line.c_str());
}

int read_answer() {
  std::fflush(stdout);
  return std::getchar();
}

}  // namespace qx::dc
