// Lift-and-project separator: state record, candidates, support LP and
// cut derivation for linear problems.
#include "zelvo/mipstruct/mipcslandp.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipsocp.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/scopeend.h"
#include "zelvo/simplex/binvert.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kInf = 1e20;
constexpr int32_t kNoLimit = 2100000000;

std::atomic<int64_t> g_calls{0}, g_cuts{0}, g_nanos{0};

// Counts one call of the entry with its cuts and wall time.
struct CallCount {
  double start = zeit_wallclock();
  const int32_t *cuts;
  explicit CallCount(const int32_t *c) : cuts(c) {}
  ~CallCount() {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    if (cuts != nullptr) g_cuts.fetch_add(*cuts, std::memory_order_relaxed);
    g_nanos.fetch_add(int64_t(zeit_wallclock_since(start) * 1e9), std::memory_order_relaxed);
  }
};

// The raw LP work of the root's solves: it scales the support LP's tick
// limit, so a temporary record at a node gets the same limit as the root's.
int64_t root_lp_work(const MipSearchState *state) {
  return state != nullptr ? std::max<int64_t>(state->timing.root_lp_ticks, 0) : 0;
}

bool finite_lo(double v) { return v > -kInf; }
bool finite_hi(double v) { return v < kInf; }

// The conic variant's working members, released at the end of its calls.
void release_work(ZLVENV *env, LandpState *s) {
  mipcck_free_slot(env, &s->row);
  zlvsys_free_raw(env, &s->work_cols1);
  zlvsys_free_raw(env, &s->work_cols2);
  zlvsys_free_raw(env, &s->work_rows);
  zlvsys_free_raw(env, &s->work_extra);
  zlvsys_free_raw(env, &s->work_extra_val);
  for (int k = 0; k < 2; ++k) {
    mipcpool_freecutlist(env, &s->side_list[k]);
    s->side_transferred[k] = 0;
  }
  s->row_capacity = s->row_count = s->extra_capacity = s->extra_count = 0;
}

struct Candidate {
  int32_t col;
  double score;
};

// One linear call: the work between loading and the bookkeeping.
struct LinearCall {
  ZLVENV *env;
  ZLVLP *node_lp;
  ZLVLP *mip;  // the problem searched (its quadratic rows for the conic variant)
  MipSearchState *state;
  SeparationContext *ctx;
  CutList *target;
  LandpState *landp;
  int32_t cut_limit;
  int64_t nz_budget;
  int root;
  int32_t setting;
  int32_t added = 0;
  int64_t nz = 0;
  int32_t processed = 0;
  ZLVENV *child = nullptr;
  ZLVLP *sup = nullptr;
  // Settings of the variant: the linear separator over the model rows, or
  // the conic one over the rows in use with its refinement loop.
  bool conic = false;
  int32_t rows_in_use = 0;
  double fmin = 0.1, fmax = 0.9;
  double dual_thr = 1e-6;
  int32_t limit = 50;
  int64_t productive = 0;  // conic: cuts built with appended rows and cone cuts
};

