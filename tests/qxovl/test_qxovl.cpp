// QXOVL run on small files made here and on a copy of a program that carries the markers:
// messages, exit codes and the bytes of the patched file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tests/support/runprog.h"

using qx::test::TempDir;


namespace {

struct Outcome {
  int status = -1;  // exit code, or -1 when the program did not end normally
  std::string out, err;
};

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// Runs `argv` in directory `dir` with standard input from /dev/null.
Outcome run_in(const TempDir& dir, std::vector<std::string> argv) {
  qx::test::PROGRAM_RUN_T p = qx::test::run_program(argv, dir.path());
  return Outcome{p.code, p.out, p.err};
}

std::string qxovl() { return env_or("QX_BIN", ".") + "/qxovl"; }
std::string probe() { return env_or("QX_BUILD", ".") + "/tests/qxovl_probe"; }

std::string word(unsigned v) { return {char(v & 0xFF), char(v >> 8)}; }

// Filler that holds no marker character.
std::string filler(size_t n) { return std::string(n, 'x'); }

size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

const std::string kOvr = std::string("OVRBUFFER>>") + '\0';
const std::string kStack = std::string("STACKSIZE>>") + '\0';

const char kUsage[] =
    "\nQXOVL - Change the overlay area or stack size in a program.\n\n"
    "     QXOVL <size> <program> {-S}\n"
    "     <size>    = size in K, 10-200K for overlay, 9-63K for stack\n"
    "     <program> = program file ( Default is qxrun )\n"
    "     -S        = patch stack size ( Default is overlay area ) \n\n";

}  // namespace

TEST(Qxovl, UsageAndRangeMessages) {
  TempDir dir;
  dir.write("p", kOvr + word(1) + kStack + word(2));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, kUsage},
      {{"10", "p", "-s", "extra"}, kUsage},
      {{"64", "p", "-s"}, "Size \"64\" must be between 9 and 63\n"},
      {{"8", "p", "-S"}, "Size \"8\" must be between 9 and 63\n"},
      {{"201", "p"}, "Size \"201\" must be between 10 and 200\n"},
      {{"abc", "p"}, "Size \"abc\" must be between 10 and 200\n"},
      {{"-20", "p"}, "Size \"-20\" must be between 10 and 200\n"},
      // Beyond 32 bits the conversion saturates; it never wraps into the range.
      {{"4294967306", "p"}, "Size \"4294967306\" must be between 10 and 200\n"},
      {{"20", "missing"}, "Can't open file missing\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{qxovl()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Outcome r = run_in(dir, argv);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.read("p"), kOvr + word(1) + kStack + word(2)) << c.err;
  }
}

TEST(Qxovl, PatchesTheWordAfterTheMarker) {
  TempDir dir;
  const std::string body = filler(100) + kStack + word(0x1111) + filler(50) + kOvr + word(0x2222) + "tail";
  struct Case {
    std::vector<std::string> args;
    std::string expect;
  } cases[] = {
      {{"63", "p", "-S"}, filler(100) + kStack + word(64512) + filler(50) + kOvr + word(0x2222) + "tail"},
      {{"9", "p", "-s"}, filler(100) + kStack + word(9216) + filler(50) + kOvr + word(0x2222) + "tail"},
      {{"200", "p", "-x"}, filler(100) + kStack + word(0x1111) + filler(50) + kOvr + word(12800) + "tail"},
      {{" 10K", "p"}, filler(100) + kStack + word(0x1111) + filler(50) + kOvr + word(640) + "tail"},
  };
  for (const Case& c : cases) {
    dir.write("p", body);
    std::vector<std::string> argv{qxovl()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Outcome r = run_in(dir, argv);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.err, "New size patched\n");
    EXPECT_EQ(dir.read("p"), c.expect) << c.args[0];
  }
}

