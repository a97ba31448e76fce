// The exit paths in child processes: a termination signal inside a critical section waits for
// its end and then ends the process by that signal with the exit handlers run; outside one it
// ends the process at once; a write past the file-size limit is a write error.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/exits.h"
#include "platform/files.h"
#include "tests/support/tempdir.h"

using namespace qx::plat;

namespace {

int report_fd = -1;

void say(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  (void)!write(report_fd, text, n);
}

void handler_says() { say("handler;"); }

struct CHILD_T {
  int status = 0;
  std::string said;
};

// Runs `body` in a child with the signal handling installed; what it said and how it ended.
CHILD_T in_child(void (*body)()) {
  int p[2];
  CHILD_T r;
  if (pipe(p) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    report_fd = p[1];
    install_signal_handling();
    add_exit_handler(handler_says);
    body();
    _exit(0);
  }
  close(p[1]);
  char buf[256];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) r.said.append(buf, size_t(n));
  close(p[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

}  // namespace

TEST(PlatExits, TerminationWaitsForTheOutermostSection) {
  struct Case {
    const char* what;
    void (*body)();
    int signal;  // 0: a normal exit
    const char* said;
  } cases[] = {
      {"SIGTERM inside nested sections",
       [] {
         critical_enter();
         critical_enter();
         raise(SIGTERM);
         say("still;");
         critical_leave();
         say("inner left;");
         critical_leave();
         say("never;");
       },
       SIGTERM, "still;inner left;handler;"},
      {"SIGHUP inside, then SIGTERM: the first one counts",
       [] {
         CRITICAL_GUARD_T guard;
         raise(SIGHUP);
         raise(SIGTERM);
         say(termination_pending() == SIGHUP ? "held;" : "lost;");
       },
       SIGHUP, "held;handler;"},
      {"SIGTERM outside every section",
       [] {
         raise(SIGTERM);
         say("never;");
       },
       SIGTERM, "handler;"},
      {"a section without a signal",
       [] {
         { CRITICAL_GUARD_T guard; }
         say(critical_depth() == 0 ? "done;" : "depth;");
         exit_process(0);
       },
       0, "done;handler;"},
  };
  for (const Case& c : cases) {
    CHILD_T r = in_child(c.body);
    if (c.signal) {
      EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == c.signal) << c.what << " " << r.status;
    } else {
      EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << c.what;
    }
    EXPECT_EQ(r.said, c.said) << c.what;
  }
}

TEST(PlatExits, AFileSizeLimitIsAWriteError) {
  static qx::test::TempDir t;
  static std::string name;
  name = t.file("big");
  CHILD_T r = in_child([] {
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    int h = file_ops().open(name.c_str(), OPEN_READ_WRITE | OPEN_CREATE, nullptr);
    char block[1024] = {};
    EXPECT_EQ(file_ops().write_at(h, block, sizeof block, 0), 1024);
    say(file_ops().write_at(h, block, sizeof block, 4096) == -EFBIG ? "EFBIG;" : "other;");
    file_ops().close(h);
  });
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status;
  EXPECT_EQ(r.said, "EFBIG;");
}