// Candidates chosen by the separator itself: away from the root the
// fractional basic integer columns by closeness to 1/2; at the root by the
// degradation estimates, fixing the bounds whose branch the estimates
// already rule out (each fixing counts as a cut).
int pick_candidates(LinearCall &c, std::vector<Candidate> *out) {
  ZLVENV *env = c.env;
  SeparationContext *ctx = c.ctx;
  ZLVLP *lp = c.node_lp;
  int32_t err = 0;
  if (lp == nullptr || !query_cangetbase(env, lp, &err) || err != 0) return 0;
  const int32_t nc = ctx->ncols;
  const int32_t mlp = query_numrows(env, lp);
  if (query_numcols(env, lp) != nc) return 0;
  std::vector<int32_t> cstat(static_cast<size_t>(nc) + 1), rstat(static_cast<size_t>(mlp) + 1);
  if (query_getbase(env, lp, cstat.data(), rstat.data()) != 0) return 1262;
  std::vector<int32_t> col, pos;
  std::vector<double> frac;
  for (int32_t j = 0; j < nc; ++j) {
    if (ctx->ctype[j] == 'C' || cstat[static_cast<size_t>(j)] != 1) continue;
    const double v = ctx->x[j], fl = std::floor(v), ce = std::ceil(v);
    if (ctx->lb[j] > fl || ce > ctx->ub[j] || fl == ce) continue;
    int32_t p = -1;
    if (c.root && (advance_getijrow(env, lp, -1, j, &p) != 0 || p < 0 || p >= mlp)) continue;
    col.push_back(j);
    pos.push_back(p);
    frac.push_back(v - fl);
  }
  detclock_charge(detmt_env_clock(env), uint64_t(nc));
  const size_t nk = col.size();
  if (!c.root) {
    for (size_t k = 0; k < nk; ++k)
      if (frac[k] >= c.fmin && frac[k] <= c.fmax) out->push_back({col[k], 0.5 - std::fabs(0.5 - frac[k])});
  } else {
    if (!ouris_has_simplex_basis(lp) || nk == 0) return 0;
    std::vector<double> down(nk), up(nk);
    const double epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
    mipbbvar_penalties(env, lp, int32_t(nk), pos.data(), frac.data(), down.data(), epint, up.data());
    // The cutoff is held in minimisation form: a maximising node LP's
    // objective is negated to meet it.
    double gap = 1e75;
    if (c.state != nullptr && c.state->incumbent != nullptr && lp->lpdata != nullptr) {
      double obj = 0.0;
      if (solution_getobjval(env, lp, &obj) == 0)
        gap = mipincum_get_cutoff_locked(env, c.state->incumbent) - (lp->lpdata->objsen < 0 ? -obj : obj);
    }
    double t = epint;
    if (gap > 1e37) {
      gap = 1e37;
      t = std::max(epint, 1e-4);
    }
    for (size_t k = 0; k < nk; ++k) {
      const int32_t j = col[k];
      const double v = ctx->x[j], fl = std::floor(v), ce = std::ceil(v);
      double &u = up[k], &d = down[k];
      if (u >= gap) {
        if (gap == 1e37 && v >= ctx->ub[j] - t) {
          u = 0.9999 * gap;
        } else {
          mipcck_tighten_ub(ctx, nullptr, j, fl);
          ++c.added;
        }
      }
      if (d >= gap) {
        if (gap == 1e37 && ctx->lb[j] + t >= v) {
          d = 0.9999 * gap;
        } else {
          mipcck_tighten_lb(ctx, nullptr, j, ce);
          ++c.added;
        }
      }
      if (d < gap && u < gap && frac[k] >= c.fmin && frac[k] <= c.fmax)
        out->push_back({j, 100.0 * std::min(d, u) + std::max(d, u)});
    }
  }
  std::stable_sort(out->begin(), out->end(), [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
  return 0;
}

// The support problem over the selected columns and rows, and the
// candidate loop on it.
int run_support(LinearCall &c, const std::vector<Candidate> &cand) {
  ZLVENV *env = c.env;
  SeparationContext *ctx = c.ctx;
  DetClock *clock = detmt_env_clock(env);
  const int32_t nc = ctx->ncols, m = c.rows_in_use;
  const double t = std::max(zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6), 1e-6);
  const double *lb = ctx->lb, *ub = ctx->ub, *x = ctx->x;

  // Support selection: columns off their bounds, rows they can violate.
  std::vector<int32_t> csel(static_cast<size_t>(nc)), side(static_cast<size_t>(ctx->n)),
      status(static_cast<size_t>(ctx->n)), rsel(static_cast<size_t>(m));
  std::vector<char> kind(static_cast<size_t>(nc));
  std::vector<double> held(static_cast<size_t>(nc)), bprime(static_cast<size_t>(m)), slack(static_cast<size_t>(m));
  int32_t ncs = 0, nrs = 0;
  int64_t entries = 0;
  mipcslandp_select_support(ctx, m, t, c.conic ? 1 : 0, csel.data(), kind.data(), side.data(), held.data(),
                            status.data(), rsel.data(), bprime.data(), slack.data(), &ncs, &nrs, &entries);
  detclock_charge(clock, uint64_t(entries) + uint64_t(nc));
  if (ncs == 0 || nrs == 0) return 0;
  std::vector<int32_t> scol, srow;  // support column -> model column, support row -> model row
  scol.reserve(static_cast<size_t>(ncs));
  srow.reserve(static_cast<size_t>(nrs));
  for (int32_t j = 0; j < nc; ++j)
    if (csel[static_cast<size_t>(j)] >= 0) scol.push_back(j);
  std::vector<int64_t> ccount(static_cast<size_t>(ncs), 0);
  for (int32_t r = 0; r < m; ++r) {
    if (rsel[static_cast<size_t>(r)] < 0) continue;
    srow.push_back(r);
    for (int64_t p = ctx->row_begin[r]; p < ctx->row_end[r]; ++p) {
      const int32_t j = ctx->row_col[p];
      if (j < nc && csel[static_cast<size_t>(j)] >= 0) ++ccount[static_cast<size_t>(csel[static_cast<size_t>(j)])];
    }
  }

  // Rows: equality when tight or "E", otherwise a range of the slack's
  // width on the side the slack opens.
  std::vector<double> srhs(static_cast<size_t>(nrs)), srng(static_cast<size_t>(nrs), 0.0),
      slackw(static_cast<size_t>(nrs), 0.0);
  std::vector<char> ssense(static_cast<size_t>(nrs));
  std::vector<uint8_t> open_l(static_cast<size_t>(nrs), 0);
  for (int32_t i = 0; i < nrs; ++i) {
    const int32_t r = srow[static_cast<size_t>(i)];
    const double s = slack[static_cast<size_t>(r)];
    const char sn = ctx->row_sense[r];
    if (sn == 'E' || s <= t) {
      ssense[static_cast<size_t>(i)] = 'E';
    } else {
      ssense[static_cast<size_t>(i)] = 'R';
      srng[static_cast<size_t>(i)] = s;
      slackw[static_cast<size_t>(i)] = s;
      open_l[static_cast<size_t>(i)] = sn == 'L' ? 1 : 0;
    }
    srhs[static_cast<size_t>(i)] = bprime[static_cast<size_t>(r)] == 0.0 && open_l[static_cast<size_t>(i)] ? -s : 0.0;
  }
  std::vector<int64_t> cbeg(static_cast<size_t>(ncs) + 1, 0);
  for (int32_t k = 0; k < ncs; ++k)
    cbeg[static_cast<size_t>(k) + 1] = cbeg[static_cast<size_t>(k)] + ccount[static_cast<size_t>(k)];
  const int64_t nnz = cbeg[static_cast<size_t>(ncs)];
  std::vector<int32_t> cind(static_cast<size_t>(std::max<int64_t>(nnz, 1))), ccnt(static_cast<size_t>(ncs));
  std::vector<double> cval(static_cast<size_t>(std::max<int64_t>(nnz, 1)));
  std::vector<int64_t> fill(cbeg.begin(), cbeg.end() - 1);
  for (int32_t i = 0; i < nrs; ++i) {
    const int32_t r = srow[static_cast<size_t>(i)];
    for (int64_t p = ctx->row_begin[r]; p < ctx->row_end[r]; ++p) {
      const int32_t j = ctx->row_col[p];
      if (j >= nc || csel[static_cast<size_t>(j)] < 0) continue;
      const int64_t q = fill[static_cast<size_t>(csel[static_cast<size_t>(j)])]++;
      cind[static_cast<size_t>(q)] = i;
      cval[static_cast<size_t>(q)] = ctx->row_val[p];
    }
  }
  std::vector<double> sobj(static_cast<size_t>(ncs), 0.0), slb(static_cast<size_t>(ncs)), sub(static_cast<size_t>(ncs));
  for (int32_t k = 0; k < ncs; ++k) {
    ccnt[static_cast<size_t>(k)] = int32_t(ccount[static_cast<size_t>(k)]);
    slb[static_cast<size_t>(k)] = lb[scol[static_cast<size_t>(k)]];
    sub[static_cast<size_t>(k)] = ub[scol[static_cast<size_t>(k)]];
  }
  detclock_charge(clock, uint64_t(nnz) + uint64_t(nrs) + uint64_t(ncs));

  int st = mip_childenv_openplain(env, 4, &c.child);
  if (st != 0) return st;
  st = zlvparams_set_int(c.child, ZLV_PARAM_THREADS, 1);
  if (st == 0) st = zlvparams_set_dbl(c.child, ZLV_PARAM_DETTILIM, std::min(c.landp->tick_limit, 1e75));
  if (st != 0) return st;
  c.sup = load_createprob(c.child, &st, "landp");
  if (c.sup == nullptr) return st != 0 ? st : 1001;
  st = uchange_copylp(c.child, c.sup, ncs, nrs, 1, sobj.data(), srhs.data(), ssense.data(), cbeg.data(), ccnt.data(),
                      cind.data(), cval.data(), slb.data(), sub.data(), srng.data(), nullptr, nullptr);
  if (st != 0) return st;

  // Per-candidate data: rows whose rhs scales with f, the bounded columns.
  std::vector<int32_t> rhs_rows, bd_idx;
  for (int32_t i = 0; i < nrs; ++i)
    if (bprime[static_cast<size_t>(srow[static_cast<size_t>(i)])] != 0.0) rhs_rows.push_back(i);
  for (int32_t k = 0; k < ncs; ++k)
    if (kind[static_cast<size_t>(scol[static_cast<size_t>(k)])] != 'F') bd_idx.push_back(k);
  std::vector<double> rhs_val(rhs_rows.size());
  std::vector<int32_t> bidx(2 * bd_idx.size());
  std::vector<char> blu(2 * bd_idx.size());
  std::vector<double> bval(2 * bd_idx.size());
  std::vector<uint8_t> lo_up(static_cast<size_t>(ncs), 0), hi_up(static_cast<size_t>(ncs), 0);
  // Outer-approximation rows of the conic variant, appended for the
  // rest of the call: each is a tangent row g x <= h of a cone (valid on
  // the whole cone), one row of the context as it is, and one support row
  // on its side of the split (up side g'_S y <= f h'', down side
  // g'_S y >= g'_S x*_S - (1 - f) h'', h' the rhs with the held columns
  // moved into it). When the node point violates the row by v, g' and h''
  // carry a term in the candidate's column so that the row still holds at
  // the node point and for every point of its side: up side
  // g x - (v / f)(x_j - floor x_j) <= h, down side
  // g x + (v / (1 - f))(x_j - ceil x_j) <= h. The term is only valid on
  // the side, so the context row (from which cuts are derived and cone
  // cuts taken) keeps the plain row; each candidate moves the term onto
  // its own column and split.
  struct Appended {
    int32_t ctx_row;   // row of the context
    int32_t side;      // 1 up side, 0 down side
    double hprime;     // rhs over the support columns
    double gx;         // g_S x*_S
    double viol;       // larger violation at the node point, 0 when none
    int32_t term_col;  // support column holding the term, -1 none
    std::vector<int32_t> ind;  // the plain row over the support columns
    std::vector<double> val;
  };
  // The term of a violated appended row for candidate column sj (support
  // index) with split f at floor fl: coefficient and rhs shift.
  auto side_term = [](const Appended &a, double f, double fl, double *tau, double *shift) {
    if (a.side == 1) {
      *tau = -a.viol / f;
      *shift = *tau * fl;
    } else {
      *tau = a.viol / (1.0 - f);
      *shift = *tau * (fl + 1.0);
    }
  };
  auto plain_coef = [](const Appended &a, int32_t k) {
    for (size_t e = 0; e < a.ind.size(); ++e)
      if (a.ind[e] == k) return a.val[e];
    return 0.0;
  };
  // The support row's rhs for the split (f, fl) with candidate value xj.
  auto side_rhs = [&](const Appended &a, double f, double fl, double xj) {
    double tau = 0.0, shift = 0.0;
    if (a.viol > 0.0) side_term(a, f, fl, &tau, &shift);
    const double hpp = a.hprime + shift;
    return a.side == 1 ? f * hpp : a.gx + tau * xj - (1.0 - f) * hpp;
  };
  std::vector<Appended> app;
  const int32_t ctx_rows0 = ctx->nrows;
  const int64_t ctx_entries0 = ctx->entries;
  const bool all_rows = ctx->all_rows_flag != 0;
  MipConeRecord *cones = c.state != nullptr ? mipsoln_conerec(c.state) : nullptr;
  if (cones != nullptr && (cones->ncols != nc || cones->ncones == 0)) cones = nullptr;
  const bool qrows = c.mip != nullptr && c.mip->lpdata != nullptr && c.mip->lpdata->cols == nc &&
                     ouris_has_qconstraints(c.mip) != 0;
  const bool refine = c.conic && all_rows && (cones != nullptr || qrows);
  const double epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  std::vector<double> pi(static_cast<size_t>(nrs));
  std::vector<int32_t> scstat(static_cast<size_t>(ncs)), srstat(static_cast<size_t>(nrs));
  std::vector<double> yv, pt;
  std::vector<int32_t> rind;
  std::vector<double> rval, full_val;
  std::vector<int32_t> full_ind;
  CutRow *row = nullptr;
  st = mipcck_cutrow_new(env, &row, ctx);
  if (st != 0) return st;
  const double sentinel =
      (zlvparams_int_or(env, 2135, 0) >= 2 || c.setting >= 2 || (c.conic && all_rows)) ? kCckFineTol : kCckDefaultTol;
  auto Z = [](int64_t v) { return static_cast<size_t>(v); };

  // The cuts of the cones at point p go to the side's list.
  auto separate_at = [&](const double *p, CutList *list) -> int {
    if (cones != nullptr)
      return mipsocp_link->mipsocpoa_separate_cones(env, cones, list, p, 1e10, 3, nullptr, nullptr, nullptr, nullptr);
    return mipsocp_link->mipsocpoa_separate_rows(env, c.mip, list, p, 1, nullptr, nullptr, 0);
  };
  // Whether an earlier live row of the list equals the row at position q.
  auto repeated = [&](CutList *list, int32_t q, const CutRecord *rec) {
    for (int32_t p = 0; p < q; ++p) {
      CutRecord *o = nullptr;
      if (mipcpool_getcut(list, p, &o) != 0 || o == nullptr || !mipcpool_cutislive(o)) continue;
      detclock_charge(clock, 1);
      if (o->nnz != rec->nnz || o->sense != rec->sense || o->rhs != rec->rhs) continue;
      int32_t e = 0;
      while (e < o->nnz && o->indices[e] == rec->indices[e] && o->values[e] == rec->values[e]) ++e;
      detclock_charge(clock, uint64_t(e));
      if (e == o->nnz) return true;
    }
    return false;
  };
  // Moves the side's new cuts into the context and the support LP for
  // candidate j with split (f, ceil_j). *tightened: a cut on x_j alone
  // excluded a side and tightened x_j's bound instead.
  auto transfer = [&](int sd, int32_t j, double f, double ceil_j, int32_t *added, bool *tightened) -> int {
    CutList *list = c.landp->side_list[sd];
    const int32_t sj = csel[Z(j)];
    const int32_t count = mipcpool_cutcount(list);
    for (int32_t q = c.landp->side_transferred[sd]; q < count; ++q) {
      c.landp->side_transferred[sd] = q + 1;
      CutRecord *rec = nullptr;
      if (mipcpool_getcut(list, q, &rec) != 0 || rec == nullptr || !mipcpool_cutislive(rec)) continue;
      const char sn = rec->sense;
      if (sn != 'L' && sn != 'G') continue;
      const double sg = sn == 'G' ? -1.0 : 1.0;
      if (rec->nnz == 1 && rec->indices[0] == j && rec->values[0] != 0.0) {
        const double a = sg * rec->values[0], v = sg * rec->rhs / a;
        if (a > 0) {
          const double bnd = std::floor(v + epint);
          if (bnd < ceil_j - t) {
            mipcck_tighten_ub(ctx, nullptr, j, bnd);
            *tightened = true;
            return 0;
          }
        } else {
          const double bnd = std::ceil(v - epint);
          if (bnd > ceil_j - 1.0 + t) {
            mipcck_tighten_lb(ctx, nullptr, j, bnd);
            *tightened = true;
            return 0;
          }
        }
      }
      // Over the support columns, as a less-or-equal row.
      double h = sg * rec->rhs, hp = h, gx = 0.0, gx_full = 0.0;
      bool bad = false;
      rind.clear();
      rval.clear();
      full_ind.clear();
      full_val.clear();
      for (int32_t e = 0; e < rec->nnz; ++e) {
        const int32_t col = rec->indices[e];
        const double g = sg * rec->values[e];
        if (col < 0 || col >= nc) {
          bad = true;
          break;
        }
        full_ind.push_back(col);
        full_val.push_back(g);
        gx_full += g * x[col];
        const int32_t k = csel[Z(col)];
        if (k < 0) {
          hp -= g * held[Z(col)];
          continue;
        }
        rind.push_back(k);
        rval.push_back(g);
        gx += g * x[col];
      }
      detclock_charge(clock, uint64_t(rec->nnz) + 1);
      if (bad || rind.empty()) continue;
      // Violations at the node point and over the support part.
      const double v_node = gx_full - h, v_sup = gx - hp;
      // A row violated that strongly at the node point may come again from
      // a later point: one already in the support LP on this side is not
      // added twice.
      if (v_node > 100.0 && repeated(list, q, rec)) continue;
      // A row that no point of the support box violates cannot matter.
      double neg_max = 0.0;
      int32_t ninf = 0;
      uint64_t ticks = 0;
      mipminip_row_minactivity(int32_t(rind.size()), rind.data(), rval.data(), slb.data(), sub.data(), 1, &neg_max,
                               &ninf, &ticks);
      detclock_charge(clock, ticks);
      if (ninf == 0 && -neg_max <= hp + t) continue;
      int s = mipcck_reserve_rows(env, ctx, 1, int64_t(full_ind.size()) + 1);
      if (s != 0) return s;
      lb = ctx->lb;
      ub = ctx->ub;
      x = ctx->x;
      const int32_t r = ctx->nrows;
      mipcck_append_row(ctx, int32_t(full_ind.size()), full_ind.data(), full_val.data(), 'L', 0, h);
      status.resize(Z(ctx->n), 1);
      side.resize(Z(ctx->n), 1);
      Appended a{r, sd, hp, gx, 0.0, -1, rind, rval};
      const double viol = std::max(v_node, v_sup);
      if (viol > t) {
        // The term on x_j that keeps the row at the node point.
        a.viol = viol;
        a.term_col = sj;
        double tau = 0.0, shift = 0.0;
        side_term(a, f, ceil_j - 1.0, &tau, &shift);
        size_t e = 0;
        while (e < rind.size() && rind[e] != sj) ++e;
        if (e == rind.size()) {
          rind.push_back(sj);
          rval.push_back(0.0);
        }
        rval[e] += tau;
        if (std::fabs(rval[e]) <= 1e-10) {
          rind.erase(rind.begin() + std::ptrdiff_t(e));
          rval.erase(rval.begin() + std::ptrdiff_t(e));
        }
      }
      const char ss = sd == 1 ? 'L' : 'G';
      const double srh = side_rhs(a, f, ceil_j - 1.0, x[j]);
      const int64_t beg = 0;
      s = uchange_addrows(c.child, c.sup, 0, 1, int64_t(rind.size()), &srh, &ss, &beg, rind.data(), rval.data(),
                          nullptr, nullptr);
      if (s != 0) return s;
      app.push_back(std::move(a));
      ++*added;
    }
    return 0;
  };
  // Appended rows with a dual above the threshold that the node point
  // violates by more than 0.1 become cone cuts.
  auto add_cone_cuts = [&](const std::vector<double> &duals) -> int {
    for (size_t q = 0; q < app.size(); ++q) {
      const size_t i = Z(nrs) + q;
      if (i >= duals.size() || !(std::fabs(duals[i]) > c.dual_thr)) continue;
      const int32_t r = app[q].ctx_row;
      if (!(x[nc + r] < -0.1)) continue;
      rind.clear();
      rval.clear();
      for (int64_t e = ctx->row_begin[r]; e < ctx->row_end[r]; ++e)
        if (ctx->row_col[e] < nc) rind.push_back(ctx->row_col[e]), rval.push_back(ctx->row_val[e]);
      int dup = 0, rejected = 0;
      int32_t pos = -1;
      const int32_t nnz = int32_t(rind.size());
      const int s = mipcpool_addcut(env, c.target, 28, 0, nnz, 'L', ctx->row_rhs[r], 1e10, rind.data(), rval.data(),
                                    &dup, &pos, &rejected);
      if (s != 0) return s;
      if (dup == 0 && rejected == 0) {
        ++c.added;
        c.nz += nnz;
        ++c.productive;
      }
    }
    return 0;
  };
  int32_t last_obj = -1;
  for (const Candidate &cd : cand) {
    if (c.added >= c.cut_limit || c.nz >= c.nz_budget || c.processed >= c.limit) break;
    const int term = callback_check_termination(env);
    if (term != 0) {
      st = term;
      break;
    }
    if (c.conic && c.landp->work_limit != 0 &&
        uint64_t(std::max<int64_t>(c.landp->work_used, 0)) > c.landp->work_limit) {
      c.landp->disabled = 1;
      break;
    }
    const int32_t j = cd.col;
    if (j < 0 || j >= nc) continue;
    const double xj = x[j], f = xj - std::floor(xj);
    if (f < c.fmin || f > c.fmax) continue;
    ++c.processed;
    const int32_t sj = csel[Z(j)];
    if (sj < 0) continue;
    const double ceil_j = std::floor(xj) + 1.0;
    // The conic variant needs both sides' values of x_j inside the
    // column's bounds.
    if (c.conic && (lb[j] > ceil_j - 1.0 || ub[j] < ceil_j)) continue;
    const uint64_t work0 = clock != nullptr ? clock->count : 0;
    // Objective: maximise y_j.
    if (last_obj >= 0 && last_obj != sj) {
      const double zero = 0.0;
      if ((st = uchange_chgobj(c.child, c.sup, 1, &last_obj, &zero)) != 0) break;
    }
    const double minus1 = -1.0;
    if ((st = uchange_chgobj(c.child, c.sup, 1, &sj, &minus1)) != 0) break;
    last_obj = sj;
    for (size_t q = 0; q < rhs_rows.size(); ++q) {
      const int32_t i = rhs_rows[q];
      rhs_val[q] = f * bprime[Z(srow[Z(i)])] - (open_l[Z(i)] ? slackw[Z(i)] : 0.0);
    }
    if (!rhs_rows.empty() &&
        (st = uchange_chgrhs(c.child, c.sup, int32_t(rhs_rows.size()), rhs_rows.data(), rhs_val.data())) != 0)
      break;
    // Appended rows of earlier candidates take this split's sides; the
    // terms of violated rows move onto this column.
    if (!app.empty()) {
      std::vector<int32_t> ai(app.size());
      std::vector<double> av(app.size());
      for (size_t q = 0; q < app.size() && st == 0; ++q) {
        Appended &a = app[q];
        ai[q] = nrs + int32_t(q);
        av[q] = side_rhs(a, f, ceil_j - 1.0, xj);
        if (a.viol <= 0.0) continue;
        const int32_t i = nrs + int32_t(q);
        if (a.term_col >= 0 && a.term_col != sj)
          st = uchange_chgcoef(c.child, c.sup, i, a.term_col, plain_coef(a, a.term_col));
        double tau = 0.0, shift = 0.0;
        side_term(a, f, ceil_j - 1.0, &tau, &shift);
        double v = plain_coef(a, sj) + tau;
        if (std::fabs(v) <= 1e-10) v = 0.0;
        if (st == 0) st = uchange_chgcoef(c.child, c.sup, i, sj, v);
        a.term_col = sj;
      }
      if (st != 0) break;
      if ((st = uchange_chgrhs(c.child, c.sup, int32_t(ai.size()), ai.data(), av.data())) != 0) break;
    }
    for (size_t q = 0; q < bd_idx.size(); ++q) {
      const int32_t k = bd_idx[q], col = scol[Z(k)];
      double lo = 0.0, hi = 0.0;
      bool lu = false, hu = false;
      mipcslandp_support_bounds(kind[Z(col)], lb[col], ub[col], x[col], f, t, &lo, &hi, &lu, &hu);
      lo_up[Z(k)] = lu;
      hi_up[Z(k)] = hu;
      bidx[2 * q] = k;
      blu[2 * q] = 'L';
      bval[2 * q] = lo;
      bidx[2 * q + 1] = k;
      blu[2 * q + 1] = 'U';
      bval[2 * q + 1] = hi;
    }
    if (!bd_idx.empty() &&
        (st = uchange_chgbds(c.child, c.sup, int32_t(bidx.size()), bidx.data(), blu.data(), bval.data())) != 0)
      break;
    detclock_charge(clock, uint64_t(rhs_rows.size() + 2 * bd_idx.size() + app.size()) + 4);
    // Solve; the conic variant refines while the outer approximation of
    // the cones adds rows, at most 20 solves.
    bool stored = false, tightened = false;
    double d_stored = 0.0;
    int32_t refinements = 0;
    for (;;) {
      if ((st = stubs_solve_lp(c.child, c.sup, nullptr)) != 0) {
        if (st < 0) st = -st;
        break;
      }
      const int stat = c.sup->solstat;
      const bool optimal = stat == 1 || stat == 5;
      if (!mipcslandp_result_usable(stat, ouris_is_primal_feasible(c.sup) != 0)) break;
      if (!optimal && stored) break;
      double z = 0.0;
      if ((st = solution_getobjval(c.child, c.sup, &z)) != 0) break;
      const double d = f * ceil_j + z;
      if (d <= 1e-6) {
        if (!c.conic || !optimal) break;
      } else {
        const int32_t nsr = nrs + int32_t(app.size());
        pi.resize(Z(nsr));
        srstat.resize(Z(nsr));
        if ((st = solution_getpi(c.child, c.sup, pi.data(), 0, nsr - 1)) != 0) break;
        if ((st = query_getbase(c.child, c.sup, scstat.data(), srstat.data())) != 0) break;
        const bool grew = !stored || d - d_stored > 1e-5;
        stored = true;
        d_stored = d;
        if (!c.conic || !optimal || !(f * (1.0 - f) - d > 1e-5) || !grew) break;
      }
      if (!refine || ++refinements >= 20) break;
      // The two sides' points: y / f and (x* - y) / (1 - f) on the
      // support columns, x* elsewhere.
      yv.resize(Z(ncs));
      if ((st = solution_getx(c.child, c.sup, yv.data(), 0, ncs - 1)) != 0) break;
      int32_t rows_added = 0;
      // Points too close to the node point separate nothing new; cuts a
      // tightening left untransferred still move into the support LP.
      if (yv[Z(sj)] - f * xj > std::max(10.0 * t, 1e-5)) {
        pt.assign(x, x + nc);
        for (int32_t k = 0; k < ncs; ++k) pt[Z(scol[Z(k)])] = (x[scol[Z(k)]] - yv[Z(k)]) / (1.0 - f);
        if ((st = separate_at(pt.data(), c.landp->side_list[0])) != 0) break;
        pt.assign(x, x + nc);
        for (int32_t k = 0; k < ncs; ++k) pt[Z(scol[Z(k)])] = yv[Z(k)] / f;
        if ((st = separate_at(pt.data(), c.landp->side_list[1])) != 0) break;
      }
      for (int sd : {1, 0}) {
        if ((st = transfer(sd, j, f, ceil_j, &rows_added, &tightened)) != 0 || tightened) break;
      }
      if (st != 0 || tightened || rows_added == 0) break;
      detclock_charge(clock, uint64_t(nc) * 2);
    }
    if (st != 0) break;
    if (c.conic) c.landp->work_used += int64_t((clock != nullptr ? clock->count : 0) - work0);
    // A cut on x_j alone tightened its bound instead: no cut from this
    // candidate; without stored duals neither.
    if (tightened || !stored) continue;
    const int32_t nsr = int32_t(pi.size());
    // Statuses and sides for the generator: selected columns by the
    // support basis, selected rows' slacks at their lower bound unless
    // basic.
    for (int32_t k = 0; k < ncs; ++k) {
      const int32_t col = scol[Z(k)];
      const int32_t sk = scstat[Z(k)];
      status[Z(col)] = sk;
      if (sk == 1 || kind[Z(col)] == 'F')
        side[Z(col)] = 1;
      else if (sk == 2)
        side[Z(col)] = hi_up[Z(k)] ? 2 : 0;
      else if (sk == 0)
        side[Z(col)] = lo_up[Z(k)] ? 2 : 0;
      else
        side[Z(col)] = 1;
    }
    for (int32_t i = 0; i < nsr; ++i) {
      const int32_t p = nc + (i < nrs ? srow[Z(i)] : app[Z(i - nrs)].ctx_row);
      status[Z(p)] = srstat[Z(i)];
      side[Z(p)] = srstat[Z(i)] == 1 ? 1 : 0;
    }
    if (row->nrows < ctx->nrows) {
      mipcck_free_slot(env, &row);
      if ((st = mipcck_cutrow_new(env, &row, ctx)) != 0) break;
    }
    mipcck_cutrow_clear(row);
    for (int32_t i = 0; i < nrs; ++i)
      if (std::fabs(pi[Z(i)]) > c.dual_thr) mipcck_cutrow_add_row(row, ctx, srow[Z(i)], -pi[Z(i)]);
    bool with_app = false, usable = true;
    for (int32_t i = nrs; i < nsr && usable; ++i)
      if (std::fabs(pi[Z(i)]) > c.dual_thr) {
        with_app = true;
        if (mipcck_cutrow_add_row_at(row, ctx, app[Z(i - nrs)].ctx_row, -pi[Z(i)])) usable = false;
      }
    detclock_charge(clock, uint64_t(nsr) + uint64_t(ncs));
    if (usable && c.conic && all_rows) {
      const double a = mipcck_cutrow_get_coef(row, j);
      if (a > 1e-8 && a < 0.9999999999) mipcck_cutrow_scale(row, 1.0 / a);
    }
    if (usable && std::fabs(mipcck_cutrow_get_coef(row, j) - 1.0) > 1e-10) usable = false;
    if (usable && !app.empty() &&
        !mipcck_cutrow_fractional_basic(row, j, lb, ub, status.data(), 1e7, 1e-4, nullptr))
      usable = false;
    if (usable) {
      int kd = -1;
      double sc = 0.0;
      const int32_t before = c.added;
      st = mipcck_separate_base(env, c.state, ctx, c.target, row, 1, x, 0.9999, sentinel, ctx->x_incumbent, lb, ub,
                                ctx->redcost, status.data(), side.data(), 16, 16, 14, &kd, nullptr, &sc, &c.added,
                                &c.nz);
      if (st != 0) break;
      if (with_app && c.added > before) c.productive += c.added - before;
      continue;
    }
    if (!with_app) continue;
    // The membership row is of no use: the appended rows it leant on that
    // the node point violates by more than 0.1 become cone cuts.
    if ((st = add_cone_cuts(pi)) != 0) break;
  }
  // The appended rows leave the context with the call.
  if (ctx->nrows != ctx_rows0) {
    mipcck_context_release_work(env, ctx);
    ctx->nrows = ctx_rows0;
    ctx->entries = ctx_entries0;
    ctx->n = ctx->ncols + ctx_rows0;
  }
  mipcck_free_slot(env, &row);
  return st;
}

}  // namespace

