// The row-pair and subset-row reductions on MIPLIB models the tree search
// solves quickly: the reduced problem reaches the optimum of optimal.tsv
// (with the offset) and its solution, mapped back, is feasible on the
// model as read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/presolve/prepair.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/presub.h"

namespace {

// Runs three row reductions on small MIPLIB models and checks that the optimum survives them. Each
// model is read into lp, and the passes then change the presolve state attached to it.
// load_reduced turns what is left of that state into a separate problem q, which is solved without
// presolve. The solution is carried back through the fixed columns and the auxiliary records, then
// tested against the bounds, types and rows still held by lp. The index map filled by load_reduced
// links the two halves, so it must come from the same state that is mapped back.
class PairMiplib : public presolve_test::EnvFixture {
 protected:
  // The live part of the state loaded into q; at[j] is q's column of
  // state column j (-1 when removed).
  void load_reduced(const PresolveState *ps, ZLVLP *q, std::vector<int> *at) {
    at->assign(size_t(ps->ncols), -1);
    std::vector<int> rowat(size_t(ps->nrows), -1);
    int nr = 0, nc = 0;
    // Rows are numbered before any entry is copied. A row with count zero or below gets no number
    // and is left out of q.
    for (int32_t i = 0; i < ps->nrows; ++i)
      if (ps->row_count[i] > 0) rowat[size_t(i)] = nr++;
    std::vector<double> lb, ub, obj;
    std::string ctype;
    for (int32_t j = 0; j < ps->ncols; ++j) {
      // Only a negative count marks a removed column. A column with count 0 has lost its rows but
      // still has bounds and a cost, so q must choose its value.
      if (ps->col_count0[j] < 0) continue;
      (*at)[size_t(j)] = nc++;
      lb.push_back(ps->lb[j]);
      ub.push_back(ps->ub[j]);
      obj.push_back(ps->obj[j]);
      ctype.push_back(ps->ctype[j]);
    }
    std::vector<std::vector<std::pair<int, double>>> cols(static_cast<size_t>(nc));
    std::vector<double> rhs(static_cast<size_t>(nr));
    std::string sense(static_cast<size_t>(nr), 'L');
    for (int32_t i = 0; i < ps->nrows; ++i) {
      if (rowat[size_t(i)] < 0) continue;
      rhs[size_t(rowat[size_t(i)])] = ps->rhs[i];
      sense[size_t(rowat[size_t(i)])] = ps->sense[i];
      // The row's range can still hold entries of removed columns, hence the count test. Walking
      // the rows in order also leaves each column's row indices ascending.
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        const int32_t c = ps->row_colidx[k];
        if (ps->col_count0[c] > 0)
          cols[size_t((*at)[size_t(c)])].push_back({rowat[size_t(i)], ps->row_value[k]});
      }
    }
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    for (const auto &c : cols) {
      beg.push_back(int(ind.size()));
      cnt.push_back(int(c.size()));
      for (const auto &e : c) {
        ind.push_back(e.first);
        val.push_back(e.second);
      }
    }
    // One unused entry keeps both arrays nonempty, so data() is a usable pointer even when no
    // coefficient is left. The column counts do not include it.
    ind.push_back(0);
    val.push_back(0);
    ASSERT_EQ(ZLVcopylp(env, q, nc, nr, 1, obj.data(), rhs.data(), sense.c_str(), beg.data(),
                        cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVcopyctype(env, q, ctype.c_str()), 0);
  }
};

TEST_F(PairMiplib, ReducedModelsKeepTheOptimum) {
  for (const char *name :
       {"p0033", "stein27", "p0201", "misc03", "lseu", "mod008", "enigma", "flugpl", "egout",
        "bell5", "p0282", "vpm1"}) {
    SCOPED_TRACE(name);
    const double opt = zelvo_test::known_optimum("miplib3", name);
    ASSERT_FALSE(std::isnan(opt));
    ZLVfreeprob(env, &lp);
    int s = 0;
    lp = ZLVcreateprob(env, &s, name);
    const std::string path = zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(preutil_compact_rows(inner(), ps), 0);
    const int32_t rows0 = ps->rows_removed;
    const int64_t coefs0 = ps->coefs_modified, bounds0 = ps->bounds_tightened;
    // Mode 1 makes the parallel-row pass consider rows without indicator items; the default mode
    // -1 does nothing on a state that has none.
    ps->hidden_1094 = 1;
    ASSERT_EQ(prepair_binary_slack_rows(inner(), ps), 0);
    const int64_t aggregated = ps->agg_substitutions;
    ASSERT_EQ(prepair_parallel_equalities(inner(), ps), 0);
    const int64_t merged = ps->coefs_modified - coefs0;
    double effort = 0;
    ASSERT_EQ(presub_subset_rows(inner(), ps, &effort), 0);
    std::printf("%-9s aggregated %lld merged %lld; subset rows: rows %d coefs %lld bounds %lld "
                "effort %.3f\n",
                name, static_cast<long long>(aggregated), static_cast<long long>(merged),
                ps->rows_removed - rows0,
                static_cast<long long>(ps->coefs_modified - coefs0 - merged),
                static_cast<long long>(ps->bounds_tightened - bounds0), effort);
    // Only the auxiliary records are replayed below, so a reduction stored on this other list
    // would be missed when mapping back.
    EXPECT_EQ(ps->reduction_top, nullptr);
    ZLVLP *q = ZLVcreateprob(env, &s, "reduced");
    std::vector<int> at;
    load_reduced(ps, q, &at);
    // Presolve is off so that q is solved as the passes left it. The environment is shared by all
    // models of the loop, so the setting is put back after the solve.
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_TILIM, 120), 0);
    ASSERT_EQ(ZLVmipopt(env, q), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 1), 0);
    const int stat = ZLVgetstat(env, q);
    ASSERT_TRUE(stat == 101 || stat == 102) << stat;
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, q, &z), 0);
    // Cost moved off removed columns sits in obj_offset and is not part of q's objective. The
    // tolerance is relative: an optimum of 3000 allows about 0.3.
    EXPECT_NEAR(z + ps->obj_offset, opt, 1e-4 * (1 + std::fabs(opt)));
    std::vector<double> xr(size_t(ZLVgetnumcols(env, q)));
    if (!xr.empty()) {
      ASSERT_EQ(ZLVgetx(env, q, xr.data(), 0, int(xr.size()) - 1), 0);
    }
    ZLVfreeprob(env, &q);
    // Back to the state's columns, then onto the model as read.
    std::vector<double> x(size_t(ps->ncols), 0.0);
    // Columns removed by aggregation match neither code and stay 0 until their record sets them.
    for (int32_t j = 0; j < ps->ncols; ++j) {
      if (at[size_t(j)] >= 0) x[size_t(j)] = xr[size_t(at[size_t(j)])];
      else if (ps->col_code[j] == -1) x[size_t(j)] = ps->orig_lb[j];
      else if (ps->col_code[j] == -2) x[size_t(j)] = ps->orig_ub[j];
    }
    // Newest first matters: a record may use a column that was removed later, whose value must be
    // restored by then. For x1 = 1 - z the record holds value 1 and coefficient -1, so z = 0 gives
    // x1 = 1.
    for (const AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next) {
      double v = r->value;
      for (int32_t k = 0; k < r->count; ++k) v += r->values[k] * x[size_t(r->indices[k])];
      x[size_t(r->column)] = v;
    }
    const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
    const size_t un = static_cast<size_t>(n), um = static_cast<size_t>(m);
    x.resize(un);
    std::vector<double> lb(un), ub(un), rhs(um), rng(um), act(um, 0.0), obj(un);
    std::vector<char> ct(un), sense(um);
    ASSERT_EQ(ZLVgetlb(env, lp, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetub(env, lp, ub.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetobj(env, lp, obj.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetctype(env, lp, ct.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetrhs(env, lp, rhs.data(), 0, m - 1), 0);
    ASSERT_EQ(ZLVgetsense(env, lp, sense.data(), 0, m - 1), 0);
    ASSERT_EQ(ZLVgetrngval(env, lp, rng.data(), 0, m - 1), 0);
    int bad = 0;
    double value = 0;
    // A column has at most m entries, so the space always suffices; the extra element keeps the
    // buffers nonempty when m is 0.
    std::vector<int> ind(um + 1);
    std::vector<double> val(um + 1);
    for (int j = 0; j < n; ++j) {
      bad += x[size_t(j)] < lb[size_t(j)] - 1e-6 || x[size_t(j)] > ub[size_t(j)] + 1e-6;
      bad += ct[size_t(j)] != 'C' && std::fabs(x[size_t(j)] - std::round(x[size_t(j)])) > 1e-6;
      value += obj[size_t(j)] * x[size_t(j)];
      int nz = 0, beg = 0, surplus = 0;
      ASSERT_EQ(ZLVgetcols(env, lp, &nz, &beg, ind.data(), val.data(), m, &surplus, j, j), 0);
      for (int q2 = 0; q2 < nz; ++q2)
        act[size_t(ind[size_t(q2)])] += val[size_t(q2)] * x[size_t(j)];
    }
    for (size_t i = 0; i < um; ++i) {
      const double tol = 1e-6 * (1 + std::fabs(rhs[i]));
      double lo = rhs[i], hi = rhs[i];
      if (sense[i] == 'L') lo = -INFINITY;
      if (sense[i] == 'G') hi = INFINITY;
      // The sign of the range picks the side that moves: rhs 10 with range 3 gives [10, 13], with
      // range -3 it gives [7, 10].
      if (sense[i] == 'R') (rng[i] >= 0 ? hi : lo) += rng[i];
      bad += act[i] > hi + tol || act[i] < lo - tol;
    }
    EXPECT_EQ(bad, 0);
    // This value uses the original costs and no offset, so it also catches a wrong record that the
    // check on q's objective cannot see.
    EXPECT_NEAR(value, opt, 1e-4 * (1 + std::fabs(opt)));
  }
}

}  // namespace
