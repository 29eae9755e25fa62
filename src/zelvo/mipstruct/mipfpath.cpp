// Flow path cut separator: row and column states over the context's model
// rows, the path search along the node LP's flow and the cut of a path.
#include "zelvo/mipstruct/mipfpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Column states.
constexpr int32_t kColUsable = 0;
// Negative states are columns standing on the outflow stack or about to go there. The step that
// splits outflow columns relies on this sign and skips every state of zero or more.
constexpr int32_t kColInflow = 1;      // inflow column of a path row
constexpr int32_t kColOutflow = -1;    // outflow column of a path row
constexpr int32_t kColInternal = 2;    // outflow of one path row entering a later one
constexpr int32_t kColBackNew = -3;    // inflow of an earlier path row leaving the current one
constexpr int32_t kColBack = -2;       // the same, on the outflow stack
constexpr int32_t kColAtUpper = 3;     // outflow taken at its upper bound
constexpr int32_t kColInSet = 4;       // outflow kept in the cut
// Bounds within 1e-10 of each other. reset_row restores only states below this value, so fixed and
// unusable columns keep their prepared state from one path to the next.
constexpr int32_t kColFixed = 5;
constexpr int32_t kColUnusable = 10;
// Row states.
constexpr int32_t kRowUsable = 0;
constexpr int32_t kRowOnPath = 9;
constexpr int32_t kRowUnusable = 10;
// Held only while the next rows are collected, so that a row reached through two outflow columns
// is listed once.
constexpr int32_t kRowCandidate = 11;

// Also sizes path, Y, Z and resid in the block, so a larger value needs no other change there.
constexpr int32_t kMaxPath = 10;
constexpr int32_t kMinPath = 2;
constexpr double kEps = 1e-10;
// Used three ways: the score at which a path stops growing, the least estimated violation worth
// building a cut for, and the least violation per nonzero of the finished cut.
constexpr double kMinViolation = 0.1;

// The work arrays of the context, one block held in its spare slot 1.
struct FpathWork {
  int32_t ncols, nrows;
  int64_t nnz;
  // arc, arcpos and factor are parallel: column, path position where it entered or left, and
  // capacity multiplier. arcidx maps a column back to its inflow slot, or -1. mark is -1 between
  // uses; eval_node sets -2 briefly, and the cut builder stores a partner's entry position there.
  int32_t *colstate, *rowstate, *arcidx, *arc, *arcpos, *path, *cand, *lset, *mark, *colrow;
  int64_t *colbeg;
  // Y[k] is the supply of path rows 0 to k-1, summed forward during the search. Z[i] is the supply
  // of rows i to the end, summed backward once the outflow columns are split.
  double *factor, *colval, *Y, *Z, *resid;
  // Both stacks share arc and arcpos. They cannot meet, because a column holds at most one slot:
  // an inflow arc that turns into outflow gives up its slot before it is pushed at the top.
  int32_t nin, nout;  // inflow arcs from the bottom, outflow stack from the top
};

// Takes the next array from the block and moves p on, rounded up to 16 bytes so that each array
// starts aligned: 5 int32_t are 20 bytes and advance p by 32. The rounding must stay equal to that
// of aligned_bytes, which sizes the block.
template <class T>
T *carve(char *&p, int64_t count) {
  T *r = reinterpret_cast<T *>(p);
  p += ((count * int64_t(sizeof(T)) + 15) / 16) * 16;
  return r;
}

int64_t aligned_bytes(int64_t count, int64_t size) { return ((count * size + 15) / 16) * 16; }

// Row r's structural entries in the context: [begin, end) skipping the
// slack that closes an inequality.
inline void row_range(const SeparationContext *c, int32_t r, int64_t *b, int64_t *e) {
  *b = c->row_begin[r];
  *e = c->row_end[r];
  if (*e > *b && c->row_col[*e - 1] >= c->ncols) --*e;
}