int mipcslandp_state_new(ZLVENV *env, LandpState **out, int64_t call_limit) {
  if (out == nullptr) return 1004;
  *out = nullptr;
  auto *s = static_cast<LandpState *>(zlvsys_calloc(env->allocator, 1, sizeof(LandpState)));
  if (s == nullptr) return 1001;
  s->tick_limit = 1e75;
  s->call_limit = call_limit;
  *out = s;
  return 0;
}

void mipcslandp_state_free(ZLVENV *env, LandpState **state) {
  if (state == nullptr || *state == nullptr) return;
  release_work(env, *state);
  zlvsys_free(env->allocator, state);
}

bool mipcslandp_result_usable(int solstat, bool primal_feasible) {
  return solstat == 1 || solstat == 5 || (solstat == 25 && primal_feasible);
}

void mipcslandp_select_support(const SeparationContext *ctx, int32_t nrows, double t, int conic, int32_t *col_sel,
                               char *col_kind, int32_t *col_side, double *held, int32_t *status, int32_t *row_sel,
                               double *adj_rhs, double *slack, int32_t *ncs, int32_t *nrs, int64_t *scanned) {
  const int32_t nc = ctx->ncols;
  const double *lb = ctx->lb, *ub = ctx->ub, *x = ctx->x;
  for (int32_t p = 0; p < ctx->n; ++p) {
    status[p] = 1;
    col_side[p] = 1;
  }
  int32_t nsel = 0;
  for (int32_t j = 0; j < nc; ++j) {
    char k = 'F';
    int32_t sd = 1;
    double h = 0.0;
    const int32_t sel = mipcslandp_select_column(lb[j], ub[j], x[j], t, &k, &sd, &h);
    col_kind[j] = k;
    held[j] = h;
    if (sel == 0) {
      col_sel[j] = nsel++;
    } else {
      col_sel[j] = sel;
      col_side[j] = sd;
      status[j] = sel == -2 ? 2 : 0;
    }
  }
  int32_t rs = 0;
  int64_t entries = 0;
  for (int32_t r = 0; r < nrows; ++r) {
    double b = ctx->row_rhs[r], lo = 0.0, hi = 0.0, act = 0.0;
    bool lo_inf = false, hi_inf = false;
    for (int64_t p = ctx->row_begin[r]; p < ctx->row_end[r]; ++p) {
      const int32_t j = ctx->row_col[p];
      if (j < 0 || j >= nc) continue;
      const double a = ctx->row_val[p];
      if (col_sel[j] < 0) {
        b -= a * held[j];
        continue;
      }
      const double l = lb[j], u = ub[j];
      act += a * x[j];
      if (a > 0) {
        if (finite_lo(l))
          lo += a * l;
        else
          lo_inf = true;
        if (finite_hi(u))
          hi += a * u;
        else
          hi_inf = true;
      } else {
        if (finite_hi(u))
          lo += a * u;
        else
          lo_inf = true;
        if (finite_lo(l))
          hi += a * l;
        else
          hi_inf = true;
      }
    }
    entries += ctx->row_end[r] - ctx->row_begin[r];
    const char sn = ctx->row_sense[r];
    if (conic) {
      // Slacks from the selected columns; a point slightly off the row
      // moves the row's right-hand side onto it.
      const double d = sn == 'L' ? b - act : act - b;
      double sl = 0.0;
      if (sn != 'E' && d > t)
        sl = d;
      else if (std::fabs(d) > 1e-13)
        b = act;
      slack[r] = sl;
    } else {
      slack[r] = std::fabs(x[nc + r]);
    }
    adj_rhs[r] = b;
    const bool l_ok = !hi_inf && hi <= b + t, g_ok = !lo_inf && lo >= b - t;
    const bool drop = (sn == 'L' && l_ok) || (sn == 'G' && g_ok) || (sn == 'E' && l_ok && g_ok);
    row_sel[r] = drop ? -1 : rs++;
  }
  *ncs = nsel;
  *nrs = rs;
  if (scanned != nullptr) *scanned = entries;
}

