// Node packing: column buckets, the bit layout, and round trips of node
// records for every pair of encodings, continuous and inexact changes,
// the branching bound, rows added after packing and bounds beyond 2^31.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

namespace {

class PackTest : public MipTest {
 protected:
  void TearDown() override {
    for (BoundChangeList *l : {bounds, bounds2}) mipbdchg_free(env, &l);
    MipTest::TearDown();
  }
  void build(const std::string &ctype, const std::vector<double> &lb, const std::vector<double> &ub) {
    load(int(ctype.size()), ctype, lb, ub);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    MipPackInfo *p = nullptr;
    ASSERT_EQ(mippack_attach(env, lp, &p), 0);
    info = p;
    ref_lb = lb;
    ref_ub = ub;
    types = ctype;
    int s = 0;
    bounds = mipbdchg_new(env, &s);
    bounds2 = mipbdchg_new(env, &s);
  }
  // A basis with every column at its lower bound but the listed basic ones.
  void basis(const std::vector<int> &basic = {}) {
    ASSERT_EQ(load_alloc_basis(env, lp), 0);
    BasisRecord *b = lp->basis;
    b->cstat = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(lp->lpdata->colcap), 4));
    b->rstat = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(lp->lpdata->rowcap + 8), 4));
    for (int j : basic) b->cstat[j] = 1;
    b->rstat[0] = 1;
  }
  int bucket(int j) const {
    const int pos = info->col2pos[j];
    int k = 0;
    while (pos >= info->bucket_start[k + 1]) ++k;
    return k;
  }
  // The bounds a list of changes gives from the reference bounds.
  std::pair<std::vector<double>, std::vector<double>> apply(const BoundChangeList *l) const {
    std::vector<double> lo = ref_lb, up = ref_ub;
    mipbdchg_applybounds(l, lo.data(), up.data(), nullptr);
    return {lo, up};
  }
  // Packs the list with the node, unpacks into a fresh list and compares
  // the bounds both give.
  void round_trip(MipNode *node, bool with_basis, int bin_enc, int int_enc) {
    const auto want = apply(bounds);
    std::vector<int32_t> cstat;
    MipPackLists lists{bounds, nullptr, nullptr, bounds2};
    ASSERT_EQ(mippack_packnode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
    EXPECT_EQ(node->state, 'T');
    EXPECT_EQ(node->bin_enc, bin_enc);
    EXPECT_EQ(node->int_enc, int_enc);
    if (with_basis) cstat.assign(lp->basis->cstat, lp->basis->cstat + lp->lpdata->cols);
    mipbdchg_clear(bounds);
    if (with_basis) std::fill(lp->basis->cstat, lp->basis->cstat + lp->lpdata->cols, 3);
    ASSERT_EQ(mippack_unpacknode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
    EXPECT_EQ(node->state, 'F');
    EXPECT_EQ(node->packed, nullptr);
    EXPECT_EQ(node->packed_len, 0);
    const auto got = apply(bounds);
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.second, want.second);
    if (with_basis) {
      ASSERT_NE(lp->basis, nullptr);
      EXPECT_EQ(std::vector<int32_t>(lp->basis->cstat, lp->basis->cstat + lp->lpdata->cols), cstat);
    } else {
      EXPECT_EQ(lp->basis, nullptr);
    }
  }
  void set(int j, char kind, double v) { ASSERT_EQ(mipbdchg_set(env, bounds, j, kind, 'C', v), 0); }

  MipPackInfo *info = nullptr;
  BoundChangeList *bounds = nullptr, *bounds2 = nullptr;
  std::vector<double> ref_lb, ref_ub;
  std::string types;
};