// Makes the block and the prepared states (once per context).
int prepare(ZLVENV *env, SeparationContext *c, FpathWork **out) {
  const int32_t n = c->ncols;
  const int32_t m = std::min(c->model_rows, c->nrows);
  auto *w = static_cast<FpathWork *>(c->spare[1]);
  // Reuse counts on mipfpath_find_path having put back every row state, column state, arcidx and
  // mark it changed. The sizes are compared too, since the arrays are cut to them.
  if (w != nullptr && c->path_state != 0 && w->ncols == n && w->nrows == m) {
    *out = w;
    return 0;
  }
  if (w != nullptr) zlvsys_free(env->allocator, &c->spare[1]);
  int64_t nnz = 0;
  for (int32_t r = 0; r < m; ++r) {
    int64_t b, e;
    row_range(c, r, &b, &e);
    for (int64_t k = b; k < e; ++k)
      if (c->row_col[k] >= 0 && c->row_col[k] < n) ++nnz;
  }
  const int64_t ni = int64_t(n) + 1;
  // This sum must match the carve calls below term by term. The seven int32_t arrays of n+1 are
  // colstate, arcidx, arc, arcpos, lset, mark and the local count; a new array needs a term here
  // and a carve there.
  int64_t bytes = aligned_bytes(1, sizeof(FpathWork)) + 7 * aligned_bytes(ni, sizeof(int32_t)) +
                  aligned_bytes(m + 1, sizeof(int32_t)) * 2 + aligned_bytes(kMaxPath + 1, sizeof(int32_t)) +
                  aligned_bytes(nnz + 1, sizeof(int32_t)) + aligned_bytes(ni, sizeof(int64_t)) +
                  aligned_bytes(ni, sizeof(double)) + aligned_bytes(nnz + 1, sizeof(double)) +
                  3 * aligned_bytes(kMaxPath + 2, sizeof(double));
  char *p = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(bytes)));
  if (p == nullptr) return 1001;
  // The context's slot owns the block from here. The header is its first array, so freeing the
  // slot releases everything at once.
  c->spare[1] = p;
  w = carve<FpathWork>(p, 1);
  std::memset(w, 0, sizeof(FpathWork));
  w->ncols = n;
  w->nrows = m;
  w->nnz = nnz;
  w->colstate = carve<int32_t>(p, ni);
  w->arcidx = carve<int32_t>(p, ni);
  w->arc = carve<int32_t>(p, ni);
  w->arcpos = carve<int32_t>(p, ni);
  w->lset = carve<int32_t>(p, ni);
  w->mark = carve<int32_t>(p, ni);
  // Scratch for the column-wise copy alone, so it has no field in FpathWork.
  int32_t *count = carve<int32_t>(p, ni);
  w->rowstate = carve<int32_t>(p, m + 1);
  w->cand = carve<int32_t>(p, m + 1);
  w->path = carve<int32_t>(p, kMaxPath + 1);
  w->colrow = carve<int32_t>(p, nnz + 1);
  w->colbeg = carve<int64_t>(p, ni);
  w->factor = carve<double>(p, ni);
  w->colval = carve<double>(p, nnz + 1);
  w->Y = carve<double>(p, kMaxPath + 2);
  w->Z = carve<double>(p, kMaxPath + 2);
  w->resid = carve<double>(p, kMaxPath + 2);
  // Column-wise copy of the model rows' structural entries.
  std::fill(count, count + n, 0);
  for (int32_t r = 0; r < m; ++r) {
    int64_t b, e;
    row_range(c, r, &b, &e);
    for (int64_t k = b; k < e; ++k)
      if (c->row_col[k] >= 0 && c->row_col[k] < n) ++count[c->row_col[k]];
  }
  w->colbeg[0] = 0;
  // Prefix sums of the counts: 2, 0, 1 entries give starts 0, 2, 2, 3.
  for (int32_t j = 0; j < n; ++j) w->colbeg[j + 1] = w->colbeg[j] + count[j];
  // Cleared to serve a second time, now as the number of entries already placed in each column.
  for (int32_t j = 0; j < n; ++j) count[j] = 0;
  for (int32_t r = 0; r < m; ++r) {
    int64_t b, e;
    row_range(c, r, &b, &e);
    for (int64_t k = b; k < e; ++k) {
      const int32_t j = c->row_col[k];
      if (j < 0 || j >= n) continue;
      const int64_t q = w->colbeg[j] + count[j]++;
      w->colrow[q] = r;
      w->colval[q] = c->row_val[k];
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    const double lo = c->lb[j], up = c->ub[j];
    // Tested first, so a binary fixed at 1 counts as fixed and its rows stay usable, while a
    // binary still free makes the column, and with it every row it appears in, unusable.
    if (up - lo <= kEps)
      w->colstate[j] = kColFixed;
    else if ((c->ctype != nullptr && c->ctype[j] == 'B') || lo < -kEps)
      w->colstate[j] = kColUnusable;
    else
      w->colstate[j] = kColUsable;
    w->arcidx[j] = -1;
    w->mark[j] = -1;
  }
  for (int32_t r = 0; r < m; ++r) {
    const char s = c->row_sense[r];
    // Only 'L' and 'E' rows can be path rows. The scan below stops at the first entry that rules
    // the row out.
    int32_t state = (s == 'L' || s == 'E') ? kRowUsable : kRowUnusable;
    int64_t b, e;
    row_range(c, r, &b, &e);
    for (int64_t k = b; k < e && state == kRowUsable; ++k) {
      const int32_t j = c->row_col[k];
      if (j < 0 || j >= n) {
        state = kRowUnusable;
        break;
      }
      const double a = std::fabs(c->row_val[k]);
      // Comes before the coefficient test: a fixed column may have any coefficient because its
      // term just moves to the right-hand side. Every other column needs +1 or -1, within 1e-10.
      if (w->colstate[j] == kColFixed) continue;
      if (w->colstate[j] != kColUsable || a < 0.9999999999 || a > 1.0000000001) state = kRowUnusable;
    }
    w->rowstate[r] = state;
  }
  detclock_charge(detmt_env_clock(env), uint64_t(3 * nnz + 2 * int64_t(n) + m));
  // Set last, so the block is taken for reuse only after all states are filled in.
  c->path_state = 1;
  *out = w;
  return 0;
}

