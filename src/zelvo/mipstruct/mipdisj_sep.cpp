// Disjunctive cut separator: for the fractional integer columns of the
// node LP in penalty order, the two branch LPs on a private copy "disjd"
// solved in a single-threaded child environment (the tolerances it needs
// are set there, so the caller's parameters never change), then a bound
// tightening or one derived cut per candidate.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipdisj.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/binvert.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/stubs.h"

namespace {

// The extended LP of the node LP; 0 or a status. *usable is cleared for
// rows the copy cannot express (ranged rows).
int build_extended(ZLVENV *env, ZLVLP *lp, const DisjCall *call, DisjExtLp *x, std::vector<int32_t> *ccnt,
                   bool *usable) {
  const int32_t ns = query_numcols(env, lp), m = query_numrows(env, lp);
  *usable = ns > 0 && m > 0;
  if (!*usable) return 0;
  std::vector<char> sense(static_cast<size_t>(m));
  int st = query_getsense(env, lp, sense.data(), 0, m - 1);
  if (st != 0) return st;
  int32_t slacks = 0;
  for (char s : sense) {
    if (s == 'R') {
      *usable = false;
      return 0;
    }
    if (s != 'E') ++slacks;
  }
  const int32_t n = ns + slacks;
  x->n = n;
  x->m = m;
  x->ns = ns;
  int64_t nzc = 0, surplus = 0;
  st = query_getcols(env, lp, &nzc, nullptr, nullptr, nullptr, 0, &surplus, 0, ns - 1);
  const int64_t nnz = -surplus;
  if (st != 0 && st != 1207) return st;
  std::vector<int64_t> beg(size_t(ns) + 1);
  std::vector<int32_t> ind(size_t(std::max<int64_t>(nnz, 1)));
  std::vector<double> val(size_t(std::max<int64_t>(nnz, 1)));
  st = nnz > 0 ? query_getcols(env, lp, &nzc, beg.data(), ind.data(), val.data(), nnz, &surplus, 0, ns - 1) : 0;
  if (st != 0) return st;
  if (nnz <= 0) nzc = 0;
  beg[size_t(ns)] = nzc;
  x->cbeg.assign(size_t(n) + 1, 0);
  x->crow.resize(size_t(nzc) + size_t(slacks));
  x->cval.resize(size_t(nzc) + size_t(slacks));
  std::copy(beg.begin(), beg.end(), x->cbeg.begin());
  std::copy(ind.begin(), ind.begin() + nzc, x->crow.begin());
  std::copy(val.begin(), val.begin() + nzc, x->cval.begin());
  x->lb.assign(size_t(n), 0.0);
  x->ub.assign(size_t(n), 1e20);
  x->obj.assign(size_t(n), 0.0);
  x->rhs.assign(size_t(m), 0.0);
  x->slack_row.assign(size_t(n), -1);
  x->slack_coef.assign(size_t(n), 0.0);
  if (call->lb != nullptr && call->ub != nullptr) {
    std::copy(call->lb, call->lb + ns, x->lb.begin());
    std::copy(call->ub, call->ub + ns, x->ub.begin());
  } else {
    st = query_getlb(env, lp, x->lb.data(), 0, ns - 1);
    if (st == 0) st = query_getub(env, lp, x->ub.data(), 0, ns - 1);
    if (st != 0) return st;
  }
  st = query_getobj(env, lp, x->obj.data(), 0, ns - 1);
  if (st == 0) st = query_getrhs(env, lp, x->rhs.data(), 0, m - 1);
  if (st != 0) return st;
  if (lp->lpdata != nullptr && lp->lpdata->objsen == -1)
    for (int32_t j = 0; j < ns; ++j) x->obj[size_t(j)] = -x->obj[size_t(j)];
  int64_t e = nzc;
  int32_t j = ns;
  x->nm = ns;
  for (int32_t i = 0; i < m; ++i) {
    if (sense[size_t(i)] == 'E') continue;
    x->crow[size_t(e)] = i;
    x->cval[size_t(e)] = sense[size_t(i)] == 'L' ? 1.0 : -1.0;
    x->slack_row[size_t(j)] = i;
    x->slack_coef[size_t(j)] = x->cval[size_t(e)];
    ++e;
    ++j;
    x->cbeg[size_t(j)] = e;
    if (i < call->model_rows) x->nm = j;
  }
  // Row-wise copy by transposition.
  x->rbeg.assign(size_t(m) + 1, 0);
  for (int64_t k = 0; k < e; ++k) ++x->rbeg[size_t(x->crow[size_t(k)]) + 1];
  for (int32_t i = 0; i < m; ++i) x->rbeg[size_t(i) + 1] += x->rbeg[size_t(i)];
  x->rcol.resize(static_cast<size_t>(e));
  x->rval.resize(static_cast<size_t>(e));
  std::vector<int64_t> fill(x->rbeg.begin(), x->rbeg.end() - 1);
  for (int32_t c = 0; c < n; ++c)
    for (int64_t k = x->cbeg[size_t(c)]; k < x->cbeg[size_t(c) + 1]; ++k) {
      const int64_t at = fill[size_t(x->crow[size_t(k)])]++;
      x->rcol[size_t(at)] = c;
      x->rval[size_t(at)] = x->cval[size_t(k)];
    }
  ccnt->assign(size_t(n), 0);
  for (int32_t c = 0; c < n; ++c) (*ccnt)[size_t(c)] = int32_t(x->cbeg[size_t(c) + 1] - x->cbeg[size_t(c)]);
  detclock_charge(detmt_env_clock(env), uint64_t(2 * e + n + m));
  return 0;
}

struct Candidate {
  int32_t col, pos;
  double frac, down, up, score;
};

struct Separation {
  ZLVENV *env;
  ZLVENV *child;
  DisjCall *call;
  DisjExtLp x;
  ZLVLP *disjd = nullptr;
  std::vector<double> xstar;
  std::vector<int32_t> cstat, rstat, zero_rows, sd, su;
  std::vector<double> rd, ru;
  int32_t count = 0;
  int64_t nz = 0;
};

// One branch of p over [lo, hi] from the node basis: 1 optimal with the
// statuses in S, 3 empty, another value ends the call; or a status < 0
// as minus an error. An unbounded branch (2) is not taken for an empty
// one: no bound is drawn from it.
int solve_branch(Separation &s, int32_t p, double lo, double hi, std::vector<int32_t> &S, std::vector<double> &r,
                 double *z, bool restore) {
  ZLVENV *child = s.child;
  const int32_t idx[2] = {p, p};
  const char lu[2] = {'L', 'U'};
  const double bd[2] = {lo, hi};
  int st = uchange_chgbds(child, s.disjd, 2, idx, lu, bd);
  if (st == 0) st = oddutil_copybase(child, s.disjd, s.cstat.data(), s.zero_rows.data());
  if (st != 0) return -st;
  const int term = callback_check_termination(s.env);
  if (term != 0) return -mipcck_stop_status(s.call->state, term);
  st = stubs_run_dual(child, s.disjd, nullptr);
  if (st != 0) return -(st < 0 ? -st : st);
  const int stat = s.disjd->solstat;
  int out = stat == 1 ? 1 : stat == 3 ? 3 : 0;
  if (out == 1) {
    st = solution_getobjval(child, s.disjd, z);
    if (st == 0) st = solution_getdj(child, s.disjd, r.data(), 0, s.x.n - 1);
    if (st == 0 && !ouris_has_simplex_solution(s.disjd)) st = 1262;
    if (st == 0) st = query_getbase(child, s.disjd, S.data(), s.rstat.data());
    if (st != 0) return -st;
  }
  if (restore) {
    const double back[2] = {s.x.lb[size_t(p)], s.x.ub[size_t(p)]};
    st = uchange_chgbds(child, s.disjd, 2, idx, lu, back);
    if (st != 0) return -st;
  }
  return out;
}

int restore_bounds(Separation &s, int32_t p) {
  const int32_t idx[2] = {p, p};
  const char lu[2] = {'L', 'U'};
  const double back[2] = {s.x.lb[size_t(p)], s.x.ub[size_t(p)]};
  return uchange_chgbds(s.child, s.disjd, 2, idx, lu, back);
}

int run(Separation &s) {
  ZLVENV *env = s.env;
  DisjCall *call = s.call;
  ZLVLP *lp = call->node_lp;
  DetClock *clock = detmt_env_clock(env);
  std::vector<int32_t> ccnt;
  bool usable = false;
  int st = build_extended(env, lp, call, &s.x, &ccnt, &usable);
  if (st != 0 || !usable) return st;
  DisjExtLp &x = s.x;
  const int32_t n = x.n, m = x.m, ns = x.ns;

  // Node point and basis in extended terms.
  s.xstar.assign(size_t(n), 0.0);
  std::vector<double> slack(static_cast<size_t>(m));
  st = solution_getx(env, lp, s.xstar.data(), 0, ns - 1);
  if (st == 0) st = solution_getslack(env, lp, slack.data(), 0, m - 1);
  if (st != 0) return st;
  s.cstat.assign(size_t(n), 0);
  s.rstat.assign(size_t(m), 0);
  s.zero_rows.assign(size_t(m), 0);
  if (!ouris_has_basis(lp)) return 1262;
  st = query_getbase(env, lp, s.cstat.data(), s.rstat.data());
  if (st != 0) return st;
  for (int32_t j = ns; j < n; ++j) {
    const int32_t i = x.slack_row[size_t(j)];
    s.xstar[size_t(j)] = slack[size_t(i)] / x.slack_coef[size_t(j)];
    s.cstat[size_t(j)] = s.rstat[size_t(i)] == 1 ? 1 : 0;
  }
  detclock_charge(clock, uint64_t(n + m));

  // Candidates: fractional basic integer columns.
  const double epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  std::vector<Candidate> cand;
  for (int32_t j = 0; j < ns; ++j) {
    if (call->ctype == nullptr || call->ctype[j] == 'C' || s.cstat[size_t(j)] != 1) continue;
    const double v = s.xstar[size_t(j)], f = v - std::floor(v);
    if (f <= epint || f >= 1 - epint) continue;
    int32_t pos = -1;
    if (advance_getijrow(env, lp, -1, j, &pos) != 0 || pos < 0 || pos >= m) continue;
    cand.push_back({j, pos, f, 0.0, 0.0, 0.0});
  }
  const int32_t ncand = int32_t(cand.size());
  if (ncand > 0) {
    std::vector<int32_t> pos(static_cast<size_t>(ncand));
    std::vector<double> fr(static_cast<size_t>(ncand)), dn(static_cast<size_t>(ncand)), up(static_cast<size_t>(ncand));
    for (int32_t k = 0; k < ncand; ++k) {
      pos[size_t(k)] = cand[size_t(k)].pos;
      fr[size_t(k)] = cand[size_t(k)].frac;
    }
    mipbbvar_penalties(env, lp, ncand, pos.data(), fr.data(), dn.data(), epint, up.data());
    for (int32_t k = 0; k < ncand; ++k) {
      Candidate &c = cand[size_t(k)];
      c.down = dn[size_t(k)];
      c.up = up[size_t(k)];
      c.score = 100.0 * std::min(c.down, c.up) + std::max(c.down, c.up);
    }
  }
  // The cutoff is held in minimisation form, as are the penalties: a
  // maximising node LP's objective is negated to meet it.
  double gap = 1e37;
  if (call->cutoff < 1e75 && lp->lpdata != nullptr) {
    double obj = 0.0;
    if (solution_getobjval(env, lp, &obj) == 0)
      gap = std::min(1e37, call->cutoff - (lp->lpdata->objsen < 0 ? -obj : obj));
  }

  // The private copy.
  s.disjd = load_createprob(s.child, &st, "disjd");
  if (s.disjd == nullptr) return st != 0 ? st : 1001;
  s.disjd->probtype = ZLV_PROB_NODELP;
  {
    std::vector<char> sense(size_t(m), 'E');
    st = uchange_copylp(s.child, s.disjd, n, m, 1, x.obj.data(), x.rhs.data(), sense.data(), x.cbeg.data(),
                        ccnt.data(), x.crow.data(), x.cval.data(), x.lb.data(), x.ub.data(), nullptr, nullptr,
                        nullptr);
    if (st != 0) return st;
  }
  TimerRecord timer;
  zeit_timer_zero(&timer);
  zeit_timer_start(env, &timer);
  uint64_t last = 0;
  const bool cb = call->state != nullptr && !call->quiet;
  if (cb) {
    st = mipbbusr_infocallback(env, call->mip, call->state, lp, call->cbvalue, 0, 0.0, 109, 0, &last, 1);
    if (st != 0) return st;
  }
  const int32_t display = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 0);
  const int32_t total = std::min(ncand, 100);
  bool warned = false;
  s.sd.assign(size_t(n), 0);
  s.su.assign(size_t(n), 0);
  s.rd.assign(size_t(n), 0.0);
  s.ru.assign(size_t(n), 0.0);
  std::vector<double> objective(static_cast<size_t>(n)), row(static_cast<size_t>(m));
  std::vector<int32_t> all(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) all[size_t(j)] = j;

