// The scaled space of the cone barrier: the Nesterov-Todd scaling W and its
// inverse, Lorentz and Jordan products, the starting point, the cone row
// patterns and row vectors, the scaling update, the largest step to the cone
// boundaries and the neighbourhood search.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/qp/socputil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Keeps the cone barrier's scaled point lam and the scaling W that links it to the iterate, x = W
// lam and z = inverse(W) lam. Vectors run over the columns and then the row slacks; an entry
// outside the cones is scaled by the square root of its weight w, while a cone uses its part of w
// together with ca, cb and cd. socpopt_start sets W to the identity, the step routines limit alpha
// along dx and dz, and socpopt_update_scaling turns the stepped scaled points into the next w and
// lam. The cone patterns must exist before socpopt_cone_vectors fills them, and those values
// follow w, so they go stale when the scaling changes.
constexpr double kSqrt2 = 1.4142135623730951;

// Index k below ncols is a column and the rest are row slacks: with 5 columns, k = 7 is the slack
// of row 2. Free columns count as ordinary here, so loops that need positive entries also test
// socpopt_isfree.
inline bool ordinary(const BarrierProblem *bp, int64_t k) {
  const int32_t n = bp->ncols;
  return k < n ? (bp->colmap == nullptr || bp->colmap[k] >= 0) : bp->sense[k - n] != 'E';
}

inline bool eqslack(const BarrierProblem *bp, int64_t k) {
  return k >= bp->ncols && bp->sense[k - bp->ncols] == 'E';
}

// Passes the cone number, its size and its members to fn. Empty cones are skipped because the
// callbacks read mem[0], the head, without a check.
template <class F>
void for_cones(const BarrierProblem *bp, F fn) {
  for (int32_t c = 0; c < bp->ncones; ++c) {
    const int64_t b = bp->conebeg[c], e = bp->conebeg[c + 1];
    if (e > b) fn(c, e - b, bp->conemembers + b);
  }
}

// A count of 0 still requests 16 bytes, so callers can treat a null result as failure even for
// empty lists. A negative count or a failed size computation gives null.
template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), uint64_t(n))) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, bytes > 0 ? size_t(bytes) : 16));
}

// The free columns' weights theta and scaled points after a step to the
// scaled point xt (their new x is the old scaling times xt). Like the
// barrier of LP and QP weighs its free columns, but on a smaller scale:
// sqrt(tmax hm), tmax the largest weight of the ordinary entries and hm
// the harmonic mean of those at least 1 (1e8 without such weights), times
// each free column's magnitude over the largest one's (at least 1e-6 of
// it). The LP scale, sqrt(tmax 1e6 hm), makes the free columns' weights so
// much larger than the others that the normal matrix loses the rows'
// accuracy near the optimum.
void free_weights(const BarrierProblem *bp, SocpWork *sw, const double *xt, double *neww,
                  DetClock *clk) {
  const int32_t n = bp->ncols;
  const int64_t N = int64_t(n) + bp->rows;
  double tmax = 0.0, h = 0.0, xmax = 0.0;
  int64_t c = 0;
  for (int64_t k = 0; k < N; ++k) {
    // The free columns' slots of neww are not filled yet when this runs from the update, so
    // reading them here would mix undefined values into the mean.
    if (!ordinary(bp, k) || socpopt_isfree(sw, k)) continue;
    tmax = std::max(tmax, neww[k]);
    if (neww[k] >= 1.0) {
      ++c;
      h += 1.0 / neww[k];
    }
  }
  for (int32_t j = 0; j < n; ++j)
    if (sw->isfree[j]) xmax = std::max(xmax, std::fabs(std::sqrt(sw->w[j]) * xt[j]));
  if (xmax == 0.0) xmax = 1.0;
  // Weights 1 and 4 give h = 1.25 and hm = 2 / 1.25 = 1.6; with tmax = 4 the scale tf is
  // sqrt(6.4), about 2.53.
  const double hm = c > 0 ? double(c) / h : 1.0;
  const double tf = c > 0 ? std::sqrt(std::min(tmax, 1e37) * hm) : 1e8;
  for (int32_t j = 0; j < n; ++j) {
    if (!sw->isfree[j]) continue;
    const double x = std::sqrt(sw->w[j]) * xt[j];
    neww[j] = (std::max(std::fabs(x), 1e-6 * xmax) / xmax) * tf;
    // Dividing by the root of the new weight keeps the column's value: sqrt(new w) times lam gives
    // x again. A column at 0 gets lam 0 but still a positive weight, through the 1e-6 floor.
    sw->lam[j] = x / std::sqrt(neww[j]);
  }
  detclock_charge(clk, uint64_t(N) + 3 * uint64_t(n));
}

}  // namespace