TEST_F(PackTest, BucketsAndWidths) {
  struct Col {
    char type;
    double lb, ub;
    int bucket;
  };
  const Col cols[] = {
      {'I', 0, 3, 2},          {'I', 0, 4, 3},       {'I', 0, 1023, 10},     {'I', 0, 1024, 11},
      {'I', 0, 2047, 11},      {'I', -5, 5, 4},      {'I', 2.1e9, 2.1e9 + 3, 11}, {'I', 0, 1e30, 11},
      {'I', -2.2e9, -2.2e9 + 1, 11}, {'C', 0, 1, 0}, {'B', 0, 1, 1},         {'I', -2.09e9, -2.09e9 + 7, 3},
  };
  std::string t;
  std::vector<double> lb, ub;
  for (const Col &c : cols) {
    t += c.type;
    lb.push_back(c.lb);
    ub.push_back(c.ub);
  }
  build(t, lb, ub);
  for (size_t j = 0; j < std::size(cols); ++j) EXPECT_EQ(bucket(int(j)), cols[j].bucket) << j;
  EXPECT_EQ(info->value_bits, 32);  // the last bucket is not empty
  EXPECT_EQ(info->rowstat_bits, 1);
  EXPECT_EQ(info->colstat_words, 1);
  EXPECT_EQ(info->bitmap_words, 1);
  // Reference bound + width = upper bound, for each general integer.
  const int g0 = info->bucket_start[2];
  for (int w = 0; w < info->bucket_start[11] - g0; ++w) {
    const int j = info->pos2col[g0 + w];
    EXPECT_EQ(double(info->ref_lower[w]) + info->width[w], std::trunc(ub[size_t(j)]));
  }
  for (int j = 0; j < int(std::size(cols)); ++j) EXPECT_EQ(info->pos2col[info->col2pos[j]], j);
}

TEST_F(PackTest, IndexAndValueBits) {
  struct Case {
    std::string ctype;
    int index_bits, value_bits, genint_words;
  };
  const Case cases[] = {
      {"C", 1, 1, 0},
      {"CBB", 2, 1, 0},
      {std::string(1025, 'B'), 11, 1, 0},
      {"BII", 2, 4, 2},  // [0, 10]: bucket 4, the highest one
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ctype.size());
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "p");
    load(int(c.ctype.size()), c.ctype);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    MipPackInfo *p = nullptr;
    ASSERT_EQ(mippack_attach(env, lp, &p), 0);
    EXPECT_EQ(p->index_bits, c.index_bits);
    EXPECT_EQ(p->value_bits, c.value_bits);
    EXPECT_EQ(p->genint_words, c.genint_words);
    EXPECT_EQ(p->ref_lower == nullptr, c.genint_words == 0);
  }
}

// Row statuses take 2 bits once a row is ranged, 1 bit before; a range
// column not yet built (the LP has not been synchronised since the range
// was set) counts as well.
TEST_F(PackTest, RangedRowWidensRowStatuses) {
  load(3, "BIC");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  MipPackInfo *p = nullptr;
  ASSERT_EQ(mippack_attach(env, lp, &p), 0);
  EXPECT_EQ(p->rowstat_bits, 1);
  mip_freepackinfo(env, lp);
  const int row = 0;
  const double range = 5;
  ASSERT_EQ(ZLVchgsense(handle, lp, 1, &row, "R"), 0);
  ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &row, &range), 0);
  ASSERT_EQ(mippack_attach(env, lp, &p), 0);
  EXPECT_EQ(p->rowstat_bits, 2);
}

