// Problem summaries of the query module: problem statistics, row and column
// length histograms and solution quality metrics.
#include <cmath>
#include <cstring>

#include "zelvo/analysis/quality.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpqrychg.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

// ---- Problem summaries ---------------------------------------------------------

namespace {

// Bounds from -1e20 down and from 1e20 up count as infinite when columns are classified and when
// bound extremes are collected.
constexpr double kInf = 1e20;

// Smallest and largest absolute value of the nonzero entries seen; a kind
// without any reports -1e20 and 1e20.
struct Extremes {
  double lo = -kInf;
  double hi = kInf;
  // The first value must set both ends. Without this flag no magnitude could be smaller than the
  // initial lo of -1e20, and lo would never move.
  bool any = false;
  void see(double v) {
    if (v == 0.0 || std::isnan(v)) return;
    const double a = std::fabs(v);
    if (!any) {
      lo = hi = a;
      any = true;
      return;
    }
    if (a < lo) lo = a;
    if (a > hi) hi = a;
  }
};

// Unwraps the caller's handle and gives null for an invalid one; each entry function turns that
// into its own error code.
ZLVENV *live_env(ZLVCENVptr handle) {
  ZLVENV *env = env_inner(const_cast<ZLVENV *>(handle));
  return ouris_is_env(env) ? env : nullptr;
}

// A model without a type array is purely continuous, so every column qualifies then.
bool is_continuous(const LpData *d, int32_t j) {
  return d->ctype == nullptr || d->ctype[j] == 'C';
}

template <class T>
void put(T *dst, T v) {
  if (dst != nullptr) *dst = v;
}

// Narrows a 64-bit count into the caller's int; 1810 is remembered.
void put64(int *dst, int64_t v, int *status) {
  int32_t n = 0;
  if (zlvsys_long_to_int(v, &n) != 0 && *status == 0) *status = 1810;
  if (dst != nullptr) *dst = n;
}

}  // namespace