// Computes W v for one cone in time linear in its size, as a multiple of v plus a multiple of w,
// with a corrected head. It relies on a = sqrt(2 cd) and b = sqrt(2) (w_h + a). With the starting
// values w = (sqrt(2), 0, ...), a = sqrt(2) and b = 4, beta is v_h / sqrt(2) and c is 1, so out
// equals v.
void socpopt_cone_scale_product(double a, double b, const double *w, int64_t cnt,
                                const int32_t *mem, const double *v, double *out,
                                DetClock *clk) {
  const int32_t h = mem[0];
  double beta = a * v[h];
  for (int64_t i = 0; i < cnt; ++i) beta += w[mem[i]] * v[mem[i]];
  beta /= b;
  const double c = a / kSqrt2;
  const double vh = v[h];
  for (int64_t i = 1; i < cnt; ++i) out[mem[i]] = v[mem[i]] * c + w[mem[i]] * beta;
  out[h] = (a + w[h]) * beta - vh * c;
  detclock_charge(clk, uint64_t(2 * cnt));
}

void socpopt_apply_scaling(const BarrierProblem *bp, const SocpWork *sw, const double *v,
                           double *out, DetClock *clk) {
  socpopt_apply_scaling_skip(bp, sw, v, out, nullptr, clk);
}

// Entries of out whose column has carried equal to 1 are left as they were, so the caller must
// have set them or not read them. Slacks of equality rows are written as 0, and cone members are
// written by the cone product whatever carried says.
void socpopt_apply_scaling_skip(const BarrierProblem *bp, const SocpWork *sw, const double *v,
                                double *out, const int32_t *carried, DetClock *clk) {
  const int32_t n = bp->ncols;
  const int64_t N = int64_t(n) + bp->rows;
  for (int64_t k = 0; k < N; ++k) {
    if (ordinary(bp, k)) {
      if (carried == nullptr || k >= n || carried[k] != 1) out[k] = std::sqrt(sw->w[k]) * v[k];
    } else if (eqslack(bp, k)) {
      out[k] = 0.0;
    }
  }
  for_cones(bp, [&](int32_t c, int64_t cnt, const int32_t *mem) {
    socpopt_cone_scale_product(sw->ca[c], sw->cb[c], sw->w, cnt, mem, v, out, clk);
  });
  detclock_charge(clk, uint64_t(N));
}

// Undoes socpopt_apply_scaling on ordinary and cone entries. Slacks of equality rows have weight
// 0, so they are set to 0 instead of being divided.
void socpopt_apply_inverse_scaling(const BarrierProblem *bp, const SocpWork *sw, const double *v,
                                   double *out, DetClock *clk) {
  const int64_t N = int64_t(bp->ncols) + bp->rows;
  for (int64_t k = 0; k < N; ++k) {
    if (ordinary(bp, k)) out[k] = v[k] / std::sqrt(sw->w[k]);
    else if (eqslack(bp, k)) out[k] = 0.0;
  }
  for_cones(bp, [&](int32_t c, int64_t cnt, const int32_t *mem) {
    const int32_t h = mem[0];
    const double *w = sw->w;
    // mk is the Lorentz product of w and v, head term minus the others, where the forward product
    // uses the plain sum. The divisor cb * cd below must not be 0, which the update checks before
    // it accepts new values.
    double mk = w[h] * v[h];
    for (int64_t i = 1; i < cnt; ++i) mk -= w[mem[i]] * v[mem[i]];
    const double a = sw->ca[c];
    const double u = (a * v[h] + mk) / (sw->cb[c] * sw->cd[h]);
    const double cc = a / kSqrt2;
    const double vh = v[h];
    for (int64_t i = 1; i < cnt; ++i) out[mem[i]] = v[mem[i]] / cc - w[mem[i]] * u;
    out[h] = (a + w[h]) * u - vh / cc;
    detclock_charge(clk, uint64_t(2 * cnt));
  });
  detclock_charge(clk, uint64_t(N));
}

