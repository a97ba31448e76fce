// The command mnemonic table shared by the assembler and the dumper.
#include "tools/vrx/vrxcmd.h"

namespace qx::vrx {

namespace {

// Translates command words to mnemonics and back by scanning one constant table from the top, so
// both directions read the same rows and a new command needs a single new row. A second array
// names the entry flags by bit position. Nothing here changes at run time, so the three lookups
// can be called in any order.
struct Row { uint16_t command; const char* name; };

// A number is group * 64 + operation: obj.create is 17 * 64 + 1 = 1089. Row order does not matter,
// and a gap such as 1093 simply has no mnemonic. Keep numbers and names unique, because the first
// match wins in both directions.
const Row kCommands[] = {
    // QXSORT's start-up lines: static text, error text
    {1, "sort.text"}, {2, "sort.error"},
    // control (group 1)
    {64, "stop"}, {65, "goto"}, {66, "gosub"}, {67, "return"}, {68, "trace"},
    {69, "chain"}, {70, "keywait"}, {71, "error"}, {72, "clearerr"}, {73, "run"},
    {74, "setopt"}, {75, "clropt"}, {76, "onerror"},
    // moves (group 2)
    {128, "move.s"}, {129, "move.n"}, {130, "move.i"}, {131, "inc"}, {132, "move.d"},
    {133, "move.r"}, {134, "move"}, {135, "dec"},
    // windows and pages (group 7)
    {448, "page.show"}, {449, "window.enter"}, {450, "window.move"}, {451, "window.clear"},
    {452, "window.blank"}, {453, "page.chain"}, {454, "window.changed"},
    {455, "window.mark"}, {456, "page.origin"}, {457, "page.colours"},
    // data entry (group 10)
    {640, "entry.move"}, {641, "entry.find"}, {642, "entry.relfind"},
    {643, "entry.display"}, {644, "entry.clear"}, {645, "entry.skipon"},
    {646, "entry.skipoff"}, {647, "entry.back"}, {648, "entry.prev"},
    // user-interface objects (group 17)
    {1088, "obj.section"}, {1089, "obj.create"}, {1090, "obj.items"}, {1091, "obj.item"},
    {1092, "obj.enditems"}, {1094, "obj.key"}, {1096, "obj.abort"}, {1097, "obj.run"},
    {1098, "obj.send"}, {1099, "obj.sendr"}, {1100, "obj.send2"}, {1101, "obj.resolve"},
    {1102, "obj.end"}, {1103, "obj.argval"}, {1104, "obj.return"}, {1105, "obj.itemobj"},
    {1106, "obj.activate"}, {1107, "obj.class"}, {1108, "obj.method"},
    {1109, "obj.return2"}, {1110, "obj.locals"}, {1111, "obj.find"}, {1112, "obj.slots"},
    {1113, "obj.vimage"}, {1114, "obj.private"}, {1115, "obj.entryitem"},
    {1116, "obj.nop"}, {1117, "obj.timer"}, {1118, "obj.textmode"},
    {1119, "obj.property"}, {1120, "obj.hold"}, {1121, "obj.classmsg"},
    {1122, "obj.linkgroup"}, {1123, "obj.link"}, {1124, "obj.vimage2"},
    {1125, "obj.copymsgs"},
    // load code (group 18)
    {1152, "loadcode"},
};

// The index is the bit number, so "nomove" at index 2 stands for 0x0004; inserting a name in the
// middle would rename the bits after it.
const char* const kEntryFlags[] = {
    "autofind", "findreq", "nomove", "noinput", "noinputactive", "keep", "keepunless13",
    "alwaysmove", "findge",
};

}  // namespace

const char* command_name(uint16_t command) {
  for (const Row& r : kCommands)
    if (r.command == command) return r.name;
  return nullptr;
}

// The match is exact and case-sensitive. The result is an int so that -1 stays distinct from every
// 16-bit command word.
int command_of(const std::string& mnemonic) {
  for (const Row& r : kCommands)
    if (mnemonic == r.name) return r.command;
  return -1;
}

const char* entry_flag_name(int bit) {
  return bit >= 0 && bit < int(sizeof kEntryFlags / sizeof kEntryFlags[0]) ? kEntryFlags[bit]
                                                                           : nullptr;
}

}  // namespace qx::vrx
