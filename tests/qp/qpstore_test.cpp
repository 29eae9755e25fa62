// The quadratic objective through the exports: loads, queries, coefficient
// changes, pending entries across column additions and deletions, scaling,
// and the refusal of every optimizer to treat a QP as its LP.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qpqrychg.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

struct Lines {
  std::vector<std::string> lines;
  static void collect(void *h, const char *t) { static_cast<Lines *>(h)->lines.emplace_back(t); }
  std::string all() const {
    std::string s;
    for (const auto &l : lines) s += l;
    return s;
  }
};

using Dense = std::map<std::pair<int, int>, double>;

class QpStore : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    ZLVCHANNELptr r, w, e, l;
    ASSERT_EQ(ZLVgetchannels(env, &r, &w, &e, &l), 0);
    error = e;
    ASSERT_EQ(ZLVaddfuncdest(env, error, &errors, Lines::collect), 0);
    lp = ZLVcreateprob(env, &status, "q");
    ASSERT_NE(lp, nullptr);
  }
  void TearDown() override {
    ZLVfreeprob(env, &lp);
    ZLVdelfuncdest(env, error, &errors, Lines::collect);
    ZLVcloseZELVO(&env);
  }
  // n columns, one row summing them (x >= 0).
  void make_lp(int n) {
    std::vector<double> obj(n, 1.0), lb(n, 0.0), ub(n, 10.0), val(n, 1.0);
    std::vector<int> beg(n), cnt(n, 1), ind(n, 0);
    for (int j = 0; j < n; ++j) beg[j] = j;
    double rhs = 1.0;
    char sense = 'G';
    ASSERT_EQ(ZLVcopylp(env, lp, n, 1, 1, obj.data(), &rhs, &sense, beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
  }
  // Q read back entry by entry through ZLVgetquad.
  Dense read_q() {
    Dense q;
    const int n = ZLVgetnumcols(env, lp);
    if (n == 0) return q;
    int nz = 0, surplus = 0;
    std::vector<int> beg(n);
    int s = ZLVgetquad(env, lp, &nz, beg.data(), nullptr, nullptr, 0, &surplus, 0, n - 1);
    EXPECT_TRUE(s == 0 || s == 1207);
    const int need = -surplus;
    std::vector<int> ind(need > 0 ? need : 1);
    std::vector<double> val(need > 0 ? need : 1);
    EXPECT_EQ(ZLVgetquad(env, lp, &nz, beg.data(), ind.data(), val.data(), need, &surplus, 0,
                         n - 1),
              0);
    EXPECT_EQ(nz, need);
    for (int j = 0; j < n; ++j) {
      const int end = j + 1 < n ? beg[j + 1] : nz;
      int last = -1;
      for (int p = beg[j]; p < end; ++p) {
        EXPECT_GT(ind[p], last) << "column " << j << " not sorted";
        last = ind[p];
        q[{ind[p], j}] = val[p];
      }
    }
    return q;
  }
  const QMatrix *qm() const { return lp->qpdata != nullptr ? lp->qpdata->q : nullptr; }

  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVCHANNELptr error = nullptr;
  Lines errors;
};

// A symmetric Q with gaps and zero values: zeros (and -0.0) are dropped,
// the gaps stay, queries give every entry back; the counts agree.
TEST_F(QpStore, LoadDropsZerosAndKeepsLayout) {
  make_lp(3);
  // Column 0 at 0: (0,0)=2, (1,0)=1, (2,0)=0; column 1 at 4: (0,1)=1,
  // (1,1)=-0.0; column 2 at 8: (2,2)=4. Positions 3, 6 and 7 are gaps.
  int beg[3] = {0, 4, 8}, cnt[3] = {3, 2, 1}, ind[9] = {0, 1, 2, 9, 0, 1, 9, 9, 2};
  double val[9] = {2, 1, 0, 0, 1, -0.0, 0, 0, 4};
  ASSERT_EQ(ZLVcopyquad(env, lp, beg, cnt, ind, val), 0) << errors.all();
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_QP);
  const Dense want = {{{0, 0}, 2.0}, {{1, 0}, 1.0}, {{0, 1}, 1.0}, {{2, 2}, 4.0}};
  EXPECT_EQ(read_q(), want);
  EXPECT_EQ(ZLVgetnumqpnz(env, lp), 4);
  EXPECT_EQ(ZLVgetnumquad(env, lp), 3);
  double c = -1;
  EXPECT_EQ(ZLVgetqpcoef(env, lp, 1, 0, &c), 0);
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(ZLVgetqpcoef(env, lp, 1, 1, &c), 0);
  EXPECT_EQ(c, 0.0);
  ASSERT_NE(qm(), nullptr);
  EXPECT_EQ(qm()->diagonal, 0);
  EXPECT_EQ(qm()->beg[1], 4);  // the given start is kept
  EXPECT_EQ(qm()->offdiag, 2);
  EXPECT_GE(qm()->nzcap, 5000);  // room reserved for later entries
}

