// Local cut lists: growth, membership, row scans, renumbering after row
// deletions and the node-file byte form.
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/miplclst.h"

namespace {

using LocalCutsTest = MipTest;

TEST_F(LocalCutsTest, GrowScanRenumber) {
  LocalCutList *l = nullptr;
  ASSERT_EQ(miplclst_new(env, 3, nullptr, &l), 0);
  // Each position is twice its row (20, 24, 26), so a lookup of 24 can match only a position, and
  // 25 is absent.
  for (int32_t r : {10, 12, 13}) ASSERT_EQ(miplclst_add(env, l, r * 2, r), 0);
  EXPECT_EQ(l->row_capacity, 3);
  // The three slots are full here, so this add has to grow the arrays, from 3 to 9.
  ASSERT_EQ(miplclst_add(env, l, 99, 14), 0);
  EXPECT_EQ(l->row_capacity, 9);
  EXPECT_TRUE(miplclst_contains(l, 24, nullptr));
  EXPECT_FALSE(miplclst_contains(l, 25, nullptr));
  int32_t pos = -1;
  EXPECT_EQ(miplclst_getcut(l, 3, &pos), 0);
  EXPECT_EQ(pos, 99);
  EXPECT_EQ(miplclst_getcut(l, 4, &pos), 1200);
  LocalCutList *c = nullptr;
  // With capacity 0, the copy has to make room for the four entries itself.
  ASSERT_EQ(miplclst_new(env, 0, nullptr, &c), 0);
  ASSERT_EQ(miplclst_copy(env, c, l), 0);
  EXPECT_EQ(miplclst_count(c), 4);

  l->cuts.count = 3;  // rows 10, 12, 13
  std::vector<int32_t> marks(16, 1);
  // Numbering starts at 10: rows 10, 12, 13 become 10, 11, 12 in place, and the marks at the old
  // numbers are cleared.
  miplclst_renumber(l, marks.data(), 16, 10, nullptr);
  EXPECT_EQ((std::vector<int32_t>(l->rows, l->rows + 3)), (std::vector<int32_t>{10, 11, 12}));
  EXPECT_EQ(marks[10] + marks[12] + marks[13], 0);
  // The old numbers go back in because the first call overwrote them. Starting at 11, row 10 lies
  // below the start, so it keeps its number and its mark.
  l->rows[1] = 12;
  l->rows[2] = 13;
  marks.assign(16, 1);
  miplclst_renumber(l, marks.data(), 16, 11, nullptr);
  EXPECT_EQ((std::vector<int32_t>(l->rows, l->rows + 3)), (std::vector<int32_t>{10, 11, 12}));
  EXPECT_EQ(marks[10], 1);
  EXPECT_EQ(marks[12] + marks[13], 0);

  LocalCutList *s = nullptr;
  ASSERT_EQ(miplclst_new(env, 2, nullptr, &s), 0);
  miplclst_add(env, s, 1, 5);
  miplclst_add(env, s, 2, 6);
  int more = -1, has = -1;
  miplclst_rowscan(s, 8, 5, &more, &has, nullptr);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(more, 1);
  // Both flags hold 1 from the previous scan, so the zeros show that a null list still writes
  // them.
  miplclst_rowscan(nullptr, 8, 8, &more, &has, nullptr);
  EXPECT_EQ(has, 0);
  EXPECT_EQ(more, 0);
  for (auto *x : {&l, &c, &s}) miplclst_free(env, x);
}

TEST_F(LocalCutsTest, ByteForm) {
  int token = 0;
  LocalCutList *l = nullptr;
  ASSERT_EQ(miplclst_new(env, 2, &token, &l), 0);
  miplclst_add(env, l, 7, 20);
  miplclst_add(env, l, 9, 21);
  ASSERT_EQ(miplclst_sersize(l), 32);
  std::vector<uint8_t> buf(32);
  ASSERT_EQ(miplclst_write(l, buf.data(), nullptr), buf.data() + 32);
  EXPECT_EQ(buf[4], 20);
  const uint8_t *cur = buf.data();
  int s = -1;
  LocalCutList *r = miplclst_read(env, &cur, 32, &s);
  ASSERT_EQ(s, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(cur, buf.data() + 32);
  EXPECT_EQ(r->rows[1], 21);
  EXPECT_EQ(r->cuts.positions[1], 9);
  // The owner pointer is not restored from the bytes; it stays null until the relink below sets
  // it.
  EXPECT_EQ(r->cuts.cutlist, nullptr);
  miplclst_relink(r, &token);
  EXPECT_EQ(r->cuts.cutlist, &token);
  // The first read moved the cursor to the end, so it is rewound; 31 bytes is one short of the
  // full form.
  cur = buf.data();
  EXPECT_EQ(miplclst_read(env, &cur, 31, &s), nullptr);
  EXPECT_EQ(s, 1003);
  miplclst_clear(l);
  EXPECT_EQ(miplclst_sersize(l), 4);
  uint8_t zero[4];
  miplclst_write(l, zero, nullptr);
  cur = zero;
  // A null result with status 0 means an empty list, while the short buffer above gave null with
  // 1003.
  EXPECT_EQ(miplclst_read(env, &cur, 4, &s), nullptr);
  EXPECT_EQ(s, 0);
  miplclst_free(env, &l);
  miplclst_free(env, &r);
}

}  // namespace
