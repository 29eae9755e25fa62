// Sub-MIP aggregation cover separator.
#include "zelvo/presolve/precoeff_link.h"
#include "zelvo/mipstruct/mipcsgcs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Bounds at or beyond this value count as infinite; build gives such a side of a column no bound
// weight.
constexpr double kInf = 1e20;
// Auxiliary MIP solves of the latest mipcsgcs_separate_list call on this thread. Being
// thread_local, it can be bumped inside separate without synchronisation and is added to
// g_all_runs only at the end of the call.
thread_local int32_t g_runs = 0;
std::atomic<int64_t> g_calls{0}, g_all_runs{0}, g_cuts{0}, g_nanos{0};

using std::size_t;

inline size_t sz(int64_t v) { return static_cast<size_t>(v); }

// Structural entries of context row r: [row_begin, end) with the slack
// entry, kept last, left out.
int64_t structural_end(const SeparationContext *ctx, int32_t r) {
  int64_t e = ctx->row_end[r];
  // With ncols = 5 and a row holding columns 0, 3, 7, the end moves back by one and 7 is left out.
  // This relies on the slack being the last entry of its row.
  if (e > ctx->row_begin[r] && ctx->row_col[e - 1] >= ctx->ncols) --e;
  return e;
}

// Within 1e-5 of 0 or 1 the binary is treated as a constant: 0.999995 is settled, 0.9999 is not.
// Columns of other types stay open whatever their value.
bool settled_binary(const SeparationContext *ctx, int32_t j) {
  return ctx->ctype[j] == 'B' && (ctx->x[j] < 1e-5 || ctx->x[j] > 0.99999);
}

// Column blocks of the auxiliary MIP.
struct Layout {
  // With m = 2 and n = 3 the blocks start at u 0, p 2, q 5, z 8, w 11, s 14, t 17, and total() is
  // 20. The u block must stay first, since separate reads the row multipliers back as positions 0
  // to m - 1.
  int32_t m, n;
  int32_t u(int32_t r) const { return r; }
  // p and q weigh a column's lower and upper bound, z and w weigh fixing a binary at 0 and at 1,
  // and the binaries s and t switch z and w on.
  int32_t p(int32_t j) const { return m + j; }
  int32_t q(int32_t j) const { return m + n + j; }
  int32_t z(int32_t j) const { return m + 2 * n + j; }
  int32_t w(int32_t j) const { return m + 3 * n + j; }
  int32_t s(int32_t j) const { return m + 4 * n + j; }
  int32_t t(int32_t j) const { return m + 5 * n + j; }
  int32_t total() const { return m + 6 * n; }
};

// Rows in compressed form. Each row needs start(), its add() calls and then finish(), one row at a
// time; beg gets no closing entry, so the last row ends at ind.size().
struct RowBuf {
  std::vector<int64_t> beg;
  std::vector<int32_t> ind;
  std::vector<double> val;
  std::vector<double> rhs;
  std::vector<char> sense;
  void start() { beg.push_back(int64_t(ind.size())); }
  void add(int32_t c, double v) {
    ind.push_back(c);
    val.push_back(v);
  }
  void finish(char s, double b) {
    sense.push_back(s);
    rhs.push_back(b);
  }
};

