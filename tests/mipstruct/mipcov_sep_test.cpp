// The cover separator on tiny generated MIPs (knapsack rows, some of them
// over the members of set-packing rows): at the root and at nodes every
// knapsack or GUB cover holds at every feasible point of the MIP, and
// every local cover at every feasible point of the node's box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipcscov.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Draws a maximisation over at most ten binaries. The zero point meets each row, because packing
// rows have rhs 1 and knapsack rows a rhs of at least 0, so the MIP itself is feasible and only
// the fixings of a node can empty it. Any change to the number or order of draws changes all later
// instances of a seed, and with them the cut counts the test expects.
bruteforce::Mip random_mip(Lcg &g) {
  bruteforce::Mip m;
  const int n = g.range(5, 10);
  m.objsen = -1;
  for (int j = 0; j < n; ++j) {
    m.obj.push_back(g.range(1, 20));
    m.lb.push_back(0);
    m.ub.push_back(1);
  }
  m.ctype.assign(size_t(n), 'B');
  // Set-packing rows over disjoint runs of columns.
  for (int j = 0; j + 1 < n; j += g.range(2, 4)) {
    if (g.range(0, 1) == 0) continue;
    bruteforce::Row r{'L', 1, 0, {}, {}};
    // The bound is drawn again at each test of the loop. Columns j and j + 1 enter in any case,
    // since j + 1 < n, while j + 2 enters only when it exists and the draw at that test is 3.
    for (int q = j; q < std::min(n, j + g.range(2, 3)); ++q) {
      r.cols.push_back(q);
      r.vals.push_back(1);
    }
    m.rows.push_back(r);
  }
  const int rows = g.range(1, 3);
  for (int k = 0; k < rows; ++k) {
    bruteforce::Row r{'L', 0, 0, {}, {}};
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      if (g.range(0, 4) == 0) continue;
      double a = g.range(1, 25);
      if (g.range(0, 5) == 0) a = -a;
      r.cols.push_back(j);
      r.vals.push_back(a);
      // Only positive entries count, so sum is the largest activity the row can reach over
      // binaries: entries 10, -4, 6 give 16.
      sum += a > 0 ? a : 0;
    }
    // With at most 65 percent of the largest activity as rhs, a row with a positive entry cannot
    // hold all its positive columns at 1, so it has a cover. A sum of 16 at 50 percent gives rhs
    // 8.
    r.rhs = std::floor(sum * g.range(30, 65) / 100.0);
    // Some rows stated as ">=" by negation.
    if (g.range(0, 2) == 0) {
      r.sense = 'G';
      r.rhs = -r.rhs;
      for (double &v : r.vals) v = -v;
    }
    m.rows.push_back(r);
  }
  return m;
}