// Forms and special loads, each a fresh problem of three columns.
TEST_F(QpStore, DiagonalFormsAndEmptyQ) {
  make_lp(3);
  // Only diagonal entries: diagonal form, no column arrays.
  int beg[3] = {0, 1, 1}, cnt[3] = {1, 0, 1}, ind[2] = {0, 2};
  double val[2] = {3, 5};
  ASSERT_EQ(ZLVcopyquad(env, lp, beg, cnt, ind, val), 0);
  EXPECT_EQ(qm()->diagonal, 1);
  EXPECT_EQ(qm()->beg, nullptr);
  EXPECT_EQ(qm()->nzcap, 0);
  EXPECT_EQ((Dense{{{0, 0}, 3.0}, {{2, 2}, 5.0}}), read_q());
  // All zero: a QP without a quadratic column.
  double zeros[3] = {0, 0, 0};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, zeros), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_QP);
  EXPECT_EQ(ZLVgetnumquad(env, lp), 0);
  EXPECT_EQ(ZLVgetnumqpnz(env, lp), 0);
  // A NaN is a quadratic column of a separable Q, but fails the symmetry
  // test of a column-wise load (its mirror never compares equal).
  double withnan[3] = {1, NAN, 0};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, withnan), 0);
  EXPECT_EQ(ZLVgetnumquad(env, lp), 2);
  int b2[3] = {0, 2, 4}, c2[3] = {2, 2, 0}, i2[4] = {0, 1, 0, 1};
  double v2[4] = {1, NAN, NAN, 1};
  EXPECT_EQ(ZLVcopyquad(env, lp, b2, c2, i2, v2), 5012);
  // The refused load leaves the Q held before.
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_QP);
  EXPECT_EQ(ZLVgetnumquad(env, lp), 2);
}

// An entry without its mirror, or a mirror off in the last bit, fails with
// 5012 printed once; the Q held before is kept.
TEST_F(QpStore, AsymmetricQIsRefused) {
  make_lp(2);
  double diag[2] = {1, 1};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
  const double off = 0.3, next = std::nextafter(0.3, 1.0);
  struct Case {
    const char *what;
    int cnt0, cnt1;
    double v01, v10;
  } cases[] = {{"mirror missing", 2, 1, off, off}, {"mirror differs", 2, 2, off, next}};
  for (const Case &c : cases) {
    errors.lines.clear();
    int beg[2] = {0, 2}, cnt[2] = {c.cnt0, c.cnt1}, ind[4] = {0, 1, 0, 1};
    double val[4] = {1, c.v10, c.v01, 1};
    if (c.cnt1 == 1) ind[2] = 1, val[2] = 1;
    EXPECT_EQ(ZLVcopyquad(env, lp, beg, cnt, ind, val), 5012) << c.what;
    EXPECT_EQ(errors.lines.size(), 1u) << c.what << errors.all();
    EXPECT_NE(errors.all().find("Q is not symmetric"), std::string::npos);
    EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_QP) << c.what;
    EXPECT_EQ((Dense{{{0, 0}, 1.0}, {{1, 1}, 1.0}}), read_q()) << c.what;
  }
}

