// DIALCONV end to end: the program runs on small fixture files made here, and its output
// files, messages and exit codes are compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialconv/pbfile.h"
#include "lib/bytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/runprog.h"

using qx::test::TempDir;

namespace {

// Starts the built program as a child process in a temporary directory and checks what it leaves
// behind. A test writes its input files and calls run(), which hands back the exit code and both
// output streams in a RUN_T; then the test reads the converted files. Steps within a test build on
// one another, since a file written by one run is often the source or the existing destination of
// the next, so their order matters. banner opens the expected standard output, and book_csv is the
// shared sample that must survive a round trip unchanged.
struct RUN_T {
  int code = -1;
  std::string out, err;
};

// Runs dialconv in `dir` with `args`, `input` as its standard input.
RUN_T run(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> argv{qx::test::program_path("dialconv")};
  argv.insert(argv.end(), args.begin(), args.end());
  qx::test::RUN_OPTIONS_T options;
  options.input = input;
  qx::test::PROGRAM_RUN_T p = qx::test::run_program(argv, dir.path(), options);
  return RUN_T{p.code, p.out, p.err};
}

const char banner[] =
    "DIALCONV - Version 1.03  Fax phone book converter for KTF, text, data base and Telvo "
    "files\n";

// Two individuals and one group, as the CSV writer writes them.
const char book_csv[] =
    "\"Name\",\"FAX Number\",\"Hdw\",\"Voice Phone\",\"Comment\"\r\n"
    "\"Alice\",\"555-1\",0,\"v1\",\"c, 1\"\r\n"
    "\"Bob\",\"555-2\",1,\"v2\",\"\"\r\n"
    "\"Friends\",\"77\",255,\"\",\"\"\r\n"
    "\"Alice\",\"555-1\",0,\"v1\",\"c, 1\"\r\n"
    "\"Bob\",\"555-2\",1,\"v2\",\"\"\r\n"
    "\"Friends\",\"77\",254,\"\",\"\"\r\n";

// In the sample, Hdw 255 opens the group Friends, 254 closes it, and the lines between are its
// members. The second run has to rebuild this framing from the links stored in the phone book.
TEST(DialconvRun, CsvToPhoneBookAndBackIsByteIdentical) {
  TempDir d;
  d.write("book.csv", book_csv);
  RUN_T a = run(d, {"book.csv", "book.pb"});
  EXPECT_EQ(a.code, 0) << a.out << a.err;
  EXPECT_EQ(a.out, banner);
  std::string pb = d.read("book.pb");
  ASSERT_GT(pb.size(), 4160u);
  // Six data lines give three records: the member lines become links to Alice and Bob, and the
  // closing line adds nothing.
  EXPECT_EQ(qx::get_le16(reinterpret_cast<const uint8_t*>(pb.data()) + 4), 3);  // records
  RUN_T b = run(d, {"book.pb", "back.csv"});
  EXPECT_EQ(b.code, 0) << b.out << b.err;
  EXPECT_EQ(d.read("back.csv"), book_csv);
}

TEST(DialconvRun, CsvToTsvToTxtToCsv) {
  TempDir d;
  d.write("book.csv", book_csv);
  ASSERT_EQ(run(d, {"book.csv", "book.tsv"}).code, 0);
  // The comma in Alice's comment needs no quotes here, as it separates nothing in this format. An
  // empty last value still has its tab.
  EXPECT_EQ(d.read("book.tsv"),
            "Name\tFAX Number\tHdw\tVoice Phone\tComment\r\n"
            "Alice\t555-1\t0\tv1\tc, 1\r\n"
            "Bob\t555-2\t1\tv2\t\r\n"
            "Friends\t77\t255\t\t\r\n"
            "Alice\t555-1\t0\tv1\tc, 1\r\n"
            "Bob\t555-2\t1\tv2\t\r\n"
            "Friends\t77\t254\t\t\r\n");
  ASSERT_EQ(run(d, {"book.tsv", "book.txt"}).code, 0);
  std::string txt = d.read("book.txt");
  auto line = [](const std::string& name, const std::string& fax, const std::string& hdw,
                 const std::string& v1, const std::string& v2) {
    // s must not be longer than w: the unsigned difference would wrap to a huge count and append
    // would throw.
    auto pad = [](std::string s, size_t w) { return s.append(w - s.size(), ' '); };
    // The columns have no separators: 31 + 46 + 3 + 59 + 59 = 198 characters, and 200 with the
    // line end. The name, fax and value widths are the longest texts a phone-book record holds
    // without their NUL.
    return pad(name, 31) + pad(fax, 46) + pad(hdw, 3) + pad(v1, 59) + pad(v2, 59) + "\r\n";
  };
  EXPECT_EQ(txt, line("Name", "FAX Number", "Hdw", "Voice Phone", "Comment") +
                     line("Alice", "555-1", "0", "v1", "c, 1") +
                     line("Bob", "555-2", "1", "v2", "") + line("Friends", "77", "255", "", "") +
                     line("Alice", "555-1", "0", "v1", "c, 1") +
                     line("Bob", "555-2", "1", "v2", "") + line("Friends", "77", "254", "", ""));
  ASSERT_EQ(run(d, {"book.txt", "back.csv"}).code, 0);
  // Reading has to strip the padding again, or Alice would come back with 26 trailing spaces.
  EXPECT_EQ(d.read("back.csv"), book_csv);
}

const char usage[] =
    "\n"
    "Usage: DIALCONV <source [/type]> <destination [/type]> [/OPTIONS]\n"
    "\n"
    "If the file type cannot be determined from the .EXTension, the\n"
    "optional type parameter can be used to indicate the file type.\n"
    "\n"
    "Extension  :  Equivalent type parameter\n"
    "---------     -------------------------\n"
    " .PB          /PB         KTF Compatible phone book file\n"
    " .CSV         /CSV        Comma Separated value file\n"
    " .TSV         /TSV        Tab Separated value file\n"
    " .TXT         /TXT        Fixed Field ASCII file\n"
    " .DAT         /DAT        User Data Base (valid for source only)\n"
    " .FXD         /FXD        Telvo Data Base (valid for source only)\n"
    "\n"
    "Options: /HELP      This Help Message\n"
    "         /?         This Help MEssage\n"
    "         /VERBOSE   Print details of import/export operation\n"
    "         /APPEND    Append export information to existing destination file\n"
    "         /MERGE     Merge export information into existing destination file\n"
    "                     (The /MERGE and /APPEND options are identical).\n"
    "         /OVERWRITE Overwrite the output file\n";

TEST(DialconvRun, UsageText) {
  TempDir d;
  // Help comes before any work on files: x.csv does not exist, yet the code is 0. The switch is
  // matched without regard to case, and /x? shows that the question mark also counts after another
  // letter.
  for (auto args : std::vector<std::vector<std::string>>{
           {"/HELP"}, {"/?"}, {"x.csv", "/help"}, {"x.csv", "y.pb", "/x?"}}) {
    RUN_T r = run(d, args);
    EXPECT_EQ(r.code, 0) << args[0];
    EXPECT_EQ(r.out, std::string(banner) + usage) << args[0];
  }
  RUN_T none = run(d, {});
  // A missing source gives 64 and a missing destination 65, the same codes as for files of unknown
  // type. /VERBOSE below does not count as a file.
  EXPECT_EQ(none.code, 64);
  EXPECT_EQ(none.out, std::string(banner) + usage);
  RUN_T one = run(d, {"/VERBOSE", "x.csv"});
  EXPECT_EQ(one.code, 65);
  EXPECT_EQ(one.out, std::string(banner) + usage);
}

TEST(DialconvRun, ExitCodes) {
  TempDir d;
  d.write("book.csv", book_csv);
  // This header stops after the three fixed columns and so names no user field, which is what code
  // 71 reports.
  d.write("nofields.csv", "\"Name\",\"FAX Number\",\"Hdw\"\r\n\"A\",\"1\",0\r\n");
  // The last group's name is taken by an individual, so the group cannot be written.
  d.write("clash.csv",
          "\"Alice\",\"1\",0,\"\",\"\"\r\n\"Alice\",\"2\",255,\"\",\"\"\r\n\"Alice\",\"2\",254,"
          "\"\",\"\"\r\n");
  struct {
    std::vector<std::string> args;
    int code;
    std::string out;  // expected after the banner (prefix)
    std::string err;  // expected within the error stream
  } cases[] = {
      {{"book.xyz", "b.pb"}, 64, "Unknown file type.  File book.xyz.\n", ""},
      {{"book.csv", "b"}, 65, "Unknown file type.  File b.\n", ""},
      {{"missing.csv", "b.pb"}, 66, "", "missing.csv: No such file or directory"},
      {{"book.csv", "out.dat"}, 67, "Importing into .DAT files is not supported.\n", ""},
      {{"book.csv", "out.fxd"}, 67, "Importing into .FXD files is not supported.\n", ""},
      {{"book.csv", "BOOK.CSV", "/TSV"},
       67,
       "Input and output are the same file.  File BOOK.CSV.\n",
       ""},
      {{"book.csv", "other.csv"}, 68, "Both input and output files are of type /CSV.\n", ""},
      {{"book.pb", "x.PB"}, 68, "Both input and output files are of type /PB.\n", ""},
      {{"book.csv", "/dev/full", "/TSV", "/OVERWRITE"},
       69,
       "",
       "/dev/full: No space left on device"},
      {{"clash.csv", "clash.pb"}, 70, "Name already exists in phonebook-Alice\n", ""},
      {{"nofields.csv", "b.pb"}, 71, "", ""},
  };
  // book.pb does not exist here, yet its case gives 68 and not 66, so the types are compared
  // before the source is opened. BOOK.CSV gets /TSV so that the types differ and the same-file
  // check alone can refuse it. /dev/full opens normally but fails on writing, and needs /OVERWRITE
  // because it already exists.
  for (auto& c : cases) {
    RUN_T r = run(d, c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args[1] << "\n" << r.out << r.err;
    // The - 1 leaves out the banner's NUL. Output is compared as a prefix, and an empty c.err is
    // found in any text, so the nofields.csv case checks no message beyond the banner.
    EXPECT_EQ(r.out.substr(0, sizeof banner - 1 + c.out.size()), banner + c.out) << c.args[1];
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[1] << ": " << r.err;
  }
  // The same-file run must stop before the destination is opened for writing, which would empty
  // the source.
  EXPECT_EQ(d.read("book.csv"), book_csv);
  // A link is the same file too.
  ASSERT_EQ(symlink("book.csv", (d.path() + "/link.tsv").c_str()), 0);
  // Names and types both differ here, so comparing names would not be enough; the link has to be
  // followed to its file.
  EXPECT_EQ(run(d, {"book.csv", "link.tsv"}).code, 67);
  EXPECT_EQ(d.read("book.csv"), book_csv);
}

TEST(DialconvRun, WriteProtectedDestinationsAreLeftAlone) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into write-protected files";
  TempDir d;
  d.write("book.csv", book_csv);
  ASSERT_EQ(run(d, {"book.csv", "book.pb"}).code, 0);
  const std::string pb = d.read("book.pb");
  d.write("out.tsv", "keep\r\n");
  chmod(d.file("book.pb").c_str(), 0444);
  chmod(d.file("out.tsv").c_str(), 0444);
  // Replacing and extending are tried on both a phone book and a text file. Code 67, not the 69 of
  // a failed write, places the refusal at opening.
  for (auto args : std::vector<std::vector<std::string>>{{"book.csv", "book.pb", "/OVERWRITE"},
                                                         {"book.csv", "book.pb", "/APPEND"},
                                                         {"book.pb", "out.tsv", "/OVERWRITE"},
                                                         {"book.pb", "out.tsv", "/APPEND"}}) {
    RUN_T r = run(d, args);
    EXPECT_EQ(r.code, 67) << args[1] << args[2];
    EXPECT_EQ(r.err, args[1] + ": Permission denied\n") << args[1] << args[2];
  }
  EXPECT_EQ(d.read("book.pb"), pb);
  EXPECT_EQ(d.read("out.tsv"), "keep\r\n");
}

TEST(DialconvRun, OverwriteQuestion) {
  TempDir d;
  d.write("book.csv", book_csv);
  d.write("out.tsv", "keep\r\n");
  const std::string question = "File out.tsv already exists. Overwrite (y or [n])? ";
  RUN_T no = run(d, {"book.csv", "out.tsv"}, "n\n");
  EXPECT_EQ(no.code, 0);
  EXPECT_EQ(no.out, banner + question);
  EXPECT_EQ(d.read("out.tsv"), "keep\r\n");
  // End of input counts as the default answer n, and declining is no error.
  RUN_T nothing = run(d, {"book.csv", "out.tsv"}, "");
  EXPECT_EQ(nothing.code, 0);
  EXPECT_EQ(d.read("out.tsv"), "keep\r\n");
  RUN_T yes = run(d, {"book.csv", "out.tsv"}, "Y\n");
  EXPECT_EQ(yes.code, 0);
  EXPECT_EQ(yes.out, banner + question);
  EXPECT_EQ(d.read("out.tsv").substr(0, 5), "Name\t");
  // Puts the old text back, or the last check would pass on what the Y run wrote.
  d.write("out.tsv", "keep\r\n");
  // No answer is supplied: if the program asked, the end of input would mean n and the old text
  // would stay.
  RUN_T forced = run(d, {"book.csv", "out.tsv", "/OVERWRITE"});
  EXPECT_EQ(forced.code, 0);
  EXPECT_EQ(forced.out, banner);
  EXPECT_EQ(d.read("out.tsv").substr(0, 5), "Name\t");
}

TEST(DialconvRun, SwitchesAndPaths) {
  TempDir d;
  d.write("book.csv", book_csv);
  ASSERT_EQ(run(d, {"book.csv", "book.pb"}).code, 0);
  // A type switch names the format of a file without a known extension; an absolute path is
  // never a switch.
  std::string out = d.path() + "/out";
  // A type switch belongs to the file named before it, here /CSV to out. /BOGUS gets a message and
  // is passed over, so the run still ends with 0.
  RUN_T r = run(d, {"book.pb", "/BOGUS", out, "/CSV", "/VERBOSE"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  // The messages show the order of work: individuals first, then the group, and then its members,
  // which must already be in the destination to be linked.
  EXPECT_EQ(r.out, std::string(banner) + "Invalid switch /BOGUS.\n" + "Converting book.pb /PB to " +
                       out + " /CSV\n" + "Opening file book.pb\n" + "Creating file " + out + "\n" +
                       "Adding individual Alice\n" + "Adding individual Bob\n" +
                       "Adding group Friends\n" + "Adding individual Alice to group Friends\n" +
                       "Adding individual Bob to group Friends\n");
  EXPECT_EQ(d.read("out"), book_csv);
  // The type switch overrides the extension.
  d.write("x.txt", book_csv);
  EXPECT_EQ(run(d, {"x.txt", "/CSV", "y.tsv"}).code, 0);
  EXPECT_EQ(d.read("y.tsv").substr(0, 25), "Name\tFAX Number\tHdw\tVoice");
}

TEST(DialconvRun, TextWithoutHeaderAndInAppendMode) {
  TempDir d;
  // No header: the first line is data and the user fields are the default two. Lines end
  // with LF or CR LF, blank lines are skipped, and 0x1A ends the text.
  d.write(
      "plain.csv",
      "\"Ann\",\"1\",0,\"v\",\"c\"\n   \n\"Ben\",\"2\",0,\"\",\"\"\r\n\x1a\"Junk\",\"3\",0\r\n");
  // Ann's line ends with LF and Ben's with CR LF; both are written with CR LF. Junk stands behind
  // the 0x1A and must not appear.
  ASSERT_EQ(run(d, {"plain.csv", "out.tsv"}).code, 0);
  const std::string header = "Name\tFAX Number\tHdw\tVoice Phone\tComment\r\n";
  const std::string lines = "Ann\t1\t0\tv\tc\r\nBen\t2\t0\t\t\r\n";
  EXPECT_EQ(d.read("out.tsv"), header + lines);
  // Appending writes no header, and goes in front of a final 0x1A.
  d.write("eof.tsv", header + "Old\t9\t0\t\t\r\n\x1a");
  ASSERT_EQ(run(d, {"plain.csv", "eof.tsv", "/APPEND"}).code, 0);
  // The 0x1A ends up last again. Lines placed behind it would be lost to the next reader, which
  // stops there.
  EXPECT_EQ(d.read("eof.tsv"), header + "Old\t9\t0\t\t\r\n" + lines + "\x1a");
  // A last line without its line end gets one before the new lines.
  d.write("open.tsv", "Old\t9\t0\t\t");
  ASSERT_EQ(run(d, {"plain.csv", "open.tsv", "/MERGE"}).code, 0);
  // This file had no header and gets none; /MERGE acts just as /APPEND does.
  EXPECT_EQ(d.read("open.tsv"), "Old\t9\t0\t\t\r\n" + lines);
}

TEST(DialconvRun, MembersAreFoundByName) {
  TempDir d;
  // Zed stands only inside the group: he is no individual of the phone book, so the group
  // cannot take him.
  d.write(
      "book.csv",
      "\"Ann\",\"1\",0,\"\",\"\"\r\n"
      "\"Crew\",\"\",255,\"\",\"\"\r\n\"Zed\",\"2\",0,\"\",\"\"\r\n\"ANN\",\"1\",0,\"\",\"\"\r\n"
      "\"Crew\",\"\",254,\"\",\"\"\r\n");
  // Members are looked up without regard to case, so ANN finds Ann. One that is not found costs a
  // message but not the run, hence code 0.
  RUN_T r = run(d, {"book.csv", "book.pb"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            std::string(banner) +
                "Name 'Zed' is not found in the phonebook\n   -- Not added to group 'Crew'\n");
  ASSERT_EQ(run(d, {"book.pb", "back.tsv"}).code, 0);
  // The member line reads Ann, not ANN: the group stores a link, and the text comes from the
  // linked record.
  EXPECT_EQ(d.read("back.tsv"),
            "Name\tFAX Number\tHdw\tVoice Phone\tComment\r\n"
            "Ann\t1\t0\t\t\r\n"
            "Crew\t\t255\t\t\r\n"
            "Ann\t1\t0\t\t\r\n"
            "Crew\t\t254\t\t\r\n");
}

TEST(DialconvRun, AppendToPhoneBook) {
  TempDir d;
  d.write("book.csv", book_csv);
  d.write("more.tsv", "Name\tFAX Number\tHdw\tX\r\nCarol\t3\t0\tcv\r\nalice\t9\t0\tdup\r\n");
  ASSERT_EQ(run(d, {"book.csv", "book.pb"}).code, 0);
  // alice matches Alice, so her line is refused and the old number 555-1 stays. A refused
  // individual lets the run end with 0, whereas the refused group in the exit code test ends it
  // with 70.
  RUN_T r = run(d, {"more.tsv", "book.pb", "/APPEND"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, std::string(banner) + "Name already exists in phonebook-alice\n");
  ASSERT_EQ(run(d, {"book.pb", "all.tsv"}).code, 0);
  // The phone book keeps its user fields; Carol's values are taken by position.
  EXPECT_EQ(d.read("all.tsv"),
            "Name\tFAX Number\tHdw\tVoice Phone\tComment\r\n"
            "Alice\t555-1\t0\tv1\tc, 1\r\n"
            "Bob\t555-2\t1\tv2\t\r\n"
            "Carol\t3\t0\tcv\t\r\n"
            "Friends\t77\t255\t\t\r\n"
            "Alice\t555-1\t0\tv1\tc, 1\r\n"
            "Bob\t555-2\t1\tv2\t\r\n"
            "Friends\t77\t254\t\t\r\n");
  // A file that is no phone book is refused, never replaced.
  d.write("notes.pb", "not a phone book");
  // These 16 bytes cannot hold the 4160-byte header, so the run ends before adding anything.
  RUN_T bad = run(d, {"more.tsv", "notes.pb", "/APPEND"});
  EXPECT_EQ(bad.code, 67);
  EXPECT_EQ(bad.out, std::string(banner) + "Invalid phone book file header.  File notes.pb.\n");
  EXPECT_EQ(d.read("notes.pb"), "not a phone book");
  // Appending to a phone book that is not there creates it.
  EXPECT_EQ(run(d, {"more.tsv", "new.pb", "/APPEND"}).code, 0);
  // More than a bare header, so at least one record was stored.
  EXPECT_GT(d.read("new.pb").size(), 4160u);
}

}  // namespace

// A destination that outgrows the file-size limit (ulimit -f) is a write error with its exit
// code and message, not the end of the process by SIGXFSZ; a name longer than Linux allows is
// reported as such.
TEST(DialconvRun, FileSizeLimitAndLongNames) {
  TempDir d;
  std::string big = "\"Name\",\"FAX Number\",\"Hdw\",\"Voice Phone\",\"Comment\"\r\n";
  // 900 entries stay below the 1000 slots, so it is the size limit that ends the run and not a
  // full book.
  for (int i = 0; i < 900; ++i)
    big += "\"Person " + std::to_string(i) + "\",\"555-" + std::to_string(i) + "\",0,\"v\",\"c\"\r\n";
  d.write("big.csv", big);
  // The call is made directly because run() has no parameter for the limit.
  std::vector<std::string> argv{qx::test::program_path("dialconv"), "big.csv", "big.pb", "/OVERWRITE"};
  qx::test::RUN_OPTIONS_T options;
  // The limit is 10240 bytes. The phone book's header takes 4160 and each record 87 + 2 + 2 = 91,
  // so 66 records fit. The TSV would need more than 23000 bytes and fails as well.
  options.file_size_limit = 20 * 512;
  qx::test::PROGRAM_RUN_T p = qx::test::run_program(argv, d.path(), options);
  // Either code will do: 69 stands for a failed write, 70 for a record that could not be added.
  EXPECT_TRUE(p.code == 69 || p.code == 70) << p.code << "\n" << p.out << p.err;
  EXPECT_NE(p.err.find("big.pb: "), std::string::npos) << p.err;
  argv = {qx::test::program_path("dialconv"), "big.csv", "big.tsv", "/OVERWRITE"};
  p = qx::test::run_program(argv, d.path(), options);
  EXPECT_EQ(p.code, 69) << p.out << p.err;
  EXPECT_NE(p.err.find("big.tsv: "), std::string::npos) << p.err;

  // Linux allows 255 bytes for one part of a path, and 300 letters exceed that.
  const std::string long_name = std::string(300, 'n') + ".csv";
  RUN_T r = run(d, {long_name, "out.pb"});
  EXPECT_EQ(r.code, 66);
  EXPECT_NE(r.err.find("File name too long"), std::string::npos) << r.err;
  // sub is not created, and a plain open would stop there with a missing directory. The expected
  // message requires the length of the later part to be noticed all the same.
  r = run(d, {"sub/" + long_name, "out.pb"});
  EXPECT_NE(r.err.find("File name too long"), std::string::npos) << r.err;
  // Here the overlong part is the directory, while the file name itself is short.
  r = run(d, {std::string(300, 'd') + "/book.csv", "out.pb"});
  EXPECT_NE(r.err.find("File name too long"), std::string::npos) << r.err;
}