  for (int32_t j = 0; j < total; ++j) {
    if (s.count >= call->cut_limit || s.nz >= call->nz_budget) break;
    const int term = callback_check_termination(env);
    if (term != 0) return mipcck_stop_status(call->state, term);
    if (cb) {
      st = mipbbusr_infocallback(env, call->mip, call->state, lp, call->cbvalue, 0, double(j) / double(total), 109,
                                 0, &last, 0);
      if (st != 0) return st;
    }
    if (display > 0 && !call->quiet && zeit_ticks_interval_passed(env, &timer, 10000.0) != 0)
      message_printf(env, env_results_channel(env),
                     "Elapsed time = %.2f sec. (%.2f ticks) for %lld of %lld disjunctive candidates\n",
                     zeit_elapsed(env, &timer), zeit_ticks_elapsed(env, &timer), (long long)j, (long long)total);
    detclock_charge(clock, 16);
    int32_t best = -1;
    for (int32_t k = 0; k < ncand; ++k)
      if (cand[size_t(k)].score > -1e75 && (best < 0 || cand[size_t(k)].score > cand[size_t(best)].score)) best = k;
    if (best < 0) break;
    Candidate &cd = cand[size_t(best)];
    cd.score = -1e75;
    const int32_t p = cd.col;
    const double xp = s.xstar[size_t(p)], f = std::floor(xp), c = std::ceil(xp);
    const double lbp = x.lb[size_t(p)], ubp = x.ub[size_t(p)];
    if (lbp > f || c > ubp || f == c) continue;

    // Counts a bound of p moved and marks the node infeasible when its
    // bounds crossed; the loop goes on with the next candidate either way.
    auto record_bound = [&]() {
      ++s.count;
      ++call->bounds_moved;
      if (call->tlb[p] > call->tub[p]) call->infeasible = 1;
    };

    // A branch cut off by the incumbent.
    const bool cut_up = cd.up >= gap, cut_down = cd.down >= gap;
    if (cut_up || cut_down) {
      if (call->tlb == nullptr || call->tub == nullptr) continue;
      if (cut_up) call->tub[p] = std::min(call->tub[p], f);
      if (cut_down) call->tlb[p] = std::max(call->tlb[p], c);
      record_bound();
      continue;
    }

    // Objective of the copy: the node objective, or a unit objective on
    // the nonbasic columns the candidate's tableau row moves.
    const bool plain = j == 0 || ((j == 1 || j == 2) && call->ctype[p] != 'B');
    if (plain) {
      objective.assign(x.obj.begin(), x.obj.end());
    } else {
      st = advance_binvrow(env, lp, cd.pos, row.data());
      if (st != 0) return st;
      std::vector<double> tab(size_t(n), 0.0);
      for (int32_t i = 0; i < m; ++i) {
        const double mi = row[size_t(i)];
        if (std::fabs(mi) <= 1e-10) continue;
        for (int64_t k = x.rbeg[size_t(i)]; k < x.rbeg[size_t(i) + 1]; ++k)
          tab[size_t(x.rcol[size_t(k)])] += mi * x.rval[size_t(k)];
      }
      detclock_charge(clock, uint64_t(x.rbeg[size_t(m)]) + uint64_t(m));
      if (cd.down < 1e-5 && cd.up < 1e-5) {
        cd.up = c - xp;
        cd.down = xp - f;
      }
      const bool downside = cd.down > cd.up;
      for (int32_t k = 0; k < n; ++k) {
        const int32_t sk = s.cstat[size_t(k)];
        const double t = tab[size_t(k)];
        bool sel = false;
        if (sk == 0) sel = downside ? t >= 1e-10 : t <= -1e-10;
        if (sk == 2) sel = downside ? t <= -1e-10 : t >= 1e-10;
        objective[size_t(k)] = !sel ? 0.0 : sk == 2 ? -1.0 : 1.0;
      }
    }
    st = uchange_chgobj(s.child, s.disjd, n, all.data(), objective.data());
    if (st != 0) return st;

    // Down branch; its window keeps p at its upper bound f and covers the
    // whole branch, so an empty window is an empty branch.
    double zd = 0.0, zu = 0.0;
    const int down = solve_branch(s, p, std::min(lbp, f - 1), f, s.sd, s.rd, &zd, true);
    if (down < 0) return -down;
    if (down == 3) {
      if (call->tlb == nullptr || call->tub == nullptr) continue;
      call->tlb[p] = std::max(call->tlb[p], c);
      record_bound();
      continue;
    }
    if (down != 1) return 0;
    if (s.sd[size_t(p)] != 2) continue;
    // Up branch, left installed for the cut derivation.
    const int upb = solve_branch(s, p, c, std::max(ubp, c + 1), s.su, s.ru, &zu, false);
    if (upb < 0) return -upb;
    if (upb == 3) {
      st = restore_bounds(s, p);
      if (st != 0) return st;
      if (call->tlb == nullptr || call->tub == nullptr) continue;
      call->tub[p] = std::min(call->tub[p], f);
      record_bound();
      continue;
    }
    if (upb != 1) return 0;
    int outcome = kDisjNoCut;
    if (s.su[size_t(p)] == 0) {
      DisjBranches br;
      br.p = p;
      br.f = f;
      br.sd = s.sd.data();
      br.su = s.su.data();
      br.rd = s.rd.data();
      br.ru = s.ru.data();
      br.zd = zd;
      br.zu = zu;
      br.xstar = s.xstar.data();
      br.ctype = call->ctype;
      st = mipdisj_derive_cut(s.child, &x, &br, s.disjd, &call->sink, &outcome, &s.count, &s.nz);
      if (st != 0) return st;
    }
    st = restore_bounds(s, p);
    if (st != 0) return st;
    if (outcome == kDisjStop) return 0;
    if (outcome == kDisjLowMemory && display > 0 && !warned) {
      message_printf(env, env_warning_channel(env), "Warning: memory low for generating disjunctive cuts.\n");
      warned = true;
    }
  }
  if (cb) st = mipbbusr_infocallback(env, call->mip, call->state, lp, call->cbvalue, 0, 1.0, 109, 0, &last, 1);
  return st;
}

}  // namespace

