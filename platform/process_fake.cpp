// The recording process table of the tests.
#include <cerrno>

#include "platform/process.h"

namespace qx::plat {

namespace {

// The one installed fake; plain function pointers carry no state.
FakeProcesses* fake = nullptr;

int fake_spawn_wait(const char* path, const std::vector<std::string>& argv, int quiet_stderr) {
  if (!fake) return -1;
  fake->calls.push_back({path ? path : "", argv, quiet_stderr, false});
  return fake->status;
}

int fake_exec(const char* path, const std::vector<std::string>& argv) {
  if (!fake) return -ENOENT;
  fake->calls.push_back({path ? path : "", argv, 0, true});
  return fake->exec_result;
}

const PROCESS_OPS_T fake_table = {fake_spawn_wait, fake_exec};

}  // namespace

FakeProcesses::FakeProcesses() = default;
FakeProcesses::~FakeProcesses() { uninstall(); }

void FakeProcesses::install() {
  fake = this;
  set_process_ops(&fake_table);
}

void FakeProcesses::uninstall() {
  if (fake != this) return;
  set_process_ops(nullptr);
  fake = nullptr;
}

}  // namespace qx::plat
