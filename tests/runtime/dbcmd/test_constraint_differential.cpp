// The constrained find against a plain reading of the same records: random constraint sets
// (every operator, field against field, relations over three files, a relation to a parent's
// record number) on ascending, descending, case-insensitive, multi-segment, RECNUM and O
// indexes, every mode, the automatic choice, repeated cycles with index and mode changes. A
// constrained-find loop from a primed buffer must return exactly the ordering index's records,
// in scan order, that pass every constraint with their parents positioned as the find
// positions them (the reference reads each record, relates it, and tests the whole set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/isam/buildkey.h"
#include "lib/isam/collate.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "runtime/dbcmd/cnsexpr.h"
#include "runtime/dbcmd/constrn1.h"
#include "runtime/dbcmd/constrn2.h"
#include "tests/isam/isam_fixture.h"
#include "tests/runtime/dbcmd/cnsfix.h"

namespace qx {
namespace {

using namespace test;

// Bytes of a record as a key in the ordering index (record-number order: the number).
std::string key_of(FCB_T* f, int x) {
  if (x == 0) {
    uint32_t r = uint32_t(fcb_current_record(f));
    return std::string{char(r >> 24), char(r >> 16), char(r >> 8), char(r)};
  }
  uint8_t key[MAX_KEY_LENGTH + 1];
  int n = build_key_into(f, x, key);
  return std::string(reinterpret_cast<char*>(key), size_t(n));
}

class ConstraintDifferential : public ConstraintEngine {
 protected:
  std::mt19937 rng{20};
  int pick(int n) { return int(rng() % uint32_t(n)); }
  bool chance(int percent) { return pick(100) < percent; }

  std::vector<std::string> names, cities, statuses, items;
  std::vector<long> customer_numbers, order_numbers;

  void SetUp() override {
    ConstraintEngine::SetUp();
    make_data();
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(verify_file(n), "") << n;
  }

  void make_data() {
    const char* parts[] = {"SM", "Sm", "sm", "IT", "it", "H", "Y", "A", "z", "Z", "O", "'", "\"", " "};
    // Names made of the highest-weight letter, and names that share their first five bytes.
    names = {"zzzzzzzzzz", "SMitA", "SMitAY", "SMitAz"};
    std::set<std::string> upper_names = {"ZZZZZZZZZZ", "SMITA", "SMITAY", "SMITAZ"};
    while (names.size() < 40) {
      std::string n;
      int k = 1 + pick(5);
      for (int i = 0; i < k; ++i) n += parts[pick(14)];
      if (n.size() > 10 || n.front() == ' ' || n.back() == ' ') continue;
      std::string u = n;
      for (char& c : u) c = char(key_upper_case(uint8_t(c)));
      if (!upper_names.insert(u).second) continue;
      names.push_back(n);
    }
    cities = {"Bolzano", "bolzano", "Merano", "MERANO", "Lienz", "Trento", "Zz", "Me\"ran"};
    statuses = {"OPEN", "open", "SHIP", "Cancel", "X'Y"};
    items = {"Bolts", "bolts", "Lamp", "Desk", "Zz", "Me"};
    std::set<std::pair<int, int>> dated;
    std::set<long> numbers;
    for (size_t i = 0; i < names.size(); ++i) {
      long no;
      do no = 1000 + pick(9000); while (!numbers.insert(no).second);
      int day, balance;
      do {
        day = 1 + pick(28);
        balance = pick(2000) - 1000;
      } while (!dated.insert({day, balance}).second);
      std::string since = "01/" + std::to_string(day) + "/199" + std::to_string(pick(10));
      add_customer(no, names[i], cities[size_t(pick(int(cities.size())))], since, balance);
      customer_numbers.push_back(no);
    }
    for (int i = 0; i < 60; ++i) {
      size_t c = size_t(pick(int(customer_numbers.size())));
      bool dangling = chance(10);
      add_order(5000 + i, dangling ? 99 : customer_numbers[c], dangling ? 0 : long(c + 1),
                statuses[size_t(pick(int(statuses.size())))]);
      order_numbers.push_back(5000 + i);
    }
    std::set<std::pair<long, long>> lines;
    for (int i = 0; i < 80; ++i) {
      long order = chance(5) ? 7777 : order_numbers[size_t(pick(int(order_numbers.size())))];
      long line;
      do line = 1 + pick(20); while (!lines.insert({order, line}).second);
      add_line(order, line, items[size_t(pick(int(items.size())))]);
    }
    // Deleted slots in every file.
    for (int n = 1; n <= 3; ++n)
      for (int32_t r : {3, 11}) {
        read_number(n, r);
        ASSERT_TRUE(db_delete(n)) << error_number();
        db_clear(n);
      }
  }

