// The breakpoint: raised only while a tracer is attached (TracerPid in /proc/self/status),
// since an untraced SIGTRAP would end the program.
#include "platform/debugtrap.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qx::plat {

namespace {

bool debugger_attached() {
  FILE* f = std::fopen("/proc/self/status", "re");
  if (!f) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "TracerPid:", 10) == 0) traced = std::atoi(line + 10) != 0;
  std::fclose(f);
  return traced;
}

}  // namespace

void break_into_debugger() {
  if (debugger_attached()) std::raise(SIGTRAP);
}

}  // namespace qx::plat
