// The look-up of the system's own programs and the exec of one with an argument vector.
#include "platform/progexec.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/envtab.h"
#include "platform/plat.h"

namespace qx::plat {

namespace {

// Finds a program by its bare name and replaces the process with it. exec_system_program takes its
// path from find_system_program and goes no further when that look-up fails. The look-up writes
// *path only when it returns 0.
bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace

int find_system_program(const char* name, std::string* path) {
  // A slash would let the name lead out of the directories searched.
  if (!name || !*name || std::strchr(name, '/')) return -EINVAL;
  std::string dir;
  if (executable_directory(&dir) == 0) {
    std::string candidate = dir + "/" + name;
    if (executable(candidate)) {
      *path = candidate;
      return 0;
    }
  }
  const char* list = get_env("PATH");
  if (!list) return -ENOENT;
  std::string entries(list);
  size_t start = 0;
  while (start <= entries.size()) {
    size_t end = entries.find(':', start);
    if (end == std::string::npos) end = entries.size();
    std::string d = entries.substr(start, end - start);
    // After the last entry start becomes size() + 1, which ends the loop.
    start = end + 1;
    if (d.empty() || d[0] != '/') continue;
    std::string candidate = d + "/" + name;
    if (executable(candidate)) {
      *path = candidate;
      return 0;
    }
  }
  return -ENOENT;
}

int exec_system_program(const char* name, const std::vector<std::string>& args) {
  std::string path;
  if (int rc = find_system_program(name, &path); rc < 0) return rc;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(name));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A successful execv discards the stdio buffers with the old process image, so pending output
  // has to be written now.
  std::fflush(nullptr);
  execv(path.c_str(), argv.data());
  return -errno;
}

}  // namespace qx::plat