// Head product minus the products of the other members: u = v = (2, 1) gives 4 - 1 = 3. A positive
// value of u with itself places u strictly inside the cone or its mirror image, so the head's sign
// is a separate matter.
double socpopt_cone_jdot(int64_t cnt, const int32_t *mem, const double *u, const double *v,
                         DetClock *clk) {
  double s = u[mem[0]] * v[mem[0]];
  for (int64_t i = 1; i < cnt; ++i) s -= u[mem[i]] * v[mem[i]];
  detclock_charge(clk, uint64_t(cnt));
  return s;
}

// For a cone the head receives the full dot product and each other member u_h v_i + v_h u_i: (2,
// 1) and (3, 1) give (7, 5). out must not share storage with u or v, because the first loop
// overwrites cone entries that the second still reads.
void socpopt_jordan_product(const BarrierProblem *bp, const double *u, const double *v,
                            double *out, DetClock *clk) {
  const int64_t N = int64_t(bp->ncols) + bp->rows;
  for (int64_t k = 0; k < N; ++k) out[k] = u[k] * v[k];
  for_cones(bp, [&](int32_t, int64_t cnt, const int32_t *mem) {
    const int32_t h = mem[0];
    double s = 0.0;
    for (int64_t i = 0; i < cnt; ++i) s += u[mem[i]] * v[mem[i]];
    for (int64_t i = 1; i < cnt; ++i) out[mem[i]] = u[h] * v[mem[i]] + v[h] * u[mem[i]];
    out[h] = s;
  });
  detclock_charge(clk, uint64_t(N));
}

void socpopt_rebuild_point(BarrierModel *model, DetClock *clk) {
  const BarrierProblem *bp = model->problem;
  SocpWork *sw = model->work->socp;
  socpopt_apply_scaling(bp, sw, sw->lam, model->iterate->x, clk);
  socpopt_apply_inverse_scaling(bp, sw, sw->lam, model->iterate->z, clk);
  // A free column has no bound and so no dual of its own; the inverse scaling would leave lam /
  // sqrt(w) there.
  if (sw->isfree != nullptr)
    for (int32_t j = 0; j < bp->ncols; ++j)
      if (sw->isfree[j]) model->iterate->z[j] = 0.0;
}

// Sets x and z equal to lam, since W starts as the identity. Free columns start at 0 with weight
// 1, and slacks of equality rows stay at 0 in both w and lam. The cone loop has to come after the
// general fill, whose ones it replaces.
void socpopt_start(const BarrierProblem *bp, SocpWork *sw, BarrierIterate *it, DetClock *clk) {
  const int32_t n = bp->ncols;
  const int64_t N = int64_t(n) + bp->rows;
  for (int64_t k = 0; k < N; ++k) {
    const bool e = eqslack(bp, k);
    sw->w[k] = sw->lam[k] = e ? 0.0 : 1.0;
  }
  for (int32_t j = 0; j < n; ++j) sw->cd[j] = 0.0;
  for (int32_t j = 0; j < n; ++j)
    if (socpopt_isfree(sw, j)) sw->lam[j] = 0.0;
  for_cones(bp, [&](int32_t c, int64_t cnt, const int32_t *mem) {
    sw->lam[mem[0]] = sw->w[mem[0]] = kSqrt2;
    sw->cd[mem[0]] = 1.0;
    for (int64_t i = 1; i < cnt; ++i) sw->lam[mem[i]] = sw->w[mem[i]] = sw->cd[mem[i]] = 0.0;
    // These follow from w_h = sqrt(2) and cd = 1: ca = sqrt(2 * 1) and cb = sqrt(2) * (sqrt(2) +
    // sqrt(2)) = 4.
    sw->ca[c] = kSqrt2;
    sw->cb[c] = 4.0;
  });
  it->tau = it->kappa = 1.0;
  socpopt_apply_scaling(bp, sw, sw->lam, it->x, clk);
  socpopt_apply_inverse_scaling(bp, sw, sw->lam, it->z, clk);
}

