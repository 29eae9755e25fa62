// Solution quality queries: one value, or the index of the worst element
// behind it, selected by measure id, for the problem's solution, a given
// column vector or a solution-pool member.
#include <cmath>

#include "zelvo/analysis/quality.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Ids 52 to 57 are answered from sampled statistics instead of a solution, so enter exempts them
// from the incumbent requirement. The lower bound is also the base of the array index in
// kappa_stats.
bool kappa_stats_id(int id) { return id >= 52 && id <= 57; }

// Steps shared by both queries: the problem that holds the data, the
// value pointer, the change cache and the availability of a solution.
int enter(ZLVENV *env, ZLVLP **lp, const void *value, int id, const double *x, bool integer) {
  // On success the caller's lp is replaced by the resolved problem, so both queries must go on
  // with the pointer as enter leaves it. On a 1009 return it is unchanged.
  ZLVLP *q = *lp;
  if (!ouris_lp_of(*lp, &q)) return 1009;
  *lp = q;
  if (value == nullptr) return 1004;
  // The sync comes before the solution tests, so they judge the problem as it stands after the
  // sync.
  int st = cache_sync_lp(env, q);
  if (st != 0) return st;
  if (ouris_is_mip(q)) {
    // A given x stands in for the incumbent in the double query only; the integer query needs an
    // incumbent even with x. On a continuous problem a solution is required in either case.
    if (!kappa_stats_id(id) && !mip_hasincumbent(q) && (integer || x == nullptr)) return 1217;
  } else if (!ouris_has_solution(q)) {
    // Any solution, not only one with a basis: the barrier measures are
    // asked of barrier points that have none.
    return 1217;
  }
  return 0;
}

// The basis-condition statistics the mixed-integer search sampled: 3003
// for a continuous problem, 1269 when no basis was sampled.
int kappa_stats(ZLVENV *env, ZLVLP *lp, int id, double *value) {
  // The slots follow the ids, not the argument order of mipkappa_query: id 52 reads v[0], its
  // second output, while id 56 reads v[4], its first. Reordering either side alone would return
  // the wrong statistic.
  double v[6] = {};
  const int st = mipkappa_query(env, lp, &v[4], &v[0], &v[1], &v[2], &v[3], &v[5]);
  if (st == 0) *value = v[id - 52];
  return st;
}

// Double value and index of measure id.
struct Answer {
  // These defaults are what a query returns when measure fails before storing anything: value 0
  // and index -1.
  double value = 0.0;
  int32_t index = -1;
  bool has_index = false;
};

// Larger of a column-side and a row-side maximum; the row wins only when
// strictly larger.
void combine_max(Answer *a, const QualityStat &col, const QualityStat &row) {
  a->has_index = true;
  // With equal maxima of 0.5 the column index is reported. If the row maximum is 0.7 at row 4, the
  // value is 0.7 and the index -5.
  if (row.max > col.max) {
    a->value = row.max;
    a->index = row.index >= 0 ? -row.index - 1 : -1;
  } else {
    a->value = col.max;
    a->index = col.index;
  }
}

void one(Answer *a, const QualityStat &s, bool max) {
  a->value = max ? s.max : s.total;
  a->index = s.index;
  a->has_index = max;
}

