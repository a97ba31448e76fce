// The qxrun installation of the end-to-end tests and the reading of its mailbox.
#include "tests/runtime/support/qxinstall.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "lib/dmdsetup.h"
#include "tools/vrx/vrxasm.h"

namespace qx::test {

namespace {

// Sets up a directory in which the real qxrun can run, starts it there and exchanges values with
// it through the mailbox file. The constructor and add_program fill the directory; run and
// start_in then launch qxrun with the same environment, one with its output captured and the other
// on a pseudo-terminal. A run leaves its mailbox under the private runtime directory, where
// mailbox() finds it by elimination, as its name is not known here. A demo file that cannot be
// opened reads as empty, so its copy is an empty file.
std::string demo_file(const std::string& name) {
  const char* build = std::getenv("QX_BUILD");
  std::string path = std::string(build ? build : ".") + "/qxdemo/" + name;
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string bytes;
  if (!f) return bytes;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

const uint16_t mailbox_mark = uint16_t(RUN_MARK & 0xFFFF);

// The private directory also holds the pictures of the graphics screen (graphics-*.png).
bool is_mailbox_file(const char* name) {
  // Names starting with a dot include the "." and ".." entries of every directory. Searching
  // backwards from position 0 can match only at the start, so this is a prefix test.
  return name[0] != '.' && std::string(name).rfind("graphics-", 0) != 0;
}

}  // namespace

QxrunInstallation::QxrunInstallation() {
  // The XDG convention wants the runtime directory accessible to its owner alone.
  chmod(runtime_.path().c_str(), 0700);
  for (const char* name : {"termlist.cfg", "VORNERRS.DAT", "QXERR001.DAT", "QXERR002.DAT"})
    dir_.write(name, demo_file(name));
  dir_.write("filelist.cfg", std::string(256 * 128, '\0'));
}

void QxrunInstallation::copy_demo_file(const std::string& name) const { dir_.write(name, demo_file(name)); }

bool QxrunInstallation::add_program(const std::string& name, const std::string& source,
                                    bool unchecked) {
  std::vector<uint8_t> file;
  std::string errors;
  if (!vrx::assemble(source, file, errors, unchecked)) {
    // ADD_FAILURE does not end the test, so a caller that cannot go on without the program must
    // check the result.
    ADD_FAILURE() << name << ": " << errors;
    return false;
  }
  dir_.write(name + ".VRX", std::string(file.begin(), file.end()));
  return true;
}

std::vector<std::string> QxrunInstallation::environment(const std::vector<std::string>& env) const {
  std::vector<std::string> e = {"HOME=" + dir(), "XDG_RUNTIME_DIR=" + runtime_.path(),
                                "QXPATH=" + dir(), "PATH=/usr/bin:/bin"};
  // Entries are appended without removing duplicates: passing another HOME leaves both in the
  // list.
  e.insert(e.end(), env.begin(), env.end());
  return e;
}

PROGRAM_RUN_T QxrunInstallation::run(const std::vector<std::string>& args,
                                     const std::vector<std::string>& env, long stack_limit) const {
  RUN_OPTIONS_T options;
  options.stack_limit = stack_limit;
  options.replace_environment = true;
  options.environment = environment(env);
  options.timeout_ms = 60000;
  std::vector<std::string> argv = {program_path("qxrun")};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, dir(), options);
}

bool QxrunInstallation::start_in(PtyProgram& pty, const std::vector<std::string>& args,
                                 const std::vector<std::string>& env) const {
  std::vector<std::string> argv = {program_path("qxrun")};
  argv.insert(argv.end(), args.begin(), args.end());
  return pty.start(argv, environment(env), dir());
}

std::vector<int> QxrunInstallation::mailbox() const {
  std::vector<int> words;
  std::string folder = runtime_.path() + "/qx";
  DIR* d = opendir(folder.c_str());
  if (!d) return words;
  std::string name;
  // The last match wins and readdir promises no order, so the folder should hold a single mailbox
  // file.
  while (dirent* e = readdir(d))
    if (is_mailbox_file(e->d_name)) name = e->d_name;
  closedir(d);
  if (name.empty()) return words;
  FILE* f = std::fopen((folder + "/" + name).c_str(), "rb");
  unsigned char b[10];
  size_t n = f ? std::fread(b, 1, 10, f) : 0;
  if (f) std::fclose(f);
  // Words are stored low byte first, and the cast restores the sign: FE FF becomes 0xFFFE, which
  // is -2. An odd last byte is dropped, so 7 bytes give 3 words.
  for (size_t i = 0; i + 1 < n; i += 2) words.push_back(int16_t(b[i] | (b[i + 1] << 8)));
  return words;
}

std::vector<int> QxrunInstallation::words() const {
  std::vector<int> w = mailbox();
  // A mailbox of fewer than five words counts as none; the mark and its complement are not checked
  // here.
  if (w.size() != 5) return {-999, -999};
  return {w[1], w[2]};
}

void QxrunInstallation::set_mailbox(int word1, int word2, int exit_value) const {
  // A first run makes the file (its name belongs to the platform); then it is rewritten.
  if (mailbox().empty()) run({"-"}, {"QXMENU=NONE_AT_ALL"});
  std::string folder = runtime_.path() + "/qx";
  DIR* d = opendir(folder.c_str());
  std::string name;
  while (dirent* e = d ? readdir(d) : nullptr)
    if (is_mailbox_file(e->d_name)) name = e->d_name;
  if (d) closedir(d);
  // The last word is the complement of the first, as 0xEDCB is of 0x1234. The cast cuts the result
  // of ~, which is computed as an int, back to 16 bits.
  int w[5] = {mailbox_mark, word1, word2, exit_value, uint16_t(~mailbox_mark)};
  unsigned char b[10];
  // Same byte order as mailbox() reads, so -2 is written as FE FF and comes back as -2; higher
  // bits are lost.
  for (int i = 0; i < 5; ++i) b[2 * i] = uint8_t(w[i]), b[2 * i + 1] = uint8_t(w[i] >> 8);
  FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
  if (f) {
    std::fwrite(b, 1, 10, f);
    std::fclose(f);
  }
}

std::string plain_text(const std::string& output) {
  std::string s;
  for (size_t i = 0; i < output.size(); ++i) {
    char c = output[i];
    // Skips from ESC [ to the final byte, which lies between '@' and '~'. The inner loop stops on
    // that byte and the outer increment steps over it, so ESC [1;5HX leaves "X". An unfinished
    // sequence swallows the rest of the text.
    if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
      i += 2;
      while (i < output.size() && !(output[i] >= '@' && output[i] <= '~')) ++i;
      continue;
    }
    // Dropping the carriage return lets terminal lines ending in CR LF compare as plain newlines.
    if (c == '\a' || c == '\r') continue;
    s.push_back(c);
  }
  return s;
}

}  // namespace qx::test
