// The environment seam: every read of an environment variable goes through this table, the
// process environment on Linux; tests install a fake that answers from a map they fill.
#pragma once
#include <map>
#include <string>

namespace qx::plat {

struct ENV_OPS_T {
  // The value of `name`, or null when it is not set. The text stays valid until the
  // environment changes (for the fake: until that entry is set again or removed).
  const char* (*get)(const char* name);
};

const ENV_OPS_T& env_ops();
// Installs `ops`; null puts the Linux table back. Tests only.
void set_env_ops(const ENV_OPS_T* ops);

// The value of `name` through the table in use, or null.
inline const char* get_env(const char* name) { return env_ops().get(name); }

// An environment for tests: only the variables set here exist while it is installed.
class FakeEnvironment {
 public:
  FakeEnvironment();
  ~FakeEnvironment();
  FakeEnvironment(const FakeEnvironment&) = delete;
  FakeEnvironment& operator=(const FakeEnvironment&) = delete;
  void install();
  void uninstall();
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace qx::plat
