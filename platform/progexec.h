// Starting another of the system's own programs (a hand-over such as QXSORT's to QXRUN): the
// program is looked up in the running executable's directory, then along PATH, never in the
// current directory, and run with an argument vector, never through a shell.
#pragma once
#include <string>
#include <vector>

namespace qx::plat {

// The path of program `name` (a bare file name): the running executable's directory first,
// then every absolute directory of PATH in its order (empty and relative entries, which would
// name the current directory, are skipped). 0 and *path on success, -ENOENT when no
// executable of that name is found, -EINVAL for a name with a directory in it.
int find_system_program(const char* name, std::string* path);

// Replaces the process by program `name` (found as above) with argv[0] = name and `args`
// after it, in the current environment. Descriptors opened by the system close on the exec.
// Returns only on failure: -errno (the process goes on).
// REQUIRES: the console was given back and what must survive (the mailbox) is written.
int exec_system_program(const char* name, const std::vector<std::string>& args);

}  // namespace qx::plat
