// The channel commands over files: a table of inputs read by fields, lines and blocks with
// indicator 121 after each read; reads bounded by the maximum string length; the channel
// slots with the report counters they keep; positions and seeks; the slot number's range.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/seqdev.h"
#include "runtime/changrp.h"
#include "runtime/chantab.h"
#include "runtime/interp.h"
#include "runtime/strgrp.h"
#include "tests/runtime/support/rtfix.h"
#include "tests/support/tempdir.h"

namespace qx {
namespace {

using test::operand;

class ChannelGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_interpreter();
    clear_devices();
    register_standard_devices();
    file_pool_init();
    in = std::make_unique<CHANNEL_T>();
    out = std::make_unique<CHANNEL_T>();
    channel_reset(in.get());
    channel_reset(out.get());
    infile = in.get();
    outfile = out.get();
    reset_channel_slots();
    target = m.add_string(255, "");
    m.install();
  }
  void TearDown() override {
    set_maximum(2047);
    for (int i = 2; i < CHANNEL_SLOTS; ++i)
      if (channel_slots[i].channel) {
        close_channel(channel_slots[i].channel);
        heap_free(channel_slots[i].channel);
        channel_slots[i].channel = nullptr;
      }
    close_channel(in.get());
    close_channel(out.get());
    infile = outfile = nullptr;
    file_pool_close_all(1);
    clear_devices();
    prog = PROGRAM_T{};
  }
  void command(uint16_t c, const test::OPERAND_BYTES_T& a, const test::OPERAND_BYTES_T& b = {}) {
    cmdregs.command = c;
    std::memcpy(cmdregs.op1, a.b, 3);
    std::memcpy(cmdregs.op2, b.b, 3);
    exec_channel_command();
  }
  test::OPERAND_BYTES_T text_target() { return operand(SC_DATA_STRING, VT_STRING, target); }
  static test::OPERAND_BYTES_T imm(int v) { return operand(SC_IMMEDIATE, VT_INTEGER, uint16_t(v)); }
  static test::OPERAND_BYTES_T var(int v) { return operand(SC_VARIABLE, VT_INTEGER, uint16_t(v)); }
  void set_maximum(int n) {
    intvar[300] = n;
    cmdregs.command = 590;
    std::memcpy(cmdregs.op1, var(300).b, 3);
    exec_string_command();
  }
  void open_input(const std::string& bytes) {
    dir.write("in.txt", bytes);
    open_channel(infile, (dir.path() + "/in.txt").c_str(), CHANNEL_INPUT);
    ASSERT_EQ(infile->status, 0);
  }
  std::string read_text() { return std::string(valstr, valstr_length); }

  test::TempDir dir;
  std::unique_ptr<CHANNEL_T> in, out;
  test::MEMORY_PROGRAM_T m;
  uint16_t target = 0;
};