// Columns given out of order (a later column stored first) are packed in
// column order; a row index beyond the columns is refused even without the
// data check.
TEST_F(QpStore, OutOfOrderColumnsAndBadRows) {
  make_lp(3);
  // Column 1 at 0: (0,1)=2, (1,1)=5; column 2 at 2: (2,2)=7; column 0 at 4:
  // (0,0)=3, (1,0)=2.
  int beg[3] = {4, 0, 2}, cnt[3] = {2, 2, 1}, ind[6] = {0, 1, 2, 9, 0, 1};
  double val[6] = {2, 5, 7, 0, 3, 2};
  ASSERT_EQ(ZLVcopyquad(env, lp, beg, cnt, ind, val), 0) << errors.all();
  const Dense want = {{{0, 0}, 3.0}, {{1, 0}, 2.0}, {{0, 1}, 2.0}, {{1, 1}, 5.0}, {{2, 2}, 7.0}};
  EXPECT_EQ(read_q(), want);
  for (int j = 0; j + 1 < 3; ++j) EXPECT_LE(qm()->beg[j] + qm()->cnt[j], qm()->beg[j + 1]);
  int b2[3] = {0, 1, 2}, c2[3] = {1, 1, 1}, i2[3] = {0, 7, 2};
  double v2[3] = {1, 1, 1};
  EXPECT_EQ(ZLVcopyquad(env, lp, b2, c2, i2, v2), 1200);
}

// ZLVgetquad with too little space: 1207, the count capped at the space,
// the surplus negative; with space 0 nothing is printed.
TEST_F(QpStore, GetquadSurplus) {
  make_lp(3);
  int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 1}, ind[5] = {0, 1, 0, 1, 2};
  double val[5] = {2, 1, 1, 2, 3};
  ASSERT_EQ(ZLVcopyquad(env, lp, beg, cnt, ind, val), 0);
  int nz = -1, sur = 0, b[3] = {-1, -1, -1}, i[2];
  double v[2];
  errors.lines.clear();
  EXPECT_EQ(ZLVgetquad(env, lp, &nz, b, nullptr, nullptr, 0, &sur, 0, 2), 1207);
  EXPECT_EQ(nz, 0);
  EXPECT_EQ(sur, -5);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0);
  EXPECT_TRUE(errors.lines.empty());
  EXPECT_EQ(ZLVgetquad(env, lp, &nz, b, i, v, 2, &sur, 0, 2), 1207);
  EXPECT_EQ(nz, 2);
  EXPECT_EQ(sur, -3);
  EXPECT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(i[0], 0);
  EXPECT_EQ(v[1], 1.0);
  EXPECT_EQ(ZLVgetquad(env, lp, &nz, b, i, v, 2, &sur, 1, 3), 1200);
  // A negative space counts as none: the count is not negative.
  EXPECT_EQ(ZLVgetquad(env, lp, &nz, b, nullptr, nullptr, -3, &sur, 0, 2), 1207);
  EXPECT_EQ(nz, 0);
  EXPECT_EQ(sur, -5);
}

// Coefficient changes: creating Q on an LP, a diagonal entry set and
// cleared, an off-diagonal entry (pending, column-wise), an existing pair
// changed and removed.
TEST_F(QpStore, ChangeCoefficients) {
  make_lp(3);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 1, 1, 4.0), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_QP);
  EXPECT_EQ(qm()->diagonal, 1);
  EXPECT_EQ(read_q(), (Dense{{{1, 1}, 4.0}}));
  // Without the data check a NaN reaches the change: an empty diagonal
  // stays empty.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 0), 0);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 0, NAN), 0);
  EXPECT_EQ(ZLVgetnumquad(env, lp), 1);
  EXPECT_EQ(read_q(), (Dense{{{1, 1}, 4.0}}));
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 1, 1, 0.0), 0);
  EXPECT_EQ(ZLVgetnumqpnz(env, lp), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_QP);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 2, 2, 1.0), 0);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 2, 0.5), 0);
  EXPECT_EQ(qm()->diagonal, 0);
  EXPECT_GT(lp->lpdata->cache->qcnt, 0);  // waiting in the change cache
  EXPECT_EQ(read_q(), (Dense{{{2, 2}, 1.0}, {{0, 2}, 0.5}, {{2, 0}, 0.5}}));
  EXPECT_EQ(qm()->offdiag, 2);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 2, 0, -3.0), 0);  // stored: changed in place
  EXPECT_EQ(lp->lpdata->cache->qcnt, 0);
  EXPECT_EQ(read_q(), (Dense{{{2, 2}, 1.0}, {{0, 2}, -3.0}, {{2, 0}, -3.0}}));
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 2, 0.0), 0);
  EXPECT_EQ(read_q(), (Dense{{{2, 2}, 1.0}}));
  EXPECT_EQ(qm()->offdiag, 0);
  EXPECT_EQ(ZLVgetnumquad(env, lp), 1);
  // The same new position twice keeps the second value; set and then
  // cleared before a query leaves nothing.
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 1, 1.0), 0);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 1, 0, 2.0), 0);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 0, 7.0), 0);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 0, 0.0), 0);
  EXPECT_EQ(read_q(), (Dense{{{2, 2}, 1.0}, {{0, 1}, 2.0}, {{1, 0}, 2.0}}));
  EXPECT_EQ(ZLVchgqpcoef(env, lp, 3, 0, 1.0), 1200);
}

