// The Linux environment table (getenv) and the fake environment of the tests.
#include "platform/envtab.h"

#include <cstdlib>

namespace qx::plat {

namespace {

const char* linux_get(const char* name) { return name ? std::getenv(name) : nullptr; }

const ENV_OPS_T linux_env = {linux_get};
const ENV_OPS_T* current_env = &linux_env;

// The one installed fake; plain function pointers carry no state.
const std::map<std::string, std::string>* fake_values = nullptr;

const char* fake_get(const char* name) {
  if (!fake_values || !name) return nullptr;
  auto it = fake_values->find(name);
  return it == fake_values->end() ? nullptr : it->second.c_str();
}

const ENV_OPS_T fake_env = {fake_get};

}  // namespace

const ENV_OPS_T& env_ops() { return *current_env; }
void set_env_ops(const ENV_OPS_T* ops) { current_env = ops ? ops : &linux_env; }

FakeEnvironment::FakeEnvironment() = default;
FakeEnvironment::~FakeEnvironment() { uninstall(); }

void FakeEnvironment::install() {
  fake_values = &values_;
  set_env_ops(&fake_env);
}

void FakeEnvironment::uninstall() {
  if (fake_values != &values_) return;
  set_env_ops(nullptr);
  fake_values = nullptr;
}

void FakeEnvironment::set(const std::string& name, const std::string& value) { values_[name] = value; }
void FakeEnvironment::unset(const std::string& name) { values_.erase(name); }

}  // namespace qx::plat
