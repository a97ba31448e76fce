// Search and replace in an edit window against sed and GNU ed, in one run: a generated text of
// 10,000 lines is loaded into a WORD object of the real qxrun (24 by 80, not shown, overwrite
// mode), every "alpha" is replaced by "omega-beta" with message 97 until it answers 0, and the
// text is written by 141. The phases are timed by runs that stop after each one (a phase is the
// difference of two runs, so a short one may show as noise around 0), start-up on an empty
// file subtracted. Prints phase times, totals, ratios and whether the outputs agree.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/benchvrx.h"
#include "tools/vrx/vrxasm.h"

namespace {

using namespace qx::bench;

// 10,000 lines of lower-case words and single blanks, LF ends, no tabs: four in five lines of
// 0 to 79 characters, one in five of 81 to 200 (they wrap at 80 columns); "alpha" is about one
// word in 40. The last line is not empty.
std::string generated_text(int* alphas) {
  std::mt19937 rng(26);
  std::string text;
  *alphas = 0;
  for (int i = 0; i < 10000; ++i) {
    int target = rng() % 5 == 0 ? 81 + int(rng() % 120) : int(rng() % 80);
    if (i == 9999 && target == 0) target = 10;
    std::string line;
    while (int(line.size()) < target) {
      if (!line.empty()) line += ' ';
      if (rng() % 40 == 0) {
        line += "alpha";
        ++*alphas;
      } else {
        int n = 2 + int(rng() % 7);
        for (int k = 0; k < n; ++k) line += char('b' + rng() % 25);  // never an "a"
      }
    }
    text += line + "\n";
  }
  return text;
}

// The editing program: stops after `phases` of load (1), replace (2) and write (3).
bool write_program(const std::string& path, int phases) {
  std::string source =
      "program EDIT\nrevision 30\nobj.section 1\n"
      "obj.create [\"ED\", 4, 0, 0, 0]\nobj.end\n"
      "obj.send 3, [11, 24, 80]\n"
      "obj.send 3, [140, \"in.txt\"]\n";
  if (phases >= 2)
    source +=
        "obj.send 3, [76]\n"
        "@again:\nobj.sendr 3, [97, \"alpha\", \"omega-beta\", %200]\n"
        "ind 60 eq.i %200, 1\ngoto @again if 60\n";
  if (phases >= 3) source += "obj.send 3, [141, \"out.txt\"]\n";
  source += "stop\n";
  return assemble_program("bench_editrepl", source, path);
}

// Runs argv in `dir` with `input` on standard input (null: /dev/null) and standard output to
// /dev/null; the wall time, or -1 when it does not end with `code`.
double run(const std::string& dir, std::vector<std::string> argv, const std::vector<std::string>& env,
           const char* input, int code) {
  std::vector<char*> args, envp;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> e = env;
  for (std::string& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  int in[2];
  if (pipe(in) != 0) return -1;
  auto start = clock_type::now();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    FILE* null = std::freopen("/dev/null", "w", stdout);
    (void)null;
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  if (input) {
    ssize_t n = write(in[1], input, std::strlen(input));
    (void)n;
  }
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  double t = seconds_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != code) {
    std::fprintf(stderr, "bench_editrepl: %s ended with status %d\n", argv[0].c_str(), status);
    return -1;
  }
  return t;
}

double best_of_5(const std::string& dir, const std::vector<std::string>& argv,
                 const std::vector<std::string>& env, const char* input, int code,
                 const std::string& before = "", const std::string& text = "") {
  double best = -1;
  for (int i = 0; i < 5; ++i) {
    if (!before.empty() && !write_file(dir + "/" + before, text)) return -1;
    double t = run(dir, argv, env, input, code);
    if (t < 0) return -1;
    if (best < 0 || t < best) best = t;
  }
  return best;
}

std::string without_cr(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

int main() {
  std::string dir = make_scratch("bench_editrepl");
  if (dir.empty()) return 1;
  int alphas = 0;
  std::string text = generated_text(&alphas);
  std::vector<std::string> qx_env = {"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "QXPATH=" + dir,
                                     "PATH=/usr/bin:/bin"};
  std::vector<std::string> qxrun = {std::string(QX_BIN_DIR) + "/qxrun", "EDIT"};

  // QXRUN: start-up (every phase on an empty file), then load, load + replace, all three.
  double t[4] = {-1, -1, -1, -1};
  write_file(dir + "/in.txt", "");
  if (write_program(dir + "/EDIT.VRX", 3)) t[0] = best_of_5(dir, qxrun, qx_env, nullptr, 223);
  write_file(dir + "/in.txt", text);
  for (int phases = 1; phases <= 3; ++phases)
    if (write_program(dir + "/EDIT.VRX", phases)) t[phases] = best_of_5(dir, qxrun, qx_env, nullptr, 223);
  std::string qx_out = without_cr(read_file(dir + "/out.txt"));

  double sed = best_of_5(dir, {"/bin/sh", "-c", "sed 's/alpha/omega-beta/g' in.txt > sed.txt"},
                         {"PATH=/usr/bin:/bin"}, nullptr, 0);
  std::string sed_out = read_file(dir + "/sed.txt");
  double ed = best_of_5(dir, {"/bin/sh", "-c", "ed -s ed.txt"}, {"PATH=/usr/bin:/bin"},
                        ",s/alpha/omega-beta/g\nw\nq\n", 0, "ed.txt", text);
  std::string ed_out = read_file(dir + "/ed.txt");
  remove_scratch(dir, "bench_editrepl");
  for (double v : t)
    if (v < 0) return 1;
  if (sed <= 0 || ed <= 0) return 1;

  double load = t[1] - t[0], replace = t[2] - t[1], write = t[3] - t[2], total = t[3] - t[0];
  std::printf("Replace %d \"alpha\" by \"omega-beta\" in 10,000 lines (%zu bytes), best of 5\n",
              alphas, text.size());
  std::printf("  QXRUN edit window: load %.3f s, replace %.3f s, write %.3f s, total %.3f s"
              " (start-up %.3f s taken out)\n", load, replace, write, total, t[0]);
  std::printf("  sed:  %.3f s\n  ed:   %.3f s\n", sed, ed);
  std::printf("  ratio QXRUN / sed %.2f, QXRUN / ed %.2f\n", total / sed, total / ed);
  std::printf("  outputs without CR: QXRUN %s sed, sed %s ed\n", qx_out == sed_out ? "=" : "differs from",
              sed_out == ed_out ? "=" : "differs from");
  return 0;
}