// Entries pending when Q is replaced go with the old Q.
TEST_F(QpStore, ReplacingQDiscardsPendingEntries) {
  make_lp(2);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 1, 1.0), 0);
  ASSERT_GT(lp->lpdata->cache->qcnt, 0);
  double diag[2] = {2, 3};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
  EXPECT_EQ(read_q(), (Dense{{{0, 0}, 2.0}, {{1, 1}, 3.0}}));
}

// A random sequence of coefficient changes, column additions and deletions
// (ranges and sets) against a dense reference; every few steps the whole
// of Q is read back and the derived counts are checked.
TEST_F(QpStore, ChangesAndColumnEditsMatchReference) {
  for (int round = 0; round < 3; ++round) {
    ZLVfreeprob(env, &lp);
    int status = 0;
    lp = ZLVcreateprob(env, &status, "q");
    make_lp(6);
    if (round == 1) {
      ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_QPNZREADLIM, 0), 0);  // force growth
    }
    std::mt19937 rng(17 + round);
    std::vector<std::vector<double>> ref(6, std::vector<double>(6, 0.0));
    auto check = [&](int step) {
      const int n = ZLVgetnumcols(env, lp);
      Dense want;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          if (ref[i][j] != 0.0) want[{i, j}] = ref[i][j];
      ASSERT_EQ(read_q(), want) << "round " << round << " step " << step;
      if (qm() == nullptr) return;
      int64_t off = 0, nnz = 0;
      int quad = 0;
      for (int j = 0; j < n; ++j) {
        bool any = false;
        for (int i = 0; i < n; ++i)
          if (ref[i][j] != 0.0) {
            any = true;
            ++nnz;
            off += i != j;
          }
        quad += any;
        EXPECT_EQ(qm()->qpos[j] >= 0, any) << "column " << j << " step " << step;
      }
      EXPECT_EQ(ZLVgetnumqpnz(env, lp), nnz);
      EXPECT_EQ(qm()->nquad, quad);
      EXPECT_EQ(qm()->offdiag, off);
    };
    for (int step = 0; step < 300; ++step) {
      const int n = int(ref.size());
      const int op = int(rng() % 20);
      if (op < 14 || n < 3) {
        // Several changes at once exercise the bulk placement.
        const int times = op < 3 ? 8 : 1;
        for (int t = 0; t < times; ++t) {
          const int i = int(rng() % n), j = int(rng() % n);
          const double v = (rng() % 4 == 0) ? 0.0 : double(int(rng() % 9) - 4);
          ASSERT_EQ(ZLVchgqpcoef(env, lp, i, j, v), 0);
          ref[i][j] = ref[j][i] = v;
        }
      } else if (op < 16) {
        const int k = 1 + int(rng() % 3);
        ASSERT_EQ(ZLVnewcols(env, lp, k, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
        for (auto &row : ref) row.resize(n + k, 0.0);
        ref.resize(n + k, std::vector<double>(n + k, 0.0));
        // Entries on the new columns while they are still pending.
        const int i = n + int(rng() % k), j = int(rng() % (n + k));
        ASSERT_EQ(ZLVchgqpcoef(env, lp, i, j, 1.5), 0);
        ref[i][j] = ref[j][i] = 1.5;
      } else if (op < 18) {
        const int f = int(rng() % n), l = std::min(n - 1, f + int(rng() % 2));
        ASSERT_EQ(ZLVdelcols(env, lp, f, l), 0);
        ref.erase(ref.begin() + f, ref.begin() + l + 1);
        for (auto &row : ref) row.erase(row.begin() + f, row.begin() + l + 1);
      } else {
        std::vector<int> del(n, 0);
        for (int j = 0; j < n; ++j) del[j] = rng() % 4 == 0;
        ASSERT_EQ(ZLVdelsetcols(env, lp, del.data()), 0);
        std::vector<std::vector<double>> next;
        std::vector<int> keep;
        for (int j = 0; j < n; ++j)
          if (del[j] != -1) keep.push_back(j);
        for (int i : keep) {
          std::vector<double> row;
          for (int j : keep) row.push_back(ref[i][j]);
          next.push_back(row);
        }
        ref = next;
      }
      if (step % 7 == 0) check(step);
    }
    check(300);
  }
}

