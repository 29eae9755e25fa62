// Building models by rows, columns and coefficients, in place and through
// the change cache; whole-LP copies; merging of repeated entries; rollback
// of failed additions.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

namespace {

// Everything a caller can read back about the linear model.
struct Snapshot {
  std::vector<char> sense;
  std::vector<double> rhs, rng, obj, lb, ub;
  // Keyed by {row, column}, so the order of entries inside a column and any gaps between columns
  // do not affect a comparison.
  std::map<std::pair<int, int>, double> a;
  std::vector<std::string> rownames, colnames;
  // Memberwise and exact: doubles are compared without tolerance, and a difference in the names
  // alone makes two snapshots unequal.
  bool operator==(const Snapshot &) const = default;
};

// Flushes the change cache before reading, so a test that wants to look at pending() has to do so
// before it takes a snapshot. Failures inside are recorded without stopping the test, and reading
// goes on.
Snapshot snap(ZLVENV *env, ZLVLP *lp) {
  EXPECT_EQ(cache_sync_lp(env, lp), 0);
  const LpData *d = lp->lpdata;
  Snapshot s;
  for (int i = 0; i < d->rows; ++i) {
    s.sense.push_back(d->sense[i]);
    s.rhs.push_back(d->rhs[i]);
    // A model without a range array reads as all zeros, so it compares equal to one that stores
    // explicit zero ranges.
    s.rng.push_back(d->rngval ? d->rngval[i] : 0.0);
  }
  for (int j = 0; j < d->cols; ++j) {
    s.obj.push_back(d->obj[j]);
    s.lb.push_back(d->lb[j]);
    s.ub.push_back(d->ub[j]);
    // A column's extent is its start plus its count, not the start of the next column, because
    // free room may lie between columns.
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      // The map would silently swallow a repeated entry, so the count is tested before the
      // assignment. Flushes that should merge entries are thereby checked in every snapshot.
      EXPECT_EQ(s.a.count({d->matind[k], j}), 0u) << "entry stored twice";
      s.a[{d->matind[k], j}] = d->matval[k];
    }
  }
  // Runs to the name set's own count rather than to the number of rows, so names left behind by a
  // failed or undone addition show up as a difference.
  for (int i = 0; d->rownames && i < nameset_count(d->rownames); ++i)
    s.rownames.emplace_back(nameset_getname(d->rownames, i));
  for (int j = 0; d->colnames && j < nameset_count(d->colnames); ++j)
    s.colnames.emplace_back(nameset_getname(d->colnames, j));
  return s;
}

// The model used throughout, row-wise:
//   r0:  x0 + 2 x1           <= 4
//   r1:  3 x0        - x2    >= 1
//   r2:       x1 +  x2 + x3  =  2
//   r3:  x0             + x3  in [1, 3]   (ranged, range 2)
struct Model {
  std::vector<double> obj{1, -1, 0.5, 2};
  std::vector<double> lb{0, -1, 0, -1e20};
  std::vector<double> ub{10, 1e20, 5, 1e20};
  std::vector<double> rhs{4, 1, 2, 1};
  std::vector<char> sense{'L', 'G', 'E', 'R'};
  std::vector<double> rng{0, 0, 0, 2};
  // The outer index is the row; the pairs are (column, coefficient), nine entries in total.
  std::vector<std::vector<std::pair<int, double>>> rows{
      {{0, 1}, {1, 2}}, {{0, 3}, {2, -1}}, {{1, 1}, {2, 1}, {3, 1}}, {{0, 1}, {3, 1}}};
  int m() const { return static_cast<int>(rhs.size()); }
  int n() const { return static_cast<int>(obj.size()); }
  // Column-wise form.
  void columns(std::vector<ZLVNNZ> *beg, std::vector<int> *cnt, std::vector<int> *ind,
               std::vector<double> *val) const {
    // Transposes the row lists. Rows are visited in ascending order, so the row indices within a
    // column ascend too. For this model the counts come out as 3, 2, 2, 2 and the starts as 0, 3,
    // 5, 7. The outputs are appended to, and the starts are taken from the size of ind, so the
    // caller must pass empty vectors.
    std::vector<std::vector<std::pair<int, double>>> cols(n());
    for (int i = 0; i < m(); ++i)
      for (auto [j, v] : rows[i]) cols[j].push_back({i, v});
    for (int j = 0; j < n(); ++j) {
      beg->push_back(static_cast<ZLVNNZ>(ind->size()));
      cnt->push_back(static_cast<int>(cols[j].size()));
      for (auto [i, v] : cols[j]) {
        ind->push_back(i);
        val->push_back(v);
      }
    }
  }
  // The snapshot that a correct build of this model must give. The name lists stay empty, so it
  // matches only a model that carries no names.
  Snapshot expected() const {
    Snapshot s;
    s.sense = sense;
    s.rhs = rhs;
    s.rng = rng;
    s.obj = obj;
    s.lb = lb;
    s.ub = ub;
    for (int i = 0; i < m(); ++i)
      for (auto [j, v] : rows[i]) s.a[{i, j}] = v;
    return s;
  }
};

