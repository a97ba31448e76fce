// The registry of work files and the exit handler that removes what is left of them.
#include "platform/workfile.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/exits.h"
#include "platform/files.h"

namespace qx::plat {

namespace {

constexpr int SLOTS = 16;
// Fixed buffers, so that the handler (which may run from a signal) only calls unlink.
char paths[SLOTS][PATH_MAX];
volatile int used[SLOTS];

void remove_work_files() {
  for (int i = 0; i < SLOTS; ++i)
    if (used[i]) {
      unlink(paths[i]);
      used[i] = 0;
    }
}

int slot_of(const std::string& path) {
  for (int i = 0; i < SLOTS; ++i)
    if (used[i] && path == paths[i]) return i;
  return -1;
}

}  // namespace

int keep_work_file(const char* name) {
  if (&file_ops() != &linux_file_ops()) return 0;
  std::string path;
  if (int rc = file_ops().resolve(name, &path); rc < 0) return rc;
  if (path.size() >= PATH_MAX) return -ENAMETOOLONG;
  if (slot_of(path) >= 0) return 0;
  for (int i = 0; i < SLOTS; ++i)
    if (!used[i]) {
      std::memcpy(paths[i], path.c_str(), path.size() + 1);
      used[i] = 1;
      add_exit_handler(remove_work_files);
      return 0;
    }
  return -ENOSPC;
}

void forget_work_file(const char* name) {
  std::string path;
  if (file_ops().resolve(name, &path) < 0) return;
  if (int i = slot_of(path); i >= 0) used[i] = 0;
}

}  // namespace qx::plat
