// The conflict refiner's working state and its subproblem. The clone has
// a zero objective (no quadratic part, a QP as an LP) and one slack column
// per row after the problem's columns, fixed at 0 while the row is on and
// free while it is off; bounds are switched by bound changes to their
// copied values or to the relaxed values; a quadratic constraint has its
// parts taken out (it compares zero with zero) and SOS and general
// constraints are deleted and added again from copies. Rows and columns
// of the clone never change after it is built.
#include "zelvo/analysis/explain_sub.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/analysis/explain.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace explainsub {

// One kind of SOS or general constraints in the clone: where each of the
// problem's constraints sits now (-1 while deleted) and a copy of each,
// taken when the clone is built, from which a deleted one is added again.
struct KindSwitch {
  int32_t present = 0;
  std::vector<int32_t> pos;
  std::vector<void *> saved;
};
struct SosCopy {
  std::vector<int32_t> ind;
  std::vector<double> wt;
  char type = '1';
};
struct CloneSwitches {
  // Quadratic constraints: their term counts and right-hand sides, kept while switched off.
  std::vector<int32_t> qlin;
  std::vector<int64_t> qquad;
  std::vector<double> qrhs;
  std::vector<char> qoff;
  KindSwitch kinds[10];
  std::vector<int32_t> flags;
};