// Gives each test an environment with one empty problem. Tests that run several variants call
// close() and open() themselves to start again from an empty problem; TearDown closes whichever
// pair is current.
class Uchange : public ::testing::Test {
 protected:
  void SetUp() override { open(nullptr); }
  void TearDown() override { close(); }
  // A null argument selects the default allocator, otherwise memory comes from the given failing
  // one. The members are simply overwritten, so an environment that is still open must be closed
  // first.
  void open(zelvo_test::FailAllocator *fa) {
    // Starts at a non-zero value so that an opening call which does not write the status fails the
    // check below.
    int st = -1;
    env = fa ? ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa->get()), &st)
             : ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    lp = load_createprob(env, &st, "m");
    ASSERT_EQ(st, 0);
    ASSERT_NE(lp, nullptr);
  }
  // The problem goes first because freeing it needs the environment. The null tests let this run
  // after an open() that stopped halfway.
  void close() {
    if (lp) load_freeprob(env, &lp);
    if (env) ZLVcloseZELVO(&env);
  }
  // Room for the whole model so that additions take the in-place path.
  void reserve() { ASSERT_EQ(oddutil_reserve(env, lp, 50, 50, 200, 0), 0); }
  // The flag works in reverse: it is clear while additions wait in the cache and set when there is
  // nothing to flush.
  bool pending() const { return !lp->lpdata->cache->stale; }
  // A basis record with statuses and values over the current capacities.
  void give_basis() {
    // Sized by the capacities, not by the current counts, so that rows and columns added later
    // within the reserved room have a slot. Call reserve() first for that reason. The arrays start
    // zeroed and come from the environment's own allocator.
    ASSERT_EQ(load_alloc_basis(env, lp), 0);
    BasisRecord *b = lp->basis;
    Allocator *a = env->allocator;
    size_t n = static_cast<size_t>(lp->lpdata->colcap), m = static_cast<size_t>(lp->lpdata->rowcap);
    b->cstat = static_cast<int32_t *>(zlvsys_calloc(a, n, sizeof(int32_t)));
    b->x = static_cast<double *>(zlvsys_calloc(a, n, sizeof(double)));
    b->rstat = static_cast<int32_t *>(zlvsys_calloc(a, m, sizeof(int32_t)));
    b->rowval = static_cast<double *>(zlvsys_calloc(a, m, sizeof(double)));
    ASSERT_TRUE(b->cstat && b->x && b->rstat && b->rowval);
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Model M;
};

TEST_F(Uchange, BuildRowByRowInPlaceAndThroughTheCache) {
  // The same row-by-row build is run with room reserved and without; both runs must end in the
  // same model.
  for (bool in_place : {true, false}) {
    SCOPED_TRACE(in_place);
    close();
    open(nullptr);
    if (in_place) reserve();
    ASSERT_EQ(ZLVnewcols(env, lp, M.n(), M.obj.data(), M.lb.data(), M.ub.data(), nullptr, nullptr),
              0);
    for (int i = 0; i < M.m(); ++i) {
      std::vector<int> ind;
      std::vector<double> val;
      for (auto [j, v] : M.rows[i]) {
        ind.push_back(j);
        val.push_back(v);
      }
      // The arrays hold a single row, so its start is 0 in every call.
      ZLVNNZ beg = 0;
      ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, static_cast<ZLVNNZ>(ind.size()), &M.rhs[i], &M.sense[i],
                           &beg, ind.data(), val.data(), nullptr, nullptr),
                0);
      // Empty columns leave no gaps: the first row waits in the cache; the
      // flush spreads free room over the columns, so later rows (but the
      // ranged one, which needs a range column) go straight in.
      if (i == 0 && in_place) {
        EXPECT_TRUE(pending());
        ASSERT_EQ(cache_sync_lp(env, lp), 0);
      } else if (in_place) {
        // With room reserved, rows 1 and 2 (senses G and E) must leave nothing pending, while row
        // 3 (sense R) must be waiting in the cache.
        EXPECT_EQ(pending(), M.sense[i] == 'R') << i;
      }
    }
    Snapshot got = snap(env, lp);
    Snapshot want = M.expected();
    // Copying the ranges over takes them out of the comparison; everything else is still checked.
    want.rng = got.rng;  // ZLVaddrows takes no range values
    EXPECT_EQ(got, want);
  }
}

TEST_F(Uchange, BuildColumnByColumnInPlaceAndThroughTheCache) {
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val;
  M.columns(&beg, &cnt, &ind, &val);
  for (bool in_place : {true, false}) {
    SCOPED_TRACE(in_place);
    close();
    open(nullptr);
    if (in_place) reserve();
    // The rows come first, with their ranges, so that the columns added below can refer to them.
    ASSERT_EQ(ZLVnewrows(env, lp, M.m(), M.rhs.data(), M.sense.data(), M.rng.data(), nullptr), 0);
    for (int j = 0; j < M.n(); ++j) {
      ZLVNNZ b = 0;
      // The index and value pointers are moved to the column's own slice, so the start passed is
      // 0. For j = 2 the slice begins at 5 and holds (row 1, -1) and (row 2, 1).
      ASSERT_EQ(ZLVaddcols(env, lp, 1, cnt[j], &M.obj[j], &b, ind.data() + beg[j],
                           val.data() + beg[j], &M.lb[j], &M.ub[j], nullptr),
                0);
    }
    // Has to come before the snapshot, which flushes the cache and would leave nothing pending in
    // either run.
    EXPECT_EQ(pending(), !in_place);
    EXPECT_EQ(snap(env, lp), M.expected());
  }
}

TEST_F(Uchange, BuildCoefficientByCoefficientThroughTheCache) {
  ASSERT_EQ(ZLVnewrows(env, lp, M.m(), M.rhs.data(), M.sense.data(), M.rng.data(), nullptr), 0);
  // The columns go directly into the cache, so the coefficients that follow name columns which are
  // themselves still pending.
  ASSERT_EQ(ZLVEcacheNewCols(env, lp, M.n(), M.obj.data(), M.lb.data(), M.ub.data(), nullptr,
                             nullptr),
            0);
  for (int i = 0; i < M.m(); ++i)
    for (auto [j, v] : M.rows[i]) ASSERT_EQ(ZLVEcacheNewNZsByNZ(env, lp, 1, &i, &j, &v), 0);
  // Shows that the nine single-entry calls were collected and not merged one at a time; the
  // snapshot on the next line does the merging.
  EXPECT_TRUE(pending());
  EXPECT_EQ(snap(env, lp), M.expected());
}