// Outputs in argument order; see the table of the statistics operation.
static int getprobstats(ZLVCENVptr handle, ZLVCLPptr lp_handle, int *const *ip,
                        double *const *dp, int *const *tail) {
  ZLVENV *env = live_env(handle);
  if (env == nullptr) return 1002;
  ZLVLP *p = const_cast<ZLVLP *>(lp_handle);
  ZLVLP *q = p;
  if (!ouris_lp_of(p, &q)) return 1002;
  p = q;
  int s = cache_sync_lp(env, p);
  // error_report receives a copy, so s still holds the original code for the return value, which
  // is made positive.
  if (s != 0) {
    int r = s;
    error_report(env, &r);
    return s < 0 ? -s : s;
  }
  const LpData *d = p->lpdata;
  // Unscaling needs both factor arrays. If either is missing both cs and rs end up null, so the
  // code below can test cs alone before it uses rs.
  const double *cs = d->act_colscale != nullptr && d->act_rowscale != nullptr ? d->act_colscale
                                                                               : nullptr;
  const double *rs = cs != nullptr ? d->act_rowscale : nullptr;
  int status = 0;
  int64_t work = 0;

  // Rows.
  int32_t nrhs = 0, ne = 0, ng = 0, nl = 0, nr = 0;
  Extremes rhs, rng;
  for (int32_t i = 0; i < d->rows; ++i) {
    // Statistics describe the model as the caller gave it, so the stored right-hand side is
    // multiplied back by its row factor before it is counted.
    const double b = rs != nullptr ? d->rhs[i] * rs[i] : d->rhs[i];
    if (b != 0.0) ++nrhs;
    rhs.see(b);
    switch (d->sense[i]) {
      case 'E': ++ne; break;
      case 'G': ++ng; break;
      case 'L': ++nl; break;
      case 'R':
        ++nr;
        if (d->rngval != nullptr) rng.see(d->rngval[i]);
        break;
      default: break;
    }
  }
  work += d->rows;

  // Columns.
  int64_t objnz = 0, matnz = 0;
  int32_t c_lb0 = 0, c_free = 0, c_fixed = 0, c_boxed = 0, c_other = 0;
  int32_t nb = 0, ni = 0, nsc = 0, nsi = 0;
  Extremes mat, obj, bnd;
  for (int32_t j = 0; j < d->cols; ++j) {
    const double c = cs != nullptr ? d->obj[j] * cs[j] : d->obj[j];
    if (c != 0.0) ++objnz;
    obj.see(c);
    // A column's entries run from matbeg for matcnt places, so columns need not be adjacent in the
    // arrays and the next column's start must not be used as the end.
    const int64_t b = d->matbeg[j];
    for (int64_t k = b; k < b + d->matcnt[j]; ++k) {
      double v = d->matval[k];
      // Undoes both factors: a stored 0.5 with column factor 4 and row factor 3 is 6 in the
      // caller's model.
      if (cs != nullptr) v *= cs[j] * rs[d->matind[k]];
      mat.see(v);
    }
    // Counts stored entries, so an explicit zero is included here, while the objective count above
    // takes nonzero values alone.
    matnz += d->matcnt[j];
    work += d->matcnt[j] + 1;
    double lo = 0, up = 0;
    query_unscaled_bounds(d, j, &lo, &up);
    const char t = d->ctype != nullptr ? d->ctype[j] : 'C';
    switch (t) {
      case 'B': ++nb; break;
      case 'I': ++ni; break;
      case 'S': ++nsc; break;
      case 'N': ++nsi; break;
      default: break;
    }
    // The lower bounds of types 'S' and 'N' are kept out of the bound extremes, though their
    // finite upper bounds still count. Zero bounds drop out inside see().
    if (t != 'S' && t != 'N' && lo > -kInf && lo < kInf) bnd.see(lo);
    if (up > -kInf && up < kInf) bnd.see(up);
    if (!is_continuous(d, j)) continue;
    const bool lo_fin = lo > -kInf;
    const bool up_fin = up < kInf;
    // The five classes below are for continuous columns and the order of the tests makes them
    // exclusive. Bounds [0, infinity) go first; [2, infinity) and (-infinity, 0] both end in the
    // last class, having one finite side. Two finite bounds less than 1e-10 apart count as fixed,
    // not boxed.
    if (lo == 0.0 && !up_fin) {
      ++c_lb0;
    } else if (!lo_fin && !up_fin) {
      ++c_free;
    } else if (lo_fin && up_fin) {
      if (up - lo < 1e-10) ++c_fixed;
      else ++c_boxed;
    } else {
      ++c_other;
    }
  }
  // Objective nonzeros over all objectives: the model's own and the
  // stored coefficients of the secondary ones.
  objnz += zlvmultiobj_total_nonzeros(d->objset);

  // Indicator constraints, from the general-constraint block or, without
  // one, the indicator set.
  const int32_t nind = constraints_ind_count(p);
  int32_t ind_rhs = 0, ind_comp = 0, ind_l = 0, ind_e = 0, ind_other = 0;
  int64_t ind_nz = 0;
  Extremes ind_coef, ind_b;
  for (int32_t i = 0; i < nind; ++i) {
    IndConstrView v{};
    // A constraint whose view cannot be obtained adds nothing to the detail counts but remains
    // part of nind.
    if (!constraints_ind_view(p, i, &v)) continue;
    if (v.rhs != 0.0) ++ind_rhs;
    ind_b.see(v.rhs);
    if (v.complemented) ++ind_comp;
    if (v.sense == 'L') ++ind_l;
    else if (v.sense == 'E') ++ind_e;
    else ++ind_other;
    ind_nz += v.nz;
    for (int32_t k = 0; k < v.nz; ++k) ind_coef.see(v.val[k]);
    work += v.nz + 1;
  }

  // Special ordered sets and piecewise-linear constraints count only for a
  // mixed-integer problem.
  const bool mip = ouris_is_mip(p) != 0;
  int32_t nsos = 0, nsos1 = 0, nsos2 = 0;
  int64_t mem1 = 0, mem2 = 0;
  int kinds1 = 0, kinds2 = 0;  // bit 1 continuous, 2 binary, 4 integer
  const SosData *sos = d->sos;
  if (mip && sos != nullptr && sos->count > 0) {
    nsos = sos->count;
    for (int32_t k = 0; k < sos->count; ++k) {
      const bool two = sos->types[k] == '2';
      int &kinds = two ? kinds2 : kinds1;
      (two ? ++nsos2 : ++nsos1);
      // begins holds one more entry than there are sets, so the end of the last set can be read
      // the same way as the others.
      const int64_t b = sos->begins[k], e = sos->begins[k + 1];
      (two ? mem2 : mem1) += e - b;
      for (int64_t t = b; t < e; ++t) {
        const int32_t j = sos->members[t];
        // A member index outside the columns, or a model without types, is treated as continuous
        // instead of reading past the array.
        const char c = d->ctype != nullptr && j >= 0 && j < d->cols ? d->ctype[j] : 'C';
        // Type 'N' joins the integers and type 'S' the continuous ones. The bits accumulate over
        // all sets of the same kind, not per set.
        kinds |= c == 'B' ? 2 : (c == 'I' || c == 'N') ? 4 : 1;
      }
      work += e - b + 1;
    }
  }
  // Member class by the kinds present: none, C, B, C+B, I, C+I, B+I, all.
  static constexpr int32_t kClass[8] = {0, 1, 2, 5, 3, 6, 7, 4};
  int32_t npwl = 0;
  int64_t npoints = 0;
  if (mip) {
    npwl = constraints_numpwl(env, p);
    for (int32_t k = 0; k < npwl; ++k) {
      // A constraint whose details cannot be read contributes no points, but npwl still counts it.
      GcPwlInfo info{};
      if (constraints_pwl_getinfo(env, p, k, &info) == 0) npoints += info.npoints;
    }
    work += npwl;
  }
  detclock_charge(detmt_env_clock(env), uint64_t(work));

  // Lazy constraints [0] and user cuts [1]: coefficient and right-hand-side
  // extremes, counts by sense and nonzeros.
  Extremes cut_coef[2], cut_rhs[2];
  int32_t cut_nzrhs[2] = {0, 0}, cut_g[2] = {0, 0}, cut_l[2] = {0, 0}, cut_e[2] = {0, 0}, cut_n[2] = {0, 0};
  int64_t cut_nz[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const RowTable *t = k == 0 ? d->lazycons : d->usercuts;
    if (t == nullptr) continue;
    cut_n[k] = t->count;
    for (int32_t i = 0; i < t->count; ++i) {
      for (int64_t q = t->begin[i]; q < t->begin[i + 1]; ++q) cut_coef[k].see(t->value[q]);
      cut_rhs[k].see(t->rhs[i]);
      if (t->rhs[i] != 0.0) ++cut_nzrhs[k];
      cut_g[k] += t->sense[i] == 'G';
      cut_l[k] += t->sense[i] == 'L';
      cut_e[k] += t->sense[i] == 'E';
    }
    // begin has one entry more than there are rows, and its last entry serves as the total number
    // of nonzeros. An empty table is given 0 without looking at begin.
    cut_nz[k] = t->count > 0 ? t->begin[t->count] : 0;
  }

  // Quadratic constraints: counts by sense and right-hand side, term
  // counts and the extremes of their quadratic and linear coefficients and
  // right-hand sides.
  int32_t nqc = 0, qc_rhs = 0, qc_l = 0, qc_g = 0;
  int64_t qc_qnz = 0, qc_lnz = 0;
  Extremes qc_quad, qc_lin, qc_b;
  if (const QConstrBlock *qb = p->qcdata) {
    int64_t qwork = 0;
    for (int32_t i = 0; i < qb->count; ++i) {
      const QConstr *q = qb->records[i];
      // Empty slots in the record array are passed over, so nqc is the number of records present
      // and may be smaller than qb->count.
      if (q == nullptr) continue;
      ++nqc;
      if (q->rhs != 0.0) ++qc_rhs;
      qc_b.see(q->rhs);
      qc_l += q->sense == 'L';
      qc_g += q->sense == 'G';
      qc_qnz += q->quadcnt;
      qc_lnz += q->lincnt;
      for (int64_t k = 0; k < q->quadcnt; ++k) qc_quad.see(q->quadval[k]);
      for (int32_t k = 0; k < q->lincnt; ++k) qc_lin.see(q->linval[k]);
      qwork += q->quadcnt + q->lincnt + 1;
    }
    detclock_charge(detmt_env_clock(env), uint64_t(qwork));
  }

  // The quadratic objective's columns, nonzeros and extremes.
  int qst = 0;
  const int32_t qcols = qpqrychg_getnumquad(env, p, &qst);
  const int64_t qnz = qst == 0 ? qpqrychg_getnumqpnz(env, p, &qst) : 0;
  // Nothing has been written to the caller's variables up to this point, so a failure here leaves
  // them as they were. After this line all outputs are filled, whatever the status.
  if (qst != 0) return qst;
  Extremes qext;
  // The range is queried just when there are quadratic nonzeros; otherwise qext keeps its "no
  // entries" values. see() takes magnitudes and orders the two ends itself.
  if (qnz > 0) {
    double qlo = 0.0, qhi = 0.0;
    int32_t r0 = -1, c0 = -1, r1 = -1, c1 = -1;
    qpqrychg_coefrange(p, &qlo, &r0, &c0, &qhi, &r1, &c1, nullptr);
    qext.see(qlo);
    qext.see(qhi);
  }
  // Slot k of ip is argument k + 1 of the exported function, so the order of these lines follows
  // the public argument list and must not change.
  put(ip[0], int(zlvmultiobj_count(env, p)));
  put(ip[1], d->rows);
  put(ip[2], d->cols);
  put64(ip[3], objnz, &status);
  put(ip[4], nrhs);
  put64(ip[5], matnz, &status);
  put(ip[6], ne);
  put(ip[7], ng);
  put(ip[8], nl);
  put(ip[9], nr);
  put(ip[10], c_lb0);
  put(ip[11], c_free);
  put(ip[12], c_fixed);
  put(ip[13], c_boxed);
  put(ip[14], c_other);
  put(ip[15], nb);
  put(ip[16], ni);
  put(ip[17], nsc);
  put(ip[18], nsi);
  put(ip[19], qcols);
  put64(ip[20], qnz, &status);
  put(ip[21], nqc);
  put(ip[22], qc_rhs);
  put(ip[23], qc_l);
  put(ip[24], qc_g);
  put64(ip[25], qc_qnz, &status);
  put64(ip[26], qc_lnz, &status);
  put(ip[27], nind);
  put(ip[28], ind_rhs);
  put64(ip[29], ind_nz, &status);
  put(ip[30], ind_comp);
  put(ip[31], ind_l);
  put(ip[32], ind_e);
  put(ip[33], ind_other);

  // Entry k fills dp[2k] and dp[2k + 1], which are arguments 35 + 2k and 36 + 2k. The objective is
  // entry 3 and so lands in arguments 41 and 42.
  const Extremes *pairs[15] = {&mat,    &rhs,     &rng,     &obj,     &bnd,
                               &qext,   &qc_quad, &qc_lin,  &qc_b,    &ind_coef,
                               &ind_b,  &cut_coef[0], &cut_rhs[0], &cut_coef[1], &cut_rhs[1]};
  // Output 35 is the largest matrix entry and 36 the smallest; every other
  // pair gives the smallest first.
  put(dp[0], mat.hi);
  put(dp[1], mat.lo);
  // Starts at 1 because the matrix pair was written above in the opposite order.
  for (int k = 1; k < 15; ++k) {
    put(dp[2 * k], pairs[k]->lo);
    put(dp[2 * k + 1], pairs[k]->hi);
  }
  put(tail[0], nsos);
  put(tail[1], nsos1);
  put64(tail[2], nsos1 > 0 ? mem1 : 0, &status);
  put(tail[3], nsos1 > 0 ? kClass[kinds1] : 0);
  put(tail[4], nsos2);
  put64(tail[5], nsos2 > 0 ? mem2 : 0, &status);
  put(tail[6], nsos2 > 0 ? kClass[kinds2] : 0);
  // Six values per table: lazy constraints take tail[7] to tail[12] and user cuts tail[13] to
  // tail[18], which are arguments 72 to 77 and 78 to 83.
  for (int k = 0; k < 2; ++k) {
    put(tail[7 + 6 * k], cut_nzrhs[k]);
    put(tail[8 + 6 * k], cut_g[k]);
    put(tail[9 + 6 * k], cut_l[k]);
    put(tail[10 + 6 * k], cut_e[k]);
    put(tail[11 + 6 * k], cut_n[k]);
    put64(tail[12 + 6 * k], cut_nz[k], &status);
  }
  put(tail[19], npwl);
  put64(tail[20], npoints, &status);
  // Either 0 or 1810; in the second case at least one count did not fit an int, and the other
  // outputs are still valid.
  return status;
}

