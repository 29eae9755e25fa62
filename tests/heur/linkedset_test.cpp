// Linked sets and bucket sets: membership, order, counts and clearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/heur/linkedset.h"

namespace {

std::vector<int> members(const LinkedSet *s) {
  std::vector<int> v;
  for (int32_t i = s->next[s->n]; i != s->n; i = s->next[i]) v.push_back(i);
  return v;
}

std::vector<int> bucket(const LinkedBucketSet *s, int j) {
  std::vector<int> v;
  const int32_t h = s->n + j;
  for (int32_t i = s->next[h]; i != h; i = s->next[i]) v.push_back(i);
  return v;
}

class Linked : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override { ZLVcloseZELVO(&handle); }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
};

TEST_F(Linked, SetEdgeCases) {
  // n = 0: only the head; clear leaves it as it is.
  LinkedSet *s = nullptr;
  ASSERT_EQ(linkedset_create(env, &s, 0), 0);
  linkedset_clear(s, nullptr);
  EXPECT_EQ(s->next[0], 0);
  EXPECT_EQ(s->prev[0], 0);
  EXPECT_EQ(s->count, 0);
  linkedset_push_back(s, 0);  // out of range: ignored
  EXPECT_EQ(s->count, 0);
  linkedset_free(env, &s);
  EXPECT_EQ(s, nullptr);
  linkedset_free(env, &s);

  ASSERT_EQ(linkedset_create(env, &s, 6), 0);
  const struct {
    char op;  // 'f' front, 'b' back, 'r' remove, 'c' clear
    int i;
    std::vector<int> order;
  } steps[] = {
      {'b', 3, {3}},
      {'f', 3, {3}},           // a member pushed again keeps its place
      {'b', 3, {3}},
      {'r', 3, {}},            // the only member: head self-linked
      {'b', 1, {1}},
      {'b', 4, {1, 4}},
      {'f', 5, {5, 1, 4}},
      {'r', 2, {5, 1, 4}},     // a non-member: nothing
      {'r', 1, {5, 4}},
      {'b', -1, {5, 4}},       // out of range: nothing
      {'c', 0, {}},
      {'f', 4, {4}},           // cleared members can come back
      {'b', 5, {4, 5}},
  };
  for (const auto &t : steps) {
    if (t.op == 'f') linkedset_push_front(s, t.i);
    if (t.op == 'b') linkedset_push_back(s, t.i);
    if (t.op == 'r') linkedset_remove(s, t.i);
    if (t.op == 'c') linkedset_clear(s, nullptr);
    EXPECT_EQ(members(s), t.order) << t.op << t.i;
    EXPECT_EQ(s->count, int(t.order.size())) << t.op << t.i;
    if (t.order.empty()) {
      EXPECT_EQ(s->next[6], 6);
    }
    for (int i = 0; i < 6; ++i) {
      const bool in = std::find(t.order.begin(), t.order.end(), i) != t.order.end();
      EXPECT_EQ(linkedset_contains(s, i), in) << i;
      if (!in) {
        EXPECT_TRUE(s->next[i] == i && s->prev[i] == i) << i;
      }
    }
  }
  linkedset_free(env, &s);
}

// One block: the header rounded up to 16 bytes, then the two arrays, each
// rounded up to 16 bytes.
TEST_F(Linked, BlockLayout) {
  LinkedSet *s = nullptr;
  ASSERT_EQ(linkedset_create(env, &s, 6), 0);
  const char *base = reinterpret_cast<const char *>(s);
  EXPECT_EQ(reinterpret_cast<const char *>(s->next) - base, 32);
  EXPECT_EQ(reinterpret_cast<const char *>(s->prev) - reinterpret_cast<const char *>(s->next), 32);
  linkedset_free(env, &s);
  LinkedBucketSet *b = nullptr;
  ASSERT_EQ(linkedset_buckets_create(env, &b, 2, 2), 0);
  base = reinterpret_cast<const char *>(b);
  EXPECT_EQ(reinterpret_cast<const char *>(b->next) - base, 32);
  EXPECT_EQ(reinterpret_cast<const char *>(b->prev) - reinterpret_cast<const char *>(b->next), 16);
  linkedset_buckets_free(env, &b);
}

TEST_F(Linked, Buckets) {
  LinkedBucketSet *b = nullptr;
  ASSERT_EQ(linkedset_buckets_create(env, &b, 5, 3), 0);
  linkedset_buckets_push_back(b, 0, 1);
  linkedset_buckets_push_back(b, 2, 1);
  linkedset_buckets_push_back(b, 4, 0);
  // Still in bucket 1: pushing into bucket 2 is ignored.
  linkedset_buckets_push_back(b, 0, 2);
  EXPECT_EQ(bucket(b, 1), (std::vector<int>{0, 2}));
  EXPECT_TRUE(bucket(b, 2).empty());
  // Moved properly: removed first.
  linkedset_buckets_remove(b, 0);
  linkedset_buckets_push_back(b, 0, 2);
  EXPECT_EQ(bucket(b, 1), std::vector<int>{2});
  EXPECT_EQ(bucket(b, 2), std::vector<int>{0});
  linkedset_buckets_remove(b, 3);  // in no bucket
  linkedset_buckets_push_back(b, 1, 3);  // no such bucket
  EXPECT_EQ(b->next[1], 1);
  linkedset_buckets_clear(env, b);
  for (int e = 0; e < 8; ++e) EXPECT_TRUE(b->next[e] == e && b->prev[e] == e) << e;
  linkedset_buckets_free(env, &b);
  EXPECT_EQ(b, nullptr);
}

}  // namespace