TEST_F(Uchange, BuildCoefficientByCoefficientWithCoefficientChanges) {
  ASSERT_EQ(ZLVnewrows(env, lp, M.m(), M.rhs.data(), M.sense.data(), M.rng.data(), nullptr), 0);
  ASSERT_EQ(ZLVnewcols(env, lp, M.n(), M.obj.data(), M.lb.data(), M.ub.data(), nullptr, nullptr),
            0);
  for (int i = 0; i < M.m(); ++i)
    for (auto [j, v] : M.rows[i]) {
      // A throwaway value is written first, so each position is set twice. The result must hold
      // the second value once: a leftover 99 fails the comparison, a second copy fails the
      // duplicate test in snap().
      ASSERT_EQ(ZLVchgcoef(env, lp, i, j, 99.0), 0);
      ASSERT_EQ(ZLVchgcoef(env, lp, i, j, v), 0);  // the last value wins
    }
  EXPECT_EQ(snap(env, lp), M.expected());
}

TEST_F(Uchange, CopylpGivesTheSameModelAsBuildingIt) {
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val;
  M.columns(&beg, &cnt, &ind, &val);
  ASSERT_EQ(ZLVcopylp(env, lp, M.n(), M.m(), 1, M.obj.data(), M.rhs.data(), M.sense.data(),
                      beg.data(), cnt.data(), ind.data(), val.data(), M.lb.data(), M.ub.data(),
                      M.rng.data()),
            0);
  Snapshot copied = snap(env, lp);
  EXPECT_EQ(copied, M.expected());
  // Range columns appear only with the synchronisation.
  EXPECT_EQ(lp->lpdata->wcols, M.n() + 1);

  // The same model is built a second time in the same environment, with rows and ranges first and
  // then all columns in one call. That call gets no counts: a column ends where the next one
  // starts, and the last one ends at the entry total.
  ZLVLP *built = load_createprob(env, nullptr, "b");
  ASSERT_NE(built, nullptr);
  ASSERT_EQ(ZLVnewrows(env, built, M.m(), M.rhs.data(), M.sense.data(), M.rng.data(), nullptr), 0);
  ASSERT_EQ(ZLVaddcols(env, built, M.n(), static_cast<ZLVNNZ>(ind.size()), M.obj.data(),
                       beg.data(), ind.data(), val.data(), M.lb.data(), M.ub.data(), nullptr),
            0);
  EXPECT_EQ(snap(env, built), copied);
  // The fixture frees only its own problem, so this one must be freed here, while the environment
  // is still open.
  load_freeprob(env, &built);
}

TEST_F(Uchange, CopylpDropsZerosNamesAndRejectsBadLayouts) {
  // Names from an earlier copy go away with a plain copy.
  const char *cn[] = {"a", "b"};
  const char *rn[] = {"r"};
  double obj[] = {1, 2}, lb[] = {0, -1e30}, ub[] = {1e30, 4}, rhs[] = {3};
  char sense[] = {'L'};
  ZLVNNZ beg[] = {0, 1};
  int cnt[] = {1, 1}, ind[] = {0, 0};
  // Column 0 carries an explicit zero and column 1 a real entry, both in row 0, so the stored
  // matrix must hold one entry.
  double val[] = {0.0, 5.0};
  ASSERT_EQ(ZLVScopylpwnames(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub,
                             nullptr, cn, rn),
            0);
  Snapshot s = snap(env, lp);
  EXPECT_EQ(s.colnames, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.a, (std::map<std::pair<int, int>, double>{{{0, 1}, 5.0}}));
  // The zero takes no slot in the column, in addition to not being reported as a value.
  EXPECT_EQ(lp->lpdata->matcnt[0], 0);
  // Bounds beyond 1e20 in size are cut to it: -1e30 becomes -1e20 here, and 1e30 becomes 1e20 on
  // the next line.
  EXPECT_EQ(s.lb[1], -1e20);
  EXPECT_EQ(s.ub[0], 1e20);
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr),
            0);
  EXPECT_TRUE(snap(env, lp).colnames.empty());

  // Layout faults are refused whatever the data-check setting.
  struct Case {
    // Start, count and row index of the second column, with the expected status. In turn: a start
    // at 0, inside the first column's entry; two entries in a model with one row; row 1 where only
    // row 0 exists; and a negative row.
    ZLVNNZ beg1;
    int cnt1, ind1, code;
  } cases[] = {{0, 1, 0, 1228}, {1, 2, 0, 1227}, {1, 1, 1, 1203}, {1, 1, -1, 1203}};
  for (const Case &c : cases) {
    ZLVNNZ b[] = {0, c.beg1};
    // The third element of the index and value arrays backs the case with count 2, which spans
    // positions 1 and 2.
    int n[] = {1, c.cnt1}, ix[] = {0, c.ind1, 0};
    double v[] = {1, 1, 1};
    EXPECT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, b, n, ix, v, lb, ub, nullptr), c.code)
        << c.beg1 << " " << c.cnt1 << " " << c.ind1;
  }
  // ccnt = rcnt = 0 empties the problem.
  ASSERT_EQ(ZLVcopylp(env, lp, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr),
            0);
  // The refused copies came just before, so this also shows that they do not get in the way of a
  // later valid one.
  EXPECT_EQ(snap(env, lp), Snapshot{});
}