namespace {

// Lists for each cone the distinct rows its columns touch, then for each row the small cones that
// touch it. It counts first, allocates, and fills in a second pass over the same columns. Returns
// 1001 if an allocation fails; arrays already placed on sw stay there and are released by a later
// call.
int cone_patterns(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  SocpWork *sw = model->work->socp;
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  const int32_t m = bp->rows, K = bp->ncones;
  zlvsys_free(a, &sw->patbeg);
  zlvsys_free(a, &sw->patrow);
  zlvsys_free(a, &sw->patval);
  zlvsys_free(a, &sw->rowconebeg);
  zlvsys_free(a, &sw->rowcone);
  zlvsys_free(a, &sw->rowconepos);
  if (K == 0) return 0;
  sw->patbeg = alloc_n<int64_t>(a, int64_t(K) + 1);
  auto *mark = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(int32_t)));
  int64_t *rowcnt = static_cast<int64_t *>(zlvsys_calloc(a, size_t(m) + 1, sizeof(int64_t)));
  if (sw->patbeg == nullptr || mark == nullptr || rowcnt == nullptr) {
    zlvsys_free(a, &mark);
    zlvsys_free(a, &rowcnt);
    return 1001;
  }
  // mark[r] holds the last cone that counted row r, so a row shared by several members counts
  // once. It starts at -1 because 0 is a valid cone number.
  for (int32_t i = 0; i < m; ++i) mark[i] = -1;
  // Pattern sizes first, then the lists.
  int64_t total = 0;
  uint64_t work = 0;
  for (int32_t c = 0; c < K; ++c) {
    sw->patbeg[c] = total;
    for (int64_t e = bp->conebeg[c]; e < bp->conebeg[c + 1]; ++e) {
      const int32_t j = bp->conemembers[e];
      for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) {
        const int32_t r = bp->rowind[p];
        if (mark[r] != c) {
          mark[r] = c;
          ++total;
          ++rowcnt[r];
        }
      }
      work += uint64_t(bp->colend[j] - bp->colbeg[j]);
    }
  }
  sw->patbeg[K] = total;
  // Big cones stay out of the per-row lists.
  zlvsys_free(a, &sw->isbig);
  zlvsys_free(a, &sw->headbig);
  zlvsys_free(a, &sw->bigcone);
  for (double **v : {&sw->U, &sw->Z, &sw->cap, &sw->cdiag}) zlvsys_free(a, v);
  zlvsys_free(a, &sw->cappiv);
  sw->headbig = static_cast<char *>(zlvsys_calloc(a, size_t(bp->ncols > 0 ? bp->ncols : 1), 1));
  sw->isbig = static_cast<char *>(zlvsys_calloc(a, size_t(K), 1));
  sw->bigcone = alloc_n<int32_t>(a, K);
  if (sw->isbig == nullptr || sw->bigcone == nullptr || sw->headbig == nullptr) {
    zlvsys_free(a, &mark);
    zlvsys_free(a, &rowcnt);
    return 1001;
  }
  sw->nbig = 0;
  // Empty cones are never flagged big, since the head is read from the cone's first member.
  for (int32_t c = 0; c < K; ++c)
    if (socputil_cone_is_big(bp, c) && bp->conebeg[c + 1] > bp->conebeg[c]) {
      sw->isbig[c] = 1;
      sw->bigcone[sw->nbig++] = c;
      sw->headbig[bp->conemembers[bp->conebeg[c]]] = 1;
    }
  if (sw->nbig > 0) {
    // Two vectors per big cone: 3 big cones over 100 rows give U and Z 600 values each, cap 36,
    // and cdiag and cappiv 6.
    const int64_t B2 = 2 * int64_t(sw->nbig);
    sw->U = alloc_n<double>(a, B2 * m);
    sw->Z = alloc_n<double>(a, B2 * m);
    sw->cap = alloc_n<double>(a, B2 * B2);
    sw->cdiag = alloc_n<double>(a, B2);
    sw->cappiv = alloc_n<int32_t>(a, B2);
    if (!sw->U || !sw->Z || !sw->cap || !sw->cdiag || !sw->cappiv) {
      zlvsys_free(a, &mark);
      zlvsys_free(a, &rowcnt);
      return 1001;
    }
  }
  // The first count included big cones, so the row counts are redone without them. total keeps its
  // value, because patrow and patval still cover all cones.
  if (sw->nbig > 0) {
    for (int32_t i = 0; i < m; ++i) rowcnt[i] = 0;
    for (int32_t i = 0; i < m; ++i) mark[i] = -1;
    for (int32_t c = 0; c < K; ++c) {
      if (sw->isbig[c]) continue;
      for (int64_t e = bp->conebeg[c]; e < bp->conebeg[c + 1]; ++e) {
        const int32_t j = bp->conemembers[e];
        for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p)
          if (mark[bp->rowind[p]] != c) {
            mark[bp->rowind[p]] = c;
            ++rowcnt[bp->rowind[p]];
          }
      }
    }
  }
  sw->patrow = alloc_n<int32_t>(a, total);
  sw->patval = alloc_n<double>(a, total);
  sw->rowconebeg = alloc_n<int64_t>(a, int64_t(m) + 1);
  sw->rowcone = alloc_n<int32_t>(a, total);
  sw->rowconepos = alloc_n<int64_t>(a, total);
  if (!sw->patrow || !sw->patval || !sw->rowconebeg || !sw->rowcone || !sw->rowconepos) {
    zlvsys_free(a, &mark);
    zlvsys_free(a, &rowcnt);
    return 1001;
  }
  // The counting passes left cone numbers in mark. Without this reset a problem with one cone
  // would find each of its rows already marked and list none.
  for (int32_t i = 0; i < m; ++i) mark[i] = -1;
  for (int32_t c = 0; c < K; ++c) {
    int64_t cnt = sw->patbeg[c];
    for (int64_t e = bp->conebeg[c]; e < bp->conebeg[c + 1]; ++e) {
      const int32_t j = bp->conemembers[e];
      for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) {
        const int32_t r = bp->rowind[p];
        if (mark[r] != c) {
          mark[r] = c;
          sw->patrow[cnt++] = r;
        }
      }
    }
    // Rows were found in the order of the member columns; sorting makes each cone's list
    // ascending. patval is filled later by position, so it follows this order.
    std::sort(sw->patrow + sw->patbeg[c], sw->patrow + sw->patbeg[c + 1]);
    work += uint64_t(sw->patbeg[c + 1] - sw->patbeg[c]) * 2;
  }
  sw->rowconebeg[0] = 0;
  for (int32_t i = 0; i < m; ++i) sw->rowconebeg[i + 1] = sw->rowconebeg[i] + rowcnt[i];
  // rowcnt now serves as the next free position of each row. Counts 2, 0, 1 give starts 0, 2, 2,
  // 3, and as cones are visited in order, each row's cones come out ascending.
  for (int32_t i = 0; i < m; ++i) rowcnt[i] = sw->rowconebeg[i];
  for (int32_t c = 0; c < K; ++c)
    for (int64_t p = sw->patbeg[c]; p < sw->patbeg[c + 1] && !sw->isbig[c]; ++p) {
      const int32_t r = sw->patrow[p];
      sw->rowcone[rowcnt[r]] = c;
      // Stores the position in patrow, which is also the position in patval, so a row reaches its
      // value in the cone's vector without a search.
      sw->rowconepos[rowcnt[r]++] = p;
    }
  zlvsys_free(a, &mark);
  zlvsys_free(a, &rowcnt);
  detclock_charge(clk, work + uint64_t(total) + uint64_t(3 * m));
  return 0;
}

}  // namespace

