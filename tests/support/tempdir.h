// A private temporary directory for one test, removed with everything in it when the test ends.
#pragma once
#include <string>

namespace qx::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;
  // Writes `bytes` into path()/name (creating or replacing it).
  void write(const std::string& name, const std::string& bytes) const;
  // The whole content of path()/name; empty when it does not exist.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace qx::test
