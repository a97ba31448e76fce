// Data-set records without objects: the lists they are made of, the tree marking over a
// diamond and a cycle of links, marking upwards only, and the client counter of links whose
// client changes options bit 3.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/dbcmd/dsetops.h"
#include "tests/runtime/dbcmd/cnsfix.h"

namespace qx {
namespace {

class DataSetRecords : public test::ConstraintEngine {
 protected:
  void TearDown() override {
    free_all_data_sets();
    ConstraintEngine::TearDown();
  }
  DATA_SET_T* make() {
    DATA_SET_T* d = new_data_set(nullptr);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // The marks of each data set: 'u' bit 4, 'd' bit 5, '-' none ('!' both).
  static std::string marks(const std::vector<DATA_SET_T*>& v) {
    std::string s;
    for (const DATA_SET_T* d : v) {
      bool up = d->state & DSS_UP, down = d->state & DSS_DOWN;
      s += up && down ? '!' : up ? 'u' : down ? 'd' : '-';
    }
    return s;
  }
};

TEST_F(DataSetRecords, ListsGrowByFourIgnoreDuplicatesAndFreeWhenEmpty) {
  DS_LIST_T<uint16_t> list;
  for (uint16_t n : {5, 6, 5, 7, 8, 9, 6}) ASSERT_TRUE(ds_list_add(&list, n));
  EXPECT_EQ(list.count, 5);
  EXPECT_EQ(list.capacity, 8);
  EXPECT_EQ(ds_list_find(&list, uint16_t(9)), 4);
  EXPECT_TRUE(ds_list_remove(&list, uint16_t(6)));
  EXPECT_FALSE(ds_list_remove(&list, uint16_t(6)));
  std::vector<uint16_t> left(list.items, list.items + list.count);
  EXPECT_EQ(left, (std::vector<uint16_t>{5, 7, 8, 9}));
  for (uint16_t n : {5, 7, 8, 9}) ds_list_remove(&list, n);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, 0);
  EXPECT_EQ(list.items, nullptr);
  // Adding at the front (the active list: newest first).
  DS_LIST_T<uint16_t> front;
  for (uint16_t n : {1, 2, 3}) ds_list_add(&front, n, true);
  EXPECT_EQ(std::vector<uint16_t>(front.items, front.items + 3), (std::vector<uint16_t>{3, 2, 1}));
  ds_list_free(&front);
}

// a serves b and c, both serve d: from d every other data set is first reached upwards; from
// a every other one downwards; from b, c is reached first as d's server, because the upward
// queue is emptied first. Upwards only: the data set and its servers, all with bit 4.
TEST_F(DataSetRecords, TreeMarkingOnADiamond) {
  DATA_SET_T *a = make(), *b = make(), *c = make(), *d = make();
  for (auto [s, k] : {std::pair{a, b}, {a, c}, {b, d}, {c, d}}) ASSERT_TRUE(link_data_sets(s, k));
  mark_tree(d);
  EXPECT_EQ(marks({a, b, c, d}), "uuud");
  mark_tree(a);
  EXPECT_EQ(marks({a, b, c, d}), "dddd");
  mark_tree(b);
  EXPECT_EQ(marks({a, b, c, d}), "udud");
  mark_upwards(d);
  EXPECT_EQ(marks({a, b, c, d}), "uuuu");
  mark_upwards(b);
  EXPECT_EQ(marks({a, b, c, d}), "uu--");
  EXPECT_EQ(servers_first(d), (std::vector<DATA_SET_T*>{a, b, c, d}));
  EXPECT_EQ(servers_of(b), (std::vector<DATA_SET_T*>{a}));
}

// a -> b -> c -> a (each the client of the one before): every data set is reached once and
// the walks end.
TEST_F(DataSetRecords, TreeMarkingOnACycle) {
  DATA_SET_T *a = make(), *b = make(), *c = make();
  for (auto [s, k] : {std::pair{a, b}, {b, c}, {c, a}}) ASSERT_TRUE(link_data_sets(s, k));
  mark_tree(a);
  // a's server c is taken from the upward queue first, then b (c's server) upwards too.
  EXPECT_EQ(marks({a, b, c}), "duu");
  mark_upwards(b);
  EXPECT_EQ(marks({a, b, c}), "uuu");
  EXPECT_EQ(servers_first(a).size(), 3u);
  EXPECT_EQ(responsible_data_set(a, 0), nullptr);
}

// The counter follows what each link counted: a link made while the client's bit 3 is set
// counts nothing, 368 (0) adds it, the unlink takes off exactly that.
TEST_F(DataSetRecords, ClientCounterFollowsEachLink) {
  DATA_SET_T *s = make(), *k = make(), *k2 = make();
  ASSERT_TRUE(link_data_sets(s, k));
  EXPECT_EQ(s->client_counter, 0);
  k->options &= uint8_t(~DSO_UNCOUNTED);
  recount_client_links(k);
  recount_client_links(k);
  EXPECT_EQ(s->client_counter, 1);
  k2->options &= uint8_t(~DSO_UNCOUNTED);
  ASSERT_TRUE(link_data_sets(s, k2));
  ASSERT_TRUE(link_data_sets(s, k2));  // present already: nothing
  EXPECT_EQ(s->client_counter, 2);
  unlink_data_sets(s, k);
  k->options |= DSO_UNCOUNTED;
  recount_client_links(k);  // no longer linked: nothing to take off
  EXPECT_EQ(s->client_counter, 1);
  unlink_data_sets(s, k2);
  unlink_data_sets(s, k2);
  EXPECT_EQ(s->client_counter, 0);
  EXPECT_EQ(s->clients.count, 0);
  EXPECT_EQ(k2->servers.count, 0);
}

}  // namespace
}  // namespace qx
