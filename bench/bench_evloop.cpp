// The event loop against ncurses, in one run, both on a pseudo-terminal: 10^5 keys typed into
// QXRUN reach a counting method of the focus object past 50 key bindings on each of five
// nested objects, and the same keys reach an ncurses program (keypad, getch, a switch) that
// counts them. Then both sit idle for 10 seconds, QXRUN with a one-second repeat timer and
// ncurses with a one-second getch time-out, each counting the seconds on the screen. Prints
// keys per second, processor seconds while idle, and the ratios.
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchvrx.h"
#include "tools/vrx/vrxasm.h"

namespace {

using namespace qx::bench;

constexpr int KEYS = 100000;
constexpr int NESTED_OBJECTS = 5;
constexpr int BINDINGS_PER_OBJECT = 50;
constexpr int IDLE_SECONDS = 10;

// The processor seconds (user and system) a process has used so far.
double cpu_seconds(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) ticks += std::stol(f);
  return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// A program on a pseudo-terminal of 25 x 80: keys in, output collected.
struct PTY_RUN_T {
  pid_t pid = -1;
  int master = -1;
  std::string output;

  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& dir) {
    struct winsize ws = {25, 80, 0, 0};
    pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      std::vector<char*> args, envp;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return true;
  }
  // Reads what is there, waiting at most `ms` for something; false once the program's side
  // is closed.
  bool pump(int ms) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[65536];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, size_t(n));
    return true;
  }
  bool wait_for(const std::string& text, int timeout_ms) {
    auto start = clock_type::now();
    while (output.find(text) == std::string::npos) {
      if (seconds_since(start) * 1000 > timeout_ms || !pump(50)) return output.find(text) != std::string::npos;
    }
    return true;
  }
  // Types `bytes`, draining the output meanwhile so that neither side blocks.
  void type(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      ssize_t n = write(master, bytes.data() + at, std::min<size_t>(bytes.size() - at, 1024));
      if (n > 0) at += size_t(n);
      pump(n > 0 ? 0 : 5);
    }
  }
  int finish(int timeout_ms) {
    auto start = clock_type::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (seconds_since(start) * 1000 > timeout_ms) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      pump(20);
    }
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// ---- the ncurses peer: this program run again with an argument ----

int curses_counter(bool idle) {
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  long keys = 0, seconds = 0;
  mvprintw(0, 0, "ready");
  refresh();
  if (idle) timeout(1000);
  for (bool done = false; !done;) {
    int c = getch();
    switch (c) {
      case ERR:
        mvprintw(1, 0, "seconds %ld", ++seconds);
        refresh();
        break;
      case 'a': ++keys; break;
      case 'q': done = true; break;
      case KEY_UP: case KEY_DOWN: case KEY_LEFT: case KEY_RIGHT: break;
      default: break;
    }
  }
  mvprintw(2, 0, "count %ld", keys);
  refresh();
  endwin();
  std::printf("count %ld\n", keys);
  return 0;
}

// ---- QXRUN's program ----

// Five nested objects, each with 50 bindings for keys nobody types; the innermost holds the
// focus and counts the keys that reach it as message 55; the DESKTOP's q ends the loop; a
// repeat timer of one second counts seconds on the page while idle.
std::string qxrun_source(bool idle) {
  std::string s =
      "program BENCH\n"
      "number BIG 99999999\n"
      "page MAIN origin 0 0\n|ready Count: ______ Seconds: ____\n"
      "window CNT num 0\nwindow SEC num 0\nendpage\n"
      "page.show *MAIN\n"
      "move.i $BIG, %212\n"
      "obj.section 1\n"
      "obj.class %220, [2, 0, 0]\n"
      "obj.method @keys_end, [55, %220]\n"
      "inc %210, %212\n"
      "@keys_end:\nobj.return 0\n"
      "obj.method @timer_end, [600, %220]\n"
      "inc %211, %212\nmove %211, #SEC\n"
      "@timer_end:\nobj.return 0\n"
      "obj.key 45, [113]\n";
  for (int level = 0; level < NESTED_OBJECTS; ++level) {
    s += "obj.create [\".N" + std::to_string(level) + "\", %220, 0, 0, 0]\n";
    for (int b = 0; b < BINDINGS_PER_OBJECT; ++b)
      s += "obj.key 700, [" + std::to_string(2000 + level * BINDINGS_PER_OBJECT + b) + "]\n";
  }
  for (int level = 0; level < NESTED_OBJECTS; ++level) s += "obj.end\n";
  int innermost = 3 + NESTED_OBJECTS - 1;
  s += "obj.send " + std::to_string(innermost) + ", [117]\n";
  if (idle) s += "obj.timer %217, [2, " + std::to_string(innermost) + ", 600, 100]\n";
  s += "obj.run\n"
       "move %210, #CNT\n"
       "page.show *MAIN\n"
       "stop\n";
  return s;
}