// Any failure of the pattern build or of the plan setup is returned as the status, and the plan is
// touched only when the patterns succeeded. Without cones patbeg is null and the setup is given a
// cone count of 0.
int socpopt_cone_patterns(ZLVENV *env, BarrierModel *model) {
  int st = cone_patterns(env, model);
  // The factor's supernode plan follows the patterns (big cones stay out of
  // it, as out of the per-row lists, and so do carried dense columns). With
  // carried dense columns in mode 2 the rows keep their own order and the
  // engine takes the matrix column by column.
  SparseFactor *f = model->factor;
  const DenseColumns *dc = socpopt_carried(model) > 0 ? model->dense : nullptr;
  if (st == 0 && f != nullptr && dc != nullptr && dc->mode == 2) {
    edinit_coneplan_free(env, &f->coneplan);
    if (f->engine != nullptr)
      for (int32_t k = 0; k < f->engine->workers; ++k) f->engine[k].conework = nullptr;
  } else if (st == 0 && f != nullptr && f->panelmap != nullptr) {
    const SocpWork *sw = model->work->socp;
    const BarrierProblem *bp = model->problem;
    st = edinit_cone_setup(env, f, bp, sw->patbeg != nullptr ? bp->ncones : 0, sw->patbeg,
                           sw->patrow, sw->isbig, dc != nullptr ? dc->colmark : nullptr);
  }
  return st;
}