TEST(Qxovl, DefaultProgramIsQxrunInTheCurrentDirectory) {
  TempDir dir;
  dir.write("qxrun", kOvr + word(0));
  Outcome r = run_in(dir, {qxovl(), "10"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("qxrun"), kOvr + word(640));
}

TEST(Qxovl, MarkerAtEveryPlaceOfTheFile) {
  TempDir dir;
  // Offsets around the window's halves, in short and long files, and in the final part.
  struct Case {
    size_t before, after;
  } cases[] = {
      {0, 0},     {2040, 100},  {2047, 10},   {2048, 4000}, {2049, 3000}, {3000, 0},
      {4090, 0},  {4090, 5000}, {6130, 20},   {9000, 0},    {8190, 1},    {10234, 2},
  };
  for (const Case& c : cases) {
    std::string body = filler(c.before) + kOvr + word(0) + filler(c.after);
    dir.write("p", body);
    Outcome r = run_in(dir, {qxovl(), "100", "p"});
    EXPECT_EQ(r.status, 0) << c.before << "+" << c.after;
    EXPECT_EQ(dir.read("p"), filler(c.before) + kOvr + word(6400) + filler(c.after)) << c.before;
  }
}

TEST(Qxovl, OnlyTheFirstMarkerIsPatched) {
  TempDir dir;
  dir.write("p", kOvr + word(0) + filler(5000) + kOvr + word(0));
  Outcome r = run_in(dir, {qxovl(), "20", "p"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("p"), kOvr + word(1280) + filler(5000) + kOvr + word(0));
}

TEST(Qxovl, RefusedFilesAreLeftUnchanged) {
  TempDir dir;
  // Bytes of the file read earlier must not complete a marker at the end of a short read:
  // the file ends in "OVRBUF" and the bytes that stood behind it in the window spell the rest.
  std::string stale = filler(6244);
  stale.replace(4196, 8, std::string("FER>>") + '\0' + "\x01\x02");
  stale.replace(6238, 6, "OVRBUF");
  const std::string files[] = {
      filler(3000),                                  // no marker
      filler(10) + "OVRBUFFER>>x" + word(0),         // not followed by a zero byte
      filler(5000) + kOvr,                           // no room for the word
      filler(5000) + kOvr + "\x01",                  // room for half of it
      std::string("OVRBUFFER>") + '\0' + word(0),    // one character short
      kStack + word(0),                              // the other marker only
      stale,
      "",
  };
  for (const std::string& body : files) {
    dir.write("p", body);
    Outcome r = run_in(dir, {qxovl(), "20", "p"});
    EXPECT_EQ(r.status, 1) << body.size();
    EXPECT_EQ(r.err, "Can't patch file p\n");
    EXPECT_EQ(dir.read("p"), body);
  }
}

TEST(Qxovl, DevicesAreNotSearched) {
  TempDir dir;
  Outcome r = run_in(dir, {qxovl(), "20", "/dev/zero"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Can't open file /dev/zero\n");
}

TEST(Qxovl, FailedWriteIsReported) {
  // Writes beyond 100 bytes fail as on a full disk; the word lies beyond them.
  TempDir dir;
  const std::string body = filler(200) + kOvr + word(0);
  dir.write("p", body);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved, l;
  getrlimit(RLIMIT_FSIZE, &saved);
  l = saved;
  l.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &l), 0);
  Outcome r = run_in(dir, {qxovl(), "20", "p"});
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Can't patch file p\n");
  EXPECT_EQ(dir.read("p"), body);
}

TEST(Qxovl, ProgramsCarryEachMarkerOnceAndReadThePatchedWords) {
  TempDir dir;
  Outcome before = run_in(dir, {probe()});
  ASSERT_EQ(before.status, 0);
  EXPECT_EQ(before.out, "9216 6284\n");

  std::string image;
  {
    FILE* f = std::fopen(probe().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    image.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) image.append(buf, n);
    std::fclose(f);
  }
  EXPECT_EQ(count(image, "OVRBUFFER>>"), 1u);
  EXPECT_EQ(count(image, "STACKSIZE>>"), 1u);
  EXPECT_EQ(count(image, kOvr + word(6284)), 1u);
  EXPECT_EQ(count(image, kStack + word(9216)), 1u);

  dir.write("probe", image);
  chmod(dir.file("probe").c_str(), 0700);
  EXPECT_EQ(run_in(dir, {qxovl(), "20", "probe", "-s"}).status, 0);
  EXPECT_EQ(run_in(dir, {qxovl(), "64", "probe"}).status, 0);
  Outcome after = run_in(dir, {dir.file("probe")});
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.out, "20480 4096\n");
}

TEST(Qxovl, AProgramMayCarryItsOwnOverlayWord) {
  TempDir dir;
  std::string own = env_or("QX_BUILD", ".") + "/tests/qxovl_probe_own";
  Outcome r = run_in(dir, {own});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "4096\n");
  FILE* f = std::fopen(own.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string image;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) image.append(buf, n);
  std::fclose(f);
  EXPECT_EQ(count(image, "OVRBUFFER>>"), 1u);
  EXPECT_EQ(count(image, kOvr + word(4096)), 1u);
  EXPECT_EQ(count(image, "STACKSIZE>>"), 0u);
}

TEST(Qxovl, PatchesTheBuiltRunTime) {
  std::string qxrun = env_or("QX_BIN", ".") + "/qxrun";
  if (access(qxrun.c_str(), X_OK) != 0) GTEST_SKIP() << "qxrun is not built yet";
  TempDir dir;
  FILE* f = std::fopen(qxrun.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string image;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) image.append(buf, n);
  std::fclose(f);
  EXPECT_EQ(count(image, kOvr + word(6284)), 1u);
  EXPECT_EQ(count(image, kStack + word(9216)), 1u);
  dir.write("qxrun", image);
  chmod(dir.file("qxrun").c_str(), 0700);
  Outcome r = run_in(dir, {qxovl(), "64", "qxrun"});
  EXPECT_EQ(r.status, 0);
  std::string patched = dir.read("qxrun");
  EXPECT_EQ(count(patched, kOvr + word(4096)), 1u);
  EXPECT_EQ(patched.size(), image.size());
  // The patched run time still starts: in an empty directory it ends through its own exit
  // path instead of dying on a signal.
  Outcome started = run_in(dir, {dir.file("qxrun")});
  EXPECT_GE(started.status, 0);
}
