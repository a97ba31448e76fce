// The run loop's pieces in process over in-memory files: the command-line words, the end of a
// program with each kind of chain options, and the symbol lookup of the loaded program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/memalloc.h"
#include "lib/seqdev.h"
#include "lib/symtab.h"
#include "platform/files.h"
#include "runtime/chantab.h"
#include "runtime/cmdloop.h"
#include "runtime/interp.h"
#include "runtime/loadprog.h"
#include "runtime/runloop.h"
#include "runtime/runsym.h"
#include "tests/isam/support/isamfix.h"
#include "tests/runtime/support/rtfix.h"
#include "tools/vrx/vrxasm.h"

namespace qx {
namespace {

class RunLoop : public ::testing::Test {
 protected:
  plat::FakeFiles files;

  void SetUp() override {
    files.install();
    test::reset_interpreter();
    static bool once = [] {
      file_pool_init();
      register_standard_devices();
      set_multiuser(false);
      return true;
    }();
    (void)once;
    startup_search_path();
    test::FIX_HEADER_T h;
    h.fields = {{1, 8, 0}};
    h.record_length = 8;
    files.put("F.DAT", test::fixture_data_file(h, {}));
    files.put("filelist.cfg", test::fixture_filelist({{1, "F", "F", "F"}}, 3));
    filelist_open();
    for (CHANNEL_T** ch : {&infile, &outfile}) {
      if (*ch) continue;
      mem_alloc(ch, sizeof(CHANNEL_T));
      std::memset(static_cast<void*>(*ch), 0, sizeof(CHANNEL_T));
      channel_reset(*ch);
    }
    reset_channel_slots();
    interp.nesting_depth = 0;
    err_state.display_mode = 1;  // errors stay on the bottom line, without a pause
  }
  void TearDown() override {
    free_program();
    close_program_file();
    db_close_all();
    filelist_close();
    clear_error();
    files.uninstall();
  }

  void put_program(const std::string& name, const std::string& source) {
    std::vector<uint8_t> out;
    std::string errors;
    ASSERT_TRUE(vrx::assemble(source, out, errors)) << errors;
    files.put(name + ".VRX", std::string(out.begin(), out.end()));
  }

