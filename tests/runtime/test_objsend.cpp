// A program's messages with the interpreter and the object system linked: programs assembled
// from sources, loaded and run in process. Methods of program classes reached through
// argument lists and direct sends, built-in messages fetching and storing by their
// descriptors, the send modifiers, properties in both modes, child objects by access value,
// and the reports of unanswered messages. Texts come back as the details of errors 2000 that
// the program shows (command 71).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "runtime/cmdloop.h"
#include "runtime/interp.h"
#include "runtime/rthooks.h"
#include "runtime/uibind.h"
#include "tests/runtime/support/exprfix.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"

namespace qx {
namespace {

std::string status_lines;  // what show_error wrote, one line each

const ERROR_DISPLAY_T recorder = {
    nullptr, nullptr, nullptr,
    [](const char* text) {
      if (text[0] != '\a') status_lines += std::string(text) + "\n";
    },
    nullptr, nullptr, [] { return 200; }};

class ObjSend : public ::testing::Test {
 protected:
  test::LoadedProgram program;

  void SetUp() override {
    program.start();
    install_object_system_hooks();
    ASSERT_EQ(ui_startup(), 1);
    status_lines.clear();
    set_error_display(&recorder);
    err_state.display_mode = 1;  // the bottom line, without the pause
  }
  void TearDown() override {
    ui_shutdown();
    ui_release();
    ui_hooks_defaults();
    edit_key_reader = read_key_number_direct;
    runtime_hooks = RUNTIME_HOOKS_T{};
    set_error_display(nullptr);
    program.stop();
  }
  // Loads the program, gives it its DESKTOP as the run loop does, and runs it to its end.
  bool run(const std::string& source) {
    std::string why;
    if (!program.load(source, &why)) {
      ADD_FAILURE() << why;
      return false;
    }
    hook_create_desktop();
    display.current_page = 1;  // errors stay on the bottom line, without a pause
    run_commands();
    return true;
  }
};

// The status lines shown, each as its detail (what stands before "<< STATUS") and number.
struct SHOWN_T {
  std::string detail;
  int number;
  bool operator==(const SHOWN_T&) const = default;
};
std::vector<SHOWN_T> shown() {
  std::vector<SHOWN_T> out;
  size_t at = 0;
  while (at < status_lines.size()) {
    size_t end = status_lines.find('\n', at);
    std::string line = status_lines.substr(at, end - at);
    at = end + 1;
    size_t s = line.find("<< STATUS ");
    if (s == std::string::npos) continue;
    out.push_back({line.substr(0, s ? s - 1 : 0), std::atoi(line.c_str() + s + 10)});
  }
  return out;
}
std::ostream& operator<<(std::ostream& os, const SHOWN_T& s) {
  return os << "{\"" << s.detail << "\", " << s.number << "}";
}

// Class C maps messages to methods: 1100 answers twice its first argument, 164 (a built-in
// number whose result is a text) and 1101 a text. Through an argument list (path A) the
// result goes into the list's last entry; through an expression's direct send (path C) it
// comes back in the message's result type: a text for 164; for 1101, a message without a
// descriptor, an integer, so its text reads as 0 and its address never becomes a number.
TEST_F(ObjSend, MethodsAnswerThroughListsAndDirectSends) {
  ASSERT_TRUE(run("program P\n"
                  "string S 40 \"\"\n"
                  "string T 40 \"\"\n"
                  "string U 40 \"\"\n"
                  "expr TWICE i\n  opnd.i slot.i(-2)\n  opnd.i slot.i(-2)\n  add.i\n  output.i\nend\n"
                  "expr DIRECT i\n  lit.i 3\n  lit.i 21\n  msgarg\n  send.i 1100\n  output.i\nend\n"
                  "expr DIRECTS s\n  lit.i 3\n  send.s 164\n  output.s\nend\n"
                  "expr NOTEXT s\n  lit.i 3\n  send.s 1101\n  output.s\nend\n"
                  "obj.section 1\n"
                  "obj.class %220, [2, 0, 0]\n"
                  "obj.method @m1, [1100, %220]\n@m1:\nobj.return $TWICE\n"
                  "obj.method @m2, [164, %220]\n@m2:\nobj.return \"text\"\n"
                  "obj.method @m3, [1101, %220]\n@m3:\nobj.return \"other\"\n"
                  "obj.create [\".O\", %220, 0, 0, 0]\nobj.end\n"
                  "obj.sendr 3, [1100, 8, %200]\n"
                  "obj.sendr 3, [164, $S]\n"
                  "move.i $DIRECT, %201\n"
                  "move.s $DIRECTS, $T\n"
                  "move.s $NOTEXT, $U\n"
                  "error 2000, $S\n"
                  "error 2000, $T\n"
                  "error 2000, $U\n"
                  "stop\n"));
  int target = 0;
  ASSERT_TRUE(class_message_target(intvar[220], 1100, &target));
  EXPECT_LT(target, 0);  // minus the method's first instruction
  EXPECT_EQ(intvar[200], 16);
  EXPECT_EQ(intvar[201], 42);
  EXPECT_EQ(shown(), (std::vector<SHOWN_T>{{"text", 2000}, {"text", 2000}, {"0", 2000}}));
}

// Built-in messages through argument lists: the handler's arguments are fetched and its
// result stored by the descriptor of the message: into argument 1, 2 or 3, a text into
// argument 1 or 2, and three arguments packed into two (406). A list too short for the
// result slot stores nothing.
TEST_F(ObjSend, BuiltinsFetchAndStoreByTheirDescriptors) {
  ASSERT_TRUE(run("program P\n"
                  "string S 40 \"\"\n"
                  "string T 40 \"\"\n"
                  "string U 40 \"\"\n"
                  "obj.section 1\n"
                  "obj.class %220, [2, 0, 0]\n"
                  "obj.create [\".O\", %220, 0, 0, 0]\nobj.end\n"
                  "move -1, %204\n"
                  "obj.send 3, [218, %200]\n"          // into argument 1: its id
                  "obj.send 3, [335, 27, %201]\n"      // into argument 2: class 27's colours
                  "obj.send 3, [406, 4, 2, 99]\n"      // palette 4 entry 2 := 99, packed
                  "obj.send 3, [407, 4, 2, %202]\n"    // into argument 3
                  "obj.send 3, [409, 27]\n"            // no slot for the result
                  "obj.send 3, [46, 500, $S]\n"        // a text into argument 2
                  "obj.send 3, [315, \"first text\"]\n"
                  "obj.send 3, [316, $T]\n"            // a text into argument 1
                  "obj.send 3, [164, $U]\n"            // its dotted name
                  "error 2000, $S\n"
                  "error 2000, $T\n"
                  "error 2000, $U\n"
                  "stop\n"));
  EXPECT_EQ(intvar[200], 3);
  EXPECT_EQ(intvar[201], 0x70 << 16 | 0x02);
  EXPECT_EQ(intvar[202], 99);
  EXPECT_EQ(intvar[204], -1);
  EXPECT_EQ(shown(), (std::vector<SHOWN_T>{{"MSG_500", 2000}, {"first text", 2000}, {"O", 2000}}));
}

// The send modifier (variable 87, cleared by each send): bit 0 from a method of class D
// starts at D's parent C; bit 1 reaches the built-in 218 though C maps it to a method; bit 3
// sends to the receiver's parent object (K of class C asks for the class of O, of class D).
TEST_F(ObjSend, ModifiersStartAtTheParentSendRawOrToTheParentObject) {
  ASSERT_TRUE(run("program P\n"
                  "obj.section 1\n"
                  "obj.class %220, [2, 0, 0]\n"
                  "obj.class %221, [%220, 0, 0]\n"
                  "obj.method @c1, [1100, %220]\n@c1:\nobj.return 1\n"
                  "obj.method @c2, [218, %220]\n@c2:\nobj.return 77\n"
                  "obj.method @d1, [1100, %221]\n"
                  "move 1, %87\n"
                  "obj.sendr %85, [1100, %210]\n"
                  "@d1:\nobj.return 2\n"
                  "obj.create [\".O\", %221, 0, 0, 0]\n"
                  "obj.create [\".K\", %220, 0, 0, 0]\nobj.end\n"
                  "obj.end\n"
                  "obj.sendr 3, [1100, %200]\n"
                  "obj.sendr 3, [218, %201]\n"
                  "move 2, %87\n"
                  "obj.sendr 3, [218, %202]\n"
                  "move 8, %87\n"
                  "obj.sendr 4, [163, %203]\n"
                  "move %87, %204\n"
                  "stop\n"));
  EXPECT_EQ(intvar[200], 2);   // D's own method
  EXPECT_EQ(intvar[210], 1);   // C's, from inside D's
  EXPECT_EQ(intvar[201], 77);  // C's method for 218
  EXPECT_EQ(intvar[202], 3);   // the built-in 218: the receiver's id
  EXPECT_EQ(intvar[203], intvar[221]);  // K's parent O answered with its class
  EXPECT_EQ(intvar[204], 0);
}

// Properties of 1119 in both modes: argument lists get into argument 1 and set from it;
// expressions get a property's value and set it directly. A get on an object of the class
// that lacks the property reports its message as unhandled (98). Reading a property in an
// expression leaves the next direct send direct: DIRECT2 is 21 doubled plus the property.
// A property id is its low 12 bits, so the get of id 0x2222 does not become a set. The text
// property's get from an expression (1211, no descriptor) is an integer: 0, not an address.
TEST_F(ObjSend, PropertiesInBothModesAndAMissingOne) {
  ASSERT_TRUE(run("program P\n"
                  "string S 40 \"\"\n"
                  "string T 40 \"\"\n"
                  "string U 40 \"\"\n"
                  "expr GETI i\n  lit.i 3\n  send.i 1201\n  output.i\nend\n"
                  "expr SETS i\n  lit.i 3\n  lit.s \"set directly\"\n  msgaddr\n  send.i 1210\n  output.i\nend\n"
                  "expr GETS s\n  lit.i 3\n  send.s 1211\n  output.s\nend\n"
                  "expr TWICE i\n  opnd.i slot.i(-2)\n  opnd.i slot.i(-2)\n  add.i\n  output.i\nend\n"
                  "expr DIRECT2 i\n  lit.i 3\n  send.i 1201\n  lit.i 3\n  lit.i 21\n  msgarg\n"
                  "  send.i 1100\n  add.i\n  output.i\nend\n"
                  "obj.section 1\n"
                  "obj.class %220, [2, 0, 0]\n"
                  "obj.method @m1, [1100, %220]\n@m1:\nobj.return $TWICE\n"
                  "obj.create [\".O\", %220, 0, 0, 0]\n"
                  "obj.property -, [1201, 1200, 3, 5]\n"
                  "obj.property -, [1211, 1210, 0, \"initial\"]\n"
                  "obj.property -, [1221, 0x2222, 3, 7]\n"
                  "obj.end\n"
                  "obj.create [\".BARE\", %220, 0, 0, 0]\nobj.end\n"
                  "obj.sendr 3, [1201, %200]\n"
                  "obj.send 3, [1200, 9]\n"
                  "obj.sendr 3, [1201, %201]\n"
                  "move.i $GETI, %202\n"
                  "obj.sendr 3, [1211, $S]\n"
                  "move.i $SETS, %203\n"
                  "obj.sendr 3, [1211, $T]\n"
                  "move.s $GETS, $U\n"
                  "move.i $DIRECT2, %204\n"
                  "obj.sendr 3, [1221, %206]\n"
                  "move -1, %205\n"
                  "obj.sendr 4, [1201, %205]\n"
                  "error 2000, $S\n"
                  "error 2000, $T\n"
                  "error 2000, $U\n"
                  "stop\n"));
  EXPECT_EQ(intvar[200], 5);
  EXPECT_EQ(intvar[201], 9);
  EXPECT_EQ(intvar[202], 9);
  EXPECT_EQ(intvar[203], 0);
  EXPECT_EQ(intvar[204], 51);
  EXPECT_EQ(intvar[205], -1);  // nothing stored
  EXPECT_EQ(intvar[206], 7);   // property 0x222: its get stays a get
  EXPECT_EQ(shown(), (std::vector<SHOWN_T>{
                         {"MSG_1201", 98}, {"initial", 2000}, {"set directly", 2000}, {"0", 2000}}));
}

// A child object reached through its access value: the program builds A with child K
// (access 0x4001) and B; class C maps 1300 to that access value. K's message finds the entry
// in A's table; once K has moved under B (message 3), A's entry is marked moved (0 and the
// unresolved flag) and B's answers.
TEST_F(ObjSend, ChildObjectsByAccessValueFollowAMove) {
  ASSERT_TRUE(run("program P\n"
                  "obj.section 1\n"
                  "obj.class %220, [2, 0, 0]\n"
                  "obj.create [\".A\", %220, 0, 0, 0]\n"
                  "obj.create [\".K\", %220, 0, 0, 0x4001]\nobj.end\n"
                  "obj.end\n"
                  "obj.create [\".B\", %220, 0, 0, 0]\nobj.end\n"
                  "stop\n"));
  EXPECT_EQ(intvar[89], 5);  // the highest object id, as the program sees it
  ASSERT_EQ(add_class_message(intvar[220], 1300, 0x4001), 1);
  auto child = [](int from) {
    dispatch.unresolved_ref = 0;
    return mv_long(send_message(object_by_id(from), 1300, mv_int(0), mv_int(0)));
  };
  EXPECT_EQ(child(4), 4);
  EXPECT_EQ(child(3), 4);
  EXPECT_EQ(child(5), 0);
  EXPECT_EQ(dispatch.unresolved_ref, 1);
  send_message(object_by_id(4), 3, mv_int(5), mv_int(0));
  EXPECT_EQ(child(3), 0);
  EXPECT_EQ(dispatch.unresolved_ref, 1);
  EXPECT_EQ(child(5), 4);
  EXPECT_EQ(dispatch.unresolved_ref, 0);
}


// Delegation mode 3 answers an unknown message with its own number. For 229, whose result is
// a number, an expression must not take that integer for the address of a number: it reads 0.
TEST_F(ObjSend, ANumberResultThatIsAnIntegerReadsAsZero) {
  ASSERT_TRUE(run("program P\n"
                  "number N 7.5\n"
                  "expr NUM n\n  lit.i 3\n  send.n 229\n  output.n\nend\n"
                  "expr MODE3 i\n  lit.i 3\n  lit.i 1234\n  msgarg\n  send.i 1234\n  output.i\nend\n"
                  "obj.section 1\n"
                  "obj.class %220, [2, 0, 0]\n"
                  "obj.create [\".O\", %220, 0, 0, 0]\nobj.end\n"
                  "obj.send 3, [169, 3]\n"
                  "move.i $MODE3, %200\n"
                  "move.n $NUM, $N\n"
                  "move.i $N, %201\n"
                  "stop\n"));
  EXPECT_EQ(intvar[200], 1234);  // mode 3 is in force
  EXPECT_EQ(intvar[201], 0);
}

}  // namespace
}  // namespace qx