// Dispatches on the id. Only the primal measures receive x; the dual, complementarity, objective
// and condition measures use the current solution even when x is given. The integer flag matters
// for ids 1 to 4 alone. After a failure the answer may hold a partial result.
int measure(ZLVENV *env, ZLVLP *lp, int id, const double *x, bool integer, Answer *a) {
  int st = 0;
  QualitySet xs, ss;
  QualityStat u, sc;
  switch (id) {
    case 1: case 2: case 3: case 4: {
      // Ids 1 and 2 are maxima, 3 and 4 totals, and the even ones are scaled. Several groups below
      // use this pattern of even for scaled and lower pair for maxima.
      const bool scaled = id == 2 || id == 4, max = id <= 2;
      if (integer) {
        // Row side first, then the column side.
        st = quality_slack_measures(env, lp, x, &ss);
        if (st == 0) st = quality_x_measures(env, lp, x, &xs);
        if (st == 0) combine_max(a, scaled ? xs.viol_scaled : xs.viol, scaled ? ss.viol_scaled : ss.viol);
        return st;
      }
      // The double query needs no index, so it merges the two sides directly: column and row
      // maxima of 1e-6 and 3e-6 give 3e-6, while totals are added.
      st = quality_x_measures(env, lp, x, &xs);
      const QualityStat &c = scaled ? xs.viol_scaled : xs.viol;
      a->value = max ? c.max : c.total;
      // With a robust solution the value stays that of the columns, and the slacks are not
      // measured.
      if (st != 0 || ouris_has_robust_solution(lp)) return st;
      st = quality_slack_measures(env, lp, x, &ss);
      const QualityStat &r = scaled ? ss.viol_scaled : ss.viol;
      if (max) a->value = std::fmax(a->value, r.max);
      else a->value += r.total;
      return st;
    }
    case 5: case 6: case 7: case 8: {
      const bool scaled = id == 6 || id == 8, max = id <= 6;
      QualitySet ps, ds;
      st = quality_pi_measures(env, lp, &ps);
      if (st == 0) st = quality_redcost_measures(env, lp, &ds);
      const QualityStat &r = scaled ? ps.viol_scaled : ps.viol;
      const QualityStat &c = scaled ? ds.viol_scaled : ds.viol;
      // Reduced costs are the column side and duals the row side, so a worst dual at row 2 gives
      // index -3. The totals, ids 7 and 8, leave the index at -1.
      if (max) combine_max(a, c, r);
      else a->value = r.total + c.total;
      return st;
    }
    case 9: case 10:
      st = quality_integrality(env, lp, x, &u);
      one(a, u, id == 9);
      return st;
    case 11: case 12: case 13: case 14:
      st = quality_row_residual(env, lp, x, &u, &sc);
      one(a, id == 12 || id == 14 ? sc : u, id <= 12);
      return st;
    case 15: case 16: case 17: case 18:
      st = quality_dual_residual(env, lp, &u, &sc);
      one(a, id == 16 || id == 18 ? sc : u, id <= 16);
      return st;
    case 19: case 21: {
      QualityComplementarity cm;
      st = quality_complementarity(env, lp, &cm);
      one(a, cm.all, id == 19);
      // The combined total is kept in its own member, not in cm.all, so it replaces the value that
      // one has just stored.
      if (id == 21) a->value = cm.total;
      return st;
    }
    case 23: case 24: case 31: case 32:
      st = quality_x_measures(env, lp, x, &xs);
      one(a, id == 24 || id == 32 ? xs.abs_scaled : xs.abs, id <= 24);
      return st;
    case 27: case 28: case 35: case 36:
      st = quality_slack_measures(env, lp, x, &ss);
      one(a, id == 28 || id == 36 ? ss.abs_scaled : ss.abs, id <= 28);
      return st;
    case 25: case 26: case 33: case 34:
      st = quality_pi_measures(env, lp, &ss);
      one(a, id == 26 || id == 34 ? ss.abs_scaled : ss.abs, id <= 26);
      return st;
    case 29: case 30: case 37: case 38:
      st = quality_redcost_measures(env, lp, &xs);
      one(a, id == 30 || id == 38 ? xs.abs_scaled : xs.abs, id <= 30);
      return st;
    case 39:
      return quality_get_kappa(env, lp, &a->value);
    case 40: case 41: case 42: {
      double gap = 0, p = 0, d = 0;
      // Only the requested quantity gets a pointer; the other outputs are passed as null. Id 41 is
      // the dual value and 42 the primal, the reverse of the parameter order.
      st = quality_objective_gap(env, lp, id == 40 ? &gap : nullptr, id == 42 ? &p : nullptr,
                                 id == 41 ? &d : nullptr);
      a->value = id == 40 ? gap : id == 41 ? d : p;
      return st;
    }
    case 43: case 44:
      st = quality_qconstr_residual(env, lp, x, &u);
      one(a, u, id == 43);
      return st;
    case 45: case 46: case 47: case 48: {
      QualityStat ab, vi;
      st = quality_qconstr_slack_measures(env, lp, x, &ab, &vi);
      // No scaled forms exist here, so the pairs differ: 45 and 46 are the violation maximum and
      // total, 47 and 48 those of the magnitudes.
      one(a, id <= 46 ? vi : ab, id == 45 || id == 47);
      return st;
    }
    case 49: case 50:
      st = quality_indicator_measures(env, lp, x, &u);
      one(a, u, id == 49);
      return st;
    case 51:
      return quality_exact_kappa(env, lp, &a->value);
    case 52: case 53: case 54: case 55: case 56: case 57:
      return kappa_stats(env, lp, id, &a->value);
    case 58: case 59:
      st = quality_pwl_measures(env, lp, x, &u);
      one(a, u, id == 58);
      return st;
    default:
      return 1003;
  }
}