  // The live record numbers of file n.
  std::vector<int32_t> live(int n) {
    std::vector<int32_t> out;
    db_clear(n);
    for (bool ok = db_find(n, 0, FIND_GE); ok; ok = db_find(n, 0, FIND_GT))
      out.push_back(fcb_current_record(open_file_block(n)));
    clear_error();
    return out;
  }

  // Positions file n on record r, as a find by record number does.
  void read_number(int n, int32_t r) {
    db_clear(n);
    put_number(n, 0, r);
    ASSERT_TRUE(db_find(n, 0, FIND_EQ)) << n << " " << r << " " << error_number();
  }

  // A value text for field m of file n taken from one of its records, in the forms the
  // operator wants.
  std::string value_for(int n, int m, int op) {
    std::vector<int32_t> records = live(n);
    read_number(n, records[size_t(pick(int(records.size())))]);
    FCB_T* f = open_file_block(n);
    std::string v;
    field_value_text(n, m, &v);
    if (m != 0 && (field_type(f, m) == FT_A || field_type(f, m) == FT_O)) {
      size_t end = v.find_last_not_of(' ');
      v = end == std::string::npos ? "" : v.substr(0, end + 1);
      if (op == CO_BEGINS || op == CO_CONTAINS || chance(20)) v = v.substr(0, size_t(pick(int(v.size()) + 1)));
      if (op == CO_MATCHES) {
        if (!v.empty() && chance(50)) v[size_t(pick(int(v.size())))] = '?';
        if (chance(50)) v = v.substr(0, size_t(pick(int(v.size()) + 1))) + "*";
      }
      if (chance(10)) v = std::string(1, "aMSz"[pick(4)]) + v;
    }
    return v;
  }

  int text_field(int n) {
    static const int a[3][3] = {{C_NAME, C_NAME5, C_CITY}, {O_STATUS, O_STATUS, O_STATUS},
                                {L_ITEM, L_ITEM, L_ITEM}};
    return a[n - 1][pick(3)];
  }

  int any_field(int n) {
    static const std::vector<int> fields[3] = {
        {0, C_NO, C_NAME, C_NAME5, C_CITY, C_SINCE, C_BAL, C_CODE},
        {0, O_NO, O_CUST, O_CUSTREC, O_STATUS},
        {0, L_ORD, L_LINE, L_ITEM}};
    const std::vector<int>& v = fields[n - 1];
    return v[size_t(pick(int(v.size())))];
  }

  // A random set on main file `mf`, with its parents positioned for relation constraints.
  // Constraints lie on files the main file reaches, and none on a file a relation constraint
  // of the main file keeps from being searched through.
  void random_set(CONSTRAINT_SET_T* set, int mf) {
    bool relation = mf > 1 && chance(30);
    if (relation) {
      int parent = mf - 1;
      std::vector<int32_t> servers = live(parent);
      read_number(parent, servers[size_t(pick(int(servers.size())))]);
      int field = mf == 3 ? int(L_ORD) : chance(50) ? int(O_CUST) : int(O_CUSTREC);
      add_relation_constraint(set, mf, field);
    }
    int count = 1 + pick(4);
    for (int k = 0; k < count; ++k) {
      int file = relation ? mf : 1 + pick(mf);
      if (file > mf) file = mf;
      if (chance(20)) {
        // The other field's file: any file the relations of the set do not move under it.
        int other_file = relation ? mf : 1 + pick(3);
        int op = pick(8);
        add_field_constraint(set, file, text_field(file), op, other_file, text_field(other_file));
        continue;
      }
      int ops[] = {CO_LT, CO_LE, CO_EQ, CO_GE, CO_GT, CO_NE, CO_MATCHES, CO_CONTAINS, CO_BEGINS};
      int op = ops[pick(9)];
      int field = any_field(file);
      add_value_constraint(set, file, field, op, value_for(file, field, op).c_str());
    }
  }

  int index_count(int mf) { return mf == 1 ? 7 : mf == 2 ? 4 : 1; }