// Whether row R can extend a path of S rows with the current inflow arcs,
// and its score.
bool eval_node(const SeparationContext *c, FpathWork *w, const int32_t *partner, int32_t R, int32_t S,
               double *score, uint64_t *work) {
  const double *x = c->x;
  int64_t b, e;
  row_range(c, R, &b, &e);
  // r becomes the row's net supply, the right-hand side less the fixed columns' terms. It may be
  // negative here, whereas the search clamps the supply at zero when the row joins.
  double r = c->row_rhs[R];
  for (int64_t k = b; k < e; ++k)
    if (w->colstate[c->row_col[k]] == kColFixed) r -= x[c->row_col[k]] * c->row_val[k];
  // The row fits the path before any arc is marked.
  for (int64_t k = b; k < e; ++k) {
    const double a = c->row_val[k];
    const int32_t s = w->colstate[c->row_col[k]];
    // Refuses a column that would leave two path rows or enter two, and any column already
    // internal, turned back or unusable. So on the path a column has at most one entry of each
    // sign. Refusing before the scoring loop means no mark of -2 is left behind.
    if ((s == kColOutflow && a < -kEps) || (s == kColInflow && a > kEps) ||
        (s != kColFixed && s != kColOutflow && s != kColInflow && s != kColUsable)) {
      *work += uint64_t(k - b + 1);
      return false;
    }
  }
  // Cumulative supply of the path if R joined it.
  const double T = r + w->Y[S];
  double sc = 0.0;
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = c->row_col[k];
    const double a = c->row_val[k];
    const int32_t s = w->colstate[j];
    if (s == kColFixed) continue;
    if (s == kColOutflow) {
      sc += x[j];
    } else if (s == kColInflow) {
      // An inflow column of an earlier row that leaves the path through R. If its arc is still
      // live, the mark of -2 sends it to the dropping branch of the last loop, which also restores
      // the mark.
      sc -= x[j];
      const int32_t u = w->arcidx[j];
      if (u >= 0) {
        sc -= x[j] - (T - w->Y[w->arcpos[u]]) * w->factor[u];
        w->mark[j] = -2;
      }
    } else if (s == kColUsable) {
      if (a > kEps) {
        const int32_t y = partner != nullptr ? partner[j] : -1;
        // Excess of a new inflow arc over what R's supply absorbs, scaled by the partner's value:
        // x = 4, r = 3 and a partner at 0.5 give 4 - 1.5 = 2.5. Excesses of zero or less add
        // nothing.
        const double g = y >= 0 ? x[j] - r * x[y] : x[j] - r;
        if (g > kEps) sc += g;
      } else {
        sc -= x[j];
      }
    }
  }
  for (int32_t u = 0; u < w->nin; ++u) {
    const int32_t j = w->arc[u];
    const double f = w->factor[u];
    const double Yk = w->Y[w->arcpos[u]];
    // An arc with no excess left after R loses all it had before, x - f * (Y[S] - Yk); any other
    // loses f * r. With x = 5, f = 1, Yk = 0 and Y[S] = 2 the excess is 3: r = 1 costs 1, r = 4
    // costs the whole 3.
    if (w->mark[j] == -2 || x[j] - f * (T - Yk) <= kEps) {
      sc -= x[j] - f * (T - Yk - r);
      w->mark[j] = -1;
    } else {
      sc -= f * r;
    }
  }
  *work += uint64_t(2 * (e - b) + w->nin);
  *score = sc;
  // True says only that R fits; the score may still be zero or negative.
  return true;
}