TEST_F(PackTest, BitLayout) {
  std::vector<int32_t> v(11);
  for (int i = 0; i < 11; ++i) v[size_t(i)] = i % 8;
  uint32_t w[2] = {0xFFFFFFFF, 0xFFFFFFFF};
  EXPECT_EQ(mippack_words(11, 3), 2);
  EXPECT_EQ(mippack_words(10, 3), 1);
  EXPECT_EQ(mippack_words(0, 3), 0);
  mippack_packbits(11, v.data(), nullptr, w, 3, 7u, nullptr);
  EXPECT_EQ(w[0] >> 30, 0u);                 // top 2 bits zero
  EXPECT_EQ((w[0] >> 27) & 7u, 0u);          // first value in the top slot
  EXPECT_EQ(w[0] & 7u, uint32_t(9 % 8));     // tenth in the lowest
  EXPECT_EQ(w[1], uint32_t(10 % 8) << 27);   // eleventh in the top slot of word 2
  // Round trips for every width, with a permutation.
  std::mt19937 rng(5);
  for (int bits = 1; bits <= 32; ++bits) {
    const int n = 37;
    const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    std::vector<int32_t> in(n), out(n, -1), perm(n);
    for (int i = 0; i < n; ++i) {
      in[size_t(i)] = int32_t(rng() & mask);
      perm[size_t(i)] = n - 1 - i;
    }
    std::vector<uint32_t> words(size_t(mippack_words(n, bits)));
    mippack_packbits(n, in.data(), perm.data(), words.data(), bits, mask, nullptr);
    mippack_unpackbits(n, out.data(), perm.data(), words.data(), bits, mask, nullptr);
    EXPECT_EQ(in, out) << bits;
  }
}

// 100 binaries, 100 general integers in [0, 5], two continuous columns and
// two integers of the last bucket, one beyond 2^31 in both directions.
class PackRoundTrip : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    std::string t(100, 'B');
    std::vector<double> lb(100, 0.0), ub(100, 1.0);
    t += std::string(100, 'I');
    lb.resize(200, 0.0);
    ub.resize(200, 5.0);
    t += "CCII";
    lb.insert(lb.end(), {-1.5, 0, -3e9, 0});
    ub.insert(ub.end(), {2.5, 1e9, 3e9, 4e9});
    build(t, lb, ub);
  }
  static constexpr int kB = 0, kG = 100, kC = 200, kL = 202;
};