  // One cycle: ordering, priming, optimising, the find loop, and the reference.
  void cycle(CONSTRAINT_SET_T* set, int mf, const std::string& what) {
    int index = pick(index_count(mf) + 2) - 1;
    int mode = pick(5);
    SCOPED_TRACE(what + " index " + std::to_string(index) + " mode " + std::to_string(mode));
    size_t limit = live(mf).size() + 5;
    ASSERT_EQ(set_ordering(set, mf, mode, index, 0), 0) << error_number();
    prime_ordering_index(set);
    ASSERT_EQ(optimise_constraints(set), 0) << error_number();
    FCB_T* f = open_file_block(mf);
    int x = set->ordering_index;
    std::string start = key_of(f, x);
    bool made_up = set->made_up_segments != 0;
    // The values the main file's relations stand for: their parents as positioned now.
    std::vector<std::pair<const CONSTRAINT_T*, std::string>> servers;
    for (const CONSTRAINT_T* c = find_constraint_node(set, mf)->first; c; c = c->next) {
      if (c->kind != CK_RELATION) continue;
      std::string v;
      ASSERT_TRUE(field_value_text(c->second_file, c->second_field, &v));
      servers.push_back({c, v});
    }

    std::vector<int32_t> found;
    int end = -1;
    for (size_t i = 0; i <= limit; ++i) {
      int r = constrained_find(set);
      ASSERT_FALSE(error_pending()) << error_number();
      if (r != CF_FOUND) {
        end = r;
        break;
      }
      found.push_back(fcb_current_record(f));
    }
    ASSERT_NE(end, -1) << "the loop does not end: " << ::testing::PrintToString(found);

    // The reference.
    bool forward = mode == CO_EQ || mode == CO_GE || mode == CO_GT;
    bool strict = (mode == CO_GT || mode == CO_LT) && !made_up;
    std::vector<std::pair<std::string, int32_t>> order;
    for (int32_t r : live(mf)) {
      read_number(mf, r);
      order.push_back({key_of(f, x), r});
    }
    std::sort(order.begin(), order.end());
    if (!forward) std::reverse(order.begin(), order.end());
    auto passes = [&](int32_t r) {
      read_number(mf, r);
      for (const auto& [c, v] : servers) {
        std::string mine;
        field_value_text(mf, c->field, &mine);
        if (mine != v) return false;
      }
      relate_file(mf);
      clear_error();
      return test_all_constraints(set) == 0 && !error_pending();
    };
    std::vector<int32_t> expected;
    if (mode == CO_EQ) {
      auto it = std::find_if(order.begin(), order.end(), [&](const auto& k) { return k.first == start; });
      if (it == order.end()) {
        EXPECT_EQ(end, CF_END);
      } else if (passes(it->second)) {
        expected.push_back(it->second);
        EXPECT_EQ(end, CF_END);  // the second call
      } else {
        EXPECT_TRUE(end == CF_NO_MATCH || end == CF_OUT_OF_RANGE) << end;
      }
    } else {
      for (const auto& [k, r] : order) {
        if (strict && k == start) continue;
        if (passes(r)) expected.push_back(r);
      }
    }
    EXPECT_EQ(found, expected);
    ASSERT_FALSE(error_pending()) << error_number();
  }
};

int constraint_count(const CONSTRAINT_SET_T* set) {
  int n = 0;
  for (const CONSTRAINT_FILE_NODE_T* node = set->nodes; node; node = node->next)
    for (const CONSTRAINT_T* c = node->first; c; c = c->next) ++n;
  return n;
}

TEST_F(ConstraintDifferential, RandomSets) {
  for (int i = 0; i < 400 && !HasFatalFailure(); ++i) {
    int mf = 1 + pick(3);
    CONSTRAINT_SET_T* set = new_constraint_set(100 + i);
    ASSERT_NE(set, nullptr);
    random_set(set, mf);
    std::string text;
    constraint_expression_text(set, CM_ALL, &text);
    clear_error();
    int before = 0;
    for (int k = 0; k < 3 && !HasFatalFailure(); ++k) {
      cycle(set, mf, "set " + std::to_string(i) + " file " + std::to_string(mf) + " " + text);
      if (k == 0) before = constraint_count(set);
    }
    // Re-optimising adds at most one cut term for each constraint and segment field.
    EXPECT_LE(constraint_count(set), before * 17);
    free_constraint_set(set);
    for (int n = 1; n <= 3; ++n) db_clear(n);
    clear_error();
  }
}

}  // namespace
}  // namespace qx