// Packs the long argument list into three arrays by type and position, so getprobstats can address
// outputs by index. The macro is expanded at the end, after the static functions it calls have
// been defined.
#define QUERY_STAT_EXPORTS(P)                                                                 \
  int P##Egetprobstats(                                                                       \
      ZLVCENVptr env, ZLVCLPptr lp, int *o1, int *o2, int *o3, int *o4, int *o5, int *o6,     \
      int *o7, int *o8, int *o9, int *o10, int *o11, int *o12, int *o13, int *o14, int *o15,  \
      int *o16, int *o17, int *o18, int *o19, int *o20, int *o21, int *o22, int *o23,         \
      int *o24, int *o25, int *o26, int *o27, int *o28, int *o29, int *o30, int *o31,         \
      int *o32, int *o33, int *o34, double *d35, double *d36, double *d37, double *d38,       \
      double *d39, double *d40, double *d41, double *d42, double *d43, double *d44,           \
      double *d45, double *d46, double *d47, double *d48, double *d49, double *d50,           \
      double *d51, double *d52, double *d53, double *d54, double *d55, double *d56,           \
      double *d57, double *d58, double *d59, double *d60, double *d61, double *d62,           \
      double *d63, double *d64, int *o65, int *o66, int *o67, int *o68, int *o69, int *o70,   \
      int *o71, int *o72, int *o73, int *o74, int *o75, int *o76, int *o77, int *o78,         \
      int *o79, int *o80, int *o81, int *o82, int *o83, int *o84, int *o85) {                 \
    int *const ip[34] = {o1,  o2,  o3,  o4,  o5,  o6,  o7,  o8,  o9,  o10, o11, o12,          \
                         o13, o14, o15, o16, o17, o18, o19, o20, o21, o22, o23, o24,          \
                         o25, o26, o27, o28, o29, o30, o31, o32, o33, o34};                   \
    double *const dp[30] = {d35, d36, d37, d38, d39, d40, d41, d42, d43, d44,                 \
                            d45, d46, d47, d48, d49, d50, d51, d52, d53, d54,                 \
                            d55, d56, d57, d58, d59, d60, d61, d62, d63, d64};                \
    int *const tail[21] = {o65, o66, o67, o68, o69, o70, o71, o72, o73, o74, o75,             \
                           o76, o77, o78, o79, o80, o81, o82, o83, o84, o85};                 \
    return getprobstats(env, lp, ip, dp, tail);                                               \
  }                                                                                           \
  int P##Egethist(ZLVCENVptr env, ZLVCLPptr lp, int key, int *hist) {                         \
    return query_gethist(env, lp, key, hist);                                                 \
  }                                                                                           \
  int P##Egetqualitymetrics(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *values,           \
                            int *flags) {                                                     \
    return query_getqualitymetrics(env, lp, soln, values, flags);                             \
  }

