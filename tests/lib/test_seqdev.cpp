// Channels: the name grammar as one table, the NUL device, the FILE device's cases (append
// over a trailing end-of-file character, the last line without a line end, tabs, the caller's
// buffer, wrapped lines), the DIR listing, LST's reopening and the printer pipe.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/seqdev.h"
#include "tests/support/tempdir.h"

using namespace qx;

namespace {

// The device and remaining name of the latest open, left here by capture_open for the name table
// to compare.
std::string opened_device, opened_name;
// Put in place of a device's own open, it lets open_channel take a name apart without touching a
// file or printer. The channel's device is already set when it is called.
void capture_open(CHANNEL_T* ch, const char* name) {
  opened_device = ch->device->name;
  opened_name = name;
}

// One channel serves a whole test. The device list and the file pool are shared by all tests, so
// SetUp builds them afresh, and TearDown closes the channel while its device and pool still exist.
struct ChannelTest : ::testing::Test {
  test::TempDir dir;
  std::unique_ptr<CHANNEL_T> ch = std::make_unique<CHANNEL_T>();
  void SetUp() override {
    heap_init();
    clear_devices();
    register_standard_devices();
    register_dir_device();
    file_pool_init();
    clear_error();
    // A value inherited from the user's environment could send LST output to a real destination.
    unsetenv("QXPRINTER");
    unsetenv("QXAUX");
    channel_reset(ch.get());
  }
  void TearDown() override {
    close_channel(ch.get());
    file_pool_close_all(1);
    clear_devices();
    clear_error();
  }
  // Lines are cut at `size` as well as at the channel's width, so a test of long lines must pass a
  // size above the width.
  std::vector<std::string> read_all(const std::string& name, size_t size = 256) {
    open_channel(ch.get(), name.c_str(), CHANNEL_INPUT);
    std::vector<std::string> lines;
    std::vector<char> buffer(size);
    for (;;) {
      size_t n = channel_read_line(ch.get(), buffer.data(), buffer.size());
      // The status, not a length of 0, ends the loop, so empty lines are kept. A last line without
      // a line end must come back with status 0; the end is reported by the read after it.
      if (channel_last_status) break;
      lines.emplace_back(buffer.data(), n);
    }
    close_channel(ch.get());
    return lines;
  }
  // The channel is closed before returning, so callers can compare the file's contents at once. A
  // failed open leaves only this helper, not the calling test.
  void write_lines(const std::string& name, int mode, const std::vector<std::string>& lines) {
    open_channel(ch.get(), name.c_str(), mode);
    ASSERT_EQ(ch->status, 0) << name;
    for (const auto& l : lines) channel_write_line(ch.get(), l.c_str());
    close_channel(ch.get());
  }
};

}  // namespace