// Computes for each cone the sum of w_j times column j over its members, kept only on the cone's
// pattern rows. Members with w 2 and 3 and entries 1 and -1 in a row give 2 - 3 = -1 there. The
// patterns must match the current columns.
void socpopt_cone_vectors(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  SocpWork *sw = model->work->socp;
  double *u = sw->scratch;
  const ConePlan *plan = model->factor != nullptr ? model->factor->coneplan : nullptr;
  uint64_t work = 0;
  for_cones(bp, [&](int32_t c, int64_t cnt, const int32_t *mem) {
    for (int64_t i = 0; i < cnt; ++i) {
      const int32_t j = mem[i];
      const double wj = sw->w[j];
      for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) u[bp->rowind[p]] += wj * bp->colval[p];
      work += uint64_t(bp->colend[j] - bp->colbeg[j]);
    }
    // scratch has to be zero on entry and is zeroed again here for the next cone. This works
    // because the pattern holds each row that the loop above can touch.
    for (int64_t p = sw->patbeg[c]; p < sw->patbeg[c + 1]; ++p) {
      sw->patval[p] = u[sw->patrow[p]];
      u[sw->patrow[p]] = 0.0;
    }
    work += uint64_t(sw->patbeg[c + 1] - sw->patbeg[c]);
    // A cone of the plan's dense group: its vector in the group panel too.
    const int32_t g = plan != nullptr && c < plan->ncones ? plan->dconeidx[c] : -1;
    if (g >= 0) {
      for (int64_t p = sw->patbeg[c]; p < sw->patbeg[c + 1]; ++p)
        plan->dconepanel[int64_t(sw->patrow[p]) * plan->ndcone + g] = sw->patval[p];
      work += uint64_t(sw->patbeg[c + 1] - sw->patbeg[c]);
    }
  });
  detclock_charge(barinit_clock(env), work);
}

// Takes the stepped points in the old scaled space and finds the scaling under which the new x and
// z share one scaled point. Ordinary entries of xt and zt must be positive. Returns 42 when a cone
// point is not strictly inside or its numbers degenerate, and 1001 without memory. On 42 sw->w is
// still the old one, but lam and the ca, cb and cd of earlier cones may already be new.
int socpopt_update_scaling(ZLVENV *env, BarrierModel *model, const double *xt, const double *zt) {
  const BarrierProblem *bp = model->problem;
  SocpWork *sw = model->work->socp;
  DetClock *clk = barinit_clock(env);
  const int64_t N = int64_t(bp->ncols) + bp->rows;
  Allocator *a = barinit_alloc(env);
  double *T1 = alloc_n<double>(a, N), *T2 = alloc_n<double>(a, N), *T3 = alloc_n<double>(a, N);
  auto release = [&]() {
    zlvsys_free(a, &T1);
    zlvsys_free(a, &T2);
    zlvsys_free(a, &T3);
  };
  if (T1 == nullptr || T2 == nullptr || T3 == nullptr) {
    release();
    return 1001;
  }
  double *neww = T1;  // ordinary entries go straight into T1, cones too
  for (int64_t k = 0; k < N; ++k) {
    if (socpopt_isfree(sw, k)) {
      continue;
    } else if (ordinary(bp, k)) {
      // With w = 1, xt = 4 and zt = 1 the new weight is 4 and lam is 2, so sqrt(4) * 2 gives x = 4
      // and 2 / sqrt(4) gives z = 1.
      neww[k] = sw->w[k] * xt[k] / zt[k];
      sw->lam[k] = std::sqrt(xt[k] * zt[k]);
    } else if (eqslack(bp, k)) {
      neww[k] = 0.0;
      sw->lam[k] = 0.0;
    }
  }
  int st = 0;
  for (int32_t c = 0; c < bp->ncones && st == 0; ++c) {
    const int64_t b = bp->conebeg[c], cnt = bp->conebeg[c + 1] - b;
    if (cnt <= 0) continue;
    const int32_t *mem = bp->conemembers + b;
    const int32_t h = mem[0];
    const double px = socpopt_cone_jdot(cnt, mem, xt, xt, clk);
    const double pz = socpopt_cone_jdot(cnt, mem, zt, zt, clk);
    // Written as a negated test so that NaN is refused too.
    if (!(px > 0.0) || !(pz > 0.0)) {
      st = 42;
      break;
    }
    // A cone with only a head, from the starting scaling with xt = 2 and zt = 0.5, gives px = 4,
    // pz = 0.25, r = 4, dn = 4, q = 2 and T3 = 2 sqrt(2). Then cb becomes 8, lam 1, and the new W
    // multiplies by 2: x = 2, z = 0.5.
    const double r = std::sqrt(px / pz);
    const double dn = sw->cd[h] * r;
    double q = std::sqrt(px * pz);
    for (int64_t i = 0; i < cnt; ++i) {
      T2[mem[i]] = r * zt[mem[i]];
      q += xt[mem[i]] * zt[mem[i]];
    }
    if (!(q > 0.0)) {
      st = 42;
      break;
    }
    const double s = std::sqrt(q);
    // T3 is xt plus r times zt with its non-head signs flipped, over s; T2 turns from r zt into
    // the matching difference. Each T3 entry must be taken before its T2 entry is overwritten.
    T3[h] = (xt[h] + T2[h]) / s;
    T2[h] = xt[h] - T2[h];
    for (int64_t i = 1; i < cnt; ++i) {
      const int32_t t = mem[i];
      T3[t] = (xt[t] - T2[t]) / s;
      T2[t] = T2[t] + xt[t];
    }
    // The new scaling vector: the old scaling applied to T3 (into T1).
    socpopt_cone_scale_product(sw->ca[c], sw->cb[c], sw->w, cnt, mem, T3, T1, clk);
    const double B = (T1[h] + std::sqrt(2.0 * dn)) * kSqrt2;
    // dn * B is the divisor of the next inverse scaling, so a zero product is refused as well as a
    // zero or non-finite B.
    if (B == 0.0 || dn * B == 0.0 || !std::isfinite(B)) {
      st = 42;
      break;
    }
    double g = 0.0;
    for (int64_t i = 0; i < cnt; ++i) g += sw->w[mem[i]] * T2[mem[i]];
    g /= B;
    const double e = 2.0 * std::sqrt(r);
    T2[h] = (T2[h] - T3[h] * g) / e;
    sw->lam[h] = s / kSqrt2;
    // This needs the old cb, and the loop below the old w, so the cone's new numbers are stored
    // only after lam is done.
    const double f = (T2[h] * kSqrt2 + g) / sw->cb[c];
    for (int64_t i = 1; i < cnt; ++i) {
      const int32_t t = mem[i];
      sw->lam[t] = (T2[t] - T3[t] * g) / e + sw->w[t] * f;
    }
    sw->ca[c] = std::sqrt(2.0 * dn);
    sw->cb[c] = B;
    sw->cd[h] = dn;
    detclock_charge(clk, uint64_t(6 * cnt));
  }
  // Runs after the other entries because it reads their new weights, and before the copy because
  // it recovers x with the old ones.
  if (st == 0 && sw->isfree != nullptr) free_weights(bp, sw, xt, neww, clk);
  if (st == 0) std::memcpy(sw->w, neww, size_t(N) * sizeof(double));
  detclock_charge(clk, uint64_t(2 * N));
  release();
  return st;
}