int mipdisj_separate_call(ZLVENV *env, DisjCall *call, int32_t *count, int64_t *nz) {
  if (count != nullptr) *count = 0;
  if (nz != nullptr) *nz = 0;
  if (env == nullptr || call == nullptr || call->node_lp == nullptr) return 1004;
  call->infeasible = 0;
  call->bounds_moved = 0;
  ZLVLP *lp = call->node_lp;
  if (call->cut_limit < 1 || call->nz_budget < 1) return 0;
  if (ouris_is_qp(lp) || ouris_is_miqp(lp) || ouris_is_qcp(lp) || !ouris_has_simplex_solution(lp)) return 0;
  int32_t err = 0;
  if (!query_cangetbase(env, lp, &err) || err != 0) return 0;
  // The penalties and the tableau rows read the node LP's dual work
  // records; made here when the node LP has none.
  int st = 0;
  if (lp->dual == nullptr) {
    st = superbas_setup_simplex(env, lp, 0, 1);
    if (st != 0) return st;
  }
  // The branch LPs run in a private single-threaded child with the
  // tolerances they need; the caller's environment is only read.
  ZLVENV *child = nullptr;
  st = mip_childenv_open(env, 0, &child);
  if (st != 0) return st;
  double epopt = zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6);
  if (epopt > 1e-9) epopt = std::max(0.01 * epopt, 1e-9);
  st = zlvparams_set_int(child, 1017, 0);
  if (st == 0) st = zlvparams_set_dbl(child, ZLV_PARAM_EPOPT, epopt);
  if (st == 0) st = zlvparams_set_int(child, ZLV_PARAM_THREADS, 1);
  Separation s{env, child, call, DisjExtLp(env->allocator), nullptr, {}, {}, {}, {}, {}, {}, {}, {}, 0, 0};
  if (st == 0) {
    try {
      st = run(s);
    } catch (const std::bad_alloc &) {
      st = 1001;
    }
  }
  if (s.disjd != nullptr) load_freeprob(child, &s.disjd);
  mip_childenv_close(env, &child);
  if (count != nullptr) *count = s.count;
  if (nz != nullptr) *nz = s.nz;
  return mipcck_stop_status(call->state, st);
}