struct SIDE_T {
  double seconds = -1;  // the keys' time
  double idle_cpu = -1;
  bool counted = false;
};

std::vector<std::string> environment(const std::string& dir) {
  return {"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "QXPATH=" + dir, "PATH=/usr/bin:/bin",
          "TERM=xterm"};
}

// Types the keys and q; the time until the program has ended.
double time_keys(PTY_RUN_T& run) {
  std::string keys(KEYS, 'a');
  auto start = clock_type::now();
  run.type(keys + "q");
  run.finish(600000);
  return seconds_since(start);
}

// Leaves the program idle for IDLE_SECONDS after `ready`; its processor seconds meanwhile.
double idle_cpu(PTY_RUN_T& run) {
  double before = cpu_seconds(run.pid);
  auto start = clock_type::now();
  while (seconds_since(start) < IDLE_SECONDS) run.pump(200);
  double used = cpu_seconds(run.pid) - before;
  run.type("q");
  run.finish(30000);
  return used;
}

SIDE_T measure_qxrun(const std::string& dir) {
  SIDE_T side;
  std::string qxrun = std::string(QX_BIN_DIR) + "/qxrun";
  for (bool idle : {false, true}) {
    if (!assemble_program("bench_evloop", qxrun_source(idle), dir + "/BENCH.VRX")) return side;
    PTY_RUN_T run;
    if (!run.start({qxrun, "BENCH"}, environment(dir), dir) || !run.wait_for("ready", 20000))
      return side;
    if (idle) {
      side.idle_cpu = idle_cpu(run);
    } else {
      side.seconds = time_keys(run);
      side.counted = run.output.find(std::to_string(KEYS)) != std::string::npos;
    }
  }
  return side;
}

SIDE_T measure_curses(const std::string& self) {
  SIDE_T side;
  for (bool idle : {false, true}) {
    PTY_RUN_T run;
    std::vector<std::string> env = {"TERM=xterm", "PATH=/usr/bin:/bin"};
    if (!run.start({self, idle ? "--curses-idle" : "--curses"}, env, "/") ||
        !run.wait_for("ready", 20000))
      return side;
    if (idle) {
      side.idle_cpu = idle_cpu(run);
    } else {
      side.seconds = time_keys(run);
      side.counted = run.output.find("count " + std::to_string(KEYS)) != std::string::npos;
    }
  }
  return side;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--curses") == 0) return curses_counter(false);
  if (argc > 1 && std::strcmp(argv[1], "--curses-idle") == 0) return curses_counter(true);
  std::string dir = make_scratch("bench_evloop");
  if (dir.empty()) return 1;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;

  SIDE_T qx = measure_qxrun(dir);
  SIDE_T nc = measure_curses(self);
  remove_scratch(dir, "bench_evloop");
  if (qx.seconds <= 0 || nc.seconds <= 0) {
    std::fprintf(stderr, "bench_evloop: a run failed\n");
    return 1;
  }
  double qx_rate = KEYS / qx.seconds, nc_rate = KEYS / nc.seconds;
  std::printf("Event loop, %d keys through a pseudo-terminal (QXRUN: %d bindings on each of %d "
              "nested objects before the counting method)\n",
              KEYS, BINDINGS_PER_OBJECT, NESTED_OBJECTS);
  std::printf("  %-10s %10s %12s %8s %26s\n", "", "seconds", "keys/s", "counted",
              "CPU s idle 10 s, 1-s timer");
  std::printf("  %-10s %10.3f %12.0f %8s %26.3f\n", "QXRUN", qx.seconds, qx_rate,
              qx.counted ? "yes" : "no", qx.idle_cpu);
  std::printf("  %-10s %10.3f %12.0f %8s %26.3f\n", "ncurses", nc.seconds, nc_rate,
              nc.counted ? "yes" : "no", nc.idle_cpu);
  double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
  if (nc.idle_cpu >= tick)
    std::printf("  ratio QXRUN / ncurses: keys/s %.2f, idle CPU %.2f\n", qx_rate / nc_rate,
                qx.idle_cpu / nc.idle_cpu);
  else
    std::printf("  ratio QXRUN / ncurses: keys/s %.2f, idle CPU: both below the clock's %.3f s\n",
                qx_rate / nc_rate, tick);
  return 0;
}
