// The start-up's run state: command-line words, QXCOMPAT, the compatibility test, and the
// mailbox that carries the exit value and words 1 and 2 from one program to the next.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "platform/mailbox.h"

using namespace qx;

namespace {

// A mailbox store in memory: place -> words.
std::map<int, std::array<uint16_t, 5>> stored;
// The result tells a place that was written (1) from one that was not (0). An unknown place still
// fills w, with five zeros, so the caller never sees leftover words.
int fake_read(int place, uint16_t w[5]) {
  auto it = stored.find(place);
  for (int i = 0; i < 5; ++i) w[i] = it == stored.end() ? 0 : it->second[size_t(i)];
  return it != stored.end();
}
int fake_write(int place, const uint16_t w[5]) {
  // Indexing the map creates the entry on the first write, so stored.size() counts the distinct
  // places written to.
  for (int i = 0; i < 5; ++i) stored[place][size_t(i)] = w[i];
  return 0;
}
const plat::MAILBOX_OPS_T fake_mailbox = {fake_read, fake_write};

struct MailboxTest : ::testing::Test {
  void SetUp() override {
    stored.clear();
    plat::set_mailbox_ops(&fake_mailbox);
    unsetenv("VORNINIT");
    clear_run_state();
  }
  void TearDown() override {
    plat::set_mailbox_ops(nullptr);
    unsetenv("VORNINIT");
  }
  // What the start-up does with the record around read_run_mailbox.
  void start() {
    // The state is cleared first so that the place is chosen again from VORNINIT. Words 0 to 3 are
    // zeroed before the read, and a result of 1 means there was nothing to take over: the mark,
    // its complement in word 4 and the exit value -1 are then set here.
    clear_run_state();
    for (int i = 0; i < 4; ++i) run_record.word[i] = 0;
    if (read_run_mailbox() == 1) {
      run_record.word[0] = RUN_MARK;
      run_record.word[3] = -1;
      run_record.word[4] = ~RUN_MARK;
    }
  }
};

}  // namespace

TEST(Dmdsetup, JoinArgumentsCutsAtTheBuffer) {
  const char* argv[] = {"qxrun", "PROG", "a1", nullptr};
  join_arguments(3, argv);
  EXPECT_STREQ(command_line, "PROG a1 ");
  std::string big(300, 'x');
  const char* argv2[] = {"qxrun", big.c_str(), "tail"};
  join_arguments(3, argv2);
  // The 300 letters alone overfill the buffer, so "tail" finds no room and the last byte is kept
  // for the terminator.
  EXPECT_EQ(std::strlen(command_line), COMMAND_LINE_SIZE - 1);
  EXPECT_EQ(std::string(command_line), std::string(COMMAND_LINE_SIZE - 1, 'x'));
}

TEST(Dmdsetup, NextCommandWordBlanksWhatItTakes) {
  const char* argv[] = {"qxrun", "first", "second\tword", "averyveryverylongword"};
  join_arguments(4, argv);
  char w[8];
  // The result is the length of the word in the buffer, not of what was stored. Each call takes
  // the next word because the previous one has been blanked.
  EXPECT_EQ(next_command_word(w, sizeof w), 5);
  EXPECT_STREQ(w, "first");
  EXPECT_EQ(next_command_word(w, sizeof w), 6);
  EXPECT_STREQ(w, "second");
  EXPECT_EQ(next_command_word(w, sizeof w), 4);
  EXPECT_STREQ(w, "word");
  // A word longer than the destination is cut there; the buffer still loses the whole word.
  EXPECT_EQ(next_command_word(w, sizeof w), 21);
  // Seven letters and the terminator fill the 8 bytes of w, while the result above was 21.
  EXPECT_STREQ(w, "averyve");
  EXPECT_EQ(next_command_word(w, sizeof w), 0);
  EXPECT_STREQ(w, "");
}