// Each input with its reads: 264 a field, 260 a line, 265 a block of n characters; the text
// read and indicator 121 afterwards.
TEST_F(ChannelGroup, ReadsOverInputs) {
  struct READ_T {
    uint16_t command;
    int count;
    std::string text;
    int end;
  };
  const std::string x300(300, 'x');
  const struct {
    std::string input;
    int maximum;
    std::vector<READ_T> reads;
  } cases[] = {
      {" ab, cd\nnext\n", 2047,
       {{264, 0, "ab", 0}, {264, 0, "cd", 1}, {264, 0, "", 1}, {260, 0, "", 0}, {260, 0, "next", 0}}},
      {"\"x, y\"zz, w\n", 2047, {{264, 0, "x, y", 0}, {264, 0, "w", 1}}},
      {"'it''s',q\n", 2047, {{264, 0, "it", 0}, {264, 0, "q", 1}}},
      {"a\r\nb\r\n", 2047, {{264, 0, "a", 1}, {260, 0, "", 0}, {264, 0, "b", 1}}},
      {"\tab ,c", 2047, {{264, 0, "ab ", 0}, {264, 0, "c", 1}, {260, 0, "", 1}}},
      {"last", 2047, {{260, 0, "last", 0}, {260, 0, "", 1}}},
      {"\n\n x\n", 2047, {{264, 0, "", 1}, {260, 0, "", 0}, {260, 0, "", 0}, {264, 0, "x", 1}}},
      {"\"open", 2047, {{264, 0, "open", 1}}},
      {x300 + ",y\n", 256, {{264, 0, std::string(256, 'x'), 0}, {264, 0, "y", 1}}},
      {x300 + "\n", 256, {{260, 0, std::string(256, 'x'), 0}}},
      {"abcdef\n", 2047, {{265, 3, "abc", 0}, {265, 10, "def\n", 0}, {265, 4, "", 0}}},
      {"abc", 2047, {{265, -5, "", 0}, {265, 0, "", 0}, {265, 2, "ab", 0}}},
      {x300 + "yz", 256, {{265, 300, std::string(256, 'x'), 0}, {265, 2, "yz", 0}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.input.substr(0, 20));
    indicator[IND_END_OF_INPUT] = 0;
    if (k.maximum != 2047) set_maximum(k.maximum);
    open_input(k.input);
    for (const READ_T& r : k.reads) {
      SCOPED_TRACE(testing::Message() << r.command << " " << r.count);
      intvar[200] = r.count;
      command(r.command, text_target(), var(200));
      EXPECT_EQ(read_text(), r.text);
      EXPECT_EQ(indicator[IND_END_OF_INPUT], r.end);
      EXPECT_FALSE(error_pending());
    }
    close_channel(infile);
    if (k.maximum != 2047) set_maximum(2047);
  }
}

// A channel opened before 590 lowered the maximum keeps its longer WIDTH: the line read still
// ends at the maximum string length.
TEST_F(ChannelGroup, LineWithinALoweredMaximum) {
  open_input(std::string(300, 'x') + "\n");
  set_maximum(256);
  command(260, text_target());
  EXPECT_EQ(read_text(), std::string(256, 'x'));
}

// Writing: 261 a text and a line end, 262 a text, 263 a line end; 261 and 263 count lines.
TEST_F(ChannelGroup, Writes) {
  intvar[IV_LINE_COUNT] = 5;
  std::string name = dir.path() + "/out.txt";
  open_channel(outfile, name.c_str(), CHANNEL_OUTPUT);
  uint16_t text = m.add_string(20, "abc");
  m.install();
  auto t = operand(SC_DATA_STRING, VT_STRING, text);
  command(261, t);
  command(262, t);
  command(263, {});
  command(261, operand(SC_DATA_STRING, VT_STRING, target));  // empty: only the line end
  close_channel(outfile);
  EXPECT_EQ(dir.read("out.txt"), "abc\r\nabc\r\n\r\n");
  EXPECT_EQ(intvar[IV_LINE_COUNT], 8);
  EXPECT_EQ(indicator[IND_CHANNEL_STATUS], 0);
}

// 266: an empty slot gets a channel on "CON:"; output to slot 3 and back to slot 1 brings
// slot 1's counters back; input to a slot brings its end flag. A direction or slot out of
// range is error 44 and changes nothing; so are 267 and 268 with a slot outside 0..9.
TEST_F(ChannelGroup, Slots) {
  intvar[IV_LINE_COUNT] = 11, intvar[IV_PAGE_NUMBER] = 2;
  intvar[IV_PAGE_LENGTH] = 60, intvar[IV_PAGE_END_MODE] = -1;
  command(266, imm(1), imm(3));
  ASSERT_NE(channel_slots[3].channel, nullptr);
  EXPECT_STREQ(channel_device(channel_slots[3].channel)->name, "CON");
  EXPECT_EQ(outfile, channel_slots[3].channel);
  EXPECT_EQ(intvar[IV_LINE_COUNT], 0);
  EXPECT_EQ(intvar[IV_PAGE_LENGTH], 55);
  EXPECT_EQ(intvar[IV_PAGE_END_MODE], 0);
  intvar[IV_LINE_COUNT] = 4;
  command(266, imm(1), imm(1));
  EXPECT_EQ(outfile, out.get());
  EXPECT_EQ(intvar[IV_LINE_COUNT], 11);
  EXPECT_EQ(intvar[IV_PAGE_NUMBER], 2);
  EXPECT_EQ(intvar[IV_PAGE_LENGTH], 60);
  EXPECT_EQ(intvar[IV_PAGE_END_MODE], -1);
  EXPECT_EQ(channel_slots[3].line_count, 4);

  indicator[IND_END_OF_INPUT] = 1;
  command(266, imm(0), imm(3));
  EXPECT_EQ(infile, channel_slots[3].channel);
  EXPECT_EQ(current_input_slot, 3);
  EXPECT_EQ(indicator[IND_END_OF_INPUT], 0);
  command(266, imm(0), imm(0));
  EXPECT_EQ(infile, in.get());
  EXPECT_EQ(indicator[IND_END_OF_INPUT], 1);  // slot 0 kept its end flag

  for (auto [d, s] : {std::pair{2, 1}, {-1, 1}, {1, 10}, {0, -1}}) {
    clear_error();
    command(266, imm(d), imm(s));
    EXPECT_EQ(error_number(), 44) << d << " " << s;
    EXPECT_EQ(infile, in.get());
    EXPECT_EQ(outfile, out.get());
  }
  intvar[201] = 77;
  for (uint16_t c : {uint16_t(267), uint16_t(268)}) {
    clear_error();
    command(c, imm(10), var(201));
    EXPECT_EQ(error_number(), 44);
    EXPECT_EQ(intvar[201], 77);
  }
  clear_error();
}

// 267 and 268 on a file channel in a slot; a slot without a channel is at 0 and ignores seeks.
TEST_F(ChannelGroup, PositionAndSeek) {
  open_input("line one\nline two\n");
  command(266, imm(0), imm(0));
  command(260, text_target());
  command(267, imm(0), var(201));
  EXPECT_EQ(intvar[201], 9);
  intvar[202] = 5;
  command(268, imm(0), var(202));
  command(260, text_target());
  EXPECT_EQ(read_text(), "one");
  command(267, imm(7), var(203));
  EXPECT_EQ(intvar[203], 0);
  command(268, imm(7), var(202));
  EXPECT_FALSE(error_pending());
}

// 256 and 257 without operand 1 take the next command-line word; with none left they open
// "CON:" and "LST:".
TEST_F(ChannelGroup, NamesFromTheCommandLine) {
  std::strcpy(reinterpret_cast<char*>(command_line), "");
  command(256, {});
  EXPECT_STREQ(channel_device(infile)->name, "CON");
  command(257, {});
  EXPECT_STREQ(channel_device(outfile)->name, "LST");
  dir.write("w.txt", "word\n");
  std::string line = " " + dir.path() + "/w.txt";
  std::strcpy(reinterpret_cast<char*>(command_line), line.c_str());
  command(256, {});
  EXPECT_STREQ(channel_device(infile)->name, "FILE");
  command(260, text_target());
  EXPECT_EQ(read_text(), "word");
}

}  // namespace
}  // namespace qx
