// The result-file installation: the demo database copied, RESULT made with qxdbtool, result
// programs put together, and RESULT.DAT read back record by record.
#include "tests/runtime/dbcmd/dbinst.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/isam/fieldnum.h"

namespace qx::test {

namespace {

// RESULT's records: 128 bytes after a header of 3072.
constexpr size_t RESULT_HEADER = 3072, RESULT_RECORD = 128;

// The position counts from 1, as in the definition listing, and n is in bytes, two digits each: a
// 6.0 field takes 3. A field that can't be unpacked gives -999999.
long packed(const std::string& rec, size_t pos, int n) {
  uint8_t num[NUMBER_SIZE];
  if (!unpack_field_number(reinterpret_cast<const uint8_t*>(rec.data()) + pos - 1, n, 0, num))
    return -999999;
  return number_to_long(num);
}

// Leading blanks are kept. An all-blank field has no last non-blank character and gives an empty
// text.
std::string text_at(const std::string& rec, size_t pos, size_t n) {
  std::string s = rec.substr(pos - 1, n);
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

}  // namespace

// The one name serves as root, display and logical name. Field and index lines go in unchanged, so
// the caller must lay out their columns as the tool reads them.
std::string definition_listing(int number, const std::string& name, int record_length,
                               const std::vector<std::string>& fields,
                               const std::vector<std::string>& indexes) {
  std::string s = "                       TESSARIN FILE MAINTENANCE\r\n\r\nFILE DEFINITION FOR FILE # " +
                  std::to_string(number) + "\r\n----\r\nRoot name       : " + name +
                  "\r\nDisplay name    : " + name + "\r\nLogical name    : " + name +
                  "\r\n----\r\nRecord length   : " + std::to_string(record_length) +
                  "\r\nMaximum records : 10000\r\nCompression     : NONE\r\nRe-use deleted  : YES\r\n"
                  "Re-read option  : YES\r\nHeader checks   : YES\r\n\r\nNo. Name Type Length Offset\r\n";
  for (const std::string& f : fields) s += f + "\r\n";
  s += "\r\nIndex Field Desc Case Segs\r\n";
  for (const std::string& i : indexes) s += i + "\r\n";
  return s;
}

// The error label comes before the opening commands so that their errors are trapped too. The
// prologue is added as it is and must end with its own newline, or the first step would join its
// last line.
ResultProgram::ResultProgram(const std::string& prologue) {
  text_ = "program P\nerrorlabel @h\n";
  for (int n : {1, 2, 3, 9}) text_ += "cmd 384 field.n(" + std::to_string(n) + ",0), 1\n";
  text_ += prologue;
}

// Rows count from 1. Indicator 126 is stored directly after the lines under test, before the
// `after` lines can change it. The error field is zeroed beforehand and the handler fills it, so 0
// in a saved row means nothing was trapped, in the `after` lines either.
void ResultProgram::step(const std::string& lines, const std::string& after) {
  ++row_;
  text_ += "move 0, field.n(9,3)\nmove " + std::to_string(row_) + ", field.n(9,1)\n" + lines +
           "\nmove.i ?126, field.n(9,2)\n" + after + (after.empty() ? "" : "\n") +
           "cmd 194 field.n(9,0)\ncmd 193 field.n(9,0)\n";
}

// The ending is added to a copy, so steps can still follow a call. The stop keeps the program from
// running into the handler, which stores the error number before clearing it; a second error in
// one step overwrites the first.
std::string ResultProgram::source() const {
  return text_ + "stop\n@h:\nmove %5, field.n(9,3)\nclearerr\nreturn\n";
}

DbInstallation::DbInstallation() {
  for (const char* f : {"filelist.cfg", "CUSTOMER.DAT", "CUSTOMER.HDR", "CUSTOMER.K1",
                        "CUSTOMER.K2", "CUSTOMER.K3", "ORDERS.DAT", "ORDERS.HDR", "ORDERS.K1",
                        "ORDERS.K2", "ORDERS.K3", "ORDLINE.DAT", "ORDLINE.HDR", "ORDLINE.K1"})
    copy_demo_file(f);
  // The offsets and sizes must match those read in results(). ROW takes bytes 1 to 3, so IND
  // starts at 4; TEXT2 ends at 126, within the 128 of the record.
  files().write("RESULT.DEF",
                definition_listing(9, "RESULT", 128,
                                   {" 1 ROW N 6.0 1 1", " 2 IND N 4.0 4", " 3 ERR N 6.0 6",
                                    " 4 NUM N 12.0 9", " 5 NUM2 N 12.0 15", " 6 NUM3 N 12.0 21",
                                    " 7 TEXT A 40 27", " 8 TEXT2 A 60 67"},
                                   {" 1 ROW NO NO - - 1", " ----"}));
  // A constructor can't use ASSERT, which returns from the function, so a failed create is
  // reported and construction goes on.
  PROGRAM_RUN_T r = tool({"create", "9", "RESULT.DEF"});
  EXPECT_EQ(r.code, 0) << r.out;
}

// The tool sees the installation's environment in place of the test's own, and its error messages
// land in the output that a failed check prints.
PROGRAM_RUN_T DbInstallation::tool(const std::vector<std::string>& args) const {
  const char* tools = std::getenv("QX_TOOLS");
  std::vector<std::string> argv = {std::string(tools ? tools : ".") + "/qxdbtool"};
  argv.insert(argv.end(), args.begin(), args.end());
  RUN_OPTIONS_T options;
  options.replace_environment = true;
  options.environment = environment();
  options.merge_error = true;
  options.timeout_ms = 60000;
  // The qualification is needed: the member run_program would otherwise hide the free function.
  return qx::test::run_program(argv, dir(), options);
}

// If the program can't be added, nothing runs and an empty result comes back.
PROGRAM_RUN_T DbInstallation::run_program(const std::string& source,
                                          const std::vector<std::string>& env) {
  if (!add_program("P", source)) return {};
  return run({"P"}, env);
}

// Row i of the result is record i + 1. A file shorter than its header gives no rows.
std::vector<ROW_T> DbInstallation::results() const {
  std::string dat = files().read("RESULT.DAT");
  std::vector<ROW_T> rows;
  if (dat.size() < RESULT_HEADER) return rows;
  // The first four bytes of the header hold the highest record number, low byte first.
  uint32_t highest = get_le32(reinterpret_cast<const uint8_t*>(dat.data()));
  for (uint32_t n = 1; n <= highest; ++n) {
    // Record numbers start at 1 and the slot of number 0 is skipped: record 1 lies at 3072 + 128 =
    // 3200. A file that ends early yields just its complete records.
    size_t place = RESULT_HEADER + n * RESULT_RECORD;
    if (place + RESULT_RECORD > dat.size()) break;
    std::string rec = dat.substr(place, RESULT_RECORD);
    rows.push_back({packed(rec, 1, 3), packed(rec, 4, 2), packed(rec, 6, 3), packed(rec, 9, 6),
                    packed(rec, 15, 6), packed(rec, 21, 6), text_at(rec, 27, 40),
                    text_at(rec, 67, 60)});
  }
  return rows;
}

}  // namespace qx::test