namespace {

constexpr double kInf = 1e20;

DetClock *clock_of(ZLVENV *env) { return detmt_env_clock(env); }

int64_t group_end(const RefState *st, int64_t g) {
  if (st->beg == nullptr) return g + 1;
  return g + 1 < st->ngroups ? st->beg[g + 1] : st->nmembers;
}
int64_t group_begin(const RefState *st, int64_t g) { return st->beg == nullptr ? g : st->beg[g]; }

void free_switches(RefState *st) {
  CloneSwitches *w = st->sw;
  if (w == nullptr) return;
  for (void *p : w->kinds[5].saved) delete static_cast<SosCopy *>(p);
  for (int k = 6; k <= 9; ++k) {
    const GcKindOps *ops = mipbblin_kind_registry[k];
    for (void *&p : w->kinds[k].saved)
      if (p != nullptr && ops != nullptr && ops->free != nullptr) ops->free(st->env, &p);
  }
  delete w;
  st->sw = nullptr;
}

void free_clone(RefState *st) {
  if (st->clone != nullptr && st->clone->qcdata != nullptr && st->sw != nullptr) {
    // Parts taken out go back before the clone's block is freed.
    CloneSwitches *w = st->sw;
    for (size_t i = 0; i < w->qoff.size(); ++i)
      if (w->qoff[i]) qcon_resume(st->clone->qcdata, int32_t(i), w->qlin[i], w->qquad[i], w->qrhs[i]);
  }
  free_switches(st);
  if (st->clone != nullptr) load_freeprob(st->env, &st->clone);
}

// Save slots of the quadratic constraints and copies of every SOS and
// general constraint of the clone, all switched on.
int build_switches(RefState *st) {
  ZLVENV *env = st->env;
  ZLVLP *c = st->clone;
  auto *w = new (std::nothrow) CloneSwitches;
  if (w == nullptr) return 1001;
  st->sw = w;
  try {
    const int32_t nq = st->counts[4];
    if (nq > 0) {
      if (c->qcdata == nullptr || c->qcdata->count != nq) return 1811;
      w->qlin.resize(size_t(nq)), w->qquad.resize(size_t(nq)), w->qrhs.resize(size_t(nq));
      w->qoff.assign(size_t(nq), 0);
      for (int32_t i = 0; i < nq; ++i) {
        qcon_suspend(c->qcdata, i, &w->qlin[size_t(i)], &w->qquad[size_t(i)], &w->qrhs[size_t(i)]);
        qcon_resume(c->qcdata, i, w->qlin[size_t(i)], w->qquad[size_t(i)], w->qrhs[size_t(i)]);
      }
    }
    int32_t most = 0;
    for (int k = 5; k <= 9; ++k) {
      const int32_t cnt = st->counts[k];
      most = std::max(most, cnt);
      KindSwitch &ks = w->kinds[k];
      ks.present = cnt;
      ks.pos.resize(size_t(cnt));
      ks.saved.assign(size_t(cnt), nullptr);
      for (int32_t i = 0; i < cnt; ++i) ks.pos[size_t(i)] = i;
      if (cnt == 0) continue;
      if (k == 5) {
        const SosRecord *r = c->lpdata != nullptr ? c->lpdata->sos : nullptr;
        if (r == nullptr || r->count != cnt) return 1811;
        for (int32_t t = 0; t < cnt; ++t) {
          auto *cp = new SosCopy;
          ks.saved[size_t(t)] = cp;
          cp->type = r->types[t];
          cp->ind.assign(r->members + r->begins[t], r->members + r->begins[t + 1]);
          cp->wt.assign(r->weights + r->begins[t], r->weights + r->begins[t + 1]);
        }
        continue;
      }
      const GcKindOps *ops = mipbblin_kind_registry[k];
      if (ops == nullptr || ops->copy == nullptr) return 1811;
      for (int32_t i = 0; i < cnt; ++i) {
        void *data = nullptr;
        int s = mipbblin_gc_getdata(env, c, k, i, &data);
        if (s == 0) s = ops->copy(env, nullptr, data, &ks.saved[size_t(i)]);
        if (s != 0) return s;
      }
    }
    w->flags.assign(size_t(most > 0 ? most : 1), 0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  return 0;
}

int build_clone(RefState *st) {
  ZLVENV *env = st->env;
  // Slot arrays and slack columns are indexed in 32 bits.
  if (!subproblem_fits(st->n, st->m, st->counts[4])) return 1001;
  int s = 0;
  ZLVLP *c = load_cloneprob(env, st->lp, &s);
  if (c == nullptr) return s != 0 ? s : 1001;
  st->clone = c;
  // Tests decide feasibility only: the clone keeps no objective set, so a
  // problem with several objectives is tested as a single-objective one.
  if (c->lpdata != nullptr && c->lpdata->objset != nullptr) zlvmultiobj_free(env, &c->lpdata->objset);
  const int32_t n = st->n, m = st->m;
  Allocator *a = alloc_of(env);
  const size_t k = size_t(std::max(n, m) > 0 ? std::max(n, m) : 1);
  auto *idx = static_cast<int32_t *>(zlvsys_calloc(a, k, sizeof(int32_t)));
  auto *zero = static_cast<double *>(zlvsys_calloc(a, k, sizeof(double)));
  auto *one = static_cast<double *>(zlvsys_calloc(a, k, sizeof(double)));
  auto *beg = static_cast<int64_t *>(zlvsys_calloc(a, k, sizeof(int64_t)));
  if (idx == nullptr || zero == nullptr || one == nullptr || beg == nullptr) s = 1001;
  if (s == 0) {
    for (size_t i = 0; i < k; ++i) idx[i] = int32_t(i), one[i] = 1.0, beg[i] = int64_t(i);
    if (c->probtype == 5) s = mipuchg_chgprobtype(env, c, 0, nullptr);
    else if (c->probtype == 7) s = mipuchg_chgprobtype(env, c, 1, nullptr);
  }
  if (s == 0 && n > 0) s = uchange_chgobj(env, c, n, idx, zero);
  if (s == 0) preutil_free_presolve(env, c);
  if (s == 0 && m > 0) s = uchange_addcols(env, c, m, m, zero, beg, idx, one, zero, zero, nullptr);
  if (s == 0) s = build_switches(st);
  zlvsys_free(a, &idx);
  zlvsys_free(a, &zero);
  zlvsys_free(a, &one);
  zlvsys_free(a, &beg);
  if (s != 0) free_clone(st);
  st->learnt_nodes = -1;
  return s;
}

// Members of the groups at order positions a..b: applies them on or off.
// Mode 2: rows are propagators switched on and off, bounds the initial
// bounds of the propagation (-1e20 and 1e20 while off).
void switch_prop(RefState *st, int64_t a, int64_t b, bool on) {
  ZLVENV *env = st->env;
  std::vector<int64_t> props;
  std::vector<int32_t> lc, uc;
  std::vector<double> lv, uv;
  for (int64_t p = a; p <= b; ++p) {
    const int64_t g = st->order[p];
    for (int64_t k = group_begin(st, g); k < group_end(st, g); ++k) {
      const int32_t j = st->mind[k];
      switch (st->mkind[k]) {
        case 1: lc.push_back(j), lv.push_back(on ? st->lbc[j] : -kInf); break;
        case 2: uc.push_back(j), uv.push_back(on ? st->ubc[j] : kInf); break;
        case 3: props.push_back(j); break;
        // Quadratic, SOS, indicator and piecewise-linear constraints follow
        // the rows in the order they were registered; min and max have none.
        case 4: props.push_back(int64_t(st->m) + j); break;
        case 5: props.push_back(int64_t(st->m) + st->counts[4] + j); break;
        case 6: props.push_back(int64_t(st->m) + st->counts[4] + st->counts[5] + j); break;
        case 7:
          props.push_back(int64_t(st->m) + st->counts[4] + st->counts[5] + st->counts[6] + j);
          break;
        default: break;
      }
    }
  }
  DetClock *c = clock_of(env);
  if (!props.empty()) {
    if (on) propagate_enable(st->prop, int64_t(props.size()), props.data(), c);
    else propagate_disable(st->prop, int64_t(props.size()), props.data(), c);
  }
  if (!lc.empty()) propagate_set_initial_lower(st->prop, int32_t(lc.size()), lc.data(), lv.data(), c);
  if (!uc.empty()) propagate_set_initial_upper(st->prop, int32_t(uc.size()), uc.data(), uv.data(), c);
}

// Quadratic, SOS and general constraints listed by kind: quadratic ones
// have their parts taken out or put back, the others are deleted from or
// added again to the clone (already present or absent ones are skipped).
void switch_others(RefState *st, std::vector<int32_t> *lists, bool on) {
  ZLVENV *env = st->env;
  ZLVLP *c = st->clone;
  CloneSwitches *w = st->sw;
  if (w == nullptr) return;
  uint64_t work = 0;
  if (!lists[4].empty() && c->qcdata != nullptr) {
    for (const int32_t q : lists[4]) {
      const size_t i = size_t(q);
      if (on && w->qoff[i]) {
        qcon_resume(c->qcdata, q, w->qlin[i], w->qquad[i], w->qrhs[i]);
        w->qoff[i] = 0;
      } else if (!on && !w->qoff[i]) {
        qcon_suspend(c->qcdata, q, &w->qlin[i], &w->qquad[i], &w->qrhs[i]);
        w->qoff[i] = 1;
      }
    }
    freezer_invalidate(env, c, 64);
    work += lists[4].size();
  }
  for (int k = 5; k <= 9 && st->pending == 0; ++k) {
    std::vector<int32_t> &l = lists[k];
    if (l.empty()) continue;
    std::sort(l.begin(), l.end());
    KindSwitch &ks = w->kinds[k];
    work += l.size() + size_t(ks.present);
    if (on) {
      const GcKindOps *ops = mipbblin_kind_registry[k];
      for (const int32_t i : l) {
        if (ks.pos[size_t(i)] >= 0) continue;
        int s = 0;
        if (k == 5) {
          const auto *cp = static_cast<const SosCopy *>(ks.saved[size_t(i)]);
          const int64_t b0 = 0;
          s = mipload_sos_append(env, c, 1, int64_t(cp->ind.size()), &cp->type, &b0,
                                 cp->ind.data(), cp->wt.data(), nullptr);
        } else {
          void *dup = nullptr;
          s = ops->copy(env, nullptr, ks.saved[size_t(i)], &dup);
          if (s == 0) s = mipbblin_gc_change(env, c, dup, k, nullptr);
          if (s != 0 && dup != nullptr && ops->free != nullptr) ops->free(env, &dup);
        }
        freezer_invalidate(env, c, 12);
        if (s != 0) {
          st->pending = s;
          break;
        }
        ks.pos[size_t(i)] = ks.present++;
      }
      continue;
    }
    bool any = false;
    std::fill(w->flags.begin(), w->flags.begin() + ks.present, 0);
    for (const int32_t i : l) {
      int32_t &p = ks.pos[size_t(i)];
      if (p < 0) continue;
      w->flags[size_t(p)] = 1;
      p = -1;
      any = true;
    }
    if (!any) continue;
    const int s = k == 5 ? mipload_delsetsos(env, c, w->flags.data())
                         : mipbblin_gc_delset(env, c, k, w->flags.data());
    if (s != 0) {
      st->pending = s;
      break;
    }
    int32_t kept = 0;
    for (int32_t &p : ks.pos)
      if (p >= 0) p = w->flags[size_t(p)], ++kept;
    ks.present = kept;
    std::fill(w->flags.begin(), w->flags.end(), 0);
  }
  detclock_charge(clock_of(env), work + 1);
}

void switch_range(RefState *st, int64_t a, int64_t b, bool on) {
  if (st->pending != 0 || b < a) return;
  // The LP-based analysis of mode 4 decides on the problem itself: its
  // clone keeps every member on.
  if (st->mode == 4) return;
  if (st->prop != nullptr) {
    switch_prop(st, a, b, on);
    return;
  }
  if (st->clone == nullptr) return;
  ZLVENV *env = st->env;
  if (zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) != 3) preutil_free_presolve(env, st->lp);
  int32_t cnt = 0;
  int64_t touched = 0;
  std::vector<int32_t> others[10];
  for (int64_t p = a; p <= b && st->pending == 0; ++p) {
    const int64_t g = st->order[p];
    for (int64_t k = group_begin(st, g); k < group_end(st, g); ++k) {
      const int32_t j = st->mind[k];
      ++touched;
      switch (st->mkind[k]) {
        case 1:
          st->sc_cols[cnt] = j, st->sc_lu[cnt] = 'L';
          st->sc_vals[cnt++] = on ? st->lbc[j] : st->relax_lo[j];
          break;
        case 2:
          st->sc_cols[cnt] = j, st->sc_lu[cnt] = 'U';
          st->sc_vals[cnt++] = on ? st->ubc[j] : kInf;
          break;
        case 3:
          st->sc_cols[cnt] = st->n + j, st->sc_lu[cnt] = on ? 'B' : 'L';
          st->sc_vals[cnt++] = on ? 0.0 : -kInf;
          if (!on) st->sc_cols[cnt] = st->n + j, st->sc_lu[cnt] = 'U', st->sc_vals[cnt++] = kInf;
          break;
        default: others[int(st->mkind[k])].push_back(j); break;
      }
      // The scratch holds two entries per member; flush before it fills.
      if (cnt >= st->n + 2 * st->m) {
        const int s = uchange_chgbds(env, st->clone, cnt, st->sc_cols, st->sc_lu, st->sc_vals);
        if (s != 0) st->pending = s;
        cnt = 0;
      }
    }
  }
  if (cnt > 0 && st->pending == 0) {
    const int s = uchange_chgbds(env, st->clone, cnt, st->sc_cols, st->sc_lu, st->sc_vals);
    if (s != 0) st->pending = s;
  }
  if (st->pending == 0) switch_others(st, others, on);
  detclock_charge(clock_of(env), uint64_t(touched) * 2 + 4);
}

bool is_mip_type(int32_t t) { return t == 1 || t == 7 || t == 11; }

}  // namespace

bool subproblem_fits(int64_t n, int64_t m, int64_t q) {
  return n >= 0 && m >= 0 && q >= 0 && n + m <= INT32_MAX && n + m + q <= INT32_MAX;
}

Allocator *alloc_of(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

int explain_state_create(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers, const double *pref,
                 const int64_t *beg, const int32_t *ind, const char *type, int32_t *grpstat,
                 int32_t mode, RefState **out) {
  *out = nullptr;
  Allocator *a = alloc_of(env);
  auto *st = static_cast<RefState *>(zlvsys_calloc(a, 1, sizeof(RefState)));
  if (st == nullptr) return 1001;
  *out = st;
  st->env = env;
  st->lp = lp;
  st->ngroups = ngroups;
  st->nmembers = nmembers;
  st->beg = beg;
  st->grpstat_out = grpstat;
  st->asked = mode;
  st->mode = mode;
  st->n = query_numcols(env, lp);
  st->m = query_numrows(env, lp);
  st->learnt_nodes = -1;
  st->counts[1] = st->counts[2] = st->n;
  st->counts[3] = st->m;
  for (int k = 4; k <= 9; ++k) st->counts[k] = mipbblin_gc_count(env, lp, k);
  st->offset[1] = 0;
  for (int k = 1; k <= 9; ++k) st->offset[k + 1] = st->offset[k] + st->counts[k];
  const size_t ng = size_t(ngroups > 0 ? ngroups : 1), nm = size_t(nmembers > 0 ? nmembers : 1);
  const size_t nc = size_t(st->n > 0 ? st->n : 1);
  const size_t scr = size_t(st->n) + 2 * size_t(st->m) + 2;
  st->mind = static_cast<int32_t *>(zlvsys_calloc(a, nm, sizeof(int32_t)));
  st->mkind = static_cast<char *>(zlvsys_calloc(a, nm, 1));
  st->order = static_cast<int64_t *>(zlvsys_calloc(a, ng, sizeof(int64_t)));
  st->gstat = static_cast<int32_t *>(zlvsys_calloc(a, ng, sizeof(int32_t)));
  st->lbc = static_cast<double *>(zlvsys_calloc(a, nc, sizeof(double)));
  st->ubc = static_cast<double *>(zlvsys_calloc(a, nc, sizeof(double)));
  st->relax_lo = static_cast<double *>(zlvsys_calloc(a, nc, sizeof(double)));
  st->sc_cols = static_cast<int32_t *>(zlvsys_calloc(a, scr, sizeof(int32_t)));
  st->sc_vals = static_cast<double *>(zlvsys_calloc(a, scr, sizeof(double)));
  st->sc_lu = static_cast<char *>(zlvsys_calloc(a, scr, 1));
  if (st->mind == nullptr || st->mkind == nullptr || st->order == nullptr ||
      st->gstat == nullptr || st->lbc == nullptr || st->ubc == nullptr ||
      st->relax_lo == nullptr || st->sc_cols == nullptr || st->sc_vals == nullptr ||
      st->sc_lu == nullptr)
    return 1001;
  // Members, checked, sorted by id within each group.
  for (int64_t g = 0; g < ngroups; ++g) {
    const int64_t b = group_begin(st, g), e = group_end(st, g);
    if (b < 0 || e > nmembers || e < b) return 1200;
    for (int64_t k = b; k < e; ++k) {
      const int kind = type == nullptr ? 3 : type[k];
      if (kind < 1 || kind > 9) return 1200;
      if (ind[k] < 0 || ind[k] >= st->counts[kind]) return 1200;
      st->mind[k] = ind[k];
      st->mkind[k] = char(kind);
    }
    // Sorted by member id (kind offset plus index).
    if (e - b > 1) {
      std::vector<int64_t> ids(static_cast<size_t>(e - b));
      for (int64_t k = b; k < e; ++k) ids[size_t(k - b)] = st->offset[int(st->mkind[k])] + st->mind[k];
      std::sort(ids.begin(), ids.end());
      for (int64_t k = b; k < e; ++k) {
        const int64_t id = ids[size_t(k - b)];
        int kind = 1;
        while (kind < 9 && id >= st->offset[kind + 1]) ++kind;
        st->mkind[k] = char(kind);
        st->mind[k] = int32_t(id - st->offset[kind]);
      }
    }
  }
  detclock_charge(clock_of(env), uint64_t(nmembers) * 3 + uint64_t(ngroups));
  if (st->n > 0) {
    int s = query_getlb(env, lp, st->lbc, 0, st->n - 1);
    if (s == 0) s = query_getub(env, lp, st->ubc, 0, st->n - 1);
    if (s != 0) return s;
    const char *ct = lp->lpdata != nullptr ? lp->lpdata->ctype : nullptr;
    for (int32_t j = 0; j < st->n; ++j)
      st->relax_lo[j] = ct != nullptr && (ct[j] == 'S' || ct[j] == 'N') ? 0.0 : -kInf;
  }
  // Order: candidates by preference, largest first; fixed; excluded last.
  std::vector<double> key(ng);
  for (int64_t g = 0; g < ngroups; ++g) {
    const double p = pref[g];
    key[size_t(g)] = p > 0 ? -1.0 - p : p < 0 ? 1.0 : 0.0;
    st->gstat[g] = p < 0 ? 1 : 0;
    st->order[g] = g;
  }
  std::stable_sort(st->order, st->order + ngroups,
                   [&](int64_t x, int64_t y) { return key[size_t(x)] < key[size_t(y)]; });
  int64_t ne = ngroups;
  while (ne > 0 && st->gstat[st->order[ne - 1]] == 1) st->gstat[st->order[--ne]] = -1;
  st->nonexcl = ne;
  int64_t ncand = 0;
  while (ncand < ne && pref[st->order[ncand]] > 0) ++ncand;
  st->ncand = ncand;
  st->active = ncand;
  if (mode == 7) {
    const int s = explain_mipstart_record(env, lp, &st->ms);
    if (s != 0) return s;
  }
  st->mode = 0;
  if (mode != 0 && mode != 1) {
    const int s = explain_subproblem_setup(st, mode);
    if (s != 0) return s;
  }
  st->mode = mode;
  return 0;
}

// The clone's last basis becomes the problem's: its first columns are the
// problem's, and a basic slack column stands for its row's own slack. A
// basis the problem does not accept is dropped.
void copy_back_basis(RefState *st) {
  ZLVENV *env = st->env;
  ZLVLP *c = st->clone;
  int32_t chk = 0;
  if (!query_cangetbase(env, c, &chk) || chk != 0) return;
  const int32_t n = st->n, m = st->m;
  std::vector<int32_t> cs(size_t(n) + size_t(m) + 1), rs(size_t(m) + 1);
  int s = query_getbase(env, c, cs.data(), rs.data());
  if (s == 0) {
    for (int32_t i = 0; i < m; ++i)
      if (cs[size_t(n) + size_t(i)] == 1) rs[size_t(i)] = 1;  // basic
    s = oddutil_install_start(env, st->lp, cs.data(), rs.data(), nullptr, nullptr, nullptr,
                              nullptr, 0);
  }
  if (s != 0) load_free_basis(env, st->lp);
  detclock_charge(clock_of(env), uint64_t(n) + 2 * uint64_t(m));
}

// The clone's MIP starts replace the problem's (only the start set: the
// rest of the problem's MIP data stays), without the slack columns.
void copy_back_starts(RefState *st) {
  ZLVLP *c = st->clone, *lp = st->lp;
  if (c->mipdata == nullptr || c->mipdata->starts == nullptr || lp->mipdata == nullptr) return;
  MipStartSet *set = c->mipdata->starts;
  c->mipdata->starts = nullptr;
  if (st->m > 0) mipstart_delcolrange(set, st->n, st->n + st->m - 1);
  (void)mipstart_set_startsonly(set, 0);
  mipstart_freeset(st->env, &lp->mipdata->starts);
  lp->mipdata->starts = set;
}

void explain_subproblem_release(RefState *st) {
  if (st->prop != nullptr) propagate_free(st->env, &st->prop);
  if (st->clone == nullptr) return;
  freezer_invalidate(st->env, st->lp, 4);
  copy_back_basis(st);
  copy_back_starts(st);
  // The clone's last status goes back to the problem.
  st->lp->solstat = st->clone->solstat;
  free_clone(st);
}

int explain_subproblem_setup(RefState *st, int32_t mode) {
  explain_subproblem_release(st);
  st->mode = mode;
  if (mode == 0 || mode == 1) return 0;
  if (mode == 2) {
    int64_t nprops = 0;
    for (int k = 3; k <= 9; ++k) nprops += st->counts[k];
    int s = 0;
    st->prop = propagate_create(st->env, st->n, nprops > 0 ? nprops : 1, &s);
    if (st->prop == nullptr) return s != 0 ? s : 1001;
    s = propagate_load_problem(st->env, st->prop, st->lp, st->lbc, st->ubc);
    if (s != 0) {
      propagate_free(st->env, &st->prop);
      return s;
    }
    // Members of kinds 4 to 7 are switched by their registration order.
    if (st->prop->nprops !=
        int64_t(st->m) + st->counts[4] + st->counts[5] + st->counts[6] + st->counts[7]) {
      propagate_free(st->env, &st->prop);
      return 1811;
    }
    st->prop->round_limit = 16;
  } else {
    const int s = build_clone(st);
    if (s != 0) return s;
  }
  // The new clone has every member on: switch off the excluded groups
  // and the candidates that are off now.
  switch_range(st, st->nonexcl, st->ngroups - 1, false);
  return st->pending;
}

void explain_activate(RefState *st, int64_t a, int64_t b) {
  if (b < a) return;
  switch_range(st, a, b, true);
  st->active += b - a + 1;
}

void explain_deactivate(RefState *st, int64_t a, int64_t b) {
  if (b < a) return;
  switch_range(st, a, b, false);
  st->active = std::max<int64_t>(st->found, st->active - (b - a + 1));
}

bool explain_test(RefState *st) {
  ZLVENV *env = st->env;
  if (st->prop != nullptr) {
    const int r = propagate_run(st->prop, clock_of(env));
    if (r != 0 && r != 1117) st->pending = r;
    return r == 1117;
  }
  ZLVLP *c = st->clone;
  if (c == nullptr) return false;
  int32_t scrind = 0, nodelim_saved = 0;
  int64_t nodelim = 0;
  zlvparams_get_int(env, ZLV_PARAM_SCRIND, &scrind);
  if (zlvparams_int_or(env, ZLV_PARAM_CONFLICTDISPLAY, 1) < 2)
    zlvparams_set_int(env, ZLV_PARAM_SCRIND, 0);
  zlvparams_get_long(env, ZLV_PARAM_NODELIM, &nodelim);
  (void)nodelim_saved;
  int r = 0;
  if (st->mode == 3) {
    if (zlvparams_int_or(env, ZLV_PARAM_PREIND, 1) != 0) {
      int32_t h = 0;
      zlvparams_get_int(env, 1085, &h);
      zlvparams_set_int(env, 1085, 0);
      r = preadv_presolve(env, c, c->probtype == 5 ? 1 : 2100000000);
      zlvparams_set_int(env, 1085, h);
      // The presolve refuses some models (general constraints on a
      // mixed-integer problem): within the automatic sequence such a test
      // proves nothing and the next cheap test is tried.
      if (std::abs(r) == 1811 && (st->asked == 0 || st->asked == 1)) r = 0, c->solstat = 0;
    } else {
      c->solstat = 0;
    }
  } else {
    if (st->mode == 5 && st->learnt_nodes > 1 && st->learnt_nodes < nodelim)
      zlvparams_set_long(env, ZLV_PARAM_NODELIM, st->learnt_nodes);
    if (st->mode == 7 && st->ms != nullptr) {
      int ns = 0;
      const int32_t k = mipstart_getnummipstarts(env, c, &ns);
      int s = ns;
      if (s == 0 && k > 0) s = mipstart_delmipstarts(env, c, 0, k - 1);
      const int64_t b0 = 0;
      if (s == 0)
        s = mipstart_addmipstarts(env, c, 1, st->ms->nzcnt, &b0, st->ms->ind, st->ms->val,
                                  &st->ms->effort, nullptr);
      if (s == 0) s = zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
      // The solve ends after the start: the test asks whether the start
      // can be completed on this sub-problem (104) or not (103).
      if (s == 0) (void)mipstart_set_startsonly(mipstart_of(c), 1);
      if (s != 0) {
        st->pending = s;
        zlvparams_set_int(env, ZLV_PARAM_SCRIND, scrind);
        return false;
      }
    }
    // The start alone decides a start's test: the start-of-solve points
    // are not tried (hidden 2148 off for the solve).
    int32_t trivial = 1;
    if (st->mode == 7) {
      zlvparams_get_int(env, 2148, &trivial);
      zlvparams_set_int(env, 2148, 0);
    }
    if (is_mip_type(c->probtype)) {
      r = stubs_run_mipopt(env, c, nullptr);
    } else if (c->probtype == ZLV_PROB_QCP) {
      // Quadratically constrained: the barrier from no start on the
      // presolved problem.
      int32_t adv = 1, pre = 1, red = 3;
      zlvparams_get_int(env, ZLV_PARAM_ADVIND, &adv);
      zlvparams_get_int(env, ZLV_PARAM_PREIND, &pre);
      zlvparams_get_int(env, ZLV_PARAM_REDUCE, &red);
      zlvparams_set_int(env, ZLV_PARAM_ADVIND, 0);
      zlvparams_set_int(env, ZLV_PARAM_PREIND, 1);
      zlvparams_set_int(env, ZLV_PARAM_REDUCE, red | 1);
      r = stubs_run_barrier(env, c, nullptr, -1);
      zlvparams_set_int(env, ZLV_PARAM_ADVIND, adv);
      zlvparams_set_int(env, ZLV_PARAM_PREIND, pre);
      zlvparams_set_int(env, ZLV_PARAM_REDUCE, red);
    } else {
      r = stubs_solve_lp(env, c, nullptr);
    }
    if (st->mode == 7) zlvparams_set_int(env, 2148, trivial);
  }
  r = r < 0 ? -r : r;
  int32_t s = c->solstat;
  bool inf = false;
  int pend = 0;
  if (r == 1101 || r == 1117 || r == 1118) {
    inf = true;
  } else if (r == 5002 && st->counts[4] > 0) {
    // A nonconvex quadratically constrained test proves nothing.
  } else if (r == 1123) {
    c->solstat = 11;
  } else if (r == 1124) {
    c->solstat = 25;
  } else {
    switch (s) {
      case 3: case 4: case 22: case 103: case 106: case 108: case 112: case 119: case 132:
      case 204: inf = true; break;
      default: break;
    }
    pend = r;
  }
  if (st->mode == 5) {
    if (inf && pend == 0 && st->learnt_nodes < 0) {
      const int64_t cnt = mipquery_getnodecnt(env, c);
      st->learnt_nodes = cnt < 1 ? -1 : cnt;
    } else if (st->learnt_nodes < nodelim && (c->solstat == 105 || c->solstat == 106)) {
      c->solstat = 127;
      inf = false;
    }
  }
  zlvparams_set_long(env, ZLV_PARAM_NODELIM, nodelim);
  zlvparams_set_int(env, ZLV_PARAM_SCRIND, scrind);
  if (pend != 0) st->pending = pend;
  // The stop mapping of the engine reads the clone's status.
  const int32_t cs = c->solstat;
  if (cs == 10 || cs == 11 || cs == 13 || cs == 25 || (cs >= 105 && cs <= 114) || cs == 131 ||
      cs == 132 || cs == 203 || cs == 204)
    if (!inf) st->lp->solstat = cs;
  return inf;
}

void explain_state_free(ZLVENV *env, RefState **pst) {
  if (pst == nullptr || *pst == nullptr) return;
  RefState *st = *pst;
  explain_subproblem_release(st);
  Allocator *a = alloc_of(env);
  explain_mipstart_free(env, &st->ms);
  zlvsys_free(a, &st->mind);
  zlvsys_free(a, &st->mkind);
  zlvsys_free(a, &st->order);
  zlvsys_free(a, &st->gstat);
  zlvsys_free(a, &st->lbc);
  zlvsys_free(a, &st->ubc);
  zlvsys_free(a, &st->relax_lo);
  zlvsys_free(a, &st->sc_cols);
  zlvsys_free(a, &st->sc_vals);
  zlvsys_free(a, &st->sc_lu);
  zlvsys_free(a, pst);
}

}  // namespace explainsub