// Accepts just the maxima that come with the index of a worst element. Totals, objective values
// and condition numbers have none. An id added to measure as an indexed maximum must be added here
// too.
bool integer_id(int id) {
  switch (id) {
    case 1: case 2: case 5: case 6: case 9: case 11: case 12: case 15: case 16: case 19:
    case 43: case 45: case 47: case 49: case 58:
      return true;
    default:
      return id >= 23 && id <= 30;
  }
}

}  // namespace

int quality_getdblquality(ZLVENV *env, ZLVLP *lp, double *value, int id, const double *x) {
  int st = enter(env, &lp, value, id, x, false);
  if (st != 0) return st;
  // Checked after enter, so a bad id on a problem without a solution yields 1217, not 1003. Up to
  // this point a failure leaves *value untouched.
  if (id < 1 || id > 59 || id == 20 || id == 22) return 1003;
  Answer a;
  // The value is stored even when measure fails, so the caller must look at the status before
  // using it.
  st = measure(env, lp, id, x, false, &a);
  *value = a.value;
  return st;
}

int quality_getintquality(ZLVENV *env, ZLVLP *lp, int32_t *value, int id, const double *x) {
  int st = enter(env, &lp, value, id, x, true);
  if (st != 0) return st;
  if (!integer_id(id)) return 1003;
  Answer a;
  st = measure(env, lp, id, x, true, &a);
  *value = a.index;
  return st;
}

namespace {

// A pool member's x into *x (allocated here; the caller frees it): 3003 on
// a continuous problem, 1200 for an index outside the pool.
int pool_member(ZLVENV *env, ZLVLP *lp, int soln, double **x) {
  ZLVLP *q = lp;
  if (!ouris_lp_of(lp, &q)) return 1009;
  int st = cache_sync_lp(env, q);
  if (st != 0) return st;
  // A negative count is treated as a failure. The buffer gets one element more than there are
  // columns, so the request is not zero bytes for a problem without columns.
  const int32_t n = query_numcols(env, q);
  if (n < 0) return 1001;
  *x = static_cast<double *>(zlvsys_malloc(env->allocator, (size_t(n) + 1) * sizeof(double)));
  if (*x == nullptr) return 1001;
  // Can fail with *x already allocated, which is why the callers free it on failure as well.
  return solpool_get_x(env, q, soln, *x, 0, n - 1);
}

}  // namespace

// The member's x is passed on as a given vector, so for dual and condition ids the answer still
// describes the problem's current solution, not the member.
int quality_getsolnpooldblquality(ZLVENV *env, ZLVLP *lp, int soln, double *value, int id) {
  if (soln == -1) return quality_getdblquality(env, lp, value, id, nullptr);
  double *x = nullptr;
  int st = pool_member(env, lp, soln, &x);
  if (st == 0) st = quality_getdblquality(env, lp, value, id, x);
  zlvsys_free(env->allocator, &x);
  return st;
}

int quality_getsolnpoolintquality(ZLVENV *env, ZLVLP *lp, int soln, int32_t *value, int id) {
  if (soln == -1) return quality_getintquality(env, lp, value, id, nullptr);
  double *x = nullptr;
  int st = pool_member(env, lp, soln, &x);
  // The integer query still requires an incumbent here, although x is supplied.
  if (st == 0) st = quality_getintquality(env, lp, value, id, x);
  zlvsys_free(env->allocator, &x);
  return st;
}