// Puts the states of the path's rows and of their columns below the fixed
// state back to their prepared values.
void reset_row(const SeparationContext *c, FpathWork *w, int32_t r) {
  int64_t b, e;
  row_range(c, r, &b, &e);
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = c->row_col[k];
    // Every path row's columns pass through here, which also undoes the states set for outflow
    // columns after the search.
    if (w->colstate[j] < kColFixed) w->colstate[j] = kColUsable;
  }
  w->rowstate[r] = kRowUsable;
}

}  // namespace

// Grows a path greedily from row P and turns it into a cut of sense 'L'. Returns a status; finding
// no cut is status 0 with *len left at 0. idx and val serve as work space and may hold entries
// even then, so the caller must go by *len. Every state changed on the way is restored before a
// normal return, since the next start row uses the same block.
int mipfpath_find_path(ZLVENV *env, SeparationContext *c, int32_t P, const int32_t *partner, int32_t *len,
                       double *rhs_out, int32_t *idx, double *val) {
  if (len != nullptr) *len = 0;
  if (c == nullptr || c->x == nullptr || c->lb == nullptr || c->ub == nullptr || c->row_begin == nullptr)
    return 1004;
  FpathWork *w = nullptr;
  int st = prepare(env, c, &w);
  if (st != 0) return st;
  if (P < 0 || P >= w->nrows || w->rowstate[P] != kRowUsable) return 0;
  const int32_t n = w->ncols;
  const double *x = c->x;
  uint64_t work = 0;
  DetClock *clock = detmt_env_clock(env);
  w->nin = w->nout = 0;
  double acc = 0.0;
  // The start row only has to fit; its score may be negative and is the base to which later gains
  // are added.
  if (!eval_node(c, w, partner, P, 0, &acc, &work)) {
    detclock_charge(clock, work);
    return 0;
  }
  int32_t S = 0;
  int32_t Q = P;
  w->Y[0] = 0.0;
  for (;;) {
    // Q joins the path.
    w->rowstate[Q] = kRowOnPath;
    w->path[S] = Q;
    int64_t b, e;
    row_range(c, Q, &b, &e);
    double res = c->row_rhs[Q];
    for (int64_t k = b; k < e; ++k) {
      const int32_t j = c->row_col[k];
      const double a = c->row_val[k];
      int32_t &s = w->colstate[j];
      if (s == kColFixed) {
        res -= x[j] * a;
      } else if (s == kColOutflow) {
        // eval_node has made sure the entry is positive here, so the flow now runs between two
        // path rows and cancels. The column keeps its stack slot, but its state keeps it out of
        // the cut.
        s = kColInternal;
      } else if (s == kColInflow) {
        // The entry is negative here. The arc is only flagged now and pushed as outflow after the
        // compaction below, when its inflow slot is free again; pushing at once would let one
        // column hold two slots of the shared array.
        w->arcidx[j] = -1;
        s = kColBackNew;
      } else if (s == kColUsable && a > kEps) {
        s = kColInflow;
        const int32_t u = w->nin++;
        w->arcidx[j] = u;
        w->arc[u] = j;
        w->arcpos[u] = S;
        const int32_t y = partner != nullptr ? partner[j] : -1;
        // The arc's capacity scales with its partner's value at the node point; without a partner
        // the factor is 1.
        w->factor[u] = y >= 0 ? x[y] : 1.0;
      } else if (s == kColUsable) {
        s = kColOutflow;
        // Fills from the top: with n = 10 the first outflow column goes to slot 9, the next to 8.
        const int32_t q = n - 1 - w->nout++;
        w->arc[q] = j;
        w->arcpos[q] = S;
      }
    }
    // Supply of Q.
    const double sQ = std::max(0.0, res);
    w->resid[S] = res;
    w->Y[S + 1] = w->Y[S] + sQ;
    // Inflow arcs that can still carry more than the supply downstream.
    int32_t keep = 0;
    // Compacts in place; keep never passes u. A dropped arc need not be looked at again, because Y
    // never decreases. An arc with x = 2 and f = 0.5 that entered at row 0 survives a supply of 3
    // (needs 1.5) but not one of 5 (needs 2.5).
    for (int32_t u = 0; u < w->nin; ++u) {
      const int32_t j = w->arc[u];
      const int32_t k = w->arcpos[u];
      const double f = w->factor[u];
      bool ok;
      if (w->arcidx[j] < 0)
        ok = false;
      else if (k < S)
        ok = x[j] >= (w->Y[S + 1] - w->Y[k]) * f + kEps;
      else
        ok = x[j] > f * sQ + kEps;
      if (!ok) {
        w->arcidx[j] = -1;
        continue;
      }
      w->arc[keep] = j;
      w->arcpos[keep] = k;
      w->factor[keep] = f;
      w->arcidx[j] = keep++;
    }
    w->nin = keep;
    for (int64_t k = b; k < e; ++k) {
      const int32_t j = c->row_col[k];
      if (w->colstate[j] != kColBackNew) continue;
      w->colstate[j] = kColBack;
      const int32_t q = n - 1 - w->nout++;
      w->arc[q] = j;
      w->arcpos[q] = S;
    }
    work += uint64_t(3 * (e - b) + w->nin);
    // The path stops once long enough or scored enough.
    ++S;
    // S already counts Q, so a start row scoring above the limit alone leaves with S = 1 and ends
    // in the short-path exit below.
    if (acc > kMinViolation || S == kMaxPath) break;
    // Candidate next rows through the outflow of Q.
    int32_t ncand = 0;
    for (int32_t q = n - w->nout; q < n; ++q) {
      // Only the columns that left Q itself lead on. Columns turned back are skipped by their
      // state, as are those carrying almost no flow.
      if (w->arcpos[q] != S - 1) continue;
      const int32_t z = w->arc[q];
      if (w->colstate[z] != kColOutflow || x[z] <= 1e-5) continue;
      for (int64_t t = w->colbeg[z]; t < w->colbeg[z + 1]; ++t) {
        const int32_t r = w->colrow[t];
        // A positive entry means that the column enters row r.
        if (w->colval[t] <= kEps || w->rowstate[r] != kRowUsable) continue;
        w->rowstate[r] = kRowCandidate;
        w->cand[ncand++] = r;
      }
      work += uint64_t(w->colbeg[z + 1] - w->colbeg[z]);
    }
    if (ncand == 0) break;
    // The best-scoring candidate.
    int32_t best = -1;
    // Starting at zero means a row must strictly improve the score to extend the path; among equal
    // scores the first one found stays.
    double best_score = 0.0;
    for (int32_t t = 0; t < ncand; ++t) {
      const int32_t r = w->cand[t];
      // Back to usable before the evaluation, so no candidate state survives the loop, whichever
      // row wins.
      w->rowstate[r] = kRowUsable;
      double sc = 0.0;
      if (eval_node(c, w, partner, r, S, &sc, &work) && sc > best_score) {
        best_score = sc;
        best = r;
      }
    }
    if (best < 0) break;
    acc += best_score;
    Q = best;
  }
  // Arcs dropped earlier already have -1; this clears the live ones for the next call.
  for (int32_t u = 0; u < w->nin; ++u) w->arcidx[w->arc[u]] = -1;
  if (S < kMinPath) {
    for (int32_t i = 0; i < S; ++i) reset_row(c, w, w->path[i]);
    detclock_charge(clock, work);
    return 0;
  }
  // Outflow columns: at the upper bound when that covers the flow the
  // inflow arcs up to their position can send, else in the cut.
  double total = 0.0;
  int32_t nl = 0;
  for (int32_t i = 0; i < S; ++i) {
    // U sums the factors of the live arcs that entered at or before row i. With U = 0.3 and an
    // upper bound of 10, a column at x = 4 exceeds 3 and is taken at its bound; at x = 2 it stays
    // in the cut.
    double U = 0.0;
    for (int32_t u = 0; u < w->nin; ++u)
      if (w->arcpos[u] <= i) U += w->factor[u];
    for (int32_t q = n - w->nout; q < n; ++q) {
      if (w->arcpos[q] != i) continue;
      const int32_t j = w->arc[q];
      if (w->colstate[j] >= 0) continue;
      if (c->ub[j] < 1e20 && x[j] > c->ub[j] * U) {
        w->colstate[j] = kColAtUpper;
      } else {
        w->colstate[j] = kColInSet;
        w->lset[nl++] = j;
        // total estimates the violation: the flow left in the set counts against it, the arcs'
        // excesses are added further down.
        total -= x[j];
      }
    }
    work += uint64_t(w->nin + w->nout);
  }
  // Supplies from the end of the path, over the bounds.
  w->Z[S] = 0.0;
  for (int32_t i = S - 1; i >= 0; --i) {
    const int32_t r = w->path[i];
    int64_t b, e;
    row_range(c, r, &b, &e);
    double res = c->row_rhs[r];
    for (int64_t k = b; k < e; ++k) {
      const int32_t j = c->row_col[k];
      const double a = c->row_val[k];
      // A column taken at its bound leaves with -1 and so raises the supply: a right-hand side of
      // 2 and a bound of 10 give 12.
      if (w->colstate[j] == kColFixed || (w->colstate[j] == kColAtUpper && a < -kEps)) res -= c->ub[j] * a;
    }
    w->Z[i] = w->Z[i + 1] + std::max(0.0, res);
    // Safe only after the row's states have been read. Earlier rows lose nothing by it, since a
    // column at its upper bound has its negative entry in one path row.
    reset_row(c, w, r);
    work += uint64_t(2 * (e - b));
  }
  // Inflow arcs that carry more than their downstream supply allows.
  int32_t L = 0;
  double rhs = 0.0;
  int32_t nset = 0;
  for (int32_t u = 0; u < w->nin; ++u) {
    const int32_t j = w->arc[u];
    const double cap = w->Z[w->arcpos[u]];
    // Uses Z, the supply from the arc's entry row to the path's end, in place of the search's Y,
    // so an arc that survived the search can still fall out here. For x = 3, a partner at 0.5 and
    // a capacity of 4, d is 1.
    const double d = x[j] - cap * w->factor[u];
    if (d <= kEps) continue;
    w->arc[nset] = j;
    w->factor[nset] = cap;  // the arc's capacity from here on
    ++nset;
    total += d;
  }
  if (total < kMinViolation) {
    detclock_charge(clock, work);
    return 0;
  }
  // The cut: +1 on each arc, minus the largest capacity on a shared
  // partner, the capacity of an arc without partner on the right-hand
  // side and -1 on each outflow of the set.
  for (int32_t u = 0; u < nset; ++u) {
    const int32_t j = w->arc[u];
    const double cap = w->factor[u];
    idx[L] = j;
    val[L++] = 1.0;
    const int32_t y = partner != nullptr ? partner[j] : -1;
    if (y < 0) {
      rhs += cap;
      continue;
    }
    // Position of the partner's entry in the cut, or -1 while it has none. Two arcs sharing y with
    // capacities 4 and 6 give it the coefficient -6, not -10.
    const int32_t at = w->mark[y];
    if (at >= 0) {
      val[at] = std::min(val[at], -cap);
    } else if (cap > kEps) {
      w->mark[y] = L;
      idx[L] = y;
      val[L++] = -cap;
    }
  }
  // Only partner entries carry a mark. They must return to -1, or the next cut would take them for
  // entries of its own.
  for (int32_t t = 0; t < L; ++t)
    if (w->mark[idx[t]] >= 0) w->mark[idx[t]] = -1;
  for (int32_t t = 0; t < nl; ++t) {
    idx[L] = w->lset[t];
    val[L++] = -1.0;
  }
  // Only a clearly violated cut is returned.
  double act = 0.0;
  // Recomputed from the final coefficients, since total charged a shared partner once for each of
  // its arcs.
  for (int32_t t = 0; t < L; ++t) act += val[t] * x[idx[t]];
  const double viol = act - rhs;
  work += uint64_t(3 * L);
  detclock_charge(clock, work);
  // The required violation grows with the length: a cut of 6 entries needs more than 0.6.
  if (viol > kMinViolation && viol > kMinViolation * L) {
    *len = L;
    *rhs_out = rhs;
  }
  return 0;
}