// Holds one separation set-up at a time: prepare builds lp, ctx, state and list for a node box, a
// test passes them to the separator and reads the cuts from list, and the next prepare or TearDown
// releases them.
class CoverSeparator : public StructEnv {
 protected:
  // release works through env and handle, so it has to come before the base class's TearDown.
  void TearDown() override {
    release();
    StructEnv::TearDown();
  }
  // Runs at the start of each prepare as well as at the end, so it has to cope with a partial
  // set-up: after a prepare that returned false, lp is there but state and list are not.
  void release() {
    mipcck_context_free(env, &ctx);
    if (list != nullptr) mipcpool_freecutlist(env, &list);
    if (state != nullptr) {
      // The clique table and the row flags are reached only through state and must go before it.
      auto *t = static_cast<CliqueTable *>(state->cliques);
      mipcliq_free(env, &t, nullptr);
      zlvsys_free(env->allocator, &state->rowflags);
      zlvsys_free(env->allocator, &state);
    }
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
  }
  // The MIP's relaxation solved within the node box [nlb, nub]; the
  // context over its rows with the global bounds, the node box as node
  // bounds; the state with the knapsack marks and the set-packing cliques.
  bool prepare(const bruteforce::Mip &mip, const std::vector<double> &nlb, const std::vector<double> &nub) {
    release();
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "c");
    // The checks in here are EXPECT, since the ASSERT macros return without a value and do not
    // compile in a function returning bool.
    EXPECT_EQ(bruteforce::load(handle, lp, mip), 0);
    EXPECT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
    const int n = mip.cols();
    for (int j = 0; j < n; ++j) {
      const char lu[2] = {'L', 'U'};
      const double b[2] = {nlb[size_t(j)], nub[size_t(j)]};
      const int ix[2] = {j, j};
      EXPECT_EQ(ZLVchgbds(handle, lp, 2, ix, lu, b), 0);
    }
    EXPECT_EQ(ZLVlpopt(handle, lp), 0);
    // A node box can contradict the rows, as when two columns of one packing row are both fixed at
    // 1. The caller then gets false, with no context, state or list made, and must not separate.
    if (ZLVgetstat(handle, lp) != 1) return false;
    std::vector<double> x(static_cast<size_t>(n));
    EXPECT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
    EXPECT_EQ(mipcck_context_new(env, &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    EXPECT_EQ(mipcck_load_types(env, ctx, lp, mip.ctype.c_str()), 0);
    // These are the global bounds, not the node's, although lp was solved in the node box. Cuts
    // meant for the whole tree have to be derived from them.
    EXPECT_EQ(mipcck_load_bounds(env, ctx, mip.lb.data(), mip.ub.data()), 0);
    EXPECT_EQ(mipcck_load_points(env, ctx, nullptr, x.data()), 0);
    // The bound arrays cover the columns and, after them, one position per possible row. With 3
    // columns and a row capacity of 4 there are 7 positions: 0 to 2 take the node box, 3 to 6
    // repeat the context's own bounds.
    const int64_t npos = int64_t(ctx->ncols) + ctx->row_capacity;
    ctx->local_lb = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(npos)));
    ctx->local_ub = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(npos)));
    for (int64_t p = 0; p < npos; ++p) {
      ctx->local_lb[p] = p < n ? nlb[size_t(p)] : ctx->lb[p];
      ctx->local_ub[p] = p < n ? nub[size_t(p)] : ctx->ub[p];
    }
    EXPECT_EQ(mipcpool_newcutlist(env, 16, 256, kCutDupNone, 0, nullptr, &list), 0);
    // The state is made by hand and zeroed, so only the members set below differ from zero.
    state = static_cast<MipSearchState *>(zlvsys_calloc(env->allocator, 1, sizeof(MipSearchState)));
    const int32_t m = int32_t(mip.rows.size());
    state->rowflags = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(m) + 1, sizeof(int32_t)));
    state->prop_rows = m;
    state->cuts.gubcovers = 1;
    std::vector<int64_t> beg, end;
    std::vector<int32_t> ind;
    std::vector<double> val, rhs;
    std::string sense;
    for (const auto &r : mip.rows) {
      // Row r occupies the entries from beg[r] up to but not including end[r]: rows of 2 and 3
      // entries give beg 0, 2 and end 2, 5.
      beg.push_back(int64_t(ind.size()));
      for (size_t k = 0; k < r.cols.size(); ++k) {
        ind.push_back(r.cols[k]);
        val.push_back(r.vals[k]);
      }
      end.push_back(int64_t(ind.size()));
      rhs.push_back(r.rhs);
      sense.push_back(r.sense);
    }
    std::vector<int32_t> cols(static_cast<size_t>(n)), comp(static_cast<size_t>(n));
    std::vector<double> w(static_cast<size_t>(n)), dense(size_t(n), 0.0);
    int32_t kn = 0, sh = 0;
    int64_t shl = 0;
    // Marks the knapsack sides in rowflags. The loop after it copies bits 0 and 1 of each row into
    // bits 2 and 3, so 0x1 becomes 0x5, and therefore has to follow this call.
    EXPECT_EQ(mipknap_classify(env, m, n, beg.data(), end.data(), ind.data(), val.data(), rhs.data(), sense.data(),
                               mip.ctype.c_str(), mip.lb.data(), mip.ub.data(), nullptr, 0,
                               reinterpret_cast<uint32_t *>(state->rowflags), &kn, &sh, &shl, cols.data(), w.data(),
                               comp.data(), dense.data()),
              0);
    // GUB covers are tried on every knapsack side.
    for (int32_t r = 0; r < m; ++r) state->rowflags[r] |= (state->rowflags[r] & 0x3) << 2;
    CliqueTable *t = nullptr;
    EXPECT_EQ(mipcliq_table_create(env, &t, n, 0, nullptr), 0);
    for (const auto &r : mip.rows) {
      // Sense, rhs and coefficients decide, not where the row came from: a generated knapsack row
      // that happens to read as a sum of binaries <= 1 is a valid clique too.
      if (r.sense != 'L' || r.rhs != 1) continue;
      bool packing = true;
      for (double v : r.vals) packing = packing && v == 1;
      if (!packing) continue;
      std::vector<int32_t> lits;
      // Literals count from one: columns 0 and 2 become 1 and 3.
      for (int c : r.cols) lits.push_back(c + 1);
      int32_t idx = 0;
      EXPECT_EQ(mipcliq_add_clique(env, t, int32_t(lits.size()), lits.data(), 0, &idx, nullptr), 0);
    }
    EXPECT_EQ(mipcliq_ensure_lists(env, t), 0);
    // From here the table belongs to state, and release frees it from there.
    state->cliques = t;
    return true;
  }
  // The fixture owns these four objects. Each prepare replaces them, so a CutRecord taken from
  // list must not be used after the next one.
  ZLVLP *lp = nullptr;
  SeparationContext *ctx = nullptr;
  MipSearchState *state = nullptr;
  CutList *list = nullptr;
};