// An empty last column may name any start: the range column of a ranged
// row is still placed after every stored entry, neither beyond the room
// the copy made nor over another column's entries.
TEST_F(Uchange, CopylpWithAnEmptyLastColumnKeepsRoomForRangeColumns) {
  // max x0 subject to 1 <= x0 <= 3 (ranged) and x0 + x1 <= 10.
  double obj[] = {1, 0}, lb[] = {0, 0}, ub[] = {10, 10}, rhs[] = {1, 10}, rng[] = {2, 0};
  char sense[] = {'R', 'L'};
  // The second column has count 0, so the two 9s belong to no column. As row numbers they would be
  // out of range for this two-row model, which exposes code that goes by the start instead of the
  // count.
  int cnt[] = {2, 0}, ind[] = {0, 1, 9, 9};
  double val[] = {1, 1, 0, 0};
  // Starts 0 and 1 lie within the first column's entries, 2 is just behind them, 4 is the end of
  // the arrays and 1000 is far beyond it.
  for (ZLVNNZ start : {ZLVNNZ(0), ZLVNNZ(1), ZLVNNZ(2), ZLVNNZ(4), ZLVNNZ(1000)}) {
    SCOPED_TRACE(start);
    ZLVNNZ beg[] = {0, start};
    // Sense -1 maximises. The ranged row limits x0 to 1 + 2 = 3, tighter than the bound of 10 and
    // the second row, so the objective below must be 3.
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 2, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng), 0);
    EXPECT_EQ(snap(env, lp).a, (std::map<std::pair<int, int>, double>{{{0, 0}, 1.0}, {{1, 0}, 1.0}}));
    ASSERT_EQ(ZLVlpopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, 3.0, 1e-9);
    // Taken again after the solve: the two original entries must still be there, with nothing
    // written over them.
    EXPECT_EQ(snap(env, lp).a, (std::map<std::pair<int, int>, double>{{{0, 0}, 1.0}, {{1, 0}, 1.0}}));
  }
}