// Histogram of column lengths for key 'c' or row lengths for key 'r', ignoring fixed columns.
// hist[n] is the number of columns or rows with n entries, so the caller must provide rows + 1
// places for 'c' and cols + 1 for 'r'. Any failure returns 1, not a specific error code.
static int query_gethist(ZLVCENVptr handle, ZLVCLPptr lp_handle, int key, int *hist) {
  ZLVENV *env = live_env(handle);
  if (env == nullptr) return 1;
  ZLVLP *p = const_cast<ZLVLP *>(lp_handle);
  ZLVLP *q = p;
  if (!ouris_lp_of_nocheck(p, &q)) return 1;
  p = q;
  if ((key != 'c' && key != 'r') || hist == nullptr) return 1;
  int s = cache_sync_lp(env, p);
  if (s != 0) {
    error_report(env, &s);
    return 1;
  }
  const LpData *d = p->lpdata;
  // Fixed in the model as given; NaN: not fixed.
  auto fixed = [d](int32_t j) {
    double lo = 0, up = 0;
    query_unscaled_bounds(d, j, &lo, &up);
    return up - lo < 1e-10;
  };
  int64_t work = 0;
  if (key == 'c') {
    // The upper limit is inclusive because a column can have an entry in every row, which makes
    // d->rows a possible length.
    for (int32_t i = 0; i <= d->rows; ++i) hist[i] = 0;
    for (int32_t j = 0; j < d->cols; ++j) {
      if (fixed(j)) continue;
      const int32_t n = d->matcnt[j];
      if (n >= 0 && n <= d->rows) ++hist[n];
    }
    work = int64_t(d->rows) + d->cols;
  } else {
    // Entries are stored by column, so row lengths have to be tallied first. The extra place keeps
    // the request above zero for a problem without rows. hist is cleared after this allocation, so
    // running out of memory leaves it unchanged.
    int32_t *count =
        static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(d->rows) + 1, sizeof(int32_t)));
    if (count == nullptr) return 1;
    for (int32_t i = 0; i <= d->cols; ++i) hist[i] = 0;
    for (int32_t j = 0; j < d->cols; ++j) {
      // Entries of fixed columns do not count towards a row's length: a row with three entries,
      // one of them in a fixed column, is recorded under length 2.
      if (fixed(j)) continue;
      const int64_t b = d->matbeg[j];
      for (int64_t k = b; k < b + d->matcnt[j]; ++k) ++count[d->matind[k]];
      work += d->matcnt[j];
    }
    for (int32_t i = 0; i < d->rows; ++i)
      if (count[i] <= d->cols) ++hist[count[i]];
    work += int64_t(d->rows) + d->cols;
    zlvsys_free(env->allocator, &count);
  }
  detclock_charge(detmt_env_clock(env), uint64_t(work));
  return 0;
}