// Tries each model row in turn as the start of a path and passes every cut found to the pool. The
// totals returned cover the cuts the pool took as new, not duplicates or rejected ones.
int mipfpath_separate(ZLVENV *env, ZLVLP *, ZLVLP *, MipData *, MipSearchState *state, SeparationContext *ctx,
                      int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot, int32_t *cuts_out,
                      int64_t *nz_out) {
  if (cuts_out != nullptr) *cuts_out = 0;
  if (nz_out != nullptr) *nz_out = 0;
  if (ctx == nullptr) return 1004;
  const auto *impl =
      state != nullptr ? static_cast<const ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data) : nullptr;
  if (impl == nullptr || impl->vub_binary == nullptr || ctx->ub == nullptr || ctx->row_begin == nullptr) return 0;
  if (cut_limit < 1 || nz_budget < 1 || ctx->model_rows <= 0 || pool == nullptr) return 0;
  const int32_t n = ctx->ncols;
  Allocator *a = env->allocator;
  auto *partner = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n + 1) * sizeof(int32_t)));
  auto *idx = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n + 1) * sizeof(int32_t)));
  auto *val = static_cast<double *>(zlvsys_malloc(a, size_t(n + 1) * sizeof(double)));
  int st = 0;
  // A failed allocation skips the fill and the loop through st, yet still reaches the common
  // release and the outputs at the end.
  if (partner == nullptr || idx == nullptr || val == nullptr) st = 1001;
  if (st == 0) {
    if (ctx->vub_partner != nullptr)
      std::memcpy(partner, ctx->vub_partner, size_t(n) * sizeof(int32_t));
    else
      std::fill(partner, partner + n, -1);
  }
  int32_t added = 0;
  int64_t nz = 0;
  const int32_t m = std::min(ctx->model_rows, ctx->nrows);
  // Both budgets are tested before a start row, so the last cut may exceed the nonzero budget:
  // with 95 of 100 used, a cut of 12 entries still goes in and gives 107. A failing status ends
  // the loop by the same condition.
  for (int32_t r = 0; st == 0 && r < m && added < cut_limit && nz < nz_budget; ++r) {
    int32_t len = 0;
    double rhs = 0.0;
    st = mipfpath_find_path(env, ctx, r, partner, &len, &rhs, idx, val);
    if (st != 0 || len <= 0) continue;
    int dup = 0, rejected = 0;
    int32_t pos = -1;
    st = mipcpool_addpoolcut(env, pool, slot, 6, 1, len, 'L', rhs, 1e75, idx, val, &dup, &pos, &rejected);
    if (st == 0 && !dup && !rejected && pos >= 0) {
      ++added;
      nz += len;
    }
  }
  zlvsys_free(a, &partner);
  zlvsys_free(a, &idx);
  zlvsys_free(a, &val);
  if (cuts_out != nullptr) *cuts_out = added;
  if (nz_out != nullptr) *nz_out = nz;
  return st;
}