// Feasible points of mip within [lo, hi].
std::vector<std::vector<double>> points(const bruteforce::Mip &mip, const std::vector<double> &lo,
                                        const std::vector<double> &hi) {
  std::vector<std::vector<double>> out;
  const int n = mip.cols();
  std::vector<double> x(static_cast<size_t>(n));
  // Bit j of mask is the value of column j, so mask 5 over three columns is (1, 0, 1). This
  // enumerates binary columns only and needs n below 32.
  for (uint32_t mask = 0; mask < (1u << n); ++mask) {
    bool in = true;
    for (int j = 0; j < n; ++j) {
      x[size_t(j)] = (mask >> j) & 1u;
      in = in && x[size_t(j)] >= lo[size_t(j)] && x[size_t(j)] <= hi[size_t(j)];
    }
    if (in && bruteforce::feasible(mip, x)) out.push_back(x);
  }
  return out;
}

TEST_F(CoverSeparator, CutsHoldAtTheRootAndAtNodes) {
  Lcg g(11);
  // Indexed by cut type, so the size must stay above the largest type the separator can return.
  int counted[30] = {};
  for (int trial = 0; trial < 400; ++trial) {
    const bruteforce::Mip mip = random_mip(g);
    const int n = mip.cols();
    const auto all = points(mip, mip.lb, mip.ub);
    // The root, then nodes with one to three columns fixed.
    for (int node = 0; node < 4; ++node) {
      std::vector<double> lo = mip.lb, hi = mip.ub;
      for (int f = 0; f < node; ++f) {
        // The same column may be drawn twice. Opposite values then leave lo = 1 above hi = 0, an
        // empty box that prepare turns down.
        const int j = g.range(0, n - 1);
        if (g.range(0, 1) == 0)
          hi[size_t(j)] = 0;
        else
          lo[size_t(j)] = 1;
      }
      if (!prepare(mip, lo, hi)) continue;
      int32_t added = 0;
      int64_t nz = 0;
      // Local covers are tried where no global cover was found: every
      // other trial runs them alone at its nodes.
      const int global = node == 0 || trial % 2 == 0 ? 1 : 0;
      ASSERT_EQ(mipcscov_separate_covers(env, nullptr, lp, nullptr, state, ctx, int32_t(mip.rows.size()), 100,
                                         100000, nullptr, 0, list, global, global, node > 0 ? 1 : 0, &added, &nz),
                0);
      // A local cover has to hold only inside the node box, whereas a cut of another type found at
      // a node is still checked at all feasible points of the MIP.
      const auto boxed = node > 0 ? points(mip, lo, hi) : all;
      for (int32_t pos = 0; pos < list->count; ++pos) {
        CutRecord *c = nullptr;
        if (mipcpool_getcut(list, pos, &c) != 0 || c == nullptr) continue;
        ++counted[c->type];
        const auto &pts = c->type == 11 ? boxed : all;
        for (const auto &p : pts) {
          double act = 0;
          for (int32_t k = 0; k < c->nnz; ++k) act += c->values[k] * p[size_t(c->indices[k])];
          ASSERT_LE(act, c->rhs + 1e-6) << "trial " << trial << " node " << node << " type " << int(c->type);
        }
      }
    }
  }
  // Without these minimum counts the test would pass even if the separator found nothing.
  EXPECT_GT(counted[0], 20);
  EXPECT_GT(counted[1], 5);
  EXPECT_GT(counted[11], 5);
}