// Many pending entries with no room in any column repack once: the
// capacity becomes max(g, 1.2 (g + 200)) for the needed total g; when every
// column is left with its diagonal only, Q is diagonal again.
TEST_F(QpStore, BulkPlacementGrowsAndFindsDiagonalForm) {
  make_lp(8);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_QPNZREADLIM, 0), 0);
  int beg[8], cnt[8], ind[8];
  double val[8];
  for (int j = 0; j < 8; ++j) beg[j] = j, cnt[j] = 1, ind[j] = j, val[j] = 1.0;
  ind[7] = 6, val[7] = 2.0, ind[6] = 7, val[6] = 2.0;  // one pair keeps it column-wise
  ASSERT_EQ(ZLVcopyquad(env, lp, beg, cnt, ind, val), 0);
  ASSERT_EQ(qm()->diagonal, 0);
  EXPECT_EQ(qm()->nzcap, 8);
  for (int j = 0; j < 6; ++j) ASSERT_EQ(ZLVchgqpcoef(env, lp, j, (j + 1) % 6, 1.0), 0);
  EXPECT_EQ(ZLVgetnumqpnz(env, lp), 8 + 12);
  EXPECT_EQ(qm()->nzcap, int64_t(1.2 * (20 + 200)));
  for (int j = 0; j < 6; ++j) ASSERT_EQ(ZLVchgqpcoef(env, lp, j, (j + 1) % 6, 0.0), 0);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 6, 7, 0.0), 0);
  for (int j = 0; j < 8; ++j) ASSERT_EQ(ZLVchgqpcoef(env, lp, j, j, 0.0), 0);
  ASSERT_EQ(qm()->diagonal, 0);
  ASSERT_EQ(ZLVgetnumqpnz(env, lp), 0);
  // Six new diagonal entries wait in the cache and go in through the bulk
  // path: diagonal form.
  for (int j = 0; j < 6; ++j) ASSERT_EQ(ZLVchgqpcoef(env, lp, j, j, j + 1.0), 0);
  EXPECT_EQ(ZLVgetnumquad(env, lp), 6);
  EXPECT_EQ(qm()->diagonal, 1);
}

// Pending entries with a zero value (recorded while others wait) create no
// entry but count for the room of the repack: the needed total and the gap
// left behind their column include them.
TEST_F(QpStore, BulkPlacementReservesRoomForZeroEntries) {
  make_lp(8);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_QPNZREADLIM, 0), 0);
  int beg[8], cnt[8], ind[8];
  double val[8];
  for (int j = 0; j < 8; ++j) beg[j] = j, cnt[j] = 1, ind[j] = j, val[j] = 1.0;
  ind[7] = 6, val[7] = 2.0, ind[6] = 7, val[6] = 2.0;
  ASSERT_EQ(ZLVcopyquad(env, lp, beg, cnt, ind, val), 0);
  ASSERT_EQ(qm()->nzcap, 8);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 1, 1.0), 0);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 2, 3, 1.0), 0);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 4, 5, 0.0), 0);  // pending, zero
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 2, 1.0), 0);
  ASSERT_EQ(lp->lpdata->cache->qcnt, 8);
  EXPECT_EQ(ZLVgetnumqpnz(env, lp), 8 + 6);
  EXPECT_EQ(qm()->nzcap, int64_t(1.2 * (8 + 8 + 200)));
  EXPECT_EQ(qm()->beg[5], qm()->beg[4] + qm()->cnt[4] + 1);
  EXPECT_EQ(qm()->beg[6], qm()->beg[5] + qm()->cnt[5] + 1);
  EXPECT_EQ(read_q(), (Dense{{{0, 0}, 1.0}, {{1, 1}, 1.0}, {{2, 2}, 1.0}, {{3, 3}, 1.0},
                             {{4, 4}, 1.0}, {{5, 5}, 1.0}, {{7, 6}, 2.0}, {{6, 7}, 2.0},
                             {{0, 1}, 1.0}, {{1, 0}, 1.0}, {{2, 3}, 1.0}, {{3, 2}, 1.0},
                             {{0, 2}, 1.0}, {{2, 0}, 1.0}}));
}

