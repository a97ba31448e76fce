// A stand-in for QXSORT in the maintenance tests over the fake file system: the program
// search finds a qxsort along PATH, and its start is recorded instead of run: the arguments
// kept, the list it was given read, the log it is to write written, `sort_status` answered.
#pragma once
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/tempdir.h"

namespace qx::test {

inline plat::FakeFiles* sort_files = nullptr;
inline std::vector<std::string> sort_argv;
inline std::string sort_log_text, sort_list;
inline int sort_status = 0;

inline int recording_sort_start(const char*, const std::vector<std::string>& argv, int) {
  sort_argv = argv;
  sort_files->get(argv[6], &sort_list);
  sort_files->put(argv[4], sort_log_text);
  return sort_status;
}

class SortStandIn {
 public:
  void install(plat::FakeFiles* fake) {
    sort_files = fake;
    sort_argv.clear();
    sort_log_text.clear();
    sort_list.clear();
    sort_status = 0;
    ops.spawn_wait = recording_sort_start;
    ops.replace_with = plat::linux_process_ops().replace_with;
    plat::set_process_ops(&ops);
    bin.write("qxsort", "#!/bin/sh\n");
    chmod(bin.file("qxsort").c_str(), 0755);
    const char* p = std::getenv("PATH");
    saved_path = p ? p : "";
    setenv("PATH", bin.path().c_str(), 1);
  }
  void uninstall() {
    setenv("PATH", saved_path.c_str(), 1);
    plat::set_process_ops(nullptr);
  }

 private:
  plat::PROCESS_OPS_T ops{};
  TempDir bin;
  std::string saved_path;
};

}  // namespace qx::test