TEST_F(CoverSeparator, NothingWithoutBudgetOrRows) {
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {3, 4, 5};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 1};
  m.ctype = "BBB";
  // Any two of the weights 4, 5, 4 add up to at least 8 > 7, so at most one column can be 1. The
  // LP takes x2 = 1 and fills the remaining 3 with x1 = 0.6, and this point has the sum 1.6.
  m.rows.push_back({'L', 7, 0, {0, 1, 2}, {4, 5, 4}});
  ASSERT_TRUE(prepare(m, m.lb, m.ub));
  // First no cuts but 100 nonzeros, then 10 cuts but no nonzeros: either limit at zero is enough
  // to stop the separator.
  for (const auto &lim : {std::pair<int32_t, int64_t>{0, 100}, {10, 0}}) {
    // Starting from -1 shows that the call itself writes the zeros.
    int32_t added = -1;
    int64_t nz = -1;
    ASSERT_EQ(mipcscov_separate_covers(env, nullptr, lp, nullptr, state, ctx, 1, lim.first, lim.second, nullptr, 0,
                                       list, 1, 1, 0, &added, &nz),
              0);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(nz, 0);
  }
  // With a budget: the cover x0 + x1 + x2 <= 1 cuts off the LP point.
  int32_t added = 0;
  int64_t nz = 0;
  ASSERT_EQ(mipcscov_separate_covers(env, nullptr, lp, nullptr, state, ctx, 1, 10, 100, nullptr, 0, list, 0, 1, 0,
                                     &added, &nz),
            0);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(nz, 3);
  // At a node with x2 = 1 the local knapsack 4 x0 + 5 x1 <= 3 gives the
  // local cover x1 <= 0, valid only below the node.
  std::vector<double> lo = m.lb;
  // The upper bound is 1 already, so this fixes x2. The LP point stays (0, 0.6, 1), which violates
  // x1 <= 0.
  lo[2] = 1;
  ASSERT_TRUE(prepare(m, lo, m.ub));
  ASSERT_EQ(mipcscov_separate_covers(env, nullptr, lp, nullptr, state, ctx, 1, 10, 100, nullptr, 0, list, 0, 0, 1,
                                     &added, &nz),
            0);
  ASSERT_EQ(added, 1);
  CutRecord *c = nullptr;
  ASSERT_EQ(mipcpool_getcut(list, 0, &c), 0);
  EXPECT_EQ(c->type, 11);
  // The weight 5 of x1 alone exceeds the remaining 3, so the cover has one member and its rhs is 1
  // - 1 = 0.
  ASSERT_EQ(c->nnz, 1);
  EXPECT_EQ(c->indices[0], 1);
  EXPECT_NEAR(c->rhs, 0.0, 1e-12);
}

// A side left to the enumerated-cover separator (0x10) gets no knapsack
// cover here, but a local cover is still tried on it at a node.
TEST_F(CoverSeparator, EnumeratedSideKeepsItsLocalCover) {
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {3, 4, 5};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 1};
  m.ctype = "BBB";
  m.rows.push_back({'L', 7, 0, {0, 1, 2}, {4, 5, 4}});
  ASSERT_TRUE(prepare(m, m.lb, m.ub));
  // Must follow prepare, which builds the row flags anew; for the same reason the mark is set
  // again after the second prepare.
  state->rowflags[0] |= 0x10;
  int32_t added = -1;
  int64_t nz = -1;
  ASSERT_EQ(mipcscov_separate_covers(env, nullptr, lp, nullptr, state, ctx, 1, 10, 100, nullptr, 0, list, 0, 1, 0,
                                     &added, &nz),
            0);
  EXPECT_EQ(added, 0);
  std::vector<double> lo = m.lb;
  lo[2] = 1;
  ASSERT_TRUE(prepare(m, lo, m.ub));
  state->rowflags[0] |= 0x10;
  // The knapsack cover flag stays on beside the local one, so the single cut of type 11 shows that
  // the mark holds back only the knapsack cover.
  ASSERT_EQ(mipcscov_separate_covers(env, nullptr, lp, nullptr, state, ctx, 1, 10, 100, nullptr, 0, list, 0, 1, 1,
                                     &added, &nz),
            0);
  ASSERT_EQ(added, 1);
  CutRecord *c = nullptr;
  ASSERT_EQ(mipcpool_getcut(list, 0, &c), 0);
  EXPECT_EQ(c->type, 11);
}

}  // namespace