TEST_F(PackRoundTrip, EveryPairOfEncodings) {
  struct Case {
    const char *what;
    int nbin, nint;  // changes of each group
    int bin_enc, int_enc;
  };
  const Case cases[] = {
      {"bitmap and offsets", 60, 60, 1, 1},
      {"list and offsets", 1, 60, 2, 1},
      {"bitmap and list", 60, 1, 1, 2},
      {"list and list", 1, 1, 2, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    basis({kB + 3});
    mipbdchg_clear(bounds);
    for (int k = 0; k < c.nbin; ++k) set(kB + k, k % 2 ? 'U' : 'L', k % 2 ? 0 : 1);
    for (int k = 0; k < c.nint; ++k) set(kG + k, k % 3 == 0 ? 'B' : k % 3 == 1 ? 'L' : 'U', double(1 + k % 4));
    set(kL, 'L', -2.5e9);       // beyond -2^31
    set(kL + 1, 'U', 3.5e9);    // beyond 2^31
    set(kL + 1, 'L', 7);
    set(kC, 'U', 0.25);         // continuous: travels as a double
    MipNode *node = mipnode_new(env);
    round_trip(node, true, c.bin_enc, c.int_enc);
    mipnode_free(env, &node);
  }
}

TEST_F(PackRoundTrip, NoBasisContinuousOnlyAndBranchBound) {
  // No basis: encodings 0/0, unpacking frees the basis.
  set(kB, 'L', 1);
  set(kG + 1, 'U', 2);
  MipNode *node = mipnode_new(env);
  round_trip(node, false, 0, 0);
  // Only a continuous change: no list, the change comes back.
  mipbdchg_clear(bounds);
  set(kC + 1, 'L', 12.75);
  MipPackLists lists{bounds, nullptr, nullptr, bounds2};
  ASSERT_EQ(mippack_packnode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
  EXPECT_EQ(node->list_count, 0);
  ASSERT_NE(node->data, nullptr);
  mipbdchg_clear(bounds);
  ASSERT_EQ(mippack_unpacknode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
  ASSERT_EQ(bounds->count, 1);
  EXPECT_EQ(bounds->values[0], 12.75);
  EXPECT_EQ(node->data, nullptr);
  // Branching bound: up on an integer at 2.5 gives 3; a lower bound of 4
  // already listed stays.
  mipbdchg_clear(bounds);
  node->kind = 'u';
  node->branch_var = kG + 2;
  node->branch_value = 2.5;
  ASSERT_EQ(mippack_addbranch(env, bounds, node, types.c_str()), 0);
  ASSERT_EQ(bounds->count, 1);
  EXPECT_EQ(bounds->kinds[0], 'L');
  EXPECT_EQ(bounds->values[0], 3);
  bounds->values[0] = 4;
  ASSERT_EQ(mippack_addbranch(env, bounds, node, types.c_str()), 0);
  EXPECT_EQ(bounds->values[0], 4);
  node->kind = 'D';
  node->branch_var = kB + 7;
  ASSERT_EQ(mippack_addbranch(env, bounds, node, types.c_str()), 0);
  EXPECT_EQ(bounds->kinds[1], 'U');
  EXPECT_EQ(bounds->values[1], 0);
  mipnode_free(env, &node);
}

TEST_F(PackRoundTrip, BasisOnlyRowsAddedAndRedundantBinaryBounds) {
  basis({kB + 5});
  set(kB + 5, 'L', 1);  // basic: stays on the list under the bitmap
  for (int k = 10; k < 80; ++k) set(kB + k, 'U', 0);
  set(kB + 90, 'L', 0);  // redundant bounds must not come back as fixings
  set(kB + 91, 'U', 1);
  MipNode *node = mipnode_new(env);
  MipPackLists lists{bounds, nullptr, nullptr, bounds2};
  const auto want = apply(bounds);
  ASSERT_EQ(mippack_packnode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
  EXPECT_EQ(node->bin_enc, 1);
  EXPECT_EQ(node->packed_rows, 1);
  // Basis only: the node stays packed, the list untouched.
  mipbdchg_clear(bounds);
  ASSERT_EQ(mippack_unpacknode(env, lp, lp->mipdata, types.c_str(), node, &lists, 1), 0);
  EXPECT_EQ(node->state, 'T');
  EXPECT_EQ(bounds->count, 0);
  // Two rows added after packing come back basic.
  double rhs[2] = {1, 1};
  char sense[2] = {'L', 'L'};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 0, rhs, sense, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(mippack_unpacknode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
  ASSERT_NE(lp->basis, nullptr);
  EXPECT_EQ(lp->basis->rstat[1], 1);
  EXPECT_EQ(lp->basis->rstat[2], 1);
  const auto got = apply(bounds);
  EXPECT_EQ(got.first, want.first);
  EXPECT_EQ(got.second, want.second);
  // Unpacking a node packed without a basis, basis only, changes nothing.
  load_free_basis(env, lp);
  mipbdchg_clear(bounds);
  set(kG, 'U', 1);
  ASSERT_EQ(mippack_packnode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
  ASSERT_EQ(mippack_unpacknode(env, lp, lp->mipdata, types.c_str(), node, &lists, 1), 0);
  EXPECT_EQ(node->state, 'T');
  EXPECT_EQ(lp->basis, nullptr);
  mipnode_free(env, &node);
}

// A node packed with its dual norms gets them back on unpacking, also
// when the LP's norms changed in between.
TEST_F(PackRoundTrip, DualNormsComeBack) {
  basis({kB + 5});
  const double saved = 4.0, other = 9.0;
  const int32_t head = kB + 5;
  ASSERT_EQ(oddutil_copydnorms(env, lp, &saved, &head, 1), 0);
  MipNode *node = mipnode_new(env);
  MipPackLists lists{bounds, nullptr, nullptr, bounds2};
  ASSERT_EQ(mippack_packnode(env, lp, lp->mipdata, types.c_str(), node, &lists, 1), 0);
  ASSERT_EQ(oddutil_copydnorms(env, lp, &other, &head, 1), 0);
  ASSERT_EQ(mippack_unpacknode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
  double norm = 0;
  int32_t h = -1, len = 0;
  ASSERT_EQ(query_getdnorms(env, lp, &norm, &h, &len), 0);
  EXPECT_EQ(len, 1);
  EXPECT_EQ(norm, saved);
  EXPECT_EQ(h, head);
  // A row added after packing: the saved norms still come back.
  ASSERT_EQ(mippack_packnode(env, lp, lp->mipdata, types.c_str(), node, &lists, 1), 0);
  double rhs = 1;
  char sense = 'L';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 0, &rhs, &sense, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(mippack_unpacknode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
  norm = 0;
  ASSERT_EQ(query_getdnorms(env, lp, &norm, &h, &len), 0);
  EXPECT_EQ(len, 1);
  EXPECT_EQ(norm, saved);
  mipnode_free(env, &node);
}

// Norms the LP holds from its former basis do not outlive the unpacking of
// a node packed without norms, nor do its values.
TEST_F(PackRoundTrip, NormsOfTheFormerBasisAreDropped) {
  basis({kB + 5});
  MipNode *node = mipnode_new(env);
  MipPackLists lists{bounds, nullptr, nullptr, bounds2};
  ASSERT_EQ(mippack_packnode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
  const double stale = 9.0;
  const int32_t head = kB + 5;
  ASSERT_EQ(oddutil_copydnorms(env, lp, &stale, &head, 1), 0);
  lp->basis->x = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(lp->lpdata->colcap), sizeof(double)));
  ASSERT_EQ(mippack_unpacknode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
  ASSERT_NE(lp->basis, nullptr);
  EXPECT_EQ(lp->basis->dnorm, nullptr);
  EXPECT_EQ(lp->basis->last_word, 0);
  EXPECT_EQ(lp->basis->x, nullptr);
  mipnode_free(env, &node);
}

TEST_F(PackRoundTrip, UnchangedGeneralIntegerGivesNoEntry) {
  basis();
  for (int k = 0; k < 60; ++k) set(kG + k, 'L', 0);  // at the reference bound
  set(kG + 70, 'U', 5);
  MipNode *node = mipnode_new(env);
  MipPackLists lists{bounds, nullptr, nullptr, bounds2};
  ASSERT_EQ(mippack_packnode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
  EXPECT_EQ(node->int_enc, 1);
  mipbdchg_clear(bounds);
  ASSERT_EQ(mippack_unpacknode(env, lp, lp->mipdata, types.c_str(), node, &lists, 0), 0);
  EXPECT_EQ(bounds->count, 0);
  mipnode_free(env, &node);
}

}  // namespace

namespace {

// The rows of the local lists marked once each, whichever list names them
// and however often; rows outside the LP and missing lists are passed over.
TEST(MarkLocal, CountsEachRowOnceAndSkipsRowsOutside) {
  int32_t cut_pos[3] = {4, 5, 6}, cut_rows[3] = {1, 3, 9};
  int32_t impl_rows[3] = {3, -1, 0};
  int64_t impl_pos[3] = {0, 1, 2};
  LocalCutList cuts{};
  cuts.cuts.count = 3;
  cuts.cuts.positions = cut_pos;
  cuts.rows = cut_rows;
  LocalImplicationList impl{};
  impl.count = 3;
  impl.positions = impl_pos;
  impl.rows = impl_rows;
  std::vector<uint8_t> mark(5, 0);
  EXPECT_EQ(mippack_marklocal(&cuts, &impl, 5, 1, mark.data()), 3);  // rows 0, 1, 3
  EXPECT_EQ(mark, (std::vector<uint8_t>{1, 1, 0, 1, 0}));
  // A second bit counts its own rows; a bit already set gains nothing.
  EXPECT_EQ(mippack_marklocal(nullptr, &impl, 5, 2, mark.data()), 2);
  EXPECT_EQ(mark, (std::vector<uint8_t>{3, 1, 0, 3, 0}));
  EXPECT_EQ(mippack_marklocal(&cuts, nullptr, 5, 1, mark.data()), 0);
  cuts.rows = nullptr;  // a list without row places names no row
  EXPECT_EQ(mippack_marklocal(&cuts, nullptr, 5, 4, mark.data()), 0);
  EXPECT_EQ(mippack_marklocal(nullptr, nullptr, 5, 4, mark.data()), 0);
}

}  // namespace