// Runs one round on a separation context loaded for the node. The limits and the variable bound
// table are checked first, so a round that could add nothing ends before any context is asked for.
int mipfpath_separate_round(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair,
                            void *sepctx, int32_t slot, int at_root, int32_t each_limit, int32_t *cut_budget,
                            int64_t *nz_budget) {
  if (node == nullptr || state == nullptr || pair == nullptr || cut_budget == nullptr || nz_budget == nullptr)
    return 0;
  const int32_t limit = std::min(*cut_budget, each_limit);
  if (limit < 1 || *nz_budget < 1) return 0;
  const auto *impl = static_cast<const ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data);
  if (impl == nullptr || impl->vub_binary == nullptr) return 0;
  // Copied by value, so the limit used inside the callback does not depend on the caller's
  // counter, which is handed on by pointer.
  const int64_t nz_limit = *nz_budget;
  return mipcck_with_context(env, lp, node, state, sepctx, at_root ? 1 : 0, cut_budget, nz_budget,
                             [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                               // The separator reads the point, the bounds and the rows from the
                               // context, so it runs only when loading succeeded; otherwise the
                               // loading status is returned.
                               int st = mipcck_load_context(env, ctx, lp, node, state, pair->worker, 0);
                               if (st == 0)
                                 st = mipfpath_separate(env, lp, node, pair, state, ctx, limit, nz_limit,
                                                        state->cutpool1, slot, added, nz);
                               return st;
                             });
}