TEST_F(ChannelTest, NameGrammarTable) {
  for (DEVICE_T* d = device_list; d; d = d->next) d->ops.open = capture_open;
  // `rest` is what remains of the name for the device once the prefixes are taken off; the numbers
  // are the channel's settings after the open.
  struct Case {
    const char* name;
    const char* device;
    const char* rest;
    int width, eol, eol2, eof, text_mode, buffer, timeout;
  };
  const int W = 2047, S = 1024;
  // Options come first, then an optional device, and what is left is the name. "WIDTH 132" has no
  // colon and is a file name, as is "C:\\DATA\\X.TXT" with its drive letter. "=" and "%" may come
  // in either order. Numbers out of range are moved to the nearest limit: width 1 to 32767, buffer
  // 16 to 65535, timeout 0 to 255. BINARY sets the second line-end and end-of-file characters to
  // 999, a value no byte can have.
  Case cases[] = {
      {"=%PRN:", "SPOOLDIRECT", "PRN:", W, 10, 13, 26, 1, S, 10},
      {"%=X.TXT", "SPOOLDIRECT", "X.TXT", W, 10, 13, 26, 1, S, 10},
      {"=REPORT.TXT", "SPOOL", "REPORT.TXT", W, 10, 13, 26, 1, S, 10},
      {"%OUT.TXT", "DIRECT", "OUT.TXT", W, 10, 13, 26, 1, S, 10},
      {"WIDTH:132:LST:", "LST", "", 132, 10, 13, 26, 1, S, 10},
      {"WIDTH 132", "FILE", "WIDTH 132", W, 10, 13, 26, 1, S, 10},
      {"C:\\DATA\\X.TXT", "FILE", "C:\\DATA\\X.TXT", W, 10, 13, 26, 1, S, 10},
      {"CON", "CON", "", W, 10, 13, 26, 1, S, 10},
      {"  con:", "CON", "", W, 10, 13, 26, 1, S, 10},
      {"file:name.txt", "FILE", "name.txt", W, 10, 13, 26, 1, S, 10},
      {"BINARY:DATA.BIN", "FILE", "DATA.BIN", W, 10, 999, 999, 0, S, 10},
      {"PC-TEXT: X", "FILE", "X", W, 10, 13, 26, 2, S, 10},
      {"EOL:13:CR:-1:X", "FILE", "X", W, 13, -1, 26, 1, S, 10},
      {"EOF : 0 : X", "FILE", "X", W, 10, 13, 0, 1, S, 10},
      {"BUFFER:0:X", "FILE", "X", W, 10, 13, 26, 1, 16, 10},
      {"BUFFER:99999999:X", "FILE", "X", W, 10, 13, 26, 1, 65535, 10},
      {"WIDTH:0:X", "FILE", "X", 1, 10, 13, 26, 1, S, 10},
      {"WIDTH:999999:X", "FILE", "X", 32767, 10, 13, 26, 1, S, 10},
      {"TIMEOUT:9999:X", "FILE", "X", W, 10, 13, 26, 1, S, 255},
      {"TIMEOUT:-5:X", "FILE", "X", W, 10, 13, 26, 1, S, 0},
      {"RDR:", "DIRECT", "AUX", W, 10, 13, 26, 1, S, 10},
      {"averyveryverylongname:X", "FILE", "averyveryverylongname:X", W, 10, 13, 26, 1, S, 10},
      {"DIR:C:", "DIR", "C:", W, 10, 13, 26, 1, S, 10},
  };
  for (const Case& c : cases) {
    opened_device.clear();
    // Several rows expect an empty rest, so an empty start value would let an open that never
    // reached the device pass.
    opened_name = "<none>";
    open_channel(ch.get(), c.name, CHANNEL_OUTPUT);
    EXPECT_EQ(opened_device, c.device) << c.name;
    EXPECT_EQ(opened_name, c.rest) << c.name;
    EXPECT_EQ(ch->width, c.width) << c.name;
    EXPECT_EQ(ch->eol, c.eol) << c.name;
    EXPECT_EQ(ch->eol2, c.eol2) << c.name;
    EXPECT_EQ(ch->eof_char, c.eof) << c.name;
    EXPECT_EQ(ch->text_mode, c.text_mode) << c.name;
    EXPECT_EQ(ch->buffer_size, uint32_t(c.buffer)) << c.name;
    EXPECT_EQ(ch->timeout, c.timeout) << c.name;
  }
  // Options can be chained; the type face and point size go to globals, not into the channel.
  open_channel(ch.get(), "FONT:Courier:POINTS:12:LST:", CHANNEL_OUTPUT);
  EXPECT_EQ(opened_device, "LST");
  EXPECT_STREQ(channel_type_face, "Courier");
  EXPECT_EQ(channel_points, 12);
  // capture_open sets no status, so the 1 and error 33 come from open_channel refusing the name
  // itself.
  std::string huge(POOL_NAME_SIZE + 10, 'n');
  open_channel(ch.get(), huge.c_str(), CHANNEL_INPUT);
  EXPECT_EQ(error_number(), 33);
  EXPECT_EQ(ch->status, 1);
}

TEST_F(ChannelTest, ClosedChannelReportsOnceThenEndsOrSwallows) {
  int c = 0;
  // A channel that was reset but never opened reads as end of file, character 26. The first read
  // raises error 33; later ones only set the status.
  EXPECT_EQ(channel_get_char(ch.get(), &c), 26);
  EXPECT_EQ(error_number(), 33);
  clear_error();
  channel_get_char(ch.get(), &c);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(channel_last_status, 1);

  // The reset makes the channel report again. For writing the error is 32, and later characters
  // vanish silently.
  channel_reset(ch.get());
  channel_put_char(ch.get(), 'x');
  EXPECT_EQ(error_number(), 32);
  clear_error();
  channel_put_char(ch.get(), 'y');
  EXPECT_FALSE(error_pending());
  open_channel(ch.get(), "NUL:", CHANNEL_OUTPUT);  // opened on NUL: no error at all
  channel_write_line(ch.get(), "gone");
  EXPECT_FALSE(error_pending());
}