// Finds how far lam can move along both dx and dz, at most 1.2, before an ordinary entry, tau,
// kappa or a cone reaches its boundary. lam must be strictly inside each cone, since the cone
// products are divided by O.
void socpopt_max_step(const BarrierProblem *bp, const BarrierIterate *it, const SocpWork *sw,
                      double *alpha_out, DetClock *clk) {
  const int64_t N = int64_t(bp->ncols) + bp->rows;
  double alpha = 1.2;
  const double *lam = sw->lam;
  for (int64_t k = 0; k < N; ++k) {
    if (!ordinary(bp, k) || socpopt_isfree(sw, k)) continue;
    for (const double *d : {sw->dx, sw->dz})
      if (lam[k] + alpha * d[k] < 0.0) alpha = -lam[k] / d[k];
  }
  if (it->tau + alpha * sw->dtau < 0.0) alpha = -it->tau / sw->dtau;
  if (it->kappa + alpha * sw->dkappa < 0.0) alpha = -it->kappa / sw->dkappa;
  for_cones(bp, [&](int32_t, int64_t cnt, const int32_t *mem) {
    const double O = socpopt_cone_jdot(cnt, mem, lam, lam, clk);
    for (const double *d : {sw->dx, sw->dz}) {
      const double P = 2.0 * socpopt_cone_jdot(cnt, mem, lam, d, clk) / O;
      const double B = socpopt_cone_jdot(cnt, mem, d, d, clk) / O;
      // q(t) is the Lorentz product of lam + t d with itself over that of lam, so q(0) = 1 and the
      // first positive root is the cone's boundary. For lam = (1, 0) and d = (0, 2), P = 0 and B =
      // -4, which gives R = -4 / -8 = 0.5.
      auto q = [&](double t) { return B * t * t + P * t + 1.0; };
      double R;
      // Without real roots the boundary is never met. A relatively tiny B makes the equation
      // linear, which avoids dividing by nearly 0, and with P and B both non-negative there is no
      // positive root.
      if (P * P - 4.0 * B < 0.0) R = 1.2;
      else if (std::fabs(P) * 1e-10 >= std::fabs(B)) R = P < -1e-13 ? -1.0 / P : 1.2;
      else if (P < 0.0 || B < 0.0) R = (-P - std::sqrt(P * P - 4.0 * B)) / (2.0 * B);
      else R = 1.2;
      double S = std::min(1.2, 0.9999999999 * R);
      while (q(S) < 0.0 && S >= 1e-10) S *= 0.8;
      if (q(S) < 0.0) {
        // U is q at 1e-30. If even that step leaves the cone the step is 0; otherwise S doubles
        // from 1e-30 while q stays positive at the doubled step, and is then halved as a margin.
        const double U = 1e-60 * B + 1.0 + 1e-30 * P;
        if (U < 0.0) {
          S = 0.0;
        } else if (U > 0.0) {
          S = 1e-30;
          while (S < 2.0 && q(2.0 * S) > 0.0) S *= 2.0;
          S *= 0.5;
        } else {
          S = 0.5e-30;
        }
      }
      alpha = std::min(alpha, S);
    }
  });
  detclock_charge(clk, uint64_t(4 * N));
  *alpha_out = alpha;
}