// Builds a MIP that looks for a small set of 0/1 fixings which a combination of rows proves
// infeasible. For 3x1 + 3x2 <= 4 at the point (2/3, 2/3), t = 1 for both gives w = 3u each, and
// the normalisation -4u + 3u + 3u = 1 yields u = 0.5. So x1 and x2 cannot both be 1, at cost 1/3 +
// 1/3 = 0.67; a cost below 1 means the point violates that cover. On status 0 *out may still be
// null, when no open binary exists.
int build(ZLVENV *env, ZLVENV *child, ZLVLP **out, const SeparationContext *ctx, double tau) {
  *out = nullptr;
  const int32_t n = ctx->ncols, m = ctx->model_rows;
  const double *x = ctx->x, *lb = ctx->lb, *ub = ctx->ub;
  const Layout L{m, n};
  DetClock *clock = detmt_env_clock(env);
  std::vector<uint8_t> open(sz(n)), used(sz(m), 0), has_used(sz(n), 0);
  std::vector<int32_t> open_count(sz(m), 0);
  std::vector<double> bp(sz(m));
  int64_t work = 0;
  for (int32_t j = 0; j < n; ++j) open[sz(j)] = !settled_binary(ctx, j);
  for (int32_t r = 0; r < m; ++r) {
    // b becomes the right-hand side left after the settled binaries are put in: 3x1 + 2x2 <= 4
    // with x1 settled at 1 leaves 1. Those settled at 0 change nothing.
    double b = ctx->row_rhs[r];
    const int64_t e = structural_end(ctx, r);
    for (int64_t k = ctx->row_begin[r]; k < e; ++k) {
      const int32_t j = ctx->row_col[k];
      if (open[sz(j)])
        ++open_count[sz(r)];
      else if (x[j] > 0.5)
        b -= ctx->row_val[k];
    }
    work += e - ctx->row_begin[r];
    bp[sz(r)] = b;
    // x[n + r] is the row's slack value, so a small tau keeps only nearly tight rows, while 1e75
    // lets practically every row with an open column in.
    used[sz(r)] = open_count[sz(r)] > 0 && x[n + r] <= tau;
    if (used[sz(r)])
      for (int64_t k = ctx->row_begin[r]; k < e; ++k) has_used[sz(ctx->row_col[k])] = 1;
  }

  const int32_t N = L.total();
  std::vector<double> obj(sz(N), 0.0), clb(sz(N), 0.0), cub(sz(N), kInf);
  std::vector<char> ctype(sz(N), 'C');
  // Inequality multipliers stay nonnegative and equality multipliers are free in sign. Rows not
  // used keep their column, fixed at 0, so the Layout positions hold for every row.
  for (int32_t r = 0; r < m; ++r) {
    if (!used[sz(r)])
      cub[sz(L.u(r))] = 0.0;
    else if (ctx->row_sense[r] == 'E')
      clb[sz(L.u(r))] = -kInf;
  }
  // The fixing columns start closed for every j; the next loop opens them for open binaries alone.
  for (int32_t j = 0; j < n; ++j) {
    cub[sz(L.z(j))] = cub[sz(L.w(j))] = cub[sz(L.s(j))] = cub[sz(L.t(j))] = 0.0;
    ctype[sz(L.s(j))] = ctype[sz(L.t(j))] = 'B';
  }
  RowBuf R;
  bool any = false;
  for (int32_t j = 0; j < n; ++j) {
    if (!open[sz(j)] || ctx->ctype[j] != 'B') continue;
    // A binary may be fixed only at the side it is nearer to, which keeps the cost of each fixing
    // at about 0.5 or less. At 0.5 both sides are open.
    const bool zs = x[j] <= 0.5000000001, wt = x[j] >= 0.4999999999;
    if (zs) {
      cub[sz(L.z(j))] = kInf;
      cub[sz(L.s(j))] = 1.0;
      // The cost is the left side of the cover at the point: x_j for a fixing at 0, and 1 - x_j
      // for a fixing at 1 further down.
      if (x[j] > 1e-5) obj[sz(L.s(j))] = x[j];
      R.start();
      R.add(L.z(j), 1.0);
      // z_j <= 1000 s_j: weight on the fixing is possible only once its cost has been paid through
      // s_j. The row for w_j and t_j works the same way.
      R.add(L.s(j), -1000.0);
      R.finish('L', 0.0);
    }
    if (wt) {
      cub[sz(L.w(j))] = kInf;
      cub[sz(L.t(j))] = 1.0;
      if (1.0 - x[j] > 1e-5) obj[sz(L.t(j))] = 1.0 - x[j];
      R.start();
      R.add(L.w(j), 1.0);
      R.add(L.t(j), -1000.0);
      R.finish('L', 0.0);
    }
    if (zs && wt) {
      // A binary near 0.5 has both switches; it may not be fixed at 0 and at 1 together.
      R.start();
      R.add(L.s(j), 1.0);
      R.add(L.t(j), 1.0);
      R.finish('L', 1.0);
    }
    any = any || zs || wt;
  }
  if (!any) return 0;

  // Column rows: p_j - q_j - z_j + w_j equals j's coefficient in the
  // combination (rows of sense "L" with +u_r, the others with -u_r).
  std::vector<std::vector<std::pair<int32_t, double>>> colent(sz(n));
  for (int32_t r = 0; r < m; ++r) {
    if (!used[sz(r)]) continue;
    const int64_t e = structural_end(ctx, r);
    for (int64_t k = ctx->row_begin[r]; k < e; ++k) {
      const int32_t j = ctx->row_col[k];
      if (open[sz(j)]) colent[sz(j)].push_back({r, ctx->row_val[k]});
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    const bool bin = ctx->ctype[j] == 'B';
    // A column found in no used row has coefficient 0 in any combination, so its weights are
    // closed and it needs no row.
    if (!open[sz(j)] || colent[sz(j)].empty()) {
      cub[sz(L.p(j))] = cub[sz(L.q(j))] = 0.0;
      if (bin) cub[sz(L.z(j))] = cub[sz(L.w(j))] = cub[sz(L.s(j))] = cub[sz(L.t(j))] = 0.0;
      continue;
    }
    R.start();
    // The signs turn the equation around: for an "L" row -a u moves to the other side as +a u. The
    // normalisation row below must use the same signs for the right-hand sides.
    for (const auto &[r, a] : colent[sz(j)]) R.add(L.u(r), ctx->row_sense[r] == 'L' ? -a : a);
    // An infinite bound cannot support a least value, so its weight is left out of the row and
    // fixed at 0.
    if (lb[j] > -kInf)
      R.add(L.p(j), 1.0);
    else
      cub[sz(L.p(j))] = 0.0;
    if (ub[j] < kInf)
      R.add(L.q(j), -1.0);
    else
      cub[sz(L.q(j))] = 0.0;
    if (bin) {
      R.add(L.z(j), -1.0);
      R.add(L.w(j), 1.0);
    }
    R.finish('E', 0.0);
    work += int64_t(colent[sz(j)].size());
  }

  // Normalisation: the least value of the combination over the box, with
  // the set binaries, exceeds its right-hand side by 1.
  R.start();
  for (int32_t r = 0; r < m; ++r)
    if (used[sz(r)] && std::fabs(bp[sz(r)]) > 1e-10) R.add(L.u(r), ctx->row_sense[r] == 'L' ? -bp[sz(r)] : bp[sz(r)]);
  // For an open 0/1 column this adds -q + w and no p term, as a lower bound of 0 contributes
  // nothing. z has no term either, because a binary fixed at 0 contributes 0.
  for (int32_t j = 0; j < n; ++j) {
    if (!open[sz(j)]) continue;
    if (std::fabs(lb[j]) > 1e-10 && lb[j] > -kInf) R.add(L.p(j), lb[j]);
    if (std::fabs(ub[j]) > 1e-10 && ub[j] < kInf) R.add(L.q(j), -ub[j]);
    if (ctx->ctype[j] == 'B') R.add(L.w(j), 1.0);
  }

  // Singleton rows: a row with one open column bounds that column itself;
  // a bound weight it makes redundant, or a row that adds nothing to the
  // column's own bound, is dropped.
  for (int32_t j = 0; j < n; ++j) {
    if (!open[sz(j)]) continue;
    double lo = -kInf * 10, hi = kInf * 10;
    for (const auto &[r, a0] : colent[sz(j)]) {
      if (open_count[sz(r)] != 1) continue;
      const char sn = ctx->row_sense[r];
      // A "G" row is negated, so both inequality senses are handled as a x <= b.
      const double a = sn == 'G' ? -a0 : a0, b = sn == 'G' ? -bp[sz(r)] : bp[sz(r)];
      if (std::fabs(a) <= 1e-10) continue;
      const double v = b / a;
      if (sn == 'E') {
        lo = std::max(lo, v);
        hi = std::min(hi, v);
        continue;
      }
      if (a > 0) {
        hi = std::min(hi, v);
        // With 2x <= 6 and upper bound 3, v = 3 says no more than the bound, so the row's
        // multiplier is fixed at 0. With 2x <= 4, v = 2 is tighter, the row stays, and the weight
        // q of the bound is closed after the loop instead.
        if (v > ub[j] - 1e-9) cub[sz(L.u(r))] = clb[sz(L.u(r))] = 0.0;
      } else {
        lo = std::max(lo, v);
        if (v < lb[j] + 1e-9) cub[sz(L.u(r))] = clb[sz(L.u(r))] = 0.0;
      }
    }
    // Only a row that was kept can make lo or hi tighter than the bound, so a row and the bound it
    // replaces are not both dropped.
    if (lo > lb[j] + 1e-9) cub[sz(L.p(j))] = 0.0;
    if (hi < ub[j] - 1e-9) cub[sz(L.q(j))] = 0.0;
  }
  // Closes the normalisation row opened before the singleton loop, which changes only column
  // bounds and adds no entries.
  R.finish('E', 1.0);
  detclock_charge(clock, uint64_t(work) + uint64_t(N) + uint64_t(R.ind.size()));

  int st = 0;
  // All vectors are filled before the problem exists, so a std::bad_alloc from them cannot leave
  // it behind.
  ZLVLP *sub = load_createprob(child, &st, "");
  if (sub == nullptr) return st != 0 ? st : 1001;
  st = uchange_newcols(child, sub, N, obj.data(), clb.data(), cub.data(), ctype.data(), nullptr);
  if (st == 0)
    st = uchange_addrows(child, sub, 0, int32_t(R.rhs.size()), int64_t(R.ind.size()), R.rhs.data(), R.sense.data(),
                         R.beg.data(), R.ind.data(), R.val.data(), nullptr, nullptr);
  if (st != 0) {
    // *out is still null here, so the caller has nothing to free after an error.
    load_freeprob(child, &sub);
    return st;
  }
  *out = sub;
  return 0;
}

// Binaries fixed at 0 (s0) and at 1 (s1) in one solution of the auxiliary MIP.
struct Record {
  std::vector<int32_t> s0, s1;
};

// Runs in two stages: the auxiliary MIP is solved repeatedly to collect fixing sets, then each set
// is solved again as an LP for multipliers, and the aggregated row goes to mipcck_separate_base.
// Expects a loaded context.
int separate(ZLVENV *env, ZLVLP *model, MipSearchState *state, SeparationContext *ctx, int32_t cut_limit,
             int64_t nz_budget, CutList *target, int32_t *count, int64_t *nz) {
  const int32_t n = ctx->ncols, m = ctx->model_rows;
  const bool aggressive = (state != nullptr ? state->cuts.covers : zlvparams_int_or(env, ZLV_PARAM_COVERS, 0)) >= 2 ||
                          zlvparams_int_or(env, 2135, 0) >= 2;
  // Halving keeps the pass to models that shrink enough: with m = 300 the row limit is 150 in both
  // modes, with m = 5000 it is 200, or 800 when aggressive.
  const int32_t row_lim = std::min(m / 2, aggressive ? 800 : 200), col_lim = std::min(n / 2, aggressive ? 400 : 200);
  int32_t rows = 0, cols = 0;
  double tau = 1e75;
  int st = mipcsgcs_count_submip(env, model, state, ctx, &rows, &cols, tau);
  if (st != 0) return st;
  if (rows > row_lim || cols > col_lim) {
    if (!aggressive) return 0;
    // Second try with nearly tight rows only. build gets the same tau, so it selects rows by the
    // threshold that was counted.
    tau = 1e-6;
    if ((st = mipcsgcs_count_submip(env, model, state, ctx, &rows, &cols, tau)) != 0) return st;
    if (rows > row_lim || cols > col_lim) return 0;
  }
  ZLVENV *child = nullptr;
  if (mip_childenv_open(env, 0, &child) != 0) return 0;
  ZLVLP *sub = nullptr;
  CutRow *row = nullptr;
  // Releases the work row, then the problem, then the environment that owns the problem. Every
  // status but 1001 becomes 0, so a failed solve costs this separator's cuts and does not stop the
  // caller.
  auto finish = [&](int s) {
    mipcck_free_slot(env, &row);
    if (sub != nullptr) load_freeprob(child, &sub);
    mip_childenv_close(env, &child);
    return s == 1001 ? 1001 : 0;
  };
  st = zlvparams_set_long(child, ZLV_PARAM_CUTPASS, -1);
  if (st == 0) st = zlvparams_set_int(child, ZLV_PARAM_PROBE, -1);
  if (st == 0) st = zlvparams_set_int(child, ZLV_PARAM_REPEATPRESOLVE, 0);
  if (st == 0) st = zlvparams_set_int(child, 2132, -1);
  if (st == 0) st = zlvparams_set_int(child, ZLV_PARAM_THREADS, 1);
  if (st == 0 && zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0)
    st = zlvparams_set_int(child, ZLV_PARAM_DATACHECK, 1);
  if (st == 0) st = zlvparams_set_dbl(child, ZLV_PARAM_EPRHS, 1e-9);
  // The links have factor 1000, so integrality must be strict: an s of 1e-5 accepted as 0 would
  // still allow z = 0.01 at almost no cost.
  if (st == 0) st = zlvparams_set_dbl(child, ZLV_PARAM_EPINT, 0.0);
  if (st != 0) return finish(st);
  // A null problem with status 0 means there was no binary to fix, and the call ends without cuts.
  if ((st = build(env, child, &sub, ctx, tau)) != 0 || sub == nullptr) return finish(st);
  const int64_t N = zlvparams_long_or(env, ZLV_PARAM_SUBMIPNODELIMIT, 500);
  // Each solve stops at its first new solution, so the loop below can record intermediate fixing
  // sets and not just the last one.
  st = zlvparams_set_long(child, ZLV_PARAM_INTSOLLIM, 1);
  if (st == 0) st = zlvparams_set_long(child, ZLV_PARAM_NODELIM, N);
  // With N = 500, m = 300 and n = 400 the limit is (500 + 150) * 10 + 200 * 2 = 6900.
  if (st == 0)
    st =
        zlvparams_set_long(child, ZLV_PARAM_ITLIM, (N + std::min(m / 2, 200)) * 10 + int64_t(std::min(n / 2, 200)) * 2);
  // Matches the start value of best: a cost of 0.9 or more would violate the cover by at most 0.1.
  if (st == 0) st = zlvparams_set_dbl(child, ZLV_PARAM_CUTUP, 0.9);
  if (st != 0) return finish(st);
  precoeff_link->mipheur7_subparams(child);
  // The pool capacity -1 lies below the parameter's range.
  if ((st = precoeff_link->mipheur7_setraw(child, ZLV_PARAM_SOLNPOOLCAPACITY, -1)) != 0) return finish(st);

  const Layout L{m, n};
  const int32_t NC = L.total();
  std::vector<Record> records;
  std::vector<double> sol(sz(NC));
  double best = 0.9;
  DetClock *clock = detmt_env_clock(env);
  for (int32_t k = 0;; ++k) {
    ++g_runs;
    st = stubs_run_mipopt(child, sub, nullptr);
    // The sign is dropped first so that -1001 also reaches finish as 1001 and is passed on.
    if (st != 0) return finish(st < 0 ? -st : st);
    const int stat = sub->solstat;
    if (stat != 101 && stat != 102 && stat != 104) break;
    double z = 1e75;
    if (solution_getobjval(child, sub, &z) != 0) break;
    // Only strict improvements are kept: costs 0.8, 0.8, 0.5 give two records.
    if (z < best) {
      best = z;
      if (solution_getx(child, sub, sol.data(), 0, NC - 1) != 0) break;
      Record rec;
      for (int32_t j = 0; j < n; ++j) {
        if (ctx->ctype[j] != 'B') continue;
        const double zj = sol[sz(L.z(j))], wj = sol[sz(L.w(j))], pj = sol[sz(L.p(j))], qj = sol[sz(L.q(j))];
        // With lower bound 0, p enters the normalisation with no term, so z = 3 and p = 3 cancel
        // and the fixing proves nothing; such a column is left out, which shortens the cover. The
        // same holds for w against q at upper bound 1.
        if (zj > 1e-5 && !(ctx->lb[j] == 0.0 && zj - pj < 1e-5))
          rec.s0.push_back(j);
        else if (wj > 1e-5 && !(ctx->ub[j] == 1.0 && wj - qj < 1e-5))
          rec.s1.push_back(j);
      }
      detclock_charge(clock, uint64_t(NC));
      records.push_back(std::move(rec));
    }
    // 104 is the one status that goes on to another solve, and at most 20 solves are made.
    if (stat != 104 || k >= 19) break;
    const int64_t done = mipquery_getnodecnt(child, sub);
    // The nodes spent are taken off the budget: 120 of 500 leave 380, never less than 0.
    if (zlvparams_set_long(child, ZLV_PARAM_NODELIM, std::max<int64_t>(N - done, 0)) != 0) break;
  }
  if (records.empty()) return finish(0);

  // The combinations as LPs for their tightest multipliers.
  if (mipuchg_chgprobtype(child, sub, 0, nullptr) != 0) return finish(0);
  {
    std::vector<int32_t> idx;
    std::vector<double> val;
    for (int32_t j = 0; j < n; ++j) {
      if (ctx->ctype[j] != 'B') continue;
      // From here s and t are fixed by bounds and cost nothing; the LP minimises the total weight
      // z + w that the fixings need.
      idx.insert(idx.end(), {L.z(j), L.w(j), L.s(j), L.t(j)});
      val.insert(val.end(), {1.0, 1.0, 0.0, 0.0});
    }
    if (!idx.empty() && uchange_chgobj(child, sub, int32_t(idx.size()), idx.data(), val.data()) != 0) return finish(0);
  }
  if ((st = mipcck_cutrow_new(env, &row, ctx)) != 0) return finish(st);
  const uint32_t mask = aggressive ? 0x6Bu : 0x2u;
  std::vector<int32_t> bidx;
  std::vector<char> blu;
  std::vector<double> bval;
  std::vector<double> u(sz(std::max(m, 1)));
  for (const Record &rec : records) {
    // The limits are tested between records, not while one record is being separated.
    if (*count >= cut_limit || *nz >= nz_budget) break;
    bidx.clear();
    blu.clear();
    bval.clear();
    auto fix = [&](int32_t c, double v) {
      bidx.push_back(c);
      blu.push_back('B');
      bval.push_back(v);
    };
    // Each record starts from the bounds of the one before, so all switches are reset first. The
    // recorded columns then appear twice in the list, and their value 1 must come after the 0.
    for (int32_t j = 0; j < n; ++j) {
      fix(L.s(j), 0.0);
      fix(L.t(j), 0.0);
    }
    for (int32_t j : rec.s0) fix(L.s(j), 1.0);
    for (int32_t j : rec.s1) fix(L.t(j), 1.0);
    if (uchange_chgbds(child, sub, int32_t(bidx.size()), bidx.data(), blu.data(), bval.data()) != 0) return finish(0);
    st = stubs_solve_lp(child, sub, nullptr);
    if (st != 0) return finish(st < 0 ? -st : st);
    // A record whose LP does not end with status 1 is skipped and the next one is tried.
    if (sub->solstat != 1) continue;
    if (solution_getx(child, sub, u.data(), 0, m - 1) != 0) continue;
    double big = 0.0;
    int32_t nonzero = 0;
    for (int32_t r = 0; r < m; ++r) {
      // Multipliers up to 1e-10 are treated as noise, so they neither enter the sum nor count as
      // rows.
      if (std::fabs(u[sz(r)]) <= 1e-10)
        u[sz(r)] = 0.0;
      else
        ++nonzero;
      big = std::max(big, std::fabs(u[sz(r)]));
    }
    // A single row is no aggregation. Two nonzeros also mean that big, the divisor below, exceeds
    // 1e-10.
    if (nonzero < 2) continue;
    mipcck_cutrow_clear(row);
    for (int32_t r = 0; r < m; ++r) {
      if (u[sz(r)] == 0.0) continue;
      const double mult = u[sz(r)] / big;
      // Scaled so that the largest multiplier is 1 in size: 4 and 1 become 1 and 0.25. The sign is
      // the one build used, which makes the sum a "<=" row; an equality with negative u enters
      // with a positive factor.
      mipcck_cutrow_add_row(row, ctx, r, ctx->row_sense[r] == 'L' ? mult : -mult);
    }
    detclock_charge(clock, uint64_t(m) + uint64_t(row->len));
    mipcck_cutrow_strengthen(env, row, ctx, 3);
    int kind = -1;
    double score = 0.0;
    // The aggregated row is only the base; the cuts come from this call, which is given the point
    // ctx->x and updates count and nz through the pointers.
    st = mipcck_separate_base(env, state, ctx, target, row, 0, ctx->x, 0.5, kCckDefaultTol, ctx->x_incumbent, ctx->lb,
                              ctx->ub, ctx->redcost, ctx->basis_status, nullptr, mask, mask, 0, &kind, nullptr, &score,
                              count, nz);
    if (st != 0) return finish(st);
  }
  return finish(0);
}

}  // namespace