// Up to five pending entries grow the arrays only when the nonzero count
// reaches the capacity (minus 1 for an off-diagonal entry), to
// 1.2 (z + 2p + 200) for p pending entries.
TEST_F(QpStore, FewPendingEntriesGrowOnlyAtTheCapacity) {
  make_lp(4);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_QPNZREADLIM, 0), 0);
  int beg[4] = {0, 2, 4, 5}, cnt[4] = {2, 2, 1, 1}, ind[6] = {0, 1, 0, 1, 2, 3};
  double val[6] = {2, 1, 1, 2, 3, 4};
  ASSERT_EQ(ZLVcopyquad(env, lp, beg, cnt, ind, val), 0);
  ASSERT_EQ(qm()->nzcap, 6);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 2, 3, 1.0), 0);
  EXPECT_EQ(ZLVgetnumqpnz(env, lp), 8);
  const int64_t grown = int64_t(1.2 * (6 + 2 * 2 + 200));
  EXPECT_EQ(qm()->nzcap, grown);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 3, 1.0), 0);
  EXPECT_EQ(ZLVgetnumqpnz(env, lp), 10);
  EXPECT_EQ(qm()->nzcap, grown);
  EXPECT_EQ(read_q()[std::make_pair(3, 0)], 1.0);
}

// The growth target of a few pending entries under the reserve parameter:
// the proportional rule, a fixed reserve, and sums past the 64-bit range
// (a huge reserve beside a large Q) held at the largest value instead of
// wrapping to a negative capacity.
TEST(QpGrowth, FewEntriesTargetStaysInRange) {
  constexpr int64_t kMax = INT64_MAX;
  const struct {
    int64_t z, p, reserve, want;
  } cases[] = {
      {6, 2, -1, qpqrychg_growcap(6 + 4 + 200)},
      {6, 2, 100, 110},
      {0, 0, 0, 0},
      {60000000, 5, 9223372036800000000LL, kMax},
      {kMax - 5, 5, 0, kMax},
      {kMax - 100, 1, -1, kMax},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.z);
    EXPECT_EQ(qpqrychg_fewcap(c.z, c.p, c.reserve), c.want);
  }
}

// Extending Q over added columns is work on the environment's tick counter:
// the same addition costs one tick per new column and one more when the
// problem holds Q.
TEST_F(QpStore, AddedColumnsChargeTheirExtensionOfQ) {
  auto ticks_of_addition = [&](bool with_q) {
    ZLVfreeprob(env, &lp);
    int status = 0;
    lp = ZLVcreateprob(env, &status, "q");
    make_lp(3);
    if (with_q) {
      EXPECT_EQ(ZLVchgqpcoef(env, lp, 1, 1, 2.0), 0);
    }
    EXPECT_EQ(ZLVgetnumcols(env, lp), 3);
    const uint64_t before = detclock_read(detmt_env_clock(env));
    EXPECT_EQ(ZLVnewcols(env, lp, 5, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVgetnumcols(env, lp), 8);
    return detclock_read(detmt_env_clock(env)) - before;
  };
  const uint64_t plain = ticks_of_addition(false);
  EXPECT_EQ(ticks_of_addition(true), plain + 5 + 1);
}

// A scaled problem holds Q divided by the column factors and answers every
// query in the user's values; unscaling gives the values back.
TEST_F(QpStore, ScaledProblemAnswersUserValues) {
  make_lp(2);
  int beg[2] = {0, 2}, cnt[2] = {2, 2}, ind[4] = {0, 1, 0, 1};
  double val[4] = {4, 1, 1, 9};
  ASSERT_EQ(ZLVcopyquad(env, lp, beg, cnt, ind, val), 0);
  LpData *d = lp->lpdata;
  double *rs = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * d->rowcap));
  double *cs = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * d->colcap));
  for (int i = 0; i < d->rowcap; ++i) rs[i] = 1.0;
  for (int j = 0; j < d->colcap; ++j) cs[j] = j == 0 ? 2.0 : 0.5;
  d->rowscale = d->act_rowscale = rs;
  d->colscale = d->act_colscale = cs;
  load_scale_matrix(lp, detmt_env_clock(env));
  EXPECT_EQ(qm()->val[0], 1.0);   // 4 / (2 * 2)
  EXPECT_EQ(qm()->diag[1], 36.0);  // 9 / (0.5 * 0.5)
  EXPECT_EQ(read_q(), (Dense{{{0, 0}, 4.0}, {{1, 0}, 1.0}, {{0, 1}, 1.0}, {{1, 1}, 9.0}}));
  double lo = 0, hi = 0;
  qpqrychg_coefrange(lp, &lo, nullptr, nullptr, &hi, nullptr, nullptr, nullptr);
  EXPECT_EQ(lo, 1.0);
  EXPECT_EQ(hi, 9.0);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 1, 1, 16.0), 0);
  EXPECT_EQ(qm()->diag[1], 64.0);
  load_unscale_matrix(lp, detmt_env_clock(env));
  d->act_rowscale = d->act_colscale = nullptr;
  EXPECT_EQ(qm()->val[0], 4.0);
  EXPECT_EQ(qm()->diag[1], 16.0);
}