  void load(const char* line) {
    std::memset(command_line, 0, COMMAND_LINE_SIZE);
    std::strcpy(command_line, line);
    load_program();
  }
};

TEST_F(RunLoop, CommandLineWords) {
  std::strcpy(command_line, "  first,second ,,third  ");
  char word[8];
  const char* want[] = {"first", "second", "third", ""};
  for (const char* w : want) {
    next_command_line_word(word, sizeof word);
    EXPECT_STREQ(word, w);
  }
  EXPECT_EQ(std::string(command_line), std::string(24, ' ').replace(7, 1, ",").replace(15, 2, ",,"));
  std::strcpy(command_line, "averyveryverylongword next");
  next_command_line_word(word, sizeof word);
  EXPECT_STREQ(word, "averyve");  // cut to the buffer, taken whole
  next_command_line_word(word, sizeof word);
  EXPECT_STREQ(word, "next");
}

// What each kind of chain options keeps at the end of a program; STOP outside a nested run
// clears them first.
TEST_F(RunLoop, EndProgramKeepsWhatTheChainOptionsSay) {
  put_program("P", "program P\nmove 5, %125\nmove 6, %127\nstop\n");
  const struct { uint16_t options; bool files_kept, channels_kept; } cases[] = {
      {0, false, false}, {1, true, false}, {2, true, false}, {4, false, true}, {7, true, true},
  };
  for (const auto& k : cases) {
    load("P");
    ASSERT_FALSE(error_pending());
    ASSERT_EQ(db_open(1, 0, 0, 0), 0);
    CHANNEL_T* extra = nullptr;
    mem_alloc(&extra, sizeof(CHANNEL_T));
    std::memset(static_cast<void*>(extra), 0, sizeof(CHANNEL_T));
    open_channel(extra, "OUT.TXT", CHANNEL_OUTPUT);
    channel_slots[2].channel = extra;
    interp.chain_options = k.options;
    run_commands();
    interp.chain_options = k.options;  // as a CHAIN would have left them
    end_program();
    EXPECT_EQ(open_file_block(1) != nullptr, k.files_kept) << k.options;
    EXPECT_EQ(channel_slots[2].channel != nullptr, k.channels_kept) << k.options;
    EXPECT_EQ(run_record.word[1], 5);
    EXPECT_EQ(run_record.word[3], 6);
    EXPECT_EQ(prog.data, nullptr);
    EXPECT_EQ(prog.code, nullptr);
    EXPECT_FALSE(prog.file_open);
    if (channel_slots[2].channel) {
      close_channel(channel_slots[2].channel);
      mem_free(&channel_slots[2].channel);
    }
    db_close_all();
  }
  // STOP clears the options outside a nested run: the files are closed.
  load("P");
  ASSERT_EQ(db_open(1, 0, 0, 0), 0);
  interp.chain_options = 3;
  run_commands();
  EXPECT_EQ(interp.chain_options, 0);
  end_program();
  EXPECT_EQ(open_file_block(1), nullptr);
}

// A fatal error still pending at the end of a program ends the run.
TEST_F(RunLoop, FatalErrorAtTheEndEndsTheRun) {
  put_program("P", "program P\nmove 0, %127\nstop\n");
  load("P");
  run_commands();
  set_error(10);
  end_program();
  EXPECT_EQ(intvar[IV_EXIT_VALUE], -1);
  EXPECT_EQ(run_record.word[3], -1);
  EXPECT_FALSE(error_pending());
}

// Two names that share a hash bucket.
std::pair<std::string, std::string> bucket_pair() {
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'Z'; ++b)
      for (char c = 'A'; c <= 'Z'; ++c) {
        std::string x = std::string("N") + a + b, y = std::string("M") + c + "Q";
        if (x != y && symbol_hash(x.c_str()) == symbol_hash(y.c_str())) return {x, y};
      }
  return {};
}

TEST_F(RunLoop, LookupSymbol) {
  auto [first, second] = bucket_pair();
  ASSERT_FALSE(first.empty());
  std::string long_value(300, 'v');
  // A value longer than the lookup keeps is written past the builder's check.
  put_program("S", "program S\nunchecked\nsymbol " + first + " \"1234\"\nsymbol " + second +
                       " \"|VI5\" 3\nsymbol LONG \"" + long_value + "\"\nstop\n");
  put_program("N", "program N\nstop\n");
  load("S");
  ASSERT_FALSE(error_pending());
  ASSERT_NE(lookup_symbol(first.c_str()), nullptr);
  EXPECT_STREQ(lookup_symbol(first.c_str()), "1234");
  EXPECT_STREQ(lookup_symbol(second.c_str()), "|VI5");  // after the other pair of its bucket
  EXPECT_EQ(lookup_symbol("ABSENT"), nullptr);
  EXPECT_EQ(std::strlen(lookup_symbol("LONG")), 255u);
  EXPECT_EQ(prog.symbols_opened, 1);
  // The next program has no index: the switch was cleared by its load, nothing is found.
  free_program();
  close_program_file();
  load("N");
  EXPECT_EQ(prog.symbols_opened, 0);
  EXPECT_EQ(lookup_symbol(first.c_str()), nullptr);
  // Loading S again opens its index afresh.
  free_program();
  close_program_file();
  load("S");
  EXPECT_EQ(prog.symbols_opened, 0);
  EXPECT_STREQ(lookup_symbol(second.c_str()), "|VI5");
}

// Symbol numbers to names: the symbol-number table's entry for the number (or for the low 12
// bits of a property number), else a name made up by the number's kind; without an index
// every number is MSG_ and its low part.
TEST_F(RunLoop, SymbolName) {
  put_program("S", "program S\nsymbol ALPHA \"v\" 5\nsymbol BETA \"w\" 2\nsymbol GAMMA \"x\"\nstop\n");
  put_program("N", "program N\nstop\n");
  load("S");
  ASSERT_FALSE(error_pending());
  const struct { int n; const char* name; } with_index[] = {
      {5, "ALPHA"}, {2, "BETA"}, {0x1005, "ALPHA"}, {0x3002, "BETA"}, {-12, "Line:12"},
      {0x1007, "GET_PROPERTY_ID_7"}, {0x3007, "SET_PROPERTY_ID_7"}, {0x4003, "GET_CHILD_16387"},
      {3, "MSG_3"}, {9, "MSG_9"}, {0, "MSG_0"},
  };
  for (const auto& c : with_index) EXPECT_STREQ(symbol_name(c.n), c.name) << c.n;
  EXPECT_STREQ(lookup_symbol("ALPHA"), "v");  // the lookup by name after the number table
  free_program();
  close_program_file();
  load("N");
  for (const auto& c : {std::pair<int, const char*>{0x1005, "MSG_5"}, {-12, "MSG_-12"}, {5, "MSG_5"}})
    EXPECT_STREQ(symbol_name(c.first), c.second) << c.first;
}

}  // namespace
}  // namespace qx
