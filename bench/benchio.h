// What the benchmarks share: the time since a start, whole-file reads and writes, and the
// removal of a scratch directory afterwards.
#pragma once
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace qx::bench {

using clock_type = std::chrono::steady_clock;

inline double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

inline bool write_file(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

inline std::string read_file(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// Removes the scratch directory and everything in it; says so when something stays behind.
inline void remove_scratch(const std::string& dir, const char* bench) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (ec) std::fprintf(stderr, "%s: %s left behind\n", bench, dir.c_str());
}

}  // namespace qx::bench
