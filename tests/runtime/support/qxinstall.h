// An installation for runs of the real qxrun: a directory with the demo's terminal list (the
// PC console at 80 x 25) and error texts, a filelist.cfg, programs assembled from sources,
// and a private mailbox directory; runs without a terminal with their output and exit code.
#pragma once
#include <string>
#include <vector>

#include "tests/support/ptyharness.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

namespace qx::test {

class QxrunInstallation {
 public:
  QxrunInstallation();

  const std::string& dir() const { return dir_.path(); }
  const TempDir& files() const { return dir_; }
  // The private per-user directory of the runs (XDG_RUNTIME_DIR); the mailbox is in its "qx".
  const std::string& runtime_dir() const { return runtime_.path(); }

  // Copies a file of the demo installation (its database files, its filelist.cfg) here.
  void copy_demo_file(const std::string& name) const;

  // Assembles `source` into <name>.VRX; false (with a test failure) when it does not assemble.
  bool add_program(const std::string& name, const std::string& source, bool unchecked = false);

  // Runs qxrun with `args` in the installation (HOME and QXPATH there, the private mailbox,
  // `env` added), killed after 60 seconds; `stack_limit` > 0 bounds its main stack.
  PROGRAM_RUN_T run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                    long stack_limit = 0) const;

  // The five mailbox words, sign-extended; empty when none is stored.
  std::vector<int> mailbox() const;
  // Mailbox words 1 and 2: variables 125 and 126 as the last program left them; {-999, -999}
  // when no mailbox is stored.
  std::vector<int> words() const;
  // Stores a valid mailbox (the mark of the first run) with words 1 to 3.
  void set_mailbox(int word1, int word2, int exit_value) const;

  // The environment of the runs (for a run in a terminal).
  std::vector<std::string> environment(const std::vector<std::string>& env = {}) const;

  // Starts qxrun with `args` in the installation on the pseudo-terminal `pty`.
  bool start_in(PtyProgram& pty, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) const;

 private:
  TempDir dir_, runtime_;
};

// The text of a run's output with the terminal's control sequences removed.
std::string plain_text(const std::string& output);

}  // namespace qx::test