// The quality metrics of a mixed-integer problem's incumbent or pool member
// (flags[0] = 4).
static int quality_metrics_mip(ZLVENV *env, ZLVLP *p, int soln, double *values, int *flags) {
  flags[0] = 4;
  const bool qc = ouris_is_qcp(p) != 0;
  flags[2] = qc ? 2 : ouris_is_qp(p) ? 1 : 0;
  // The condition statistics of the search's node-LP bases, when sampled.
  if (soln < 0) {
    KappaStats *k = mipkappa_stats_of(p);
    if (k != nullptr && mipkappa_count_sampled(env, k) > 0) {
      flags[1] = 1;
      values[18] = mipkappa_max_condition(env, k);
      values[19] = 100.0 * mipkappa_frac_stable(env, k);
      values[20] = 100.0 * mipkappa_frac_suspicious(env, k);
      values[21] = 100.0 * mipkappa_frac_unstable(env, k);
      values[22] = 100.0 * mipkappa_frac_illposed(env, k);
      values[23] = mipkappa_attention_level(env, k);
    }
  }
  // Having no incumbent is a success with flags[4] left at 0, not an error. A pool index past the
  // end, by contrast, gives 1200; a negative soln cannot trigger that test.
  if (soln < 0 && !mip_hasincumbent(p)) return 0;
  if (soln >= solpool_num_solutions(env, p)) return 1200;
  const int32_t n = p->lpdata->cols;
  double *x = static_cast<double *>(zlvsys_malloc(env->allocator, n > 0 ? size_t(n) * sizeof(double) : 16));
  if (x == nullptr) return 1001;
  int s = 0;
  if (n > 0) s = soln >= 0 ? solpool_get_x(env, p, soln, x, 0, n - 1) : solution_getx(env, p, x, 0, n - 1);
  QualitySet xs, ss;
  QualityStat res, sres, in, qr, qab, qvi, ind, pwl;
  if (s == 0) s = quality_x_measures(env, p, x, &xs);
  if (s == 0) s = quality_row_residual(env, p, x, &res, &sres);
  if (s == 0) s = quality_slack_measures(env, p, x, &ss);
  if (s == 0) s = quality_integrality(env, p, x, &in);
  if (s == 0 && qc) s = quality_qconstr_residual(env, p, x, &qr);
  if (s == 0 && qc) s = quality_qconstr_slack_measures(env, p, x, &qab, &qvi);
  // Indicator and piecewise-linear measures are always taken, but the results are copied out
  // further down only if the model has such constraints.
  if (s == 0) s = quality_indicator_measures(env, p, x, &ind);
  if (s == 0) s = quality_pwl_measures(env, p, x, &pwl);
  if (s == 0) values[1] = preutil_objective_value(p, x, detmt_env_clock(env));
  // Reached on success and failure alike, since each step above is skipped once s is set; x must
  // be released before the status is returned.
  zlvsys_free(env->allocator, &x);
  if (s != 0) return s;
  flags[4] = 1;
  values[2] = xs.abs.total;
  values[3] = xs.abs.max;
  values[4] = res.total;
  values[5] = res.max;
  values[8] = xs.viol.total;
  values[9] = xs.viol.max;
  values[10] = in.total;
  values[11] = in.max;
  values[12] = ss.viol.total;
  values[13] = ss.viol.max;
  if (qc) {
    values[6] = qr.total;
    values[7] = qr.max;
    values[14] = qvi.total;
    values[15] = qvi.max;
  }
  if (constraints_ind_count(p) > 0) {
    flags[3] = 1;
    values[16] = ind.total;
    values[17] = ind.max;
  }
  if (constraints_numpwl(env, p) > 0) {
    flags[5] = 1;
    values[24] = pwl.total;
    values[25] = pwl.max;
  }
  return 0;
}