int32_t mipcslandp_select_column(double lb, double ub, double x, double t, char *kind, int32_t *side, double *held) {
  const bool fl = finite_lo(lb), fu = finite_hi(ub);
  *kind = 'F';
  *side = 1;
  *held = 0.0;
  auto at_lower = [&]() {
    *side = 0;
    *held = lb <= x + t ? lb : x;
    return -1;
  };
  auto at_upper = [&]() {
    *side = 2;
    *held = x <= ub + t ? ub : x;
    return -2;
  };
  if (fl && fu) {
    if (ub - lb <= t) {
      *side = 1;
      *held = (lb <= x + t && x <= ub + t) ? lb : x;
      return -1;
    }
    if (x - lb <= t) return at_lower();
    if (ub - x > t) {
      *kind = 'B';
      return 0;
    }
    return at_upper();
  }
  if (fl) {
    if (x - lb <= t) return at_lower();
    *kind = 'L';
    return 0;
  }
  if (fu) {
    if (ub - x <= t) return at_upper();
    *kind = 'U';
    return 0;
  }
  return 0;
}

void mipcslandp_support_bounds(char kind, double lb, double ub, double x, double f, double t, double *lo, double *hi,
                               bool *lo_up, bool *hi_up) {
  *lo = -kInf;
  *hi = kInf;
  *lo_up = false;
  *hi_up = false;
  switch (kind) {
    case 'L':
      *lo = f * lb;
      *hi = x - lb <= t ? f * lb : f * lb + (x - lb);
      break;
    case 'U':
      *hi = f * ub;
      *lo = ub - x <= t ? f * ub : f * ub - (ub - x);
      *lo_up = *hi_up = true;
      break;
    case 'B': {
      if (x - lb <= t) {
        *hi = f * lb;
      } else {
        const double a = f * lb + (x - lb), b = f * ub;
        *hi = std::min(a, b);
        *hi_up = b < a;
      }
      if (ub - x <= t) {
        *lo = f * ub;
        *lo_up = true;
      } else {
        const double a = f * ub - (ub - x), b = f * lb;
        *lo = std::max(a, b);
        *lo_up = a >= b;
      }
      break;
    }
    default:
      break;
  }
}

