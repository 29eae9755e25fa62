// Hydraulic lifting: inequality rows with a small integer box are
// strengthened by exact one-row sub-MIPs. The least slack over the box
// lowers the right-hand side; the least slack with a binary at one lifts
// its coefficient, and with it at zero lowers coefficient and right-hand
// side together. The integer points of the row stay the same.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/precoeff.h"
#include "zelvo/presolve/precoeff_link.h"
#include "zelvo/presolve/precoeff_mip_link.h"
#include "zelvo/presolve/presolve_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

const PrecoeffLink *precoeff_link = nullptr;
const PrecoeffMipLink *precoeff_mip_link = nullptr;

namespace {

inline bool is_binary(char t) { return t == 'B' || t == 'b'; }
inline bool is_continuous(char t) { return t == 'C' || t == 'c'; }

// Child environment of the sub-solves: node limit, the sub-MIP profile,
// exact gaps, and no solution pool.
int open_child(ZLVENV *env, ZLVENV **child) {
  int st = precoeff_mip_link->mip_childenv_open(env, 0, child);
  if (st != 0) return st;
  ZLVENV *c = *child;
  if ((st = zlvparams_set_long(c, ZLV_PARAM_NODELIM, 1000)) != 0) return st;
  precoeff_link->mipheur7_subparams(c);
  // The integrality tolerance stays the child's: under the sub-MIP profile
  // a tolerance of 0 can end a solve as optimal above the least slack. A
  // positive tolerance only admits near-integral points, which can lower
  // the least slack found but never raise it.
  // Only a proven optimum gives the least slack: a slack optimal within a
  // gap could exceed the least one and cut off integer points.
  if ((st = zlvparams_set_dbl(c, ZLV_PARAM_EPGAP, 0.0)) != 0) return st;
  if ((st = zlvparams_set_dbl(c, ZLV_PARAM_EPAGAP, 0.0)) != 0) return st;
  return precoeff_link->mipheur7_setraw(c, ZLV_PARAM_SOLNPOOLCAPACITY, -1);
}

// Least slack of the sub-problem: its objective when solved to proven
// optimality, else -1e75.
int least_slack(ZLVENV *child, ZLVLP *sub, HydraulicStats *stats, double *slack) {
  *slack = -1e75;
  if (stats != nullptr) ++stats->submips;
  const int st = presolve_link->stubs_run_mipopt(child, sub, nullptr);
  if (st != 0) return st;
  if (sub->solstat != 101) {
    if (stats != nullptr) ++stats->unproven;
    return 0;
  }
  double u = 0;
  if (solution_getobjval(child, sub, &u) == 0) *slack = u;
  return 0;
}

struct Lifting {
  ZLVENV *env;
  ZLVENV *child;
  PresolveState *ps;
  char *types;
  int32_t *map;  // sub-problem column -> row-wise position
  int32_t width;  // room in types and map
  HydraulicStats *stats;
  int64_t changes;
};

int lift_row(Lifting &L, int32_t i) {
  PresolveState *ps = L.ps;
  DetClock *clock = prework::clock_of(L.env);
  const double d = ps->sense[i] == 'G' ? -1.0 : 1.0;
  const int64_t rb = ps->row_start[i], re = ps->row_end[i];
  if (re - rb >= int64_t(L.width)) return 0;  // the sub-problem columns hold one entry per column
  int32_t q = 0, integers = 0;
  double box = 1;
  for (int64_t k = rb; k < re; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const char t = ps->ctype != nullptr ? ps->ctype[j] : 'C';
    if (!is_continuous(t)) {
      ++integers;
      if (box < 1e10) box *= ps->ub[j] + 1 - ps->lb[j];
    }
    L.map[q++] = int32_t(k);
  }
  detclock_charge(clock, uint64_t(re - rb));
  if (integers <= 1 || !(box > 1 && box < 1e10)) return 0;
  // The sub-problem: d a x + s = d b, minimise s >= 0.
  double b = d * ps->rhs[i];
  int st = 0;
  ZLVLP *sub = load_createprob(L.child, &st, "");
  if (sub == nullptr) return st != 0 ? st : 1001;
  const int32_t ncols = q + 1;
  const size_t nc = size_t(ncols);
  auto *obj = static_cast<double *>(zlvsys_malloc(L.env->allocator, 4 * nc * sizeof(double)));
  auto *ints = static_cast<int64_t *>(zlvsys_malloc(L.env->allocator, nc * sizeof(int64_t)));
  auto *rows = static_cast<int32_t *>(zlvsys_calloc(L.env->allocator, nc, sizeof(int32_t)));
  bool changed = false;
  [&]() {
    if (obj == nullptr || ints == nullptr || rows == nullptr) {
      st = 1001;
      return;
    }
    double *val = obj + nc, *lo = val + nc, *hi = lo + nc;
    for (int32_t p = 0; p < q; ++p) {
      const int64_t k = L.map[p];
      const int32_t j = ps->row_colidx[k];
      obj[p] = 0;
      val[p] = d * ps->row_value[k];
      lo[p] = ps->lb[j];
      hi[p] = ps->ub[j];
      const char t = ps->ctype != nullptr ? ps->ctype[j] : 'C';
      L.types[p] = is_binary(t) ? 'B' : is_continuous(t) ? 'C' : 'I';
      ints[p] = p;
    }
    obj[q] = 1;
    val[q] = 1;
    lo[q] = 0;
    hi[q] = 1e20;
    L.types[q] = 'C';
    ints[q] = q;
    const char E = 'E';
    if ((st = uchange_newrows(L.child, sub, 1, &b, &E, nullptr, nullptr)) != 0) return;
    if ((st = uchange_addcols(L.child, sub, ncols, ncols, obj, ints, rows, val, lo, hi, nullptr)) != 0) return;
    if ((st = precoeff_mip_link->miprtbds_copyctype(L.child, sub, L.types)) != 0) return;
    const int32_t row0 = 0;
    double U = 0;
    if ((st = least_slack(L.child, sub, L.stats, &U)) != 0) return;
    if (U > 0.001 * std::fmax(std::fabs(b), 1.0)) {
      b -= U;
      if ((st = uchange_chgrhs(L.child, sub, 1, &row0, &b)) != 0) return;
      ++L.changes;
      changed = true;
    }
    for (int32_t p = 0; p < q; ++p) {
      if (!is_binary(L.types[p])) continue;
      const int64_t k = L.map[p];
      const int32_t j = ps->row_colidx[k];
      const double a = d * ps->row_value[k];
      auto set_coef = [&](double v) -> int {
        if (std::fabs(v) < 1e-10) v = 0;
        int s = uchange_chgcoeflist(L.child, sub, 1, &row0, &p, &v);
        if (s != 0) return s;
        precoeff_change_coef(ps, i, j, clock, ps->row_value[k], d * v);
        ps->row_value[k] = d * v;
        ++L.changes;
        changed = true;
        return 0;
      };
      // At one: the slack left lifts the coefficient. After each test the
      // binary's bound returns to the unit box, whatever the state's bound.
      const char kl = 'L', ku = 'U';
      const double one = 1, zero = 0;
      double U1 = -1e75, U0 = -1e75;
      if ((st = uchange_chgbds(L.child, sub, 1, &p, &kl, &one)) != 0) return;
      if ((st = least_slack(L.child, sub, L.stats, &U1)) != 0) return;
      if ((st = uchange_chgbds(L.child, sub, 1, &p, &kl, &zero)) != 0) return;
      if (U1 > 0.001 * std::fmax(std::fabs(a), 1.0) && (st = set_coef(a + U1)) != 0) return;
      // At zero: the slack left comes off the coefficient and b.
      if ((st = uchange_chgbds(L.child, sub, 1, &p, &ku, &zero)) != 0) return;
      if ((st = least_slack(L.child, sub, L.stats, &U0)) != 0) return;
      if ((st = uchange_chgbds(L.child, sub, 1, &p, &ku, &one)) != 0) return;
      if (ps->row_value[k] != 0 && U0 > 0.001 * std::fmax(std::fabs(a), 1.0)) {
        if ((st = set_coef(a - U0)) != 0) return;
        b -= U0;
        if ((st = uchange_chgrhs(L.child, sub, 1, &row0, &b)) != 0) return;
      }
    }
  }();
  if (changed) {
    ps->rhs[i] = d * b;
    precoeff_compact_row(ps, i, clock);
  }
  zlvsys_free(L.env->allocator, &obj);
  zlvsys_free(L.env->allocator, &ints);
  zlvsys_free(L.env->allocator, &rows);
  load_freeprob(L.child, &sub);
  return st;
}

}  // namespace

