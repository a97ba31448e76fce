// The builder refuses malformed programs with a message that names the fault, and writes
// them all the same in unchecked mode (for the loader's and interpreter's failure tests).
#include <gtest/gtest.h>

#include "lib/bytes.h"
#include "tools/vrx/vrxasm.h"

namespace qx::vrx {
namespace {

struct BadCase {
  const char* what;
  const char* source;
  const char* message;  // a part of the error text
  bool by_assembler = false;  // refused while reading the source, before the builder
};

const char* const kHead = "program BAD\n";

const BadCase kBad[] = {
    {"window left unreached by the page text",
     "page\n|Name: ____\nwindow A text\nwindow B text\nendpage\nstop\n",
     "page 1: window 2 is not reached by the page text"},
    {"run of _ without a window (it would take the next page's)",
     "page\n|__ __\nwindow A text\nendpage\nstop\n",
     "page 1: a run of _ at row 0 column 3 has no window left"},
    {"window of length 0",
     "page\n|__\nwindow A text len 0\nwindow B text\nendpage\nstop\n",
     "window 1: length 0 outside 1..255"},
    {"window longer than its run",
     "page\n|__x\nwindow A text len 3\nendpage\nstop\n",
     "window 1 is longer than its run of _ on page 1"},
    {"resident page without text but with windows",
     "page\nwindow A text len 4\nendpage\nstop\n",
     "resident page without text leaves window 1 without a place"},
    {"unbound label", "goto @nowhere\nstop\n", "label nowhere is never bound"},
    {"label bound past the last instruction", "goto @end\n@end:\n",
     "label end is bound past the last instruction"},
    {"unbalanced expression",
     "expr E i\n lit.i 1\n lit.i 2\n add.i\nend\nmove.i $E, %1\n",
     "unbalanced expression: 1 value(s) left on the stack"},
    {"value-type column the group does not have", "expr E i\n word 12\n output.i\nend\nmove.i $E, %1\n",
     "invalid code word 12"},
    {"stack underflow", "expr E i\n add.i\n output.i\nend\nmove.i $E, %1\n",
     "stack underflow at add"},
    {"invalid code word", "expr E i\n word 296\n output.i\nend\nmove.i $E, %1\n",
     "invalid code word 296"},
    {"jump never landed", "expr E i\n lit.b 1\n jf .x\n lit.i 1\n output.i\nend\nmove.i $E, %1\n",
     "never placed", true},
    {"expression constant outside the data area",
     "expr E n\n var.n 200\n output.n\nend\nmove.n $E, %1\n",
     "constant at 200 lies outside the data area"},
    {"stored expression that runs a broken one",
     "expr A i\n lit.i 1\nend\nexpr B i\n stored.i $A\n output.i\nend\nmove.i $B, %1\n",
     "stored expression at 1: unbalanced expression"},
    {"offset outside the data area", "string S 4\nmove.s str(40), %1\n",
     "instruction 1 operand 1: offset 40 lies outside the data area"},
    {"string whose capacity runs past the area", "bytes B 200 0\nmove.s str(2), %1\n",
     "offset 2 lies outside the data area"},
    {"window that does not exist", "move.s \"x\", win.s(3)\n", "window 3 does not exist"},
    {"check list outside the data area",
     "page\n|__\nwindow A text data 90 kind 2\nendpage\nstop\n",
     "window 1: check data at offset 90 lies outside the data area"},
    {"tool start-up line of another group", "tool qxmaint\nobj.section 1\nmove.i 1, %2\ngoto 1\n",
     "instruction 3: command 65 is not a tool start-up line"},
    {"QXSORT start-up line of another command", "tool qxsort\nsort.text 6, \"Press Enter\"\nobj.section 1\n",
     "instruction 2: command 1088 is not a QXSORT start-up line"},
    {"tool operand that a tool cannot read", "tool qxquery\nobj.slots #1, 2\n",
     "storage class 3 cannot be read by a tool's start-up lines"},
    {"format mark other than 1", "mark 2\nstop\n", "format mark 2 is not 1"},
    {"condition after the empty one", "stop if 0 5\n",
     "a condition after an empty one is never tested"},
};

TEST(VrxChecks, MalformedProgramsAreRefusedByName) {
  for (const BadCase& c : kBad) {
    std::vector<uint8_t> out;
    std::string errors;
    std::string source = std::string(kHead) + c.source;
    EXPECT_FALSE(assemble(source, out, errors)) << c.what;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": got " << errors;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

TEST(VrxChecks, UncheckedModeWritesWhatTheChecksRefuse) {
  for (const BadCase& c : kBad) {
    std::vector<uint8_t> out;
    std::string errors;
    std::string source = std::string(kHead) + c.source;
    // Faults found while reading the source stop before the builder; all others are written.
    bool ok = assemble(source, out, errors, true);
    if (c.by_assembler) { EXPECT_FALSE(ok) << c.what; continue; }
    EXPECT_TRUE(ok) << c.what << ": " << errors;
    ASSERT_GE(out.size(), 256u) << c.what;
    EXPECT_EQ(out.size() % 128, 0u) << c.what;
  }
}

TEST(VrxChecks, ToolProgramsWithTheirOwnLinesAreAccepted) {
  const char* const sources[] = {
      "program qxmaint\ntool qxmaint\nobj.section 1\nobj.class %20, [-1, 2, 3, \"MENU_HANDLER\"]\n"
      "move 5, %21\n",
      "program QXSORT\ntool qxsort\nsort.text 6, \"Press Enter\"\nsort.error 500, \"File %s\"\n"
      "move 1, %3\npage.origin 2, 3\npage.colours 0, 4\n",
  };
  for (const char* src : sources) {
    std::vector<uint8_t> out;
    std::string errors;
    EXPECT_TRUE(assemble(src, out, errors)) << src << errors;
  }
  std::vector<uint8_t> out;
  std::string errors;
  ASSERT_TRUE(assemble(sources[1], out, errors));
  EXPECT_EQ(get_le32(&out[0x90]), 103u);  // the revision QXSORT checks
}

TEST(VrxChecks, PatchesAndHeaderSettingsGiveTheLoadersFailureFiles) {
  // A window count that disagrees with the page table, a version word outside the default
  // range and a second version word for the object section: written as asked.
  const char* src =
      "program P\nversions 7 9 1\nvflag 31\npage\n|__\nwindow A text\nendpage\n"
      "obj.section 1\nstop\npatchl 0x74 0\n";
  std::vector<uint8_t> out;
  std::string errors;
  ASSERT_TRUE(assemble(src, out, errors)) << errors;
  EXPECT_EQ(get_le32(&out[0x74]), 0u);
  EXPECT_EQ(get_le16(&out[0xE4]), 7);
  EXPECT_EQ(get_le16(&out[0xE6]), 9);
  // An image buffer of 65536 bytes or more: two pages of 32766 bytes of text.
  std::string big = "program BIG\n";
  for (int p = 0; p < 2; ++p) big += "page\ntext \"" + std::string(32766, 'x') + "\"\nendpage\n";
  big += "stop\n";
  EXPECT_FALSE(assemble(big, out, errors));
  EXPECT_NE(errors.find("image buffer of 65540 bytes reaches 65536"), std::string::npos) << errors;
  EXPECT_TRUE(assemble(big, out, errors, true));
  // A jump past the last instruction, as an immediate the builder cannot tell from a number.
  ASSERT_TRUE(assemble("program J\ngoto 99\n", out, errors)) << errors;
  size_t code = size_t(get_le16(&out[0xA0])) * 128;
  EXPECT_EQ(get_le16(&out[code + 12 + 2]), 99);
}

}  // namespace
}  // namespace qx::vrx