int mipcslandp_separate_lp(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipSearchState *state, MipWorkerContext *worker,
                           SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutList *target, int root,
                           int32_t *cuts_added, int64_t *nz_added, LandpState *landp, const int32_t *handover,
                           int32_t handover_count) {
  if (cuts_added != nullptr) *cuts_added = 0;
  if (nz_added != nullptr) *nz_added = 0;
  if (landp == nullptr || ctx == nullptr) return 1004;
  LinearCall c{env, node_lp, mip, state, ctx, target, landp, cut_limit, nz_budget, root, 0};
  int32_t setting = state != nullptr ? state->cuts.landp : zlvparams_int_or(env, ZLV_PARAM_LANDPCUTS, 0);
  if (setting == 0 && zlvparams_int_or(env, ZLV_PARAM_MIPEMPHASIS, 0) == 3) setting = 2;
  c.setting = setting;
  c.rows_in_use = ctx->model_rows;
  c.limit = setting > 2 ? kNoLimit : setting == 2 ? 100 : 50;
  int st = 0;
  const bool first = landp->calls == 0;
  ZLVLP *model = mip != nullptr ? mip : node_lp;
  const bool entry_ok = (handover == nullptr || handover_count > 0) && cut_limit >= 1 && nz_budget >= 1 &&
                        model != nullptr && query_numrows(env, model) > 0 && !landp->disabled && !ouris_is_qcp(model) &&
                        !ouris_is_qp(model) && !ouris_is_miqp(model) && !mipqload_has_data(model) &&
                        target != nullptr;
  if (entry_ok) {
    try {
      if (state != nullptr && worker != nullptr) st = mipcck_load_context(env, ctx, mip, node_lp, state, worker, 0);
      if (st == 0 && (ctx->x == nullptr || ctx->lb == nullptr || ctx->row_begin == nullptr)) st = 1004;
      if (st == 0 && first) {
        const int64_t W = root_lp_work(state);
        landp->tick_limit = detmt_count_to_ticks(uint64_t(W / 50 + 5000000));
      }
      std::vector<Candidate> cand;
      if (st == 0) {
        if (handover != nullptr) {
          for (int32_t k = 0; k < handover_count; ++k) cand.push_back({handover[k], 0.0});
        } else {
          st = pick_candidates(c, &cand);
        }
      }
      if (st == 0 && !cand.empty() && c.added < cut_limit) st = run_support(c, cand);
    } catch (const std::bad_alloc &) {
      st = 1001;
    }
    if (c.sup != nullptr) load_freeprob(c.child, &c.sup);
    if (c.child != nullptr) mip_childenv_closeplain(env, &c.child);
  }
  // Bookkeeping of every call: it stays on while it pays.
  landp->calls += 1;
  const bool pays = (landp->calls < 2 && zlvparams_long_or(env, ZLV_PARAM_FRACPASS, 0) < 0) || c.processed == 0 ||
                    setting > 1 ||
                    c.added >= std::max<int64_t>(1, int64_t(std::floor(0.1 * c.processed + 0.5)));
  if (!(landp->calls < landp->call_limit && pays)) landp->disabled = 1;
  if (cuts_added != nullptr) *cuts_added = c.added;
  if (nz_added != nullptr) *nz_added = c.nz;
  return mipcck_stop_status(state, st);
}

