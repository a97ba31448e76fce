// Records for the query tests' files: a new record of file n from its fields' values in field
// order (N fields as decimal text), saved through the engine.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"

namespace qx::test {

inline void add_query_record(int n, const std::vector<std::string>& values) {
  if (!open_file_block(n)) {
    ASSERT_EQ(db_open(n, 1, 4, 4), 0) << error_number();
  }
  FCB_T* f = open_file_block(n);
  db_clear(n);
  for (int m = 1; m <= fcb_nf(f) && size_t(m) <= values.size(); ++m) {
    const std::string& v = values[size_t(m) - 1];
    if (field_type(f, m) == FT_N) {
      uint8_t num[NUMBER_SIZE];
      number_from_text(v.c_str(), num);
      ASSERT_TRUE(put_field_number(n, m, num));
    } else {
      ASSERT_TRUE(put_field_text(n, m, v.data(), v.size()));
    }
  }
  fcb_set_byte(f, H_CHANGED, 1);
  ASSERT_TRUE(db_save(n)) << error_number();
}

}  // namespace qx::test