// The simplex optimizers solve a problem holding Q by the QP simplex, the
// barrier as the QP it is; a mixed-integer QP stays refused by the MIP
// optimizer.
TEST_F(QpStore, SimplexOptimizersSolveQ) {
  make_lp(2);
  double diag[2] = {1, 1};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
  struct Case {
    const char *what;
    int (*opt)(ZLVCENVptr, ZLVLPptr);
  } cases[] = {{"primopt", ZLVprimopt}, {"dualopt", ZLVdualopt}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.opt(env, lp), 0) << c.what;
    EXPECT_EQ(ZLVgetstat(env, lp), 1) << c.what;
    EXPECT_EQ(ZLVgetmethod(env, lp), c.opt == ZLVprimopt ? 1 : 2) << c.what;
    double obj = 0.0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    EXPECT_NEAR(obj, 1.25, 1e-9) << c.what;  // x = (0.5, 0.5)
  }
  // The barrier takes a diagonal Q, and so does ZLVqpopt.
  for (const Case &c : {Case{"baropt", ZLVbaropt}, Case{"qpopt", ZLVqpopt}}) {
    EXPECT_EQ(c.opt(env, lp), 0) << c.what;
    EXPECT_EQ(ZLVgetstat(env, lp), 1) << c.what;
  }
  char type[2] = {'I', 'C'};
  int idx[2] = {0, 1};
  ASSERT_EQ(ZLVchgctype(env, lp, 2, idx, type), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_MIQP);
  // The search solves the MIQP.
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
}

// Changing the problem type keeps or creates Q; clearing the objective
// removes it.
TEST_F(QpStore, ProblemTypeAndObjectiveClearing) {
  make_lp(2);
  ASSERT_EQ(ZLVchgprobtype(env, lp, ZLV_PROB_QP), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_QP);
  EXPECT_EQ(ZLVgetnumquad(env, lp), 0);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 0, 2.0), 0);
  ASSERT_EQ(ZLVchgprobtype(env, lp, ZLV_PROB_MIQP), 0);
  EXPECT_EQ(ZLVgetnumquad(env, lp), 1);
  ASSERT_EQ(ZLVchgprobtype(env, lp, ZLV_PROB_LP), 0);
  EXPECT_EQ(ZLVgetnumquad(env, lp), 0);
  EXPECT_EQ(lp->qpdata, nullptr);
  // A copy of a QP holds its own Q.
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 1, 3.0), 0);
  int status = 0;
  ZLVLPptr copy = ZLVcloneprob(env, lp, &status);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 1, 5.0), 0);
  double c = 0;
  ASSERT_EQ(ZLVgetqpcoef(env, copy, 1, 0, &c), 0);
  EXPECT_EQ(c, 3.0);
  ZLVfreeprob(env, &copy);
}

}  // namespace
