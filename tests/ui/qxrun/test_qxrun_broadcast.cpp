// Broadcasts in the real qxrun: a BROADCAST array that holds its own id sends a message on
// to itself until the stack runs short, which ends the program with error 89, not a crash.
#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

TEST(Broadcast, AGroupHoldingItsOwnIdEndsWithError89) {
  QxrunInstallation inst;
  ASSERT_TRUE(inst.add_program("P", R"(program P
revision 30
        obj.section 1
        obj.class %200, [19, 0, 0, "BROADCAST_HANDLER"]
        obj.create [".G", %200, 0, 0, 0]
        obj.end
        obj.find "G", %201
        obj.send %201, [155, 0, %201]
        obj.send %201, [275, 1]
        obj.send %201, [700]
        stop
)"));
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_NE(plain_text(r.out).find("STATUS 89"), std::string::npos) << plain_text(r.out);
}

}  // namespace
}  // namespace qx::test