// Refers to the calling thread only. A mipcsgcs_separate call that finds no target list leaves the
// earlier value in place.
int32_t mipcsgcs_last_runs() { return g_runs; }

// The four values are loaded one after another, so with separators running in other threads they
// may belong to slightly different moments.
void mipcsgcs_counters(GcsCounters *out) {
  out->calls = g_calls.load();
  out->runs = g_all_runs.load();
  out->cuts = g_cuts.load();
  out->seconds = double(g_nanos.load()) * 1e-9;
}

void mipcsgcs_reset_counters() {
  g_calls = 0;
  g_all_runs = 0;
  g_cuts = 0;
  g_nanos = 0;
}

// Estimates the size of the auxiliary MIP without building it. Rows already forced by the bounds
// are left out here together with their columns, though build does not test for them, so the two
// sizes can differ.
int mipcsgcs_count_submip(ZLVENV *env, ZLVLP *, const MipSearchState *, const SeparationContext *ctx, int32_t *rows,
                          int32_t *cols, double tau) {
  const int32_t n = ctx->ncols, m = ctx->model_rows;
  *rows = *cols = n;
  std::vector<double> lb, ub;
  std::vector<uint8_t> mark;  // 0 unmarked, 1 counted, 2 excluded
  try {
    lb.assign(ctx->lb, ctx->lb + n);
    ub.assign(ctx->ub, ctx->ub + n);
    mark.assign(sz(n), 0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  for (int32_t j = 0; j < n; ++j)
    if (settled_binary(ctx, j)) {
      // Works on copies of the bounds, so the context keeps its own while the settled binaries act
      // as constants in the activities.
      lb[sz(j)] = ub[sz(j)] = ctx->x[j] > 0.5 ? 1.0 : 0.0;
      mark[sz(j)] = 2;
    }
  int32_t counted_rows = 0;
  uint64_t ticks = 0;
  for (int32_t r = 0; r < m; ++r) {
    const int64_t b0 = ctx->row_begin[r], e = structural_end(ctx, r);
    const int32_t len = int32_t(e - b0);
    const int32_t *ind = ctx->row_col + b0;
    const double *val = ctx->row_val + b0;
    const char sn = ctx->row_sense[r];
    const double b = ctx->row_rhs[r];
    bool forced = false;
    double sum = 0.0;
    int32_t ninf = 0;
    if (sn == 'L' || sn == 'E') {
      mipminip_row_minactivity(len, ind, val, lb.data(), ub.data(), 0, &sum, &ninf, &ticks);
      // If the least activity already reaches the right-hand side, the row leaves its columns no
      // freedom: x + y <= 0 over binaries has least activity 0 > -1e-10.
      forced = ninf == 0 && sum > b - 1e-10;
    }
    if (!forced && (sn == 'G' || sn == 'E')) {
      mipminip_row_minactivity(len, ind, val, lb.data(), ub.data(), 1, &sum, &ninf, &ticks);
      // The mirrored test for ">=": x + y >= 2 over binaries gives -2 > -2 - 1e-10, so both
      // columns are forced.
      forced = ninf == 0 && sum > -b - 1e-10;
    }
    if (forced) {
      // Overwrites a mark of 1 set by an earlier row, and later rows cannot count the column
      // again.
      for (int32_t k = 0; k < len; ++k) mark[sz(ind[k])] = 2;
      continue;
    }
    if (ctx->x[n + r] <= tau) {
      ++counted_rows;
      for (int32_t k = 0; k < len; ++k)
        if (mark[sz(ind[k])] == 0) mark[sz(ind[k])] = 1;
    }
  }
  int32_t c = 0;
  for (int32_t j = 0; j < n; ++j) c += mark[sz(j)] == 1;
  detclock_charge(detmt_env_clock(env), ticks + uint64_t(n));
  *rows = counted_rows;
  *cols = c;
  return 0;
}

// Entry point for building the problem alone. The problem belongs to child, and the caller frees
// it there when *out is not null.
int mipcsgcs_build_submip(ZLVENV *env, ZLVENV *child, ZLVLP *, ZLVLP **out, const MipSearchState *,
                          const SeparationContext *ctx, double tau) {
  if (out == nullptr) return 1004;
  *out = nullptr;
  try {
    return build(env, child, out, ctx, tau);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int mipcsgcs_separate_list(ZLVENV *env, ZLVLP *model, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                           int32_t cut_limit, int64_t nz_budget, CutList *target, int32_t *cut_count,
                           int64_t *nz_total) {
  int32_t count = 0;
  int64_t nz = 0;
  g_runs = 0;
  const double start = zeit_wallclock();
  // Each return goes through here, so the outputs and the process-wide counters are updated for
  // early exits and errors too.
  auto done = [&](int st) {
    if (cut_count != nullptr) *cut_count = count;
    if (nz_total != nullptr) *nz_total = nz;
    g_calls.fetch_add(1, std::memory_order_relaxed);
    g_all_runs.fetch_add(g_runs, std::memory_order_relaxed);
    g_cuts.fetch_add(count, std::memory_order_relaxed);
    g_nanos.fetch_add(int64_t(zeit_wallclock_since(start) * 1e9), std::memory_order_relaxed);
    return st;
  };
  if (cut_limit < 1 || nz_budget < 1 || model == nullptr || query_numrows(env, model) == 0 || ctx == nullptr ||
      target == nullptr)
    return done(0);
  MipWorkerContext *worker = model->mipdata != nullptr ? model->mipdata->worker : nullptr;
  // The context is loaded here only when both a state and a worker exist; otherwise the one passed
  // in must already be loaded.
  if (state != nullptr && worker != nullptr) {
    const int st = mipcck_load_context(env, ctx, model, node_lp, state, worker, 0);
    if (st != 0) return done(st == 1001 ? 1001 : 0);
  }
  // Checked after the load, which may have filled these arrays; a context without them gives no
  // cuts and no error.
  if (ctx->x == nullptr || ctx->lb == nullptr || ctx->row_begin == nullptr || ctx->ctype == nullptr) return done(0);
  if (worker != nullptr && worker->node_ninf > 100) return done(0);
  int st = 0;
  try {
    // count and nz are passed by address, so cuts added before an exception or error are still
    // reported.
    st = separate(env, model, state, ctx, cut_limit, nz_budget, target, &count, &nz);
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  return done(st);
}

int mipcsgcs_separate(ZLVENV *env, ZLVLP *model, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                      int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot, int32_t *cut_count,
                      int64_t *nz_total) {
  // Zeroed up front because the return for a null target bypasses mipcsgcs_separate_list, which
  // otherwise writes both outputs.
  if (cut_count != nullptr) *cut_count = 0;
  if (nz_total != nullptr) *nz_total = 0;
  CutList *target = pool != nullptr ? mipcpool_cutlist(pool, slot) : nullptr;
  if (target == nullptr) return 0;
  return mipcsgcs_separate_list(env, model, node_lp, state, ctx, cut_limit, nz_budget, target, cut_count, nz_total);
}