// Shortens alpha until no complementarity product falls to beta times their average or below. At
// most 45 cuts are made, together a factor of about 0.0067, and the alpha after the last cut is
// returned without another test.
void socpopt_neighbourhood_search(BarrierModel *model, double *alpha_io, DetClock *clk) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  const SocpWork *sw = model->work->socp;
  const int64_t N = int64_t(bp->ncols) + bp->rows;
  const double *lam = sw->lam, *dx = sw->dx, *dz = sw->dz;
  const double nu = double(sw->degree > 0 ? sw->degree : 1);
  double alpha = *alpha_io, g = 0.999;
  int reductions = 0;
  // The threshold depends on the step and is recomputed for each trial. Free columns and slacks of
  // equality rows have no complementarity product and are left out; the tau and kappa term enters
  // even when the homogeneous test below is off.
  auto target = [&](double t) {
    double s = (it->tau + t * sw->dtau) * (it->kappa + t * sw->dkappa);
    for (int64_t k = 0; k < N; ++k)
      if (!eqslack(bp, k) && !socpopt_isfree(sw, k)) s += (lam[k] + t * dx[k]) * (lam[k] + t * dz[k]);
    return sw->beta / nu * s;
  };
  // Lorentz product of lam + t*d over one cone.
  auto lorentz = [&](int64_t cnt, const int32_t *mem, const double *d, double t) {
    const double vh = lam[mem[0]] + t * d[mem[0]];
    double s = vh * vh;
    for (int64_t i = 1; i < cnt; ++i) {
      const double v = lam[mem[i]] + t * d[mem[i]];
      s -= v * v;
    }
    return s;
  };
  uint64_t work = 0;
  while (reductions < 45) {
    const double R = target(alpha);
    work += uint64_t(N);
    bool ok = true;
    for (int64_t k = 0; k < N && ok; ++k)
      if (ordinary(bp, k) && !socpopt_isfree(sw, k) &&
          !((lam[k] + alpha * dx[k]) * (lam[k] + alpha * dz[k]) > R))
        ok = false;
    for (int32_t c = 0; c < bp->ncones && ok; ++c) {
      const int64_t b = bp->conebeg[c], cnt = bp->conebeg[c + 1] - b;
      if (cnt <= 0) continue;
      const double P = lorentz(cnt, bp->conemembers + b, dx, alpha);
      const double Q = lorentz(cnt, bp->conemembers + b, dz, alpha);
      // R is squared because P and Q are quadratic in the point: for a cone with only a head, P *
      // Q is the square of the ordinary product. Both signs are tested first, as two negative
      // values would also give a positive product.
      if (!(P > 0.0 && Q > 0.0 && P * Q > R * R)) ok = false;
    }
    if (ok && sw->homogeneous &&
        !((it->tau + alpha * sw->dtau) * (it->kappa + alpha * sw->dkappa) > R))
      ok = false;
    if (ok) break;
    alpha *= g;
    // The cuts grow stronger: the first factor is 0.999, the second 0.994005, so a nearly
    // acceptable step loses little.
    g *= 0.995;
    ++reductions;
  }
  detclock_charge(clk, work);
  *alpha_io = alpha;
}
