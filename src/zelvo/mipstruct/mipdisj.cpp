// Disjunctive cut from two optimal branch bases: among the objective
// vectors for which both bases stay optimal, the one whose down-branch
// reduced-cost inequality cuts off the node point deepest, turned into a
// row over the structural columns and strengthened with the disjunction.
#include "zelvo/mipstruct/mipdisj.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/binvert.h"

// Turns the optimal bases of the down and up branches into one cut row. Columns whose status
// differs between the branches go into two lists, one of down and one of up reduced costs, and a
// search moves both lists along directions that keep the two vertices equal in objective, with a
// ratio test guarding the signs. The result is checked for dual feasibility, extended to the
// remaining columns, freed of slacks, strengthened on integer columns, scaled and offered to the
// pool or list. The public entry owns the work vectors, and the caller's status arrays are changed
// during the run.
DisjRatio mipdisj_ratio_test(int32_t count, const double *v, const int32_t *S, const int32_t *L, const double *g,
                             DetClock *clock) {
  DisjRatio r;
  double fwd = 1e75, bwd = -1e75;
  int32_t scanned = 0;
  for (int32_t i = 0; i < count; ++i) {
    ++scanned;
    // An entry that barely moves cannot block, and leaving it out keeps the division below away
    // from tiny pivots.
    if (std::fabs(v[i]) < 1e-10) continue;
    const int32_t s = S[L[i]];
    // A free column needs a reduced cost of zero, so any movement breaks it: the forward step
    // becomes 0 and the scan ends. Callers must test the forward step first, since bwd then covers
    // only the entries seen so far.
    if (s == 3) {
      fwd = 0.0;
      r.fwd_at = i;
      break;
    }
    if (s != 0 && s != 2) continue;
    // Status 0 needs g >= 0 and status 2 needs g <= 0, so the entry blocks where g + t*v reaches
    // zero. With status 0, g = 4 and v = -2 this gives t = 2, a forward limit; with v = 2 it gives
    // t = -2, a backward one.
    const double t = -g[i] / v[i];
    const bool forward = (s == 0) == (v[i] < 0);
    if (forward) {
      if (t < fwd) {
        fwd = t;
        r.fwd_at = i;
      }
    } else if (t > bwd) {
      bwd = t;
      r.bwd_at = i;
    }
  }
  // A g slightly on the wrong side of zero yields a step of the wrong sign; clamping turns it into
  // a blocked step of length 0.
  r.fwd = std::max(fwd, 0.0);
  r.bwd = std::min(bwd, 0.0);
  if (clock != nullptr) detclock_charge(clock, uint64_t(3) * uint64_t(scanned));
  return r;
}

void mipdisj_set_unit_row(int32_t a, int32_t w, int32_t c, double *R) {
  double *row = R + size_t(a) * size_t(w);
  std::fill(row, row + w, 0.0);
  row[c] = 1.0;
}