int mipcslandp_separate(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipSearchState *state, MipWorkerContext *worker,
                        SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot,
                        int root, int32_t *cuts_added, int64_t *nz_added, LandpState *landp, const int32_t *handover,
                        int32_t handover_count) {
  if (cuts_added != nullptr) *cuts_added = 0;
  if (nz_added != nullptr) *nz_added = 0;
  const CallCount counted(cuts_added);
  CutList *target = pool != nullptr ? mipcpool_cutlist(pool, slot) : nullptr;
  if (target == nullptr) return 1004;
  if (mip != nullptr && ouris_is_qcp(mip)) {
    // Quadratically constrained: the conic variant, at the root only, for a
    // problem without a quadratic objective (nor one that presolve turned
    // into product columns) whose node LP is linear.
    if (!root || landp == nullptr || ouris_is_qp(mip) || ouris_is_miqp(mip) || mipqload_has_data(mip) ||
        node_lp == nullptr || ouris_is_qcp(node_lp))
      return 0;
    return mipcslandp_separate_conic(env, node_lp, state, worker, mip, ctx, cut_limit, nz_budget, target, cuts_added,
                                     nz_added, landp, handover, handover_count);
  }
  LandpState *own = nullptr;
  // A record made for this call goes also when the separation throws.
  AtScopeEnd free_own{[&] { mipcslandp_state_free(env, &own); }};
  if (landp == nullptr) {
    const int st = mipcslandp_state_new(env, &own, 1);
    if (st != 0) return st;
    landp = own;
  }
  const int st = mipcslandp_separate_lp(env, mip, node_lp, state, worker, ctx, cut_limit, nz_budget, target, root,
                                        cuts_added, nz_added, landp, handover, handover_count);
  return st;
}