TEST_F(ChannelTest, FileDeviceCases) {
  std::string f = dir.file("t.txt");
  write_lines(f, CHANNEL_OUTPUT, {"one", "two"});
  EXPECT_EQ(dir.read("t.txt"), "one\r\ntwo\r\n");

  dir.write("eof.txt", "abc\r\n\x1a");  // a trailing end-of-file character is overwritten
  write_lines(dir.file("eof.txt"), CHANNEL_APPEND, {"def"});
  EXPECT_EQ(dir.read("eof.txt"), "abc\r\ndef\r\n");

  dir.write("plain.txt", "abc\r\n");
  write_lines(dir.file("plain.txt"), CHANNEL_APPEND, {"def"});
  EXPECT_EQ(dir.read("plain.txt"), "abc\r\ndef\r\n");

  dir.write("empty.txt", "");  // appending to an empty file starts at offset 0
  write_lines(dir.file("empty.txt"), CHANNEL_APPEND, {"first"});
  EXPECT_EQ(dir.read("empty.txt"), "first\r\n");

  write_lines(dir.file("new.txt"), CHANNEL_APPEND, {"made"});
  EXPECT_EQ(dir.read("new.txt"), "made\r\n");

  dir.write("last.txt", "one\r\ntwo");
  EXPECT_EQ(read_all(dir.file("last.txt")), (std::vector<std::string>{"one", "two"}));

  // Tab stops are eight columns apart: the tab after "a" becomes seven blanks, one at the line's
  // start eight, and one after "1234567" a single blank.
  dir.write("tabs.txt", "a\tb\r\n\tx\r\n1234567\tz\r\n");
  EXPECT_EQ(read_all(dir.file("tabs.txt")),
            (std::vector<std::string>{"a       b", "        x", "1234567 z"}));

  dir.write("stop.txt", "abc\x1a" "def\r\n");
  EXPECT_EQ(read_all(dir.file("stop.txt")), (std::vector<std::string>{"abc"}));

  // A small buffer bounds what a read writes, tab expansion and the zero included.
  dir.write("long.txt", "abcdefgh\r\n\t\tz\r\n");
  open_channel(ch.get(), dir.file("long.txt").c_str(), CHANNEL_INPUT);
  // The array is one byte longer than the size passed below, so small[5] shows any write past the
  // limit.
  char small[6];
  std::memset(small, 'X', sizeof small);
  EXPECT_EQ(channel_read_line(ch.get(), small, 5), 4u);
  EXPECT_STREQ(small, "abcd");
  EXPECT_EQ(small[5], 'X');
  close_channel(ch.get());

  // The caller's buffer of 8000 is large enough, so the default width of 2047 does the cutting:
  // 2047 + 2047 + 906 = 5000. Each full piece spans many refills of the 100-byte window.
  std::string big(5000, 'q');
  dir.write("big.txt", big + "\r\nend\r\n");  // lines longer than the buffer window
  EXPECT_EQ(read_all("BUFFER:100:" + dir.file("big.txt"), 8000),
            (std::vector<std::string>{big.substr(0, 2047), big.substr(2047, 2047),
                                      big.substr(4094), "end"}));
}

// At width 10 the first line would break inside "efghij", so it is cut after "abcd" and the blank
// is dropped. The 16-letter word has no blank and is cut at ten letters. Leading blanks, as in "
// x", stay.
TEST_F(ChannelTest, WrappedLinesCutAfterTheLastBlankAndMakeProgress) {
  dir.write("w.txt", "abcd efghij kl\r\nabcdefghijklmnop\r\n  x\r\nabc efghi jk\r\n");
  open_channel(ch.get(), ("WIDTH:10:" + dir.file("w.txt")).c_str(), CHANNEL_INPUT);
  char line[64];
  std::vector<std::string> got;
  // Seven pieces are expected; the limit of ten ends the loop even if a read makes no progress.
  for (int i = 0; i < 10; ++i) {
    size_t n = read_wrapped_line(ch.get(), line, sizeof line);
    // The last piece may come with the status already set, so only a set status with no text ends
    // the loop.
    if (ch->status && n == 0) break;
    got.emplace_back(line, n);
  }
  // A word that ends right at the width, before a blank, stays on its line.
  EXPECT_EQ(got, (std::vector<std::string>{"abcd", "efghij kl", "abcdefghij", "klmnop", "  x",
                                           "abc efghi", "jk"}));
}

TEST_F(ChannelTest, DirListsDotsFirstThenNamesSorted) {
  dir.write("b.TXT", "");
  dir.write("A.txt", "");
  dir.write("c.dat", "");
  mkdir(dir.file("Sub").c_str(), 0700);
  // Sorting and matching ignore case: "b.TXT" stands before "[Sub]" and matches "*.txt", and
  // "/sub" finds "Sub". A directory named without a slash is listed itself. A pattern that matches
  // nothing gives no lines, not even the dots.
  struct { std::string name; std::vector<std::string> lines; } cases[] = {
      {"DIR:" + dir.path() + "/", {"[.]", "[..]", "A.txt", "b.TXT", "c.dat", "[Sub]"}},
      {"DIR:" + dir.path() + "/*.txt", {"[.]", "[..]", "A.txt", "b.TXT"}},
      {"DIR:" + dir.path(), {"[.]", "[..]", "A.txt", "b.TXT", "c.dat", "[Sub]"}},
      {"DIR:" + dir.path() + "/sub", {"[.]", "[..]"}},
      {"DIR:" + dir.path() + "/*.none", {}},
  };
  for (auto& c : cases) EXPECT_EQ(read_all(c.name), c.lines) << c.name;
  open_channel(ch.get(), ("DIR:" + dir.path() + "/").c_str(), CHANNEL_INPUT);
  channel_write_string(ch.get(), "x");
  EXPECT_EQ(error_number(), 45);
  close_channel(ch.get());
  std::string huge(POOL_NAME_SIZE, 'p');
  open_channel(ch.get(), ("DIR:" + huge).c_str(), CHANNEL_INPUT);
  EXPECT_EQ(ch->status, 1);
}

