// Report output and field reading of the real qxrun against awk, in one run: a report of N
// lines (two numeric windows filled by 518, the page printed by 514) written to a file, and N
// lines of a comma-separated file read field by field (264) and counted, against awk printing
// the same bytes and awk -F, counting the same lines. The outputs are compared; lines per
// second and the ratios are printed. Usage: bench_report [N] (default 1000000).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/vrx/vrxasm.h"
#include "bench/benchvrx.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using qx::bench::seconds_since;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using qx::bench::write_file;

// Runs argv in `dir` with its standard output into `out` (empty: /dev/null) and waits; the
// seconds it took, or -1 when it could not run or failed (exit codes in `ok_codes`).
double timed_run(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& out,
                 std::vector<int> ok_codes) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string target = out.empty() ? "/dev/null" : out.string();
  posix_spawn_file_actions_addopen(&actions, 1, target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double t = seconds_since(start);
  if (!WIFEXITED(status)) return -1;
  for (int code : ok_codes)
    if (WEXITSTATUS(status) == code) return t;
  return -1;
}

bool assemble(const std::string& source, const fs::path& to) {
  return qx::bench::assemble_program("bench_report", source, to.string());
}

void report(const char* what, long n, double ours, double theirs, bool same) {
  std::printf("%-34s qxrun %10.0f lines/s   awk %10.0f lines/s   ratio %.2f%s\n", what,
              n / ours, n / theirs, theirs / ours, same ? "" : "   OUTPUTS DIFFER");
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  const char* awk = "/usr/bin/awk";
  fs::path dir = fs::temp_directory_path() / ("qxbench-report-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* f : {"termlist.cfg", "VORNERRS.DAT"})
    fs::copy_file(fs::path(QX_DEMO_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
  write_file(dir / "filelist.cfg", std::string(256 * 128, '\0'));
  setenv("HOME", dir.c_str(), 1);
  setenv("QXPATH", dir.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  std::string count = std::to_string(n);

  // The report: a page of one line with two numeric windows, printed n times.
  bool ok = assemble("program R\n"
                     "number N " + count + "\n"
                     "page L disk lines 1\n|Line ________ amount __________\ntext \"\\n\"\n"
                     "window A num 0\nwindow B num 2\nendpage\n"
                     "move.i $N, %201\n"
                     "cmd 512 \"lines.txt\"\n"
                     "@next:\n"
                     "inc %200, %201\n"
                     "goto @done if 122\n"
                     "cmd 518 %200, #A\n"
                     "cmd 518 %200, #B\n"
                     "cmd 514 *L\n"
                     "goto @next\n"
                     "@done:\n"
                     "stop\n",
                     dir / "R.VRX");
  // The fields: every line's three fields read, the lines counted.
  ok = ok && assemble("program F\n"
                      "string S 40\n"
                      "cmd 256 \"rows.csv\"\n"
                      "@next:\n"
                      "cmd 264 $S\n"
                      "goto @done if 125\n"
                      "cmd 264 $S\n"
                      "cmd 264 $S\n"
                      "inc %200, 0\n"
                      "cmd 260 $S\n"
                      "goto @next\n"
                      "@done:\n"
                      "cmd 257 \"count.txt\"\n"
                      "cmd 261 %200\n"
                      "stop\n",
                      dir / "F.VRX");
  if (!ok) return 1;
  std::string rows;
  for (long i = 1; i <= n; ++i) rows += "name" + std::to_string(i) + ",city" + std::to_string(i % 97) + "," + std::to_string(i * 7) + "\n";
  write_file(dir / "rows.csv", rows);

  std::string qxrun = std::string(QX_BIN_DIR) + "/qxrun";
  double ours = timed_run({qxrun, "R"}, dir, "", {223});
  double theirs = timed_run({awk, "BEGIN { for (i = 1; i <= " + count +
                                      "; i++) printf \"Line %8d amount %10.2f\\r\\n\", i, i }"},
                            dir, dir / "awk-lines.txt", {0});
  bool same = slurp(dir / "lines.txt") == slurp(dir / "awk-lines.txt");
  if (ours > 0 && theirs > 0) report("report lines (518 x 2, 514)", n, ours, theirs, same);
  else std::printf("report lines: a run failed\n");

  ours = timed_run({qxrun, "F"}, dir, "", {223});
  theirs = timed_run({awk, "-F,", "{ n++ } END { printf \"%d\\r\\n\", n }", "rows.csv"}, dir,
                     dir / "awk-count.txt", {0});
  std::string counted = slurp(dir / "count.txt");
  same = counted == slurp(dir / "awk-count.txt") && counted == count + "\r\n";
  if (ours > 0 && theirs > 0) report("comma-separated fields (264 x 3)", n, ours, theirs, same);
  else std::printf("comma-separated fields: a run failed\n");
  fs::remove_all(dir);
  return 0;
}