TEST_F(Uchange, RepeatedPendingEntriesMergeLastValueWins) {
  // The values go in one call at a time to the same position, with the expected outcome. A final
  // zero means the entry is absent, so {7, 0} stores nothing, whereas a zero that is followed by 7
  // has no effect.
  struct Case {
    std::vector<double> values;
    bool stored;
    double result;
  } cases[] = {{{3, 5}, true, 5}, {{7, 0}, false, 0}, {{0, 7}, true, 7}, {{2, 4, 6}, true, 6}};
  for (const Case &c : cases) {
    close();
    open(nullptr);
    ASSERT_EQ(ZLVnewrows(env, lp, 2, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVnewcols(env, lp, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // A neighbouring entry in the same row but another column; it must survive the merging of the
    // repeated one.
    int r = 1, col = 0, other = 1;
    double one = 1.0;
    ASSERT_EQ(ZLVEcacheNewNZsByNZ(env, lp, 1, &r, &other, &one), 0);
    for (double v : c.values) ASSERT_EQ(ZLVEcacheNewNZsByNZ(env, lp, 1, &r, &col, &v), 0);
    Snapshot s = snap(env, lp);
    // Looked up with count() because indexing the map would insert the missing key; the value is
    // read below only when an entry is expected.
    EXPECT_EQ(s.a.count({1, 0}), c.stored ? 1u : 0u);
    if (c.stored) {
      EXPECT_EQ((s.a[{1, 0}]), c.result);
    }
    EXPECT_EQ((s.a[{1, 1}]), 1.0);
  }
}

TEST_F(Uchange, MergeIntoAModelWithoutRoomMovesColumnsOnce) {
  // Entries into every column of a packed model: the columns are laid out
  // again and every old entry survives.
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val;
  M.columns(&beg, &cnt, &ind, &val);
  // columns() lays the entries out back to back, so the copy starts from data without gaps.
  ASSERT_EQ(ZLVcopylp(env, lp, M.n(), M.m(), 1, M.obj.data(), M.rhs.data(), M.sense.data(),
                      beg.data(), cnt.data(), ind.data(), val.data(), M.lb.data(), M.ub.data(),
                      M.rng.data()),
            0);
  Snapshot want = M.expected();
  std::vector<int> ri, ci;
  std::vector<double> vi;
  // Collects the 16 - 9 = 7 positions that are empty in the model. The value encodes the position,
  // for example row 3, column 2 gives 32.5, so an entry that lands in the wrong place is noticed.
  for (int j = 0; j < M.n(); ++j)
    for (int i = 0; i < M.m(); ++i)
      if (!want.a.count({i, j})) {
        ri.push_back(i);
        ci.push_back(j);
        vi.push_back(10 * i + j + 0.5);
        want.a[{i, j}] = 10 * i + j + 0.5;
      }
  // One call carries the whole batch, so a single flush has to make room in several columns at
  // once.
  ASSERT_EQ(ZLVEcacheNewNZsByNZ(env, lp, static_cast<ZLVNNZ>(ri.size()), ri.data(), ci.data(),
                                vi.data()),
            0);
  EXPECT_EQ(snap(env, lp), want);
}

TEST_F(Uchange, BadIndicesAreRefusedAndLeaveTheProblemAsItWas) {
  ASSERT_EQ(ZLVnewcols(env, lp, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVnewrows(env, lp, 1, nullptr, nullptr, nullptr, nullptr), 0);
  // Taken once for the whole test: all the refused calls below are measured against this state.
  Snapshot before = snap(env, lp);
  double rhs = 1, v[] = {1, 1};
  char sense = 'L';
  int ind_bad[] = {0, 3};  // 2 columns exist, 1 is being added: 3 is out of range
  ZLVNNZ beg = 0, bad_beg[] = {1, 0};
  // One new column is requested along with the row. The bad index must be found before that column
  // is added, as the later comparison also covers the number of columns.
  EXPECT_EQ(ZLVaddrows(env, lp, 1, 1, 2, &rhs, &sense, &beg, ind_bad, v, nullptr, nullptr), 1201);
  // The starts decrease from 1 to 0. The index array contains the out-of-range column 3 here too,
  // yet the status reported is the one for the starts.
  EXPECT_EQ(ZLVaddrows(env, lp, 0, 2, 2, nullptr, nullptr, bad_beg, ind_bad, v, nullptr, nullptr),
            1226);
  // The model has one row, so index 1 is just past the end.
  int rows_bad[] = {0, 1};
  EXPECT_EQ(ZLVaddcols(env, lp, 1, 2, nullptr, &beg, rows_bad, v, nullptr, nullptr, nullptr),
            1203);
  int r = 5, c = 0;
  EXPECT_EQ(ZLVEcacheNewNZsByNZ(env, lp, 1, &r, &c, v), 1203);
  // Negative counts are refused with a status of their own, for entries as well as for columns and
  // rows.
  EXPECT_EQ(ZLVEcacheNewNZsByNZ(env, lp, -1, &r, &c, v), 1003);
  EXPECT_EQ(ZLVEcacheNewCols(env, lp, -1, nullptr, nullptr, nullptr, nullptr, nullptr), 1003);
  EXPECT_EQ(ZLVEcacheNewRows(env, lp, -2, nullptr, nullptr, nullptr, nullptr), 1003);
  // A name containing a tab character is rejected, and the row it was meant for is not added.
  char tab_name[] = "a\tb";
  char *names[] = {tab_name};
  EXPECT_EQ(ZLVnewrows(env, lp, 1, nullptr, nullptr, nullptr, names), 1236);
  // Covers all the refused calls at once, including the ones that went straight to the cache,
  // since taking the snapshot flushes whatever they might have left.
  EXPECT_EQ(snap(env, lp), before);
  // rcnt 0 adds nothing, not even the requested columns.
  EXPECT_EQ(ZLVaddrows(env, lp, 5, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr),
            0);
  EXPECT_EQ(snap(env, lp), before);
}

// Every allocation of an addition made to fail in turn: a failed call
// leaves the problem exactly as it was, but for the new columns of a row
// addition, which stay once they were added (without entries), and the
// first call that gets all its memory gives the full result.
TEST(UchangeRollback, AllocationFailuresLeaveTheProblemUnchanged) {
  Model M;
  const char *cn[] = {"y0", "y1"};
  const char *rn[] = {"new"};
  // Six combinations: reserved or unreserved room, times rows with two new columns (op 0), two
  // columns (op 1) or one plain row (op 2).
  for (int in_place = 0; in_place < 2; ++in_place) {
    for (int op = 0; op < 3; ++op) {
      // A fresh allocator per combination, so that the count of live blocks at the end speaks for
      // this combination alone.
      zelvo_test::FailAllocator fa;
      int st = -1;
      ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
      ASSERT_EQ(st, 0);
      ZLVLP *lp = load_createprob(env, &st, "m");
      ASSERT_NE(lp, nullptr);
      if (in_place) {
        ASSERT_EQ(oddutil_reserve(env, lp, 50, 50, 200, 0), 0);
      }
      ASSERT_EQ(ZLVnewcols(env, lp, M.n(), M.obj.data(), M.lb.data(), M.ub.data(), nullptr,
                           nullptr),
                0);
      ASSERT_EQ(ZLVnewrows(env, lp, 2, M.rhs.data(), M.sense.data(), nullptr, nullptr), 0);
      Snapshot before = snap(env, lp);
      double rhs = 7, v[] = {1.5, -2, 4};
      char sense = 'G';
      ZLVNNZ beg[] = {0, 2};
      // Four columns exist and two are added, so 5 is the second new column. Once an attempt has
      // left its columns behind, six exist and 5 names an old one, which is still valid.
      int ind[] = {0, 5, 1};
      // Used by the column addition: the first column has entries in rows 0 and 1, the second in
      // row 1.
      int rows[] = {0, 1, 1};
      ZLVLNNZ lbeg[] = {0, 2};
      bool done = false;
      int failed = 0, kept = 0;
      // Round k fails the k-th request made from here on. The limit keeps the loop finite if the
      // call never succeeds, which the check of done then reports.
      for (int64_t k = 1; k < 400 && !done; ++k) {
        // The allocator counts requests over its whole life, so the target is given relative to
        // the number made so far.
        fa.set_fail_at(fa.requests() + k);
        if (op == 0)
          st = ZLVSaddrows(env, lp, 2, 1, 3, &rhs, &sense, beg, ind, v, cn, rn);
        else if (op == 1)
          st = ZLVLaddcols(env, lp, 2, 3, v, lbeg, rows, v, nullptr, nullptr, cn);
        else
          st = ZLVnewrows(env, lp, 1, &rhs, &sense, nullptr, const_cast<char **>(rn));
        // Switched off before the snapshot, whose flush may need memory of its own and must not be
        // the one to fail.
        fa.set_fail_at(0);
        if (st == 0) {
          done = true;
          break;
        }
        ++failed;
        EXPECT_EQ(st, 1001) << "op " << op << " k " << k;
        Snapshot now = snap(env, lp);
        // Recognises the one permitted leftover by its size: exactly two more columns than before
        // the attempt.
        if (op == 0 && now.obj.size() == before.obj.size() + 2) {
          // The rows are back as they were; the two columns stay empty,
          // with their names and the default data.
          ++kept;
          // (A first name set starts with the default names of the columns
          // there were.)
          Snapshot want = before;
          // Accepts whatever names the older columns were given, but leaves out the last two,
          // which are checked against y0 and y1 below.
          if (want.colnames.empty() && now.colnames.size() == now.obj.size())
            want.colnames.assign(now.colnames.begin(), now.colnames.end() - 2);
          for (int c = 0; c < 2; ++c) {
            want.obj.push_back(0);
            want.lb.push_back(0);
            want.ub.push_back(ZLV_INFBOUND);
            want.colnames.emplace_back(cn[c]);
          }
          EXPECT_EQ(now, want) << "k " << k;
          // The kept columns become part of the starting state, so the next attempt is compared
          // with the larger model and may add two more.
          before = now;
        } else {
          EXPECT_EQ(now, before) << "op " << op << " k " << k;
        }
      }
      EXPECT_TRUE(done);
      // A failure is demanded only without reserved room; an in-place addition, or one plain row,
      // may get by without an allocation.
      if (!in_place && op != 2) {
        EXPECT_GT(failed, 0) << "op " << op;
      }
      if (op == 0) {
        // Makes sure the special case above was really reached, since otherwise the sweep would
        // not have tested it.
        EXPECT_GT(kept, 0);
      }
      Snapshot after = snap(env, lp);
      // Rows grow by one except for the column addition, and columns by two except for the plain
      // row. Both are relative to the last accepted state, not to the model at the start.
      EXPECT_EQ(after.sense.size(), before.sense.size() + 1 - (op == 1));
      EXPECT_EQ(after.obj.size(), before.obj.size() + (op == 2 ? 0 : 2));
      load_freeprob(env, &lp);
      ZLVcloseZELVO(&env);
      // Nothing may stay allocated after the environment closes, so memory lost on any of the
      // failed attempts shows up here.
      EXPECT_EQ(fa.live(), 0);
    }
  }
}

TEST_F(Uchange, FailedEntryFlushKeepsThePendingEntries) {
  ASSERT_EQ(ZLVnewrows(env, lp, 2, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVnewcols(env, lp, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  // An entry naming a row the model does not have cannot be merged: the
  // flush fails and the entries stay pending instead of being lost.
  int r[] = {0, 1}, c[] = {1, 0};
  double v[] = {2, 3};
  // This lower-level call accepts the indices as given, which is how the bad entry below gets into
  // the cache at all; ZLVEcacheNewNZsByNZ refuses a row that does not exist.
  ASSERT_EQ(cache_newnzs(env, lp, 2, r, c, v), 0);
  int bad_r = 9, bad_c = 0;
  double bad_v = 1;
  ASSERT_EQ(cache_newnzs(env, lp, 1, &bad_r, &bad_c, &bad_v), 0);
  EXPECT_NE(cache_sync_lp(env, lp), 0);
  // Two good entries and the bad one are all still there after the failed flush.
  EXPECT_EQ(lp->lpdata->cache->nzcnt, 3);
  // The bad entry was added last, so shortening the count from 3 to 2 removes just that one.
  lp->lpdata->cache->nzcnt = 2;  // drop the bad one; the others still arrive
  Snapshot s = snap(env, lp);
  EXPECT_EQ(s.a, (std::map<std::pair<int, int>, double>{{{0, 1}, 2.0}, {{1, 0}, 3.0}}));
}

TEST_F(Uchange, NewRowsGetBasicStatusesAndSlacksAtTheCurrentPoint) {
  reserve();
  ASSERT_EQ(ZLVnewcols(env, lp, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  // Comes after the reservation, so the status and slack arrays are long enough for the rows added
  // in both rounds.
  give_basis();
  BasisRecord *b = lp->basis;
  b->x[0] = 2;
  b->x[1] = 3;
  // activity of every row below: 2*1 + 3*2 = 8
  double rhs[] = {10, 1, 4};
  char sense[] = {'L', 'G', 'R'};
  // The second round goes through the cache, because a row is already waiting there when the three
  // rows are added. Both routes must give the same statuses and slacks.
  for (bool through_cache : {false, true}) {
    SCOPED_TRACE(through_cache);
    int32_t first = lp->lpdata->rows;
    ZLVNNZ beg[] = {0, 2, 4};
    int ind[] = {0, 1, 0, 1, 0, 1};
    double val[] = {1, 2, 1, 2, 1, 2};
    if (through_cache) {
      ASSERT_EQ(cache_newrows(env, lp, 1, nullptr, nullptr, nullptr, nullptr), 0);
      // The waiting row takes the next index. In the second round three rows exist, it becomes row
      // 3, and the rows under test start at 4.
      first += 1;
    }
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 3, 6, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    // Fetched again after the flush instead of relying on the pointer taken before it.
    b = lp->basis;
    EXPECT_EQ(b->rstat[first], 1);
    // With activity 8 the three slacks are 2, 7 and 4. The ranged row's sign is the opposite of
    // the L row's, so the sense decides the formula.
    EXPECT_DOUBLE_EQ(b->rowval[first], 10 - 8);     // L: rhs - activity
    EXPECT_DOUBLE_EQ(b->rowval[first + 1], 8 - 1);  // G: activity - rhs
    EXPECT_DOUBLE_EQ(b->rowval[first + 2], 8 - 4);  // R: activity = rhs + slack
  }
}

TEST_F(Uchange, NewColumnsDefaultsClampingAndStatuses) {
  reserve();
  ASSERT_EQ(ZLVnewrows(env, lp, 1, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  give_basis();
  // Paired with the upper bounds below: no finite bound at all, a finite upper bound of 5 only,
  // and a finite lower bound of 0 only. These give the statuses 3, 2 and 0 checked further down.
  double lb[] = {-1e30, -1e20, 0};
  double ub[] = {1e30, 5, 1e25};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, nullptr, lb, ub, nullptr, nullptr), 0);
  char types[] = {'B', 'I'};
  // No bounds are passed, so the defaults depend on the type: the upper bound is 1 for B and 1e20
  // for I, with a lower bound of 0 for both.
  ASSERT_EQ(ZLVnewcols(env, lp, 2, nullptr, nullptr, nullptr, types, nullptr), 0);
  Snapshot s = snap(env, lp);
  EXPECT_EQ(s.obj, (std::vector<double>{0, 0, 0, 0, 0}));
  EXPECT_EQ(s.lb, (std::vector<double>{-1e20, -1e20, 0, 0, 0}));
  EXPECT_EQ(s.ub, (std::vector<double>{1e20, 5, 1e20, 1.0, 1e20}));
  EXPECT_EQ(lp->basis->cstat[0], 3);  // free
  EXPECT_EQ(lp->basis->cstat[1], 2);  // only a finite upper bound
  EXPECT_EQ(lp->basis->cstat[2], 0);
  ASSERT_NE(lp->lpdata->ctype, nullptr);
  // The length is given explicitly because the array is read as plain characters. The three
  // columns added before there were any types must read as C.
  EXPECT_EQ(std::string(lp->lpdata->ctype, 5), "CCCBI");
  EXPECT_EQ(lp->lpdata->nonc_count, 2);
  EXPECT_EQ(lp->probtype, ZLV_PROB_MILP);
  // Copying an LP over it drops the types.
  double zero = 0;
  // One column and no rows, so the row and matrix arrays may be null.
  ASSERT_EQ(ZLVcopylp(env, lp, 1, 0, 1, &zero, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, &zero, &zero, nullptr),
            0);
  EXPECT_EQ(lp->probtype, ZLV_PROB_LP);
  EXPECT_EQ(lp->lpdata->ctype, nullptr);
  EXPECT_EQ(lp->lpdata->nonc_count, 0);
}

TEST_F(Uchange, PreaddrowsWithoutPresolvedFormWarnsAndAddsTheRows) {
  std::string warned;
  // Captures nothing, so it converts to the plain function pointer the channel takes; the string
  // to append to arrives through the handle.
  auto collect = [](void *h, const char *t) { static_cast<std::string *>(h)->append(t); };
  ZLVCHANNELptr res, warn, err, log;
  ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, warn, &warned, collect), 0);
  ASSERT_EQ(ZLVnewcols(env, lp, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  double rhs = 2, v = 1;
  char sense = 'L';
  ZLVNNZ beg = 0;
  int col = 0;
  // Still returns 0: the problem with the presolved form is reported on the warning channel, not
  // through the status.
  ASSERT_EQ(ZLVpreaddrows(env, lp, 1, 1, &rhs, &sense, &beg, &col, &v, nullptr), 0);
  EXPECT_EQ(warned, "Warning: Adding rows to the presolved model fails.\n");
  Snapshot s = snap(env, lp);
  EXPECT_EQ(s.a, (std::map<std::pair<int, int>, double>{{{0, 0}, 1.0}}));
  // The string is local to this test while the environment lives until TearDown, so the
  // destination must be removed before the string goes away.
  ZLVdelfuncdest(env, warn, &warned, collect);
}

}  // namespace

namespace {

TEST_F(Uchange, DataCheckRefusesBadValuesBeforeAnyChange) {
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 1), 0);
  ASSERT_EQ(ZLVnewcols(env, lp, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  Snapshot before = snap(env, lp);
  // NaN and infinity are told apart by status: an infinite right-hand side gives 1233, while NaN
  // gives 1225 in an objective value as well as in a coefficient.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  char bad_sense = 'X', sense = 'L', bad_type = 'Z';
  double one = 1.0;
  ZLVNNZ beg = 0;
  int col = 0;
  EXPECT_EQ(ZLVnewrows(env, lp, 1, nullptr, &bad_sense, nullptr, nullptr), 1215);
  EXPECT_EQ(ZLVnewrows(env, lp, 1, &inf, &sense, nullptr, nullptr), 1233);
  EXPECT_EQ(ZLVnewcols(env, lp, 1, &nan, nullptr, nullptr, nullptr, nullptr), 1225);
  EXPECT_EQ(ZLVnewcols(env, lp, 1, nullptr, nullptr, nullptr, &bad_type, nullptr), 3021);
  EXPECT_EQ(ZLVaddrows(env, lp, 0, 1, 1, &one, &sense, &beg, &col, &nan, nullptr, nullptr), 1225);
  // One comparison after all five refusals, so a partial change left by any of them is caught.
  EXPECT_EQ(snap(env, lp), before);
}


// An undefined row sense or column type would reach the optimisers as it
// is, so every entry refuses it whatever the data check says, and leaves the
// problem as it was.
TEST_F(Uchange, UndefinedSensesAndTypesAreRefusedWithoutDataCheck) {
  // x0 + x1 <= 6, x0 - x1 >= -2; x0 integer.
  double obj[2] = {-1, -2}, lb[2] = {0, 0}, ub[2] = {10, 10}, rhs[2] = {6, -2};
  char sense[2] = {'L', 'G'};
  ZLVNNZ beg[2] = {0, 2};
  int cnt[2] = {2, 2}, ind[4] = {0, 1, 0, 1};
  double val[4] = {1, 1, 1, -1};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  // Types are set so that the refused calls also have something to damage; the loop below expects
  // them to stay "IC".
  ASSERT_EQ(ZLVcopyctype(env, lp, "IC"), 0);

  const double one = 1.0, r1 = 1.0;
  const int col0 = 0, both[2] = {0, 1};
  const ZLVNNZ rbeg[2] = {0, 1};
  const double two_rhs[2] = {1, 2};
  char *no_names = nullptr;
  // The calls are stored as functions that capture the data by reference, so the same table can be
  // run once per data-check setting.
  struct Case {
    const char *entry;
    int status;
    std::function<int()> call;
  } cases[] = {
      {"copylp", 1215,
       [&] {
         // The first sense is valid and the second is not, so a check that looks at the first row
         // alone would let this through.
         const char s[2] = {'L', 'X'};
         return ZLVcopylp(env, lp, 2, 2, 1, obj, rhs, s, beg, cnt, ind, val, lb, ub, nullptr);
       }},
      {"copylpwnames", 1215,
       [&] {
         // Lower case is not accepted as a spelling of the sense.
         const char s[2] = {'l', 'G'};
         return ZLVcopylpwnames(env, lp, 2, 2, 1, obj, rhs, s, beg, cnt, ind, val, lb, ub,
                                nullptr, nullptr, nullptr);
       }},
      {"newrows", 1215, [&] { return ZLVnewrows(env, lp, 2, two_rhs, "LX", nullptr, nullptr); }},
      {"addrows", 1215,
       [&] {
         return ZLVaddrows(env, lp, 0, 2, 2, two_rhs, "XE", rbeg, both, val, nullptr, nullptr);
       }},
      {"preaddrows", 1215,
       [&] { return ZLVpreaddrows(env, lp, 1, 1, &r1, "N", rbeg, &col0, &one, nullptr); }},
      {"chgsense", 1215, [&] { return ZLVchgsense(env, lp, 2, both, "EX"); }},
      {"cache rows", 1215,
       [&] { return ZLVEcacheNewRows(env, lp, 1, &r1, "Q", nullptr, &no_names); }},
      {"indicator", 1215,
       [&] { return ZLVaddindconstr(env, lp, 0, 0, 1, 1.0, 'X', &col0, &one, nullptr); }},
      {"indicator beyond a character", 1215,
       [&] { return ZLVaddindconstr(env, lp, 0, 0, 1, 1.0, 'L' + 256, &col0, &one, nullptr); }},
      {"indicators, second bad", 1215,
       [&] {
         // The first indicator constraint is valid. The call must still add neither, which the
         // count of 0 in the loop confirms.
         const int types[2] = {1, 1}, cols[2] = {0, 0};
         return ZLVaddindconstraints(env, lp, 2, types, cols, nullptr, 2, two_rhs, "LX", rbeg,
                                     both, val, nullptr);
       }},
      {"quadratic row", 1215,
       [&] {
         return ZLVaddqconstr(env, lp, 0, 1, 4.0, 'X', nullptr, nullptr, &col0, &col0, &one,
                              nullptr);
       }},
      {"quadratic row beyond a character", 1215,
       [&] {
         // The sense is passed as an int here. 'L' + 256 would turn into 'L' when cut down to a
         // character, so the check has to be made on the full value.
         return ZLVaddqconstr(env, lp, 0, 1, 4.0, 'L' + 256, nullptr, nullptr, &col0, &col0,
                              &one, nullptr);
       }},
      {"newcols", 3021,
       [&] { return ZLVnewcols(env, lp, 2, nullptr, nullptr, nullptr, "ZZ", nullptr); }},
      {"cache cols", 3021,
       [&] { return ZLVEcacheNewCols(env, lp, 1, nullptr, nullptr, nullptr, "c", &no_names); }},
      {"chgctype", 3021, [&] { return ZLVchgctype(env, lp, 2, both, "BZ"); }},
      {"copyctype", 3021, [&] { return ZLVcopyctype(env, lp, "CZ"); }},
      {"chgbds", 1229,
       [&] {
         // The first change, an upper bound of 1 on column 0, is valid by itself and must not be
         // applied when the second is refused.
         const double b[2] = {1, 2};
         return ZLVchgbds(env, lp, 2, both, "UX", b);
       }},
      {"tightenbds", 1229,
       [&] {
         const double b[2] = {1, 2};
         return ZLVtightenbds(env, lp, 2, both, "lU", b);
       }},
  };
  // Column types are not part of Snapshot, so they are read separately. The two characters come
  // without a terminator, hence the explicit length.
  auto ctypes = [&] {
    char t[2] = {};
    EXPECT_EQ(ZLVgetctype(env, lp, t, 0, 1), 0);
    return std::string(t, 2);
  };
  const Snapshot before = snap(env, lp);
  // Pins down the starting senses, so that the comparisons below cannot pass on a model that was
  // wrong from the outset.
  ASSERT_EQ(before.sense, (std::vector<char>{'L', 'G'}));
  // The setting must make no difference: status and outcome are the same with the data check off
  // and on.
  for (int check : {0, 1}) {
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, check), 0);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.entry) + (check ? ", data check on" : ", data check off"));
      EXPECT_EQ(c.call(), c.status);
      EXPECT_EQ(snap(env, lp), before);
      EXPECT_EQ(ctypes(), "IC");
      // Indicator constraints and quadratic rows are outside the snapshot as well, so their counts
      // are checked on their own.
      EXPECT_EQ(ZLVgetnumindconstrs(env, lp), 0);
      EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 0);
    }
  }
}

}  // namespace