int64_t mipcslandp_root_passes(ZLVENV *env, ZLVLP *lp, const MipSearchState *state, int dense) {
  constexpr int64_t kUnlimited = 9223372036800000000LL;
  if (state == nullptr || lp == nullptr || lp->lpdata == nullptr) return 0;
  const int32_t setting = state->cuts.landp;
  if (setting < 0) return 0;
  if (setting >= 3) return kUnlimited;
  if (ouris_is_qcp(lp)) return setting == 0 ? 100 : setting == 1 ? 10 : 500;
  if (setting == 2) return 10;
  // A dense structure lowers the automatic count (to 0 while hidden 2135
  // is below 2).
  const bool h2135 = zlvparams_int_or(env, 2135, 0) >= 2;
  int64_t L = setting == 1 ? 2 : h2135 ? (dense ? 2 : 10) : (dense ? 0 : 2);
  // Sparse integer structure with few inequalities gains little.
  const LpData *d = lp->lpdata;
  const int64_t cols = d->cols, rows = d->rows;
  const int64_t nbin = std::max(state->nbin, 0), nint = nbin + std::max(state->nint, 0);
  if (cols > 0 && 10 * (cols - nint) <= cols) {
    int64_t eq = 0;
    for (int32_t r = 0; d->sense != nullptr && r < d->rows; ++r) eq += d->sense[r] == 'E';
    const int64_t prop_rows = state->prop_rows >= 0 ? state->prop_rows : rows;
    const int64_t I = prop_rows - eq;
    if ((nbin == 0 && I < rows) || (nbin < nint && I == 0) ||
        (double(nbin) <= 0.3 * double(nint) && double(I) <= 0.3 * double(rows)))
      L = 0;
  }
  detmt_charge(env, uint64_t(rows));
  return L;
}