namespace {

double column_dot(const DisjExtLp *x, int32_t j, const double *y) {
  double s = 0.0;
  for (int64_t e = x->cbeg[size_t(j)]; e < x->cbeg[size_t(j) + 1]; ++e) s += x->cval[size_t(e)] * y[x->crow[size_t(e)]];
  return s;
}

// The derivation's work vectors take their blocks from the environment's
// allocator too.
template <class T>
using EnvBlocks = DisjBlocks<T>;
template <class T>
using WorkVec = DisjVec<T>;

// Members are initialised in declaration order, and the other vectors copy their allocator from D
// or gD. Those two must therefore stay declared ahead of the vectors that borrow from them.
struct Work {
  explicit Work(Allocator *a)
      : D(EnvBlocks<int32_t>(a)), U(D.get_allocator()), P(D.get_allocator()), gD(EnvBlocks<double>(a)),
        gU(gD.get_allocator()), R(gD.get_allocator()), d(gD.get_allocator()), e(gD.get_allocator()),
        s(gD.get_allocator()), y(gD.get_allocator()), z(gD.get_allocator()), alpha(gD.get_allocator()),
        a(gD.get_allocator()), xb(gD.get_allocator()), q(gD.get_allocator()), mu(gD.get_allocator()),
        val(gD.get_allocator()), head(D.get_allocator()), PD(D.get_allocator()), idx(D.get_allocator()),
        mark(EnvBlocks<int8_t>(a)) {}
  WorkVec<int32_t> D, U, P;
  WorkVec<double> gD, gU, R, d, e, s, y, z, alpha, a, xb, q, mu, val;
  WorkVec<int32_t> head, PD, idx;
  WorkVec<int8_t> mark;
};

// Returns 0 for every numerical give-up and reports the reason in *outcome; a nonzero return comes
// from a basis solve or from adding the cut.
int derive(ZLVENV *env, const DisjExtLp *x, DisjBranches *br, ZLVLP *disjd, const DisjSink *sink, Work &w,
           int *outcome, int32_t *count, int64_t *nz) {
  DetClock *clock = detmt_env_clock(env);
  const int32_t n = x->n, m = x->m, p = br->p;
  int32_t *Sd = br->sd, *Su = br->su;
  const double *xs = br->xstar;
  *outcome = kDisjNoCut;

  // Lists, with p left out of the scan.
  Sd[p] = 0;
  // K counts differing columns that are nonbasic in the down branch, M those nonbasic in the up
  // branch. A column at its lower bound in one and its upper in the other counts in both.
  int32_t K = 0, M = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (Sd[j] == Su[j]) continue;
    if (Sd[j] != 1) ++K;
    if (Su[j] != 1) ++M;
  }
  detclock_charge(clock, uint64_t(n));
  // R grows with the square of K, so the list is capped: K = 200 already needs 200 * 199 entries.
  // Each exit from here on first puts p back to status 2, its status at the down vertex.
  if (K > 200) {
    Sd[p] = 2;
    return 0;
  }
  // The extra entry at index K, or M for the up list, belongs to p, which is appended after the
  // scan.
  const size_t k1 = size_t(K) + 1, m1 = size_t(M) + 1;
  try {
    w.D.assign(k1, 0);
    w.U.assign(m1, 0);
    w.P.assign(size_t(n), 0);
    w.gD.assign(k1, 0.0);
    w.gU.assign(m1, 0.0);
    // The search needs at most K - 1 rows of length K. The added 1 matters for K = 1, where the
    // product is 0 but R[0] is still written by the vertex difference.
    w.R.assign(size_t(K) * size_t(K > 0 ? K - 1 : 0) + 1, 0.0);
    w.d.assign(size_t(K) + 1, 0.0);
    w.e.assign(m1, 0.0);
    w.s.assign(k1, 0.0);
    w.y.assign(size_t(m) + 1, 0.0);
    w.z.assign(size_t(m) + 1, 0.0);
    w.head.assign(size_t(m) + 1, 0);
    w.xb.assign(size_t(m) + 1, 0.0);
    w.PD.assign(k1, 0);
    w.q.assign(size_t(K) + 1, 0.0);
    w.mu.assign(size_t(K) + 1, 0.0);
  } catch (const std::bad_alloc &) {
    Sd[p] = 2;
    *outcome = kDisjLowMemory;
    return 0;
  }
  WorkVec<int32_t> &D = w.D, &U = w.U, &P = w.P;
  WorkVec<double> &gD = w.gD, &gU = w.gU, &R = w.R, &d = w.d, &e = w.e, &s = w.s, &y = w.y, &z = w.z;
  {
    int32_t t = 0, u = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (Sd[j] == Su[j]) continue;
      if (Sd[j] != 1) {
        D[size_t(t)] = j;
        gD[size_t(t++)] = br->rd[j];
      }
      if (Su[j] != 1) {
        U[size_t(u)] = j;
        gU[size_t(u)] = br->ru[j];
        // Stored as -(u + 1) so that index 0 becomes -1 and cannot be confused with basis position
        // 0.
        P[size_t(j)] = -(u + 1);
        ++u;
      }
    }
  }
  D[size_t(K)] = p;
  // Adding zd - zu to the cost of p gives both branch vertices the same objective, since p is one
  // larger in the up branch. With zd = 10 and zu = 13 the shift is -3: the values become 10 - 3f
  // and 13 - 3(f + 1), both 10 - 3f. As p is nonbasic in both branches, only its own reduced cost
  // changes.
  gD[size_t(K)] = br->rd[p] + br->zd - br->zu;
  U[size_t(M)] = p;
  gU[size_t(M)] = br->ru[p] + br->zd - br->zu;
  P[size_t(p)] = -(M + 1);
  Sd[p] = 2;

  // Up basis: PD[t] is the up-basis position of D[t] when basic there,
  // else -(u+1) with u its index in U.
  WorkVec<int32_t> &head = w.head;
  WorkVec<double> &xb = w.xb;
  int st = advance_getbhead(env, disjd, head.data(), xb.data());
  if (st != 0) return st;
  for (int32_t i = 0; i < m; ++i)
    if (head[size_t(i)] >= 0 && head[size_t(i)] < n) P[size_t(head[size_t(i)])] = i;
  WorkVec<int32_t> &PD = w.PD;
  for (int32_t t = 0; t <= K; ++t) PD[size_t(t)] = P[size_t(D[size_t(t)])];
  PD[size_t(K)] = -(M + 1);
  detclock_charge(clock, uint64_t(m) + uint64_t(K));

  auto at_down = [&](int32_t j) { return Sd[j] == 0 ? x->lb[size_t(j)] : Sd[j] == 2 ? x->ub[size_t(j)] : 0.0; };
  // The distances travel with their entries: the violation and the norm
  // of the search pair every g_D[t] with the distance of column D[t].
  auto swap_entries = [&](int32_t a, int32_t b) {
    std::swap(D[size_t(a)], D[size_t(b)]);
    std::swap(PD[size_t(a)], PD[size_t(b)]);
    std::swap(gD[size_t(a)], gD[size_t(b)]);
    std::swap(s[size_t(a)], s[size_t(b)]);
  };

  // Difference of the two vertices on the down list.
  if (K == 0) return 0;
  // Row 0 of R is the down vertex minus the up vertex. Directions orthogonal to it change the
  // objective equally at both vertices, which preserves the equality set up through p. If all
  // differences are negligible there is no pivot and no cut.
  int32_t first = -1;
  for (int32_t t = 0; t < K; ++t) {
    const int32_t j = D[size_t(t)];
    const double up = PD[size_t(t)] >= 0 ? xb[size_t(PD[size_t(t)])]
                      : Su[j] == 0       ? x->lb[size_t(j)]
                      : Su[j] == 2       ? x->ub[size_t(j)]
                                         : 0.0;
    R[size_t(t)] = at_down(j) - up;
    if (first < 0 && std::fabs(R[size_t(t)]) > 1e-10) first = t;
  }
  if (first < 0) return 0;
  // Distances of the node point from the down vertex.
  for (int32_t t = 0; t < K; ++t) {
    const int32_t j = D[size_t(t)];
    s[size_t(t)] = Sd[j] == 0 ? xs[j] - x->lb[size_t(j)] : Sd[j] == 2 ? xs[j] - x->ub[size_t(j)] : xs[j];
  }
  // The node point is measured from the down vertex, so the sum of gD[t] * s[t] is negative
  // exactly when the inequality gD * (x - down vertex) >= 0 is violated there.
  s[size_t(K)] = xs[p] - br->f;
  if (first != 0) {
    std::swap(R[0], R[size_t(first)]);
    swap_entries(0, first);
  }

  // Search over the objective vectors both bases keep optimal.
  for (int32_t r = 1; K > 1; ++r) {
    d[size_t(r)] = 1.0;
    for (int32_t c = r + 1; c < K; ++c) d[size_t(c)] = 0.0;
    for (int32_t i = r - 1; i >= 0; --i) {
      const double *Ri = &R[size_t(i) * size_t(K)];
      // Back substitution with d[r] fixed at 1. For r = 1 and row 0 starting (2, -4), d[0] = 4 / 2
      // = 2, and 2*2 - 4*1 = 0 as required.
      double v = -Ri[r];
      for (int32_t c = i + 1; c < r; ++c) v -= Ri[c] * d[size_t(c)];
      d[size_t(i)] = v / Ri[i];
    }
    // These sums make both measures cheap functions of the step t: the violation term is B1 + t*A1
    // and the squared norm is B2 + 2*t*Q + t*t*A2. The coefficient of p enters only the B terms
    // because d never moves it.
    double A1 = 0, A2 = 0, B1 = gD[size_t(K)] * s[size_t(K)], B2 = gD[size_t(K)] * gD[size_t(K)], Q = 0;
    for (int32_t t = 0; t <= r; ++t) {
      A1 += d[size_t(t)] * s[size_t(t)];
      A2 += d[size_t(t)] * d[size_t(t)];
    }
    for (int32_t t = 0; t < K; ++t) {
      B1 += gD[size_t(t)] * s[size_t(t)];
      B2 += gD[size_t(t)] * gD[size_t(t)];
      if (t <= r) Q += d[size_t(t)] * gD[size_t(t)];
    }
    // Up direction.
    std::fill(e.begin(), e.end(), 0.0);
    std::fill(y.begin(), y.end(), 0.0);
    // The same cost change is seen from the up basis: parts on up-basic columns go through the
    // transposed solve, parts on nonbasic ones enter e directly. Subtracting the column products
    // then leaves the change of each up reduced cost, including that of p at index M.
    for (int32_t t = 0; t <= r; ++t) {
      if (PD[size_t(t)] >= 0)
        y[size_t(PD[size_t(t)])] = d[size_t(t)];
      else
        e[size_t(-PD[size_t(t)] - 1)] = d[size_t(t)];
    }
    st = advance_btran(env, disjd, y.data());
    if (st != 0) return st;
    for (int32_t u = 0; u <= M; ++u) e[size_t(u)] -= column_dot(x, U[size_t(u)], y.data());
    detclock_charge(clock, uint64_t(K) * uint64_t(r) + uint64_t(M) * 4);
    const DisjRatio rd = mipdisj_ratio_test(r + 1, d.data(), Sd, D.data(), gD.data(), clock);
    const DisjRatio ru = mipdisj_ratio_test(M + 1, e.data(), Su, U.data(), gU.data(), clock);
    double lambda = 0.0;
    int32_t wblk = r;
    // A direction blocked at length 0 is not evaluated; its blocker is recorded and the step stays
    // 0. In wblk a value >= 0 is a position in the down list and a negative one is -(u + 1) for
    // the up list.
    if (rd.fwd < 1e-10) {
      wblk = rd.fwd_at;
    } else if (rd.bwd > -1e-10) {
      wblk = rd.bwd_at;
    } else if (ru.fwd < 1e-10) {
      wblk = -(ru.fwd_at + 1);
    } else if (ru.bwd > -1e-10) {
      wblk = -(ru.bwd_at + 1);
    } else {
      double tf = rd.fwd, tb = rd.bwd;
      int32_t wf = rd.fwd_at, wb = rd.bwd_at;
      if (ru.fwd < tf) {
        tf = ru.fwd;
        wf = -(ru.fwd_at + 1);
      }
      if (ru.bwd > tb) {
        tb = ru.bwd;
        wb = -(ru.bwd_at + 1);
      }
      bool stop = false;
      // Squared distance by which the node point is cut off after step t, or 0 when it is not cut
      // off or the step is 100 or longer. With B1 = -1, A1 = -1, B2 = 3, Q = 0, A2 = 1 and t = 1
      // the violation is -2, the squared norm 4 and the value 1.
      auto value = [&](double t) {
        const double v = B1 + t * A1;
        if (!(std::fabs(t) < 100) || v >= 0) return 0.0;
        const double den = B2 + 2 * t * Q + t * t * A2;
        if (std::fabs(den) < 1e-20) {
          stop = true;
          return 0.0;
        }
        return v * v / den;
      };
      const double vf = value(tf), vb = value(tb);
      if (stop) {
        *outcome = kDisjStop;
        return 0;
      }
      double chosen = vf;
      lambda = tf;
      wblk = wf;
      if (vb > vf) {
        chosen = vb;
        lambda = tb;
        wblk = wb;
      }
      // Neither end cuts the point off, so nothing moves and coordinate r is frozen instead, which
      // still uses up one dimension of the search.
      if (chosen == 0.0) {
        lambda = 0.0;
        wblk = r;
      }
    }
    if (lambda > 1e-10) {
      for (int32_t t = 0; t < K; ++t) gD[size_t(t)] += lambda * (t <= r ? d[size_t(t)] : 0.0);
      for (int32_t u = 0; u <= M; ++u) gU[size_t(u)] += lambda * e[size_t(u)];
    }
    // The last pass adds no row: R has room for K - 1 rows, and no direction would be left after
    // it.
    if (r == K - 1) break;
    // New row of R.
    double *Rr = &R[size_t(r) * size_t(K)];
    if (wblk == r) {
      mipdisj_set_unit_row(r, K, r, R.data());
    } else {
      WorkVec<double> &q = w.q;
      std::fill(q.begin(), q.end(), 0.0);
      if (wblk >= 0) {
        q[size_t(wblk)] = 1.0;
      } else {
        // An up entry depends on the whole direction, so its row is built from the basis solve of
        // its column: q * d then equals the entry's change e. If the column is also in the down
        // list, its own cost change adds a 1 at its current position, which must be searched for
        // because the swaps reorder D.
        const int32_t j = U[size_t(-wblk - 1)];
        std::fill(z.begin(), z.end(), 0.0);
        for (int64_t k = x->cbeg[size_t(j)]; k < x->cbeg[size_t(j) + 1]; ++k)
          z[size_t(x->crow[size_t(k)])] = -x->cval[size_t(k)];
        st = advance_ftran(env, disjd, z.data());
        if (st != 0) return st;
        if (Sd[j] != 1 && j != p) {
          int32_t at = -1;
          for (int32_t t = 0; t < K && at < 0; ++t)
            if (D[size_t(t)] == j) at = t;
          if (at < 0) {
            *outcome = kDisjStop;
            return 0;
          }
          q[size_t(at)] = 1.0;
        }
        for (int32_t t = 0; t < K; ++t)
          if (PD[size_t(t)] >= 0) q[size_t(t)] = z[size_t(PD[size_t(t)])];
      }
      WorkVec<double> &mu = w.mu;
      // Eliminates the first r columns of q with the earlier rows to keep R triangular. With row 0
      // = (2, 4, 0) and q = (1, 0, 0), mu[0] is 0.5 and the new row is (0, -2, 0).
      for (int32_t c = 0; c < r; ++c) {
        double v = q[size_t(c)];
        for (int32_t i = 0; i < c; ++i) v -= mu[size_t(i)] * R[size_t(i) * size_t(K) + size_t(c)];
        mu[size_t(c)] = v / R[size_t(c) * size_t(K) + size_t(c)];
      }
      for (int32_t c = 0; c < K; ++c) {
        if (c < r) {
          Rr[c] = 0.0;
          continue;
        }
        double v = q[size_t(c)];
        for (int32_t i = 0; i < r; ++i) v -= mu[size_t(i)] * R[size_t(i) * size_t(K) + size_t(c)];
        Rr[c] = v;
      }
      detclock_charge(clock, uint64_t(K) * uint64_t(r + 1));
      int32_t piv = -1;
      double best = 1e-10;
      for (int32_t c = r; c < K; ++c)
        if (std::fabs(Rr[c]) > best) {
          best = std::fabs(Rr[c]);
          piv = c;
        }
      // No usable pivot means the restriction already follows from the earlier rows. A unit row
      // takes its place so that the diagonal stays nonzero.
      if (piv < 0) {
        mipdisj_set_unit_row(r, K, r, R.data());
      } else if (piv != r) {
        for (int32_t i = 0; i <= r; ++i) std::swap(R[size_t(i) * size_t(K) + size_t(piv)], R[size_t(i) * size_t(K) + size_t(r)]);
        swap_entries(piv, r);
      }
    }
  }

  // Duals of the final vector in the up basis.
  std::fill(y.begin(), y.end(), 0.0);
  for (int32_t t = 0; t < K; ++t)
    if (PD[size_t(t)] >= 0) y[size_t(PD[size_t(t)])] = gD[size_t(t)];
  st = advance_btran(env, disjd, y.data());
  if (st != 0) return st;

  // Dual feasibility and consistency.
  auto viol = [](int32_t status, double g) { return status == 0 ? -g : status == 2 ? g : std::fabs(g); };
  double worst = 0.0;
  for (int32_t t = 0; t <= K; ++t) worst = std::max(worst, viol(Sd[D[size_t(t)]], gD[size_t(t)]));
  for (int32_t u = 0; u <= M; ++u) worst = std::max(worst, viol(Su[U[size_t(u)]], gU[size_t(u)]));
  if (worst > 1e-6) return 0;
  worst = 0.0;
  // The up costs were updated step by step; here they are recomputed from the final down costs and
  // compared, absolutely below 1 and relatively above. Too much drift gives up the cut. The entry
  // of p at index M is not compared.
  for (int32_t u = 0; u < M; ++u) {
    const int32_t j = U[size_t(u)];
    double h = -column_dot(x, j, y.data());
    if (Sd[j] != 1)
      for (int32_t t = 0; t < K; ++t)
        if (D[size_t(t)] == j) {
          h += gD[size_t(t)];
          break;
        }
    const double err = std::fabs(h) < 1 ? std::fabs(gU[size_t(u)] - h) : std::fabs(gU[size_t(u)] / h - 1);
    worst = std::max(worst, err);
  }
  detclock_charge(clock, uint64_t(M) * uint64_t(K + 4));
  if (worst > 1e-6) return 0;

  // Strengthening multipliers and the coefficients over all columns.
  const int32_t ns = x->ns;
  // Without column types no column counts as integer, and the strengthening below then changes
  // nothing.
  auto integer = [&](int32_t j) { return j < ns && br->ctype != nullptr && br->ctype[j] != 'C'; };
  // A mark of -1 leaves the column alone, 0 strengthens it from its down-branch reduced cost and 1
  // from its up-branch one; a holds that reduced cost. Down-list entries are marked first and take
  // precedence.
  w.mark.assign(size_t(ns), int8_t(-1));
  w.a.assign(size_t(ns), 0.0);
  w.alpha.assign(size_t(n), 0.0);
  WorkVec<int8_t> &mark = w.mark;
  WorkVec<double> &a = w.a, &alpha = w.alpha;
  for (int32_t t = 0; t < K; ++t) {
    const int32_t j = D[size_t(t)];
    if (integer(j)) {
      mark[size_t(j)] = 0;
      a[size_t(j)] = gD[size_t(t)];
    }
  }
  for (int32_t u = 0; u < M; ++u) {
    const int32_t j = U[size_t(u)];
    if (integer(j) && mark[size_t(j)] < 0) {
      mark[size_t(j)] = 1;
      a[size_t(j)] = gU[size_t(u)];
    }
  }
  for (int32_t t = 0; t <= K; ++t)
    if (std::fabs(gD[size_t(t)]) > 1e-10) alpha[size_t(D[size_t(t)])] = gD[size_t(t)];
  for (int32_t j = 0; j < n; ++j) {
    if (Sd[j] != Su[j] || Sd[j] == 1) continue;
    // For a column at the same bound in both branches, a coefficient c gives reduced cost c in the
    // down branch and c - wj in the up branch. At a lower bound both must be >= 0, so c = max(0,
    // wj): wj = 3 gives 3 and 0, wj = -2 gives 0 and 2. At an upper bound it is min(0, wj), and a
    // free column needs wj = 0.
    const double wj = column_dot(x, j, y.data());
    if (Sd[j] == 0 && wj > 1e-10) alpha[size_t(j)] = wj;
    if (Sd[j] == 2 && wj < -1e-10) alpha[size_t(j)] = wj;
    if (Sd[j] == 3 && std::fabs(wj) > 1e-10) {
      *outcome = kDisjStop;
      return 0;
    }
    if (integer(j) && std::fabs(wj) > 1e-10) {
      if (Sd[j] == 0) {
        mark[size_t(j)] = wj < 0 ? 1 : 0;
        a[size_t(j)] = std::fabs(wj);
      } else if (Sd[j] == 2) {
        if (wj < -1e-10) {
          mark[size_t(j)] = 0;
          a[size_t(j)] = wj;
        } else {
          mark[size_t(j)] = 1;
          a[size_t(j)] = -wj;
        }
      }
    }
  }
  detclock_charge(clock, uint64_t(x->cbeg[size_t(n)]) + uint64_t(n));

  // Right-hand side at the down vertex.
  double beta = alpha[size_t(p)] * br->f;
  for (int32_t j = 0; j < ns; ++j) {
    if (j == p || alpha[size_t(j)] == 0.0) continue;
    if (Sd[j] == 0) beta += alpha[size_t(j)] * x->lb[size_t(j)];
    if (Sd[j] == 2) beta += alpha[size_t(j)] * x->ub[size_t(j)];
  }
  // A cut that leans on slacks of cut rows must meet a stricter limit on small coefficients. The
  // test has to run before the slack entries of alpha are cleared.
  double tol = 1e-8;
  for (int32_t j = x->nm; j < n; ++j)
    if (alpha[size_t(j)] != 0.0) tol = 1e-4;
  // Slack columns replaced by their rows.
  for (int32_t j = ns; j < n; ++j) {
    const double aj = alpha[size_t(j)];
    const int32_t i = x->slack_row[size_t(j)];
    if (aj == 0.0 || i < 0) continue;
    // The slack equals its coefficient, +1 or -1, times (rhs - row), and that is substituted. For
    // x + y + s = 5 and aj = 2, nu is -2: x and y each get -2 and beta drops by 10.
    const double nu = -aj * x->slack_coef[size_t(j)];
    for (int64_t k = x->rbeg[size_t(i)]; k < x->rbeg[size_t(i) + 1]; ++k)
      alpha[size_t(x->rcol[size_t(k)])] += nu * x->rval[size_t(k)];
    alpha[size_t(j)] = 0.0;
    beta += nu * x->rhs[size_t(i)];
  }
  // Integer coefficients strengthened with the disjunction.
  const double omega = gD[size_t(K)] - gU[size_t(M)];
  // Omega is the divisor below, so a near-zero value skips the strengthening.
  if (ns > 0 && std::fabs(omega) > 1e-5) {
    const double dD = gD[size_t(K)], dU = gU[size_t(M)];
    for (int32_t j = 0; j < ns; ++j) {
      if (mark[size_t(j)] < 0) continue;
      const double aj = a[size_t(j)];
      double delta, bound;
      if (mark[size_t(j)] == 0) {
        // An integer multiple m of the disjunction may be shifted between the branches; the best m
        // is one of the two integers around aj / omega, and the better result gives delta. With dD
        // = -2, dU = 3 and aj = 4 at a lower bound, omega is -5 and mm is -1, so delta = max(0, 4
        // - 2) = 2.
        const double mm = std::floor(aj / omega);
        if (Sd[j] == 0) {
          delta = std::max((-1 - mm) * dU, aj - mm * dD);
          bound = x->lb[size_t(j)];
        } else {
          delta = std::min(-mm * dU, aj - (mm + 1) * dD);
          bound = x->ub[size_t(j)];
        }
      } else {
        const double mm = std::floor(aj / -omega);
        if (Su[j] == 0) {
          delta = std::max(-mm * dD, aj - (mm + 1) * dU);
          bound = x->lb[size_t(j)];
        } else {
          delta = std::min((-1 - mm) * dD, aj - mm * dU);
          bound = x->ub[size_t(j)];
        }
      }
      // A column without the finite bound the term refers to keeps its
      // coefficient.
      if (!std::isfinite(delta) || std::fabs(bound) >= 1e20) continue;
      alpha[size_t(j)] -= delta;
      // The change applies to the term in (x - bound), so beta moves along and the inequality is
      // unaltered where the column sits at that bound.
      beta -= bound * delta;
    }
  }

  // The row: -alpha x <= -beta over the structural columns, scaled.
  WorkVec<int32_t> &idx = w.idx;
  WorkVec<double> &val = w.val;
  idx.clear();
  val.clear();
  double A = 0.0;
  for (int32_t j = 0; j < ns; ++j)
    if (std::fabs(alpha[size_t(j)]) > 1e-10) A = std::max(A, std::fabs(alpha[size_t(j)]));
  if (ns == 0 || A < 1e-5) return 0;
  for (int32_t j = 0; j < ns; ++j) {
    if (std::fabs(alpha[size_t(j)]) <= 1e-10) continue;
    const double c = -alpha[size_t(j)] / A;
    if (std::fabs(c) <= 1e-10) continue;
    // One coefficient between 1e-10 and tol, relative to the largest, discards the whole cut and
    // not just the entry.
    if (std::fabs(c) < tol) return 0;
    idx.push_back(j);
    val.push_back(c);
  }
  detclock_charge(clock, uint64_t(ns) * 2);
  if (idx.empty()) return 0;
  const double rhs = -beta / A;
  double act = 0.0;
  for (size_t k = 0; k < idx.size(); ++k) act += val[k] * xs[idx[k]];
  // Strengthening and scaling have changed the row, so it must still be violated at the node point
  // by at least 1e-5.
  if (act - rhs < 1e-5) return 0;

  int dup = 0, rej = 0;
  int32_t pos = -1;
  const int32_t len = int32_t(idx.size());
  if (sink->pool != nullptr)
    st = mipcpool_addpoolcut(env, sink->pool, sink->slot, 7, sink->level, len, 'L', rhs, 1e75, idx.data(), val.data(),
                             &dup, &pos, &rej);
  else if (sink->list != nullptr)
    st = mipcpool_addcut(env, sink->list, 7, sink->level, len, 'L', rhs, 1e75, idx.data(), val.data(), &dup, &pos,
                         &rej);
  else
    return 0;
  if (st != 0) return st;
  *outcome = kDisjOffered;
  // A duplicate or rejected cut still reports kDisjOffered, but the totals move only for one that
  // was really added.
  if (!dup && !rej) {
    ++*count;
    *nz += len;
  }
  return 0;
}

}  // namespace

int mipdisj_derive_cut(ZLVENV *env, const DisjExtLp *ext, DisjBranches *br, ZLVLP *disjd, const DisjSink *sink,
                       int *outcome, int32_t *count, int64_t *nz) {
  *outcome = kDisjNoCut;
  if (ext == nullptr || br == nullptr || disjd == nullptr || sink == nullptr || br->p < 0 || br->p >= ext->n)
    return 1004;
  try {
    // The vectors live for this one call. Allocation failures outside the derivation's own try
    // block, such as growth of idx and val, arrive in the catch below and become the low-memory
    // outcome with return value 0.
    Work w(env->allocator);
    return derive(env, ext, br, disjd, sink, w, outcome, count, nz);
  } catch (const std::bad_alloc &) {
    br->sd[br->p] = 2;
    *outcome = kDisjLowMemory;
    return 0;
  }
}
