// The real qxrun reading and writing channels: a comma-separated file turned into lines
// (compared byte for byte), the default output "LST:" through a stand-in print spooler, the
// command-line words of the string group and a block read at the end of input.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runtime/support/qxinstall.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

// Fields of each line joined by "|", one line out per line in; a quoted field keeps its
// commas, a field longer than its string keeps the string's capacity.
TEST(QxrunChannels, FieldsToLines) {
  QxrunInstallation inst;
  inst.files().write("in.csv", " ab, cd\r\n\"x, y\"zz,w\n" + std::string(300, 'q') + ",e\nlast");
  inst.add_program("P",
                   "program P\n"
                   "string F 255\n"
                   "cmd 256 \"in.csv\"\n"
                   "cmd 257 \"out.txt\"\n"
                   "@next:\n"
                   "cmd 264 $F\n"
                   "cmd 262 $F\n"
                   "cmd 262 \"|\"\n"
                   "goto @next if !121\n"
                   "cmd 263\n"
                   "inc %125, 0\n"
                   "cmd 260 $F\n"
                   "goto @next if !121\n"
                   "cmd 265 $F, 5\n"      // at the end of input: nothing
                   "cmd 582 $F, %126\n"
                   "stop\n");
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(inst.files().read("out.txt"),
            "ab|cd|\r\nx, y|w|\r\n" + std::string(255, 'q') + "|e|\r\nlast|\r\n");
  EXPECT_EQ(inst.words(), (std::vector<int>{4, 0}));
}

// "LST:" is the print spooler: a stand-in lp first on PATH (an absolute directory) receives
// what 512 with a blank name and 261 write.
TEST(QxrunChannels, DefaultOutputGoesToTheSpooler) {
  QxrunInstallation inst;
  TempDir bin;
  bin.write("lp", "#!/bin/sh\ncat > '" + inst.dir() + "/printed.txt'\n");
  chmod(bin.file("lp").c_str(), 0755);
  inst.add_program("P",
                   "program P\n"
                   "cmd 512 \" \"\n"
                   "cmd 261 \"hello\"\n"
                   "cmd 261 \"world\"\n"
                   "stop\n");
  PROGRAM_RUN_T r = inst.run({"P"}, {"PATH=" + bin.path() + ":/usr/bin:/bin"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(inst.files().read("printed.txt"), "hello\r\nworld\r\n");
}

// 586 takes the words after the program's name from the command line.
TEST(QxrunChannels, CommandLineWords) {
  QxrunInstallation inst;
  inst.add_program("P",
                   "program P\n"
                   "string W 20\n"
                   "cmd 586 $W\n"
                   "cmd 583 $W, %125\n"
                   "cmd 586 $W\n"
                   "cmd 583 $W, %126\n"
                   "cmd 586 $W\n"
                   "cmd 582 $W, %200\n"
                   "stop\n");
  PROGRAM_RUN_T r = inst.run({"P", "A,B"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(inst.words(), (std::vector<int>{'A', 'B'}));
}

// A user function called from an expression lowers the maximum string length to 256 while
// altstr holds 1000 characters and STOPs: the caller's altstr comes back cut to the new
// maximum. With the heap checked at every allocation, the next program's load finds the heap
// whole, and the maximum stays 256 for it.
TEST(QxrunChannels, MaximumLoweredInsideAUserFunction) {
  QxrunInstallation inst;
  std::string part = "lit.s \"" + std::string(200, 'x') + "\"\n";
  inst.add_program("P",
                   "program P\n"
                   "expr L s\n" + part + part + "append\n" + part + "append\n" + part +
                       "append\n" + part + "append\noutput.s\nend\n"
                   "expr F i\n call.i @f\n output.i\nend\n"
                   "move 0, %127\n"           // the next program runs
                   "cmd 723 1\n"              // the heap checked at each allocation
                   "cmd 580 $L, \"y\"\n"     // altstr = the 1000 characters
                   "move.i $F, %201\n"
                   "stop\n"
                   "@f:\ncmd 590 256\nstop\n");
  inst.add_program("Q", "program Q\nmove 5, %125\ncmd 591 %126\nmove -1, %127\nstop\n");
  PROGRAM_RUN_T r = inst.run({"P", "Q"});
  EXPECT_EQ(r.code, 223) << r.out << r.err;
  EXPECT_EQ(inst.words(), (std::vector<int>{5, 256}));
}

}  // namespace
}  // namespace qx::test