int mipcslandp_state_arrays(ZLVENV *env, SeparationContext *ctx, LandpState *s, int32_t ncols, int32_t nrows,
                            int32_t nextra, int withlists) {
  if (s == nullptr || ncols < 0 || nrows < 0 || nextra < 0) return 1004;
  Allocator *a = env->allocator;
  if (nrows > 0) {
    s->row_capacity = s->row_count = nrows;
    const size_t all = static_cast<size_t>(ncols) + static_cast<size_t>(nrows);
    zlvsys_free_raw(env, &s->work_cols1);
    zlvsys_free_raw(env, &s->work_cols2);
    zlvsys_free_raw(env, &s->work_rows);
    s->work_cols1 = static_cast<int32_t *>(zlvsys_calloc(a, all, sizeof(int32_t)));
    s->work_cols2 = static_cast<int32_t *>(zlvsys_calloc(a, all, sizeof(int32_t)));
    s->work_rows = static_cast<int32_t *>(zlvsys_calloc(a, static_cast<size_t>(nrows), sizeof(int32_t)));
    if (s->work_cols1 == nullptr || s->work_cols2 == nullptr || s->work_rows == nullptr) return 1001;
  }
  if (nextra > 0) {
    s->extra_capacity = s->extra_count = nextra;
    zlvsys_free_raw(env, &s->work_extra);
    zlvsys_free_raw(env, &s->work_extra_val);
    s->work_extra = static_cast<int32_t *>(zlvsys_calloc(a, static_cast<size_t>(nextra), sizeof(int32_t)));
    s->work_extra_val = static_cast<double *>(zlvsys_calloc(a, static_cast<size_t>(nextra), sizeof(double)));
    if (s->work_extra == nullptr || s->work_extra_val == nullptr) return 1001;
  }
  if (withlists != 0)
    for (int k = 0; k < 2; ++k)
      if (s->side_list[k] == nullptr) {
        const int st = mipcpool_newcutlist(env, 100, 1000, kCutDupNone, 0, nullptr, &s->side_list[k]);
        if (st != 0) return st;
        s->side_transferred[k] = 0;
      }
  if (s->row == nullptr) {
    if (ctx == nullptr) return 1004;
    const int st = mipcck_cutrow_new(env, &s->row, ctx);
    if (st != 0) return st;
  }
  return 0;
}

int mipcslandp_separate_conic(ZLVENV *env, ZLVLP *node_lp, MipSearchState *state, MipWorkerContext *worker, ZLVLP *mip,
                              SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutList *target,
                              int32_t *cuts_added, int64_t *nz_added, LandpState *landp, const int32_t *handover,
                              int32_t handover_count) {
  if (cuts_added != nullptr) *cuts_added = 0;
  if (nz_added != nullptr) *nz_added = 0;
  if (landp == nullptr || ctx == nullptr || target == nullptr) return 1004;
  if ((handover != nullptr && handover_count <= 0) || cut_limit < 1 || nz_budget < 1 || landp->disabled) return 0;
  LinearCall c{env, node_lp, mip, state, ctx, target, landp, cut_limit, nz_budget, 1, 0};
  int32_t setting = state != nullptr ? state->cuts.landp : zlvparams_int_or(env, ZLV_PARAM_LANDPCUTS, 0);
  if (setting == 0 && zlvparams_int_or(env, ZLV_PARAM_MIPEMPHASIS, 0) == 3) setting = 2;
  c.setting = setting;
  c.conic = true;
  c.fmin = 0.001;
  c.fmax = 0.999;
  c.dual_thr = 1e-10;
  c.limit = setting == 1 ? 50 : setting >= 3 ? kNoLimit : 200;
  int st = 0;
  const bool first = landp->calls == 0;
  try {
    if (state != nullptr && worker != nullptr) st = mipcck_load_context(env, ctx, mip, node_lp, state, worker, 0);
    if (st == 0 && (ctx->x == nullptr || ctx->lb == nullptr || ctx->row_begin == nullptr)) st = 1004;
    if (st == 0) {
      c.rows_in_use = ctx->all_rows_flag ? ctx->nrows : ctx->model_rows;
      if (c.rows_in_use > 0) {
        std::vector<Candidate> cand;
        if (handover != nullptr) {
          for (int32_t k = 0; k < handover_count; ++k) cand.push_back({handover[k], 0.0});
        } else {
          st = pick_candidates(c, &cand);
        }
        if (st == 0) st = mipcslandp_state_arrays(env, ctx, landp, ctx->ncols, c.rows_in_use, 0, 1);
        if (st == 0 && first) {
          const int64_t W = root_lp_work(state);
          landp->tick_limit = detmt_count_to_ticks(uint64_t(W / 50 + 5000000));
          const long double lim = 20.0L * (long double)W + 2000000000.0L;
          if (setting < 3 && lim < 18446744073709551615.0L) landp->work_limit = uint64_t(lim);
        }
        if (st == 0 && !cand.empty() && c.added < cut_limit) st = run_support(c, cand);
      }
    }
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  release_work(env, landp);
  if (c.sup != nullptr) load_freeprob(c.child, &c.sup);
  if (c.child != nullptr) mip_childenv_closeplain(env, &c.child);
  // Bookkeeping: on while it pays; two unproductive calls in a row switch
  // it off.
  landp->calls += 1;
  bool on = (first && zlvparams_long_or(env, ZLV_PARAM_FRACPASS, 0) < 0) || c.processed == 0 || setting > 1;
  if (c.productive > 0) {
    landp->unproductive = 0;
    on = true;
  } else if (!on) {
    landp->unproductive += 1;
    on = landp->unproductive < 2;
  }
  if (!(landp->calls < landp->call_limit && on)) landp->disabled = 1;
  if (cuts_added != nullptr) *cuts_added = c.added;
  if (nz_added != nullptr) *nz_added = c.nz;
  return mipcck_stop_status(state, st);
}

void mipcslandp_counters(LandpCounters *out) {
  out->calls = g_calls.load();
  out->cuts = g_cuts.load();
  out->seconds = double(g_nanos.load()) * 1e-9;
}

void mipcslandp_reset_counters() {
  g_calls = 0;
  g_cuts = 0;
  g_nanos = 0;
}