TEST_F(ChannelTest, SpoolChannelsAreCreatedAndReportedWhenClosed) {
  // Being static, it can be used by the hook's lambda without a capture.
  static std::string closed;
  channel_closed_file_hook = [](const char* name) { closed = name; };
  dir.write("s.txt", "old contents that go");
  for (const char* prefix : {"=", "=%"}) {
    closed.clear();
    // The mode is append, yet the old text must go. The second pass finds "new" from the first
    // one, so appending would show as two lines.
    write_lines(prefix + dir.file("s.txt"), CHANNEL_APPEND, {"new"});
    EXPECT_EQ(dir.read("s.txt"), "new\r\n") << prefix;
    EXPECT_EQ(strcasecmp(closed.c_str(), dir.file("s.txt").c_str()), 0) << prefix;
  }
  channel_closed_file_hook = nullptr;
}

TEST_F(ChannelTest, SeekInsideAWindowThatCannotMove) {
  dir.write("x.txt", "");
  open_channel(ch.get(), ("DIR:" + dir.path() + "/").c_str(), CHANNEL_INPUT);
  int c = 0;
  channel_get_char(ch.get(), &c);  // "[.]" ...
  channel_get_char(ch.get(), &c);
  EXPECT_EQ(c, '.');
  channel_seek_in_buffer(ch.get(), 0);
  EXPECT_EQ(channel_get_char(ch.get(), &c), '[');
  // Position -1 means the end of the valid bytes. A position beyond what the window holds raises
  // error 27, since a listing cannot load another part.
  channel_seek_in_buffer(ch.get(), -1);
  EXPECT_EQ(ch->offset, ch->valid);
  EXPECT_FALSE(error_pending());
  channel_seek_in_buffer(ch.get(), 100000);
  EXPECT_EQ(error_number(), 27);
  clear_error();
  CHANNEL_T* none = new CHANNEL_T;
  channel_reset(none);
  channel_seek_in_buffer(none, 0);
  EXPECT_EQ(error_number(), 45);
  delete none;
}

TEST_F(ChannelTest, LstReopensOnThePrinterChannelWithoutRecursion) {
  setenv("QXPRINTER", dir.file("printed.txt").c_str(), 1);
  open_channel(ch.get(), "LST:", CHANNEL_OUTPUT);
  EXPECT_EQ(std::string(ch->device->name), "LST");
  channel_write_line(ch.get(), "page");
  // The open leaves the channel on LST; the first write moves it to the device that QXPRINTER
  // names, here a file.
  EXPECT_EQ(std::string(ch->device->name), "FILE");
  close_channel(ch.get());
  EXPECT_EQ(dir.read("printed.txt"), "page\r\n");

  // QXPRINTER naming LST again ends on the printer, which without a spooler cannot open.
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // With only the test's directory in PATH no spooler can be found, so the write must end in error
  // 32 instead of reopening LST forever.
  setenv("PATH", dir.path().c_str(), 1);
  setenv("QXPRINTER", "LST:", 1);
  open_channel(ch.get(), "LST:", CHANNEL_OUTPUT);
  channel_write_line(ch.get(), "lost");
  EXPECT_EQ(error_number(), 32);
  setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(ChannelTest, PrinterIsAPipeToTheSpooler) {
  dir.write("lp", "#!/bin/sh\ncat > \"$QX_TEST_LP_OUT\"\n");
  chmod(dir.file("lp").c_str(), 0700);
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.path() + ":" + saved_path).c_str(), 1);
  setenv("QX_TEST_LP_OUT", dir.file("spooled").c_str(), 1);
  open_channel(ch.get(), "=%PRN:", CHANNEL_OUTPUT);
  EXPECT_EQ(ch->status, 0);
  channel_write_line(ch.get(), "to paper");
  // The file is read right after this, so the close has to wait until the spooler has finished.
  close_channel(ch.get());
  EXPECT_EQ(dir.read("spooled"), "to paper\r\n");
  setenv("PATH", saved_path.c_str(), 1);
  unsetenv("QX_TEST_LP_OUT");
}