TEST(Dmdsetup, CompatRanges) {
  struct Case {
    const char* value;
    int16_t expect[3][2];
  } cases[] = {
      {"3 5", {{3, 5}, {1, 1}, {1, 1}}},
      {"7", {{7, 1}, {1, 1}, {1, 1}}},
      {"1,2 3,4,5 6 7 8", {{1, 2}, {3, 4}, {5, 6}}},
      {"-2,65537", {{-2, 1}, {1, 1}, {1, 1}}},
      {"", {{1, 1}, {1, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    clear_run_state();
    // The ranges are preset to 1 because a bound that the text leaves out keeps its value: "7"
    // gives {7, 1}. Commas and blanks both separate, and numbers are taken in pairs, so "1,2 3,4,5
    // 6 7 8" fills the three ranges and 7 and 8 are dropped.
    for (auto& r : compat_ranges) r[0] = r[1] = 1;
    setenv("QXCOMPAT", c.value, 1);
    read_compat_ranges();
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 2; ++j) EXPECT_EQ(compat_ranges[k][j], c.expect[k][j]) << c.value;
  }
  unsetenv("QXCOMPAT");
  setenv("QXCOMPAT", "20 30", 1);
  for (auto& r : compat_ranges) r[0] = r[1] = 1;
  read_compat_ranges();
  uint8_t header[240] = {};
  // Range 0 is now 20 to 30 and is tested against byte 228: 25 lies inside, 31 outside. Range 1 is
  // still 1 to 1 and is tested against byte 230.
  header[228] = 25;
  EXPECT_EQ(revision_in_range(header, 0), 1);
  header[228] = 31;
  EXPECT_EQ(revision_in_range(header, 0), 0);
  header[230] = 1;
  EXPECT_EQ(revision_in_range(header, 1), 1);
  unsetenv("QXCOMPAT");
  // The ranges are global, so they go back to 1 for the tests that follow.
  for (auto& r : compat_ranges) r[0] = r[1] = 1;
}

TEST_F(MailboxTest, SecondRunFindsWhatTheFirstLeft) {
  start();
  EXPECT_EQ(run_record.word[3], -1);  // a fresh mailbox starts the exit value at -1
  run_record.word[1] = 1234;
  run_record.word[2] = -5;
  run_record.word[3] = 70000;  // only the low 16 bits travel
  save_run_mailbox();
  start();
  EXPECT_EQ(run_record.word[1], 1234);
  EXPECT_EQ(run_record.word[2], -5);
  // 70000 - 65536 leaves 4464 as the exit value that the second run sees.
  EXPECT_EQ(run_record.word[3], int16_t(70000 & 0xFFFF));
  EXPECT_EQ(run_record.word[0], int16_t(RUN_MARK & 0xFFFF));
}

TEST_F(MailboxTest, VorninitChoosesThePlace) {
  struct Case {
    const char* value;
    int place;
  } cases[] = {{"0", 0}, {"-3", 0}, {"abc", 0}, {"12", 12}, {"253", 253}, {"254", 0}, {"9999", 0}};
  // Places 1 to 253 can be chosen by number. Zero, negative numbers, text and values from 254 up
  // all lead to place 0.
  for (const Case& c : cases) {
    stored.clear();
    setenv("VORNINIT", c.value, 1);
    start();
    save_run_mailbox();
    // One entry shows that the save wrote to the chosen place and to no other.
    EXPECT_EQ(stored.size(), 1u) << c.value;
    EXPECT_TRUE(stored.count(c.place)) << c.value;
  }
  // Another place is another mailbox: the words of place 0 are not seen there.
  stored.clear();
  unsetenv("VORNINIT");
  start();
  run_record.word[1] = 77;
  save_run_mailbox();
  setenv("VORNINIT", "40", 1);
  start();
  EXPECT_EQ(run_record.word[1], 0);
  EXPECT_EQ(run_record.word[3], -1);
}

TEST_F(MailboxTest, NothingWrittenBeforeThePlaceIsChosen) {
  clear_run_state();
  // start() is left out on purpose: without read_run_mailbox no place is known, and the save must
  // then do nothing.
  save_run_mailbox();
  EXPECT_TRUE(stored.empty());
}
