// The engine on in-memory files with the interpreter's state, and three related files for the
// constraint-set tests: customers (numbers, names with an overlapping short name, cities, a
// date, a balance and an O field over the city; ascending, descending, case-insensitive,
// multi-segment, RECNUM and O indexes), orders relating to a customer's number and record
// number (indexes on the number, the customer, the customer's record and a case-insensitive
// status), and order lines relating to an order.
#pragma once
#include <string>

#include "tests/isam/isam_engine_test.h"

namespace qx::test {

// Field numbers.
enum : int { C_NO = 1, C_NAME = 2, C_NAME5 = 3, C_CITY = 4, C_SINCE = 5, C_BAL = 6, C_CODE = 7 };
enum : int { O_NO = 1, O_CUST = 2, O_CUSTREC = 3, O_STATUS = 4 };
enum : int { L_ORD = 1, L_LINE = 2, L_ITEM = 3 };
// Index numbers of the customer file.
enum : int {
  CX_NO = 1,         // CUSTNO
  CX_NAME = 2,       // NAME, case-sensitive
  CX_NAME5 = 3,      // NAME5, RECNUM
  CX_CITY = 4,       // CITY descending, CUSTNO
  CX_CODE = 5,       // the O field, RECNUM
  CX_SINCE = 6,      // SINCE, BALANCE
  CX_NAME_NC = 7,    // NAME, case-insensitive
};

class ConstraintEngine : public EngineOnFakeFiles {
 protected:
  void SetUp() override;
  void TearDown() override;

  // New records, saved; the buffer is cleared afterwards.
  void add_customer(long number, const std::string& name, const std::string& city,
                    const std::string& since, long balance_tenths);
  void add_order(long number, long customer, long customer_record, const std::string& status);
  void add_line(long order, long line, const std::string& item);

  // Field values of the buffers.
  long number_of(int file, int field);
  std::string text_of(int file, int field);
  void put_number(int file, int field, long value);
  void put_text(int file, int field, const std::string& value);
};

}  // namespace qx::test