static int query_getqualitymetrics(ZLVCENVptr handle, ZLVCLPptr lp_handle, int soln,
                                   double *values, int *flags) {
  // The arrays are cleared ahead of any check, so even a call with an invalid handle leaves zeros
  // behind. This fixes the sizes the caller must supply: 26 values and 10 flags.
  if (values != nullptr)
    for (int k = 0; k < 26; ++k) values[k] = 0.0;
  if (flags != nullptr)
    for (int k = 0; k < 10; ++k) flags[k] = 0;
  ZLVENV *env = live_env(handle);
  if (env == nullptr) return 1002;
  ZLVLP *p = const_cast<ZLVLP *>(lp_handle);
  ZLVLP *q = p;
  if (!ouris_lp_of(p, &q)) return 1009;
  p = q;
  int s = cache_sync_lp(env, p);
  if (s != 0) return s < 0 ? -s : s;
  if (values == nullptr || flags == nullptr) return 1004;
  // flags[0] tells the caller which layout applies: 0 feasopt, 1 basis, 2 quadratically
  // constrained, 3 interior and 4 mixed-integer. The same slot means different things in each;
  // values[4] is the largest |x| in layout 0 but the row residual in layout 1.
  if (ouris_is_mip(p)) return quality_metrics_mip(env, p, soln, values, flags);
  if (!ouris_has_solution(p)) return 1217;
  const bool scaled = ouris_is_scaled(p) != 0;
  // A scaled value of a problem not held scaled reads -1.
  auto sc = [scaled](double v) { return scaled ? v : -1.0; };
  // A residual is reported when it is not negative, and, for a problem
  // held scaled, its scaled value neither.
  auto measured = [scaled](double v, double vs) { return !(v < 0.0) && (!scaled || !(vs < 0.0)); };
  // The slack slots are filled when the problem has more internal columns than the caller's own,
  // which the code takes as the sign that slacks exist.
  const bool has_slack_cols = p->lpdata->icols > p->lpdata->cols;
  QualitySet xs, ss;
  QualityStat res, sres;
  if (ouris_has_feasopt_result(p)) {
    flags[0] = 0;
    flags[1] = scaled ? 1 : 0;
    if ((s = quality_x_measures(env, p, nullptr, &xs)) != 0) return s;
    if ((s = quality_slack_measures(env, p, nullptr, &ss)) != 0) return s;
    // Besides filling the arrays, this call prints the listing to the results channel. The
    // assignment sits behind the QP test, so for a quadratic objective s stays 0 from the step
    // above.
    if (!ouris_is_qp(p) && (s = quality_list_bound_infeas(env, p, env_results_channel(env))) != 0)
      return s;
    const double b = std::fmax(xs.viol.max, ss.viol.max);
    // With no violation the flag and both values keep their zeros, so flags[2] is what separates
    // "none" from a measured figure.
    if (b != 0.0) {
      flags[2] = 1;
      values[0] = b;
      values[1] = sc(std::fmax(xs.viol_scaled.max, ss.viol_scaled.max));
    }
    if ((s = quality_row_residual(env, p, nullptr, &res, &sres)) != 0) return s;
    if (measured(res.max, sres.max)) {
      flags[3] = 1;
      values[2] = res.max;
      values[3] = sc(sres.max);
    }
    values[4] = xs.abs.max;
    values[5] = sc(xs.abs_scaled.max);
    if (has_slack_cols) {
      flags[4] = 1;
      values[6] = ss.abs.max;
      values[7] = sc(ss.abs_scaled.max);
    }
    return 0;
  }
  // The checks run in sequence and return on the first failure, so an error may leave flags[0],
  // flags[1] and some later slots already filled. The arrays should be read after a 0 return.
  if (ouris_has_simplex_basis(p) || ouris_has_qp_basis(p)) {
    flags[0] = 1;
    flags[1] = scaled ? 1 : 0;
    QualitySet ds, ps;
    if ((s = quality_x_measures(env, p, nullptr, &xs)) != 0) return s;
    if ((s = quality_slack_measures(env, p, nullptr, &ss)) != 0) return s;
    if ((s = quality_redcost_measures(env, p, &ds)) != 0) return s;
    if ((s = quality_pi_measures(env, p, &ps)) != 0) return s;
    if (!ouris_is_qp(p) && (s = quality_list_basis_infeas(env, p, env_results_channel(env))) != 0)
      return s;
    const double b = std::fmax(xs.viol.max, ss.viol.max);
    const double r = std::fmax(ds.viol.max, ps.viol.max);
    flags[2] = b != 0.0 ? 1 : 0;
    flags[3] = r != 0.0 ? 1 : 0;
    if (b != 0.0) {
      values[0] = b;
      values[1] = sc(std::fmax(xs.viol_scaled.max, ss.viol_scaled.max));
    }
    // The complement of flags[2], stating outright that no bound infeasibility exists; flags[5]
    // does the same for flags[3] and reduced costs.
    flags[4] = b != 0.0 ? 0 : 1;
    if (r != 0.0) {
      values[2] = r;
      values[3] = sc(std::fmax(ds.viol_scaled.max, ps.viol_scaled.max));
    }
    flags[5] = r != 0.0 ? 0 : 1;
    if ((s = quality_row_residual(env, p, nullptr, &res, &sres)) != 0) return s;
    if (measured(res.max, sres.max)) {
      flags[6] = 1;
      values[4] = res.max;
      values[5] = sc(sres.max);
    }
    double dres = 0.0, sdres = 0.0;
    if ((s = quality_getdblquality(env, p, &dres, 15, nullptr)) != 0) return s;
    // The scaled residual is requested even for an unscaled problem. measured() then ignores it
    // and sc() replaces it with -1.
    if ((s = quality_getdblquality(env, p, &sdres, 16, nullptr)) != 0) return s;
    if (measured(dres, sdres)) {
      flags[7] = 1;
      values[6] = dres;
      values[7] = sc(sdres);
    }
    values[8] = xs.abs.max;
    values[9] = sc(xs.abs_scaled.max);
    if (has_slack_cols) {
      flags[8] = 1;
      values[10] = ss.abs.max;
      values[11] = sc(ss.abs_scaled.max);
    }
    values[12] = ps.abs.max;
    values[13] = sc(ps.abs_scaled.max);
    values[14] = ds.abs.max;
    values[15] = sc(ds.abs_scaled.max);
    double kappa = -1.0;
    // The condition number is optional: without a factorisation, or if the estimate fails,
    // flags[9] stays 0 and the call still succeeds.
    if (ouris_has_factor(p) && quality_get_kappa(env, p, &kappa) == 0) {
      flags[9] = 1;
      values[16] = kappa;
    }
    return 0;
  }
  QualityStat qab, qvi, qr;
  if (ouris_is_qcp(p)) {
    flags[0] = 2;
    double obj = 0.0, perr = 0.0;
    if ((s = quality_x_measures(env, p, nullptr, &xs)) != 0) return s;
    if ((s = quality_slack_measures(env, p, nullptr, &ss)) != 0) return s;
    if ((s = quality_qconstr_slack_measures(env, p, nullptr, &qab, &qvi)) != 0) return s;
    if ((s = quality_row_residual(env, p, nullptr, &res, &sres)) != 0) return s;
    if ((s = quality_objective_gap(env, p, nullptr, &obj, nullptr)) != 0) return s;
    if ((s = quality_normalized_errors(env, p, &perr, nullptr)) != 0) return s;
    if ((s = quality_qconstr_residual(env, p, nullptr, &qr)) != 0) return s;
    // Gathered in a local array after the last check, so a failure above leaves values all zero.
    // The order is the public layout; slots 14 to 25 stay 0.
    const double v[14] = {obj,        xs.abs.total, xs.abs.max,    res.total,    res.max,
                          qr.total,   qr.max,       xs.viol.total, xs.viol.max,  ss.viol.total,
                          ss.viol.max, qvi.total,   qvi.max,       perr};
    for (int k = 0; k < 14; ++k) values[k] = v[k];
    return 0;
  }
  // Whatever is neither a feasopt, a basis nor a quadratically constrained solution is treated as
  // an interior one. As above, values is written in one go once all nine measures have succeeded.
  flags[0] = 3;
  QualitySet ds, ps;
  QualityStat dres, sdres;
  QualityComplementarity cm;
  double gap = 0.0, pobj = 0.0, dobj = 0.0, perr = 0.0, derr = 0.0;
  if ((s = quality_x_measures(env, p, nullptr, &xs)) != 0) return s;
  if ((s = quality_slack_measures(env, p, nullptr, &ss)) != 0) return s;
  if ((s = quality_redcost_measures(env, p, &ds)) != 0) return s;
  if ((s = quality_pi_measures(env, p, &ps)) != 0) return s;
  if ((s = quality_row_residual(env, p, nullptr, &res, &sres)) != 0) return s;
  if ((s = quality_dual_residual(env, p, &dres, &sdres)) != 0) return s;
  if ((s = quality_complementarity(env, p, &cm)) != 0) return s;
  if ((s = quality_objective_gap(env, p, &gap, &pobj, &dobj)) != 0) return s;
  if ((s = quality_normalized_errors(env, p, &perr, &derr)) != 0) return s;
  // Uses all 26 slots, unlike the other layouts. Each total is followed by its maximum, after the
  // three objective figures and total complementarity; the two normalised errors close the list.
  const double v[26] = {pobj,          dobj,          gap,           cm.total,      cm.col.total,
                        cm.col.max,    cm.row.total,  cm.row.max,    xs.abs.total,  xs.abs.max,
                        ds.abs.total,  ds.abs.max,    res.total,     res.max,       dres.total,
                        dres.max,      xs.viol.total, xs.viol.max,   ss.viol.total, ss.viol.max,
                        ps.viol.total, ps.viol.max,   ds.viol.total, ds.viol.max,   perr,
                        derr};
  for (int k = 0; k < 26; ++k) values[k] = v[k];
  return 0;
}

extern "C" {
QUERY_STAT_EXPORTS(ZLV)
QUERY_STAT_EXPORTS(ZLVS)
QUERY_STAT_EXPORTS(ZLVL)
}  // extern "C"