int precoeff_hydraulic_lifting(ZLVENV *env, PresolveState *ps) { return precoeff_hydraulic_lifting_counted(env, ps, nullptr); }

int precoeff_hydraulic_lifting_counted(ZLVENV *env, PresolveState *ps, HydraulicStats *stats) {
  if (stats != nullptr) *stats = HydraulicStats{};
  const int32_t width = (ps->ncols > ps->ncols_at_start ? ps->ncols : ps->ncols_at_start) + 1;
  Lifting L{env, nullptr, ps, nullptr, nullptr, width, stats, 0};
  L.types = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(width)));
  L.map = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(width) * sizeof(int32_t)));
  int st = 0;
  if (L.types == nullptr || L.map == nullptr) st = 1001;
  if (st == 0) st = open_child(env, &L.child);
  for (int32_t i = 0; i < ps->nrows && st == 0; ++i) {
    if (ps->row_count[i] <= 0 || (ps->sense[i] != 'L' && ps->sense[i] != 'G')) continue;
    st = lift_row(L, i);
  }
  if (stats != nullptr) stats->coefficients = L.changes;
  if (L.changes > 0)
    message_printf(env, env_results_channel(env), "Hydraulic lifting modified %lld coefficients\n",
                   static_cast<long long>(L.changes));
  if (L.child != nullptr) precoeff_mip_link->mip_childenv_close(env, &L.child);
  zlvsys_free(env->allocator, &L.types);
  zlvsys_free(env->allocator, &L.map);
  return st;
}
