// The graphics kernel binding over kernel files written by mkkrn: every load result, load on
// first use and its error text, status, unload, the busy word, the control block and the data
// block places the loader fills, and the typed calls as the recording kernel sees them.
#include <sys/stat.h>
#include <unistd.h>

#include "lib/bytes.h"
#include "platform/krnload.h"
#include "tests/runtime/graphtest.h"

namespace qx::test {
namespace {

class GraphKrn : public GraphicsTest {};

struct LOAD_CASE_T {
  const char* what;
  std::vector<std::string> options;  // mkkrn options; "-" writes no file
  // A leading @ stands for the test's own directory; any other name goes to the loader as it is
  // written.
  const char* name;                  // the name loaded ("%" = the file written)
  int result;
};

TEST_F(GraphKrn, LoadResults) {
  mkdir(dir.file("sub").c_str(), 0700);
  dir.write("not-an-object", std::string(200, 'x'));
  // Version 310 is the lowest shown to load, with 309 refused. Result 16 covers each file that is
  // found but is no usable kernel; 12, 13 and 15 tell apart a missing file, a missing directory
  // and a path that cannot be taken as a kernel file.
  const LOAD_CASE_T cases[] = {
      {"version 310 loads", {"--version", "310"}, "%", 0},
      {"version 309", {"--version", "309", "--unchecked"}, "%", 16},
      {"format word 0189h", {"--format", "0189", "--unchecked"}, "%", 16},
      {"bad signature", {"--signature", "GX", "--unchecked"}, "%", 16},
      {"data block of 3709", {"--data-size", "3709", "--unchecked"}, "%", 16},
      {"code block of 1", {"--code-size", "1", "--unchecked"}, "%", 16},
      {"truncated object", {"--truncate", "3800", "--unchecked"}, "%", 16},
      {"shorter than its header", {"--truncate", "9", "--unchecked"}, "%", 16},
      {"missing file", {"-"}, "@missing.krn", 12},
      {"missing directory", {"-"}, "@nodir/k.krn", 13},
      {"a directory", {"-"}, "@sub", 15},
      {"relative with a directory", {"-"}, "sub/k.krn", 15},
      {"bare name, not beside the program", {"-"}, "nowhere.krn", 12},
      {"bare name beside the program", {"-"}, "recording.krn", 0},
  };
  for (const LOAD_CASE_T& c : cases) {
    std::string out = dir.file("k.krn");
    // The cases share one output path, so the file of the case before is removed first and cannot
    // be loaded by mistake.
    unlink(out.c_str());
    if (c.options[0] != "-") {
      ASSERT_TRUE(make_kernel_file(c.options, recording_object(), out)) << c.what;
    }
    std::string name = c.name;
    if (name == "%") name = out;
    if (name[0] == '@') name = dir.file(name.substr(1));
    EXPECT_EQ(load_graphics_kernel_file(name.c_str()), c.result) << c.what;
    int16_t first = 0, second = 0;
    graphics_kernel_status(&first, &second);
    if (c.result == 0) {
      EXPECT_EQ(second, 0) << c.what;
      // An empty name unloads. Without this the next case would get 3, the result for a kernel
      // already loaded, instead of its own.
      EXPECT_EQ(load_graphics_kernel_file(""), 0) << c.what;
    } else {
      // A failed load leaves 180 and its own result as the status, although no kernel is there to
      // be asked.
      EXPECT_EQ(first, 180) << c.what;
      EXPECT_EQ(second, c.result) << c.what;
      EXPECT_EQ(graphics_kernel_loaded(), 0) << c.what;
    }
  }
}

TEST_F(GraphKrn, ObjectWithoutEntryOrWithoutAFunctionIsNoKernel) {
  // A real shared object behind a good header, but without the kernel's entry. The check is
  // skipped where the library is not installed at this path.
  std::string png = "/usr/lib/x86_64-linux-gnu/libpng16.so.16";
  if (access(png.c_str(), R_OK) == 0) {
    ASSERT_TRUE(make_kernel_file({}, png, dir.file("lib.krn")));
    EXPECT_EQ(load_graphics_kernel_file(dir.file("lib.krn").c_str()), 16);
  }
  // A minus before a function number makes the recording kernel lack that function. One missing
  // function is enough for the whole load to be refused.
  for (const char* missing : {"-442\n", "-20\n", "-185\n"}) {
    std::string krn = recording_copy(dir, missing);
    EXPECT_EQ(load_graphics_kernel_file(krn.c_str()), 16) << missing;
    EXPECT_EQ(graphics_kernel_loaded(), 0);
  }
}

TEST_F(GraphKrn, TheCurrentDirectoryIsNeverSearched) {
  std::string here = read_file(recording_kernel());
  // Both files are complete kernels, so the two failures below can only come from where the loader
  // looks.
  dir.write("graphics.krn", here);
  dir.write("gkxbcpl.krn", here);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The results are only stored while the directory is changed and are checked after the way back,
  // because the current directory belongs to the whole process.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  int explicit_result = load_graphics_kernel_file("graphics.krn");
  // The places start at 5 so that clearing them to 0 can be seen.
  int16_t x = 5, y = 5;
  int first_use = graphics_kernel_fn144(&x, &y);  // the default name, also beside the program
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(explicit_result, 12);
  EXPECT_EQ(first_use, 12);
  EXPECT_EQ(x, 0);  // the result places of a call that did nothing are cleared
  EXPECT_EQ(y, 0);
  EXPECT_NE(console.output.find("Kernel error.\r\n"), std::string::npos);
}

TEST_F(GraphKrn, LoadTwiceUnloadTwiceAndBusy) {
  std::string krn = recording_copy(dir);
  EXPECT_EQ(load_graphics_kernel_file(krn.c_str()), 0);
  EXPECT_EQ(load_graphics_kernel_file(krn.c_str()), 3);  // the first kernel stays
  EXPECT_EQ(graphics_kernel_loaded(), 1);
  EXPECT_EQ(get_le16(graphics_kernel_control + KCB_LAST_RESULT), 3);
  // While the busy byte is set an unload gives 2 and the kernel stays loaded, so the byte has to
  // be 0 again before the next unload can work.
  graphics_kernel_control[KCB_BUSY] = 1;
  EXPECT_EQ(load_graphics_kernel_file(""), 2);
  EXPECT_EQ(graphics_kernel_loaded(), 1);
  graphics_kernel_control[KCB_BUSY] = 0;
  EXPECT_EQ(load_graphics_kernel_file(""), 0);
  // With nothing loaded an unload gives 3, the same number as a load over a loaded kernel.
  EXPECT_EQ(load_graphics_kernel_file(""), 3);
  int16_t first = 0, second = 0;
  graphics_kernel_status(&first, &second);
  EXPECT_EQ(first, 180);
  EXPECT_EQ(second, 3);
  std::vector<std::string> log = kernel_log(krn);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "442");  // shut down once, before the unload
}

TEST_F(GraphKrn, ControlBlockAndDataBlockPlaces) {
  // This points into the live block, so the reads after the load and the unload see what the
  // loader changed.
  const uint8_t* kcb = graphics_kernel_control;
  EXPECT_STREQ(reinterpret_cast<const char*>(kcb + KCB_DEFAULT_NAME), "gkxbcpl.krn");
  EXPECT_EQ(get_le16(kcb + KCB_USE_DEFAULT), 1);
  EXPECT_EQ(get_le16(kcb + KCB_EXPLICIT_FLAG), 1);
  // The text is 13 characters, the line end 2 and the closing $ 1, which makes the 16 compared.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kcb + KCB_ERROR_TEXT), 16), "Kernel error.\r\n$");
  std::string krn = recording_copy(dir);
  ASSERT_EQ(load_graphics_kernel_file(krn.c_str()), 0);
  EXPECT_EQ(get_le16(kcb + KCB_USE_DEFAULT), 0);
  EXPECT_NE(get_le16(kcb + KCB_DATA_SEGMENT), 0);
  EXPECT_EQ(get_le16(kcb + KCB_DATA_SEGMENT), get_le16(kcb + KCB_DATA_SEGMENT_COPY));
  // The block holds a copy of the file's header: the signature comes first and the version is the
  // word at offset 2.
  EXPECT_EQ(kcb[KCB_HEADER], 'G');
  EXPECT_EQ(get_le16(kcb + KCB_HEADER + 2), 310);
  std::vector<std::string> log = kernel_log(krn);
  ASSERT_FALSE(log.empty());
  // The kernel logs its entry call first. The last value there must be the code segment in the
  // control block, so both sides agree on it.
  EXPECT_EQ(log[0], "entry 3712 4096 " + std::to_string(get_le16(kcb + KCB_CODE_SEGMENT)));
  EXPECT_EQ(load_graphics_kernel_file(""), 0);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(kcb[i], 0) << i;
}

TEST_F(GraphKrn, TypedCallsPassTheirArgumentsAndTakeTheAnswers) {
  // Each answer line is the function number, its return value, then the values for its result
  // places in order: 144 returns 0 and stores 319 and 199. Several lines for one function are used
  // one after another, so the first status call sees 7 and the second 0.
  std::string krn = recording_copy(dir, "144 0 319 199\n20 0 0 7\n20 0 0 0\n116 1 0\n");
  ASSERT_EQ(load_graphics_kernel_file(krn.c_str()), 0);
  int16_t x, y, first, second, w;
  graphics_kernel_fn67(0, 1002, 1002, 0);
  graphics_kernel_fn133("VGA.DSP");
  graphics_kernel_fn144(&x, &y);
  graphics_kernel_status(&first, &second);
  EXPECT_EQ(second, 7);
  graphics_kernel_status(&first, &second);
  EXPECT_EQ(second, 0);
  graphics_kernel_status(&first, &second);
  EXPECT_EQ(second, 0);  // the last answer repeats
  EXPECT_EQ(graphics_kernel_fn116(2, &w), 1);
  // 100000 does not fit in 16 bits, where it would become 34464, so the log shows that this
  // argument is passed whole.
  graphics_kernel_fn149(3, 100000);
  graphics_kernel_fn185(13);
  EXPECT_EQ(x, 319);
  EXPECT_EQ(y, 199);
  std::vector<std::string> log = kernel_log(krn);
  // A ? marks a result place, whose content on entry is not logged. The three status calls appear
  // as function 20.
  std::vector<std::string> want = {"67 0 1002 1002 0", "133 \"VGA.DSP\"", "144 ? ?", "20 ? ?",
                                   "20 ? ?", "20 ? ?", "116 2 ?", "149 3 100000", "185 13"};
  // The extra line is the entry call, which the comparison skips; the size is asserted first so
  // that begin() + 1 is valid.
  ASSERT_EQ(log.size(), want.size() + 1);
  EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end()), want);
}

}  // namespace
}  // namespace qx::test