namespace {

// Level of the cut (see mipdisj_cut_level); *local is set when a cut row
// of the node LP is local to the node.
int32_t cut_level(ZLVENV *env, MipSearchState *state, MipData *pair, int32_t model_rows, int32_t rows, bool *local) {
  int32_t top = 0;
  *local = false;
  if (model_rows >= 0 && rows > model_rows) {
    std::vector<int32_t> levels(static_cast<size_t>(rows - model_rows));
    mipcck_cut_levels(env, state, pair != nullptr ? pair->worker : nullptr, model_rows, rows, levels.data(), nullptr,
                      nullptr);
    for (const int32_t l : levels) {
      if (l < kCckLocalLevel)
        top = std::max(top, l);
      else
        *local = true;
    }
  }
  return top + 1;
}

}  // namespace

int32_t mipdisj_cut_level(ZLVENV *env, MipSearchState *state, MipData *pair, int32_t model_rows, int32_t rows) {
  bool local = false;
  return cut_level(env, state, pair, model_rows, rows, &local);
}

int mipdisj_separate(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipData *md, MipSearchState *state, int32_t cut_limit,
                     int64_t nz_budget, CutPool *pool, int32_t slot, int32_t cbvalue, int at_root, int32_t *count,
                     int64_t *nz) {
  if (count != nullptr) *count = 0;
  if (nz != nullptr) *nz = 0;
  if (state == nullptr || node_lp == nullptr || node_lp->lpdata == nullptr || mip == nullptr ||
      mip->lpdata == nullptr)
    return 1004;
  if (state->cuts.disjcuts < 0) return 0;
  DisjCall call;
  call.mip = mip;
  call.state = state;
  const char *t = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  call.ctype = t != nullptr ? t : mip->lpdata->ctype;
  if (call.ctype == nullptr) return 0;
  call.node_lp = node_lp;
  call.model_rows = mip->lpdata->rows;
  const int32_t ns = node_lp->lpdata->cols;
  if (ns != mip->lpdata->cols) return 0;
  if (at_root) {
    // The root's bounds are the global ones: tightenings are kept there.
    call.tlb = state->glb;
    call.tub = state->gub;
  } else {
    // Elsewhere the copy runs over the global bounds, so that its cuts hold
    // in the whole tree; no bound is written.
    if (state->glb == nullptr || state->gub == nullptr) return 0;
    call.lb = state->glb;
    call.ub = state->gub;
  }
  if (state->incumbent != nullptr) call.cutoff = mipincum_get_cutoff_locked(env, state->incumbent);
  call.cut_limit = cut_limit;
  call.nz_budget = nz_budget;
  call.sink.pool = pool;
  call.sink.slot = slot;
  bool local = false;
  call.sink.level = cut_level(env, state, md, call.model_rows, node_lp->lpdata->rows, &local);
  // A cut derived from a node LP with rows local to the node (its local
  // cuts and implication rows) may rest on them and hold in its subtree
  // only; the pool would use it everywhere. Such node LPs give no cuts.
  if (local && !at_root) return 0;
  call.cbvalue = cbvalue;
  return mipdisj_separate_call(env, &call, count, nz);
}

int mipdisj_separate_objdisj(ZLVENV *, ZLVLP *, MipData *, void *, MipSearchState *, int32_t, int64_t, CutPool *,
                             int32_t *count, int64_t *nz) {
  if (count != nullptr) *count = 0;
  if (nz != nullptr) *nz = 0;
  return 0;
}
