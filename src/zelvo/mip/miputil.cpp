/*
 * Answers status questions about a MIP solve, computes common divisors and objective steps, and
 * applies bound changes for the tree search. Bound changes go either to the search state's global
 * bounds or to an LP, where the scaled bounds, basis statuses, fixed-column marks, work counters
 * and row copy must agree afterwards. The LP routines take an LpSide view, write the bounds and
 * correct the statuses before they touch the simplex work. Unscaling waits until the view is no
 * longer needed, and indicator implications follow last because they read the new bounds.
 */
#include "zelvo/simplex/strongbr_link.h"
#include "zelvo/mip/mipimpl.h"
#include "zelvo/mip/miputil.h"

#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/simplex/superbas.h"

namespace {

// Gives null when ouris_lp_of refuses the handle, so callers need only a null test.
ZLVLP *resolve(ZLVLP *lp) {
  ZLVLP *r = lp;
  return ouris_lp_of(lp, &r) ? r : nullptr;
}

// Accepts null, so the result of resolve can be passed straight in; a status of 0 counts as no
// state.
bool has_state(const ZLVLP *lp) {
  return lp != nullptr && lp->mipdata != nullptr && lp->mipdata->search != nullptr && lp->solstat != 0;
}

bool relaxed(int s) { return s >= 120 && s <= 127; }

}  // namespace

int mip_hassearchstate(ZLVLP *lp) { return has_state(resolve(lp)) ? 1 : 0; }

int mip_hasincumbent(ZLVLP *lp) {
  ZLVLP *a = resolve(lp);
  ZLVLP *b = a != nullptr ? resolve(a) : nullptr;
  // The state is asked of the twice-resolved problem but the store is read from a, so the pointers
  // of a need their own tests.
  if (!has_state(b) || a->mipdata == nullptr || a->mipdata->search == nullptr) return 0;
  const MipIncumbentStore *s = a->mipdata->search->incumbent;
  // A record alone is not enough: a negative seq means it holds no solution yet.
  return s != nullptr && s->record != nullptr && s->record->solution.seq >= 0 ? 1 : 0;
}

int mip_incumbent_hasvalues(ZLVLP *lp) {
  if (mip_hasincumbent(lp) == 0) return 0;
  // The mip_hasincumbent call has already shown every pointer in this chain to be non-null, so the
  // order of these two steps matters.
  const MipIncumbentStore *s = resolve(lp)->mipdata->search->incumbent;
  return mipincum_get_sol_valid(s) != 0 ? 1 : 0;
}

int mip_incumbent_isprimalfeas(ZLVLP *lp) {
  if (!mip_hasincumbent(lp)) return 0;
  ZLVLP *r = resolve(lp);
  if (r == nullptr) return 1;
  return has_state(r) && relaxed(r->solstat) ? 0 : 1;
}

int mip_incumbent_isdualfeas(ZLVLP *lp) {
  // The owning problem's solution-store flag: no such store is kept, so
  // it reads false.
  const int store_flag = 0;
  if (!mip_hasincumbent(lp)) return store_flag;
  ZLVLP *r = resolve(lp);
  if (r != nullptr && has_state(r) && relaxed(r->solstat)) return store_flag;
  // Only statuses 101 and 115 give 1, and they are read from lp as passed in, while the relaxed
  // test used the resolved problem.
  return lp->solstat == 101 || lp->solstat == 115 ? 1 : store_flag;
}

int mip_status_isrelaxed(ZLVLP *lp) {
  ZLVLP *r = resolve(lp);
  return has_state(r) && relaxed(r->solstat) ? 1 : 0;
}

int mip_status_isrelaxed_noabort(ZLVLP *lp) {
  ZLVLP *r = resolve(lp);
  // Leaves out 126 and 127, which mip_status_isrelaxed accepts, and does not ask for a search
  // state.
  return r != nullptr && r->solstat >= 120 && r->solstat <= 125 ? 1 : 0;
}

int mip_hasmipstarts(ZLVLP *lp) {
  ZLVLP *r = resolve(lp);
  return r != nullptr && r->mipdata != nullptr && r->mipdata->starts != nullptr &&
                 r->mipdata->starts->count > 0
             ? 1
             : 0;
}

int mip_hasauxarrays(ZLVLP *lp) {
  ZLVLP *r = resolve(lp);
  return r != nullptr && r->mipdata != nullptr && r->mipdata->order != nullptr ? 1 : 0;
}

int mip_lp_is_infeasible(ZLVLP *lp) { return ouris_is_problem(lp) && lp->solstat == 3 ? 1 : 0; }

void mip_pair_reset(MipLpTrouble *p) { *p = MipLpTrouble{0, -1}; }
void mip_pair_set(MipLpTrouble *p, int32_t code, int32_t detail) {
  // The code is kept without its sign, so -1217 is stored as 1217 and the threshold in
  // mip_pair_iserror works for both signs.
  p->code = code < 0 ? -code : code;
  p->detail = detail;
}
int32_t mip_pair_copy(MipLpTrouble *dst, const MipLpTrouble *src) {
  *dst = *src;
  return dst->code;
}
int mip_pair_isset(const MipLpTrouble *p) { return p->code != 0; }
// Codes from 1 to 999 are set but are no errors.
int mip_pair_iserror(const MipLpTrouble *p) { return p->code >= 1000; }
int32_t mip_pair_code(const MipLpTrouble *p) { return p->code; }
int32_t mip_pair_detail(const MipLpTrouble *p) { return p->detail; }
char *mip_pair_text(const MipLpTrouble *p, char *buffer) { return query_getstatstring(p->code, buffer); }

void mipbb_nodelogheader(ZLVENV *env) {
  ZLVCHNL *ch = env_results_channel(env);
  // A display level of 0 or 1 gets the short heading without columns; a missing parameter counts
  // as 2 and gets the table.
  if (zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) <= 1) {
    message_printf(env, ch, "\nNode log . . .\n");
    return;
  }
  message_printf(env, ch, "\n        Nodes                                         Cuts/\n");
  message_printf(env, ch, "   Node  Left     Objective  IInf  Best Integer    Best Bound    ItCnt     Gap");
  if (zlvparams_int_or(env, ZLV_PARAM_MIPSEARCH, 0) == 1)
    message_printf(env, ch, "         Variable B NodeID Parent  Depth");
  message_printf(env, ch, "\n\n");
}

int mipopt_polish_trigger_set(ZLVENV *env) {
  // The two gap parameters count as set when nonzero, the limits when they lie below their "no
  // limit" values of 210000000 and 1e74. One of them is enough.
  return zlvparams_dbl_or(env, ZLV_PARAM_POLISHAFTEREPAGAP, 0) != 0 ||
                 zlvparams_dbl_or(env, ZLV_PARAM_POLISHAFTEREPGAP, 0) != 0 ||
                 zlvparams_long_or(env, ZLV_PARAM_POLISHAFTERNODE, 0) < 210000000 ||
                 zlvparams_long_or(env, ZLV_PARAM_POLISHAFTERINTSOL, 0) < 210000000 ||
                 zlvparams_dbl_or(env, ZLV_PARAM_POLISHAFTERTIME, 0) < 1e74 ||
                 zlvparams_dbl_or(env, ZLV_PARAM_POLISHAFTERDETTIME, 0) < 1e74
             ? 1
             : 0;
}

// Joins two statuses so that the more serious one survives, whichever side it is on: 9012 first,
// then 9034, then an error code, with a preferred if both are errors. Without an error, 201 gives
// way to the other status, so 201 merged with 202 is 202 in either order, provided neither is an
// error code.
int mip_merge_status(int a, int b) {
  if (b == 0) return a;
  if (a == 0) return b;
  if (a == 9012 || b == 9012) return 9012;
  if (a == 9034 || b == 9034) return 9034;
  if (ouris_is_error_code(a)) return a;
  if (ouris_is_error_code(b)) return b;
  if (a == 201) return b;
  return a;
}

// The resulting 9012 then outranks every other status in mip_merge_status.
int mip_nomem_to_internal(int status) { return status == 1001 ? 9012 : status; }

// Ids advance by the stride: a context starting at 3 with stride 4 hands out 3, 7, 11. Contexts
// with the same stride never give the same id as long as their starts differ modulo that stride.
// There is no locking, so a context must be used by one thread at a time.
int64_t mipbb_nextnodeid(MipWorkerContext *ctx) {
  const int64_t id = ctx->next_node;
  ctx->next_node += ctx->node_stride;
  return id;
}

// A root that is still pending is missing from count and is added here; a null state leaves count
// as it is.
int64_t mipbb_nodesleft(const MipSearchState *st, int64_t count) {
  return st != nullptr && st->root_pending ? count + 1 : count;
}

namespace {

// Implications on row's slack: those it triggers are dropped, and those
// that bound it are dropped too (drop) or move with it by shift. A dropped
// entry gets the infinite bound of its sense, which the table's cleanup
// removes. One scan of the table: an entry lists a slack as its trigger or
// as its target.
void slack_implications(MipSearchState *st, int32_t row, bool drop, double shift) {
  auto *t = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  if (t == nullptr || row < 0 || row >= t->nrows) return;
  // Slacks are numbered after the columns: with 10 columns, row 2 is entry 12 of the table.
  const int64_t k = int64_t(t->ncols) + row;
  for (int64_t e = 0; e < t->count; ++e) {
    const bool trig = t->trigger[e] == k, targ = t->target[e] == k;
    // An entry whose bound is already infinite has been dropped before and must not be shifted
    // back to life.
    if ((!trig && !targ) || std::fabs(t->bound[e]) >= 1e75) continue;
    // An implication triggered by the slack is dropped even when the caller only shifts, since its
    // trigger condition was stated for the old slack values.
    if (trig || drop) {
      t->bound[e] = t->sense[e] == 'L' ? -1e75 : 1e75;
      t->has_deleted = 1;
    } else {
      // Lower bounds stop at 0 because a slack is nonnegative: a bound of 2 shifted by -5 becomes
      // 0, not -3. Changed bounds may break the table's order, hence the cleared sorted flag.
      t->bound[e] = t->sense[e] == 'L' ? std::fmax(0.0, t->bound[e] + shift) : t->bound[e] + shift;
      t->sorted = 0;
    }
  }
}

}  // namespace

// Widens the row's slack to its full range, 0 to 1e75, and then removes what was derived from the
// old range. Leaving one of these stores alone would let later steps tighten bounds from a row
// that no longer restricts anything.
void mip_free_row(ZLVENV *env, MipSearchState *st, int32_t row) {
  if (st == nullptr || st->glb == nullptr || row < 0) return;
  const int64_t k = int64_t(st->slack_offset) + row;
  st->glb[k] = 0;
  st->gub[k] = 1e75;
  // Implications on the slack and aggregation pairs with the row no
  // longer hold; the root bound store forgets the row.
  slack_implications(st, row, true, 0.0);
  mipsep_link->mipagg_drop_row(env, mipsep_link->mipagg_state_pairs(st), row);
  miprtbds_reset_row(env, st, row);
}

void mip_shift_slack(ZLVENV *env, MipSearchState *st, int32_t row, double x) {
  if (st == nullptr || st->glb == nullptr || row < 0) return;
  const int64_t k = int64_t(st->slack_offset) + row;
  // With bounds 2 and 10, a shift of -5 gives 0 and 5. An infinite upper bound stays exactly 1e75,
  // so that tests against that value keep working.
  st->glb[k] = std::fmax(0.0, st->glb[k] + x);
  if (st->gub[k] < 1e75) st->gub[k] += x;
  // Implied bounds on the slack move with it; those it triggers go.
  slack_implications(st, row, false, x);
  miprtbds_reset_row(env, st, row);
}

// Tightens the global bounds of columns; nothing here can loosen them, because each new value is
// combined with the old one by max or min. Indices from slack_offset on belong to slacks and are
// skipped, as are negative ones. Crossed bounds are stored as they come out, so the caller has to
// detect infeasibility.
void miputil_chgbds_state(ZLVENV *env, MipSearchState *st, int32_t count, const int32_t *indices,
                          const char *kinds, const double *values) {
  if (st == nullptr || st->glb == nullptr || count <= 0) return;
  const int32_t n = st->slack_offset;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = indices[k];
    if (j < 0 || j >= n) continue;
    const double v = values[k];
    switch (kinds[k]) {
      case 'B':
        // An infinite value cannot fix a column and is ignored; likewise an infinite lower bound
        // of +1e20 or upper bound of -1e20 below.
        if (std::fabs(v) < 1e20) {
          st->glb[j] = std::fmax(st->glb[j], v);
          st->gub[j] = std::fmin(st->gub[j], v);
        }
        break;
      case 'L':
        if (v < 1e20) st->glb[j] = std::fmax(st->glb[j], v);
        break;
      case 'U':
        if (v > -1e20) st->gub[j] = std::fmin(st->gub[j], v);
        break;
      default: break;
    }
  }
  detmt_charge(env, 5 * uint64_t(count));
}

// A null list means no changes.
void mipbdchg_apply_state(ZLVENV *env, MipSearchState *st, const BoundChangeList *l) {
  if (l != nullptr) miputil_chgbds_state(env, st, l->count, l->indices, l->kinds, l->values);
}

// Signed difference relative to b: sense 1, b = 100 and c = 90 give 0.1, and sense -1 gives -0.1.
// Differences up to 1e-8 absolute or 1e-10 relative become exactly 0, so callers may test for
// zero. The added 1e-10 keeps b = 0 from dividing by zero.
double miputil_reldiff(int sense, double b, double c) {
  const double d = double(sense) * (b - c) / (std::fabs(b) + 1e-10);
  return std::fabs(d) <= 1e-10 || std::fabs(b - c) <= 1e-8 ? 0.0 : d;
}

// Remainder in [0, b) for positive b, also for negative a: -1 modulo 3 is 2. A remainder within
// 1e-10 of either end becomes 0, so a value just below a multiple through rounding counts as that
// multiple. b must be positive.
double miputil_fmod_tol(double a, double b) {
  const double r = a - std::floor(a / b) * b;
  return r >= b - 1e-10 || r <= 1e-10 ? 0.0 : r;
}

// Euclid's algorithm for nonnegative arguments. For 12 and 18 the pair goes (18, 12), (12, 6), (6,
// 0) and the result is 6. If b is 0, a comes back unchanged.
int64_t miputil_intgcd(int64_t a, int64_t b) {
  while (b > 0) {
    if (a < b) {
      const int64_t t = a;
      a = b;
      b = t;
    } else {
      a %= b;
      const int64_t t = a;
      a = b;
      b = t;
    }
  }
  return a;
}

// Largest number of which every magnitude in v is an integer multiple, or 0 if none is found.
// Integers and multiples of 1/300 are scaled to whole numbers and go through miputil_intgcd
// exactly; other values go through a floating-point Euclid whose answer is checked afterwards.
// kind reports the class: 1 for integers, also for an empty list, 2 for multiples of 1/300, 0 for
// the rest. The signs of the entries do not matter.
double miputil_coefgcd(int32_t n, const double *v, int *kind, DetClock *clock, double tol) {
  if (n <= 0) {
    if (kind != nullptr) *kind = 1;
    return 0;
  }
  double mn = std::fabs(v[0]), mx = mn;
  bool integral = true, thirds = true;
  for (int32_t i = 0; i < n; ++i) {
    const double a = std::fabs(v[i]);
    mn = std::fmin(mn, a);
    mx = std::fmax(mx, a);
    integral = integral && a - std::floor(a + 1e-10) <= 1e-10;
    // The factor 300 catches both hundredths and thirds; the tolerance grows with it, from 1e-10
    // to 3e-8.
    thirds = thirds && 300 * a - std::floor(300 * a + 3e-8) <= 3e-8;
  }
  if (kind != nullptr) *kind = integral ? 1 : thirds ? 2 : 0;
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(n));
  const double a0 = std::fabs(v[0]);
  // When all magnitudes agree, that magnitude is the answer and no division is needed. It is
  // rounded to its class so that noise in the input does not carry over.
  if (mx - mn < 1e-10 && mn > 0) {
    if (integral) return std::floor(a0 + 0.5);
    if (thirds) return std::floor(300 * a0 + 0.5) / 300;
    return a0;
  }
  if (integral || thirds) {
    const double m = integral ? 1 : 300;
    // Values of 2.1e9 or more after scaling give 0, meaning no usable divisor. For {0.5, 0.25} the
    // scaled values are 150 and 75, their divisor is 75, and the result is 75/300 = 0.25. Later
    // entries that round to 0 are skipped, but a first entry that does so makes the result 0.
    int64_t g = a0 * m < 2.1e9 ? int64_t(std::floor(a0 * m + 0.5)) : 0;
    for (int32_t i = 1; i < n && g != 0; ++i) {
      const double w = std::fabs(v[i]) * m;
      if (w >= 2.1e9) {
        g = 0;
        break;
      }
      const int64_t r = int64_t(std::floor(w + 0.5));
      if (r != 0) g = miputil_intgcd(g, r);
    }
    return double(g) / m;
  }
  // For {0.0625, 0.1875}, neither integers nor multiples of 1/300, the first step takes 3 times
  // 0.0625 from 0.1875, leaves 0, and g stays 0.0625. Once g falls to 1e-4 the search stops, as
  // such a small divisor says nothing useful.
  long double g = a0;
  for (int32_t i = 1; i < n && g > 1e-4L; ++i) {
    const long double w = std::fabs(v[i]);
    if (w <= tol) continue;
    long double x = g > w ? g : w, y = g > w ? w : g;
    while (y > tol) {
      long double q = std::floor(x / y);
      // y never exceeds x here, so a quotient below 1 could only come from rounding; forcing it to
      // 1 makes sure each round reduces x and the loop ends.
      if (q < 1) q = 1;
      x -= q * y;
      if (x < y) {
        const long double t = x;
        x = y;
        y = t;
      }
    }
    g = x;
  }
  if (g <= 1e-4L) return 0;
  const double gd = double(g);
  // Remainders up to tol were treated as 0 above and these errors add up, so the divisor is
  // accepted only if each entry really is an integer multiple of it within tol.
  for (int32_t i = 0; i < n; ++i) {
    const double q = std::fabs(v[i]) / gd;
    if (q > 2.1e9 || q - std::floor(q + tol) > tol) return 0;
  }
  return gd;
}

double miputil_gcd2(double a, double b, double tol) {
  const double v[2] = {a, b};
  return miputil_coefgcd(2, v, nullptr, detmt_dummy_clock(), tol);
}

// Uses |a b| / gcd: for 0.5 and 0.75 the divisor is 0.25 and the result 0.375 / 0.25 = 1.5.
// Without a common divisor the result is 0.
double miputil_lcm2(double a, double b, double tol) {
  const double g = miputil_gcd2(a, b, tol);
  return g == 0 ? 0 : std::fabs(a * b) / g;
}

int miputil_rowgcd(ZLVENV *env, int32_t nlin, const int32_t *lind, const double *lval, int32_t nq,
                   const int32_t *qrow, const int32_t *qcol, const double *qval, const char *types,
                   int32_t ncols, int *integral, double *gcd) {
  if (integral != nullptr) *integral = 0;
  *gcd = 0;
  // One slot per possible coefficient; the extra one keeps the size above zero for an empty row.
  const int64_t cap = int64_t(nlin > 0 ? nlin : 0) + (nq > 0 ? nq : 0) + 1;
  auto *w = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(cap) * sizeof(double)));
  if (w == nullptr) return 1001;
  auto integer_col = [&](int32_t j) {
    return j >= 0 && j < ncols && (types[j] == 'B' || types[j] == 'I' || types[j] == 'N');
  };
  int32_t n = 0;
  bool ok = true;
  for (int32_t k = 0; k < nlin && ok; ++k) {
    if (std::fabs(lval[k]) <= 1e-10) continue;
    ok = integer_col(lind[k]);
    w[n++] = lval[k];
  }
  for (int32_t k = 0; k < nq && ok; ++k) {
    // A diagonal entry counts half and an off-diagonal one in full, so with qval 4 the list gets 2
    // for a square and 4 for a product of two columns.
    const double q = qrow[k] == qcol[k] ? qval[k] / 2 : qval[k];
    if (std::fabs(q) <= 1e-10) continue;
    ok = integer_col(qrow[k]) && integer_col(qcol[k]);
    w[n++] = q;
  }
  if (ok) {
    if (n == 0) {
      if (integral != nullptr) *integral = 1;
    } else {
      const double g = miputil_coefgcd(n, w, nullptr, detmt_env_clock(env), 1e-10);
      *gcd = g;
      if (integral != nullptr) *integral = g - std::floor(g + 1e-10) <= 1e-10 ? 1 : 0;
    }
  }
  zlvsys_free(env->allocator, &w);
  return 0;
}

// ---- LP bound changes ----------------------------------------------------------

namespace {

constexpr double kInf = 1e20;
constexpr double kTiny = 1e-10;
// The simplex work's mark of a fixed column.
constexpr int32_t kMarkFixed = 2;

// A view of the LP parts that a bound change must keep in step. The pointers belong to the problem
// and go stale once its arrays are freed or rebuilt, so take a fresh view for each operation.
struct LpSide {
  LpData *d;
  SimplexWork *w;           // null without usable simplex work
  int32_t *solstat;         // statuses kept with the factor, or null
  int32_t *cstat;           // statuses of the basis record, or null
  bool scaled;
  bool maintain;
};

// Needs lp->lpdata. Statuses kept with the solution are taken only when there is a simplex
// solution or a factor; otherwise solstat stays null and is_basic falls back to the basis record.
LpSide lp_side(ZLVLP *lp) {
  LpSide s{};
  s.d = lp->lpdata;
  s.w = ouris_has_simplex_work(lp) && lp->simplex != nullptr && lp->simplex->icol != nullptr ? lp->simplex
                                                                                               : nullptr;
  s.scaled = ouris_is_scaled(lp) != 0 && s.d->act_colscale != nullptr;
  s.maintain = ouris_has_simplex_solution(lp) != 0 || ouris_has_factor(lp) != 0;
  if (s.maintain && lp->solution != nullptr) s.solstat = lp->solution->icol;
  if (ouris_has_basis(lp) && lp->basis != nullptr) s.cstat = lp->basis->cstat;
  return s;
}

// Status 1 means basic. As settle uses them, 0 is nonbasic at the lower bound, 2 at the upper
// bound and 3 nonbasic free.
bool is_basic(const LpSide &s, int32_t j) {
  if (s.solstat != nullptr) return s.solstat[j] == 1;
  return s.cstat != nullptr && s.cstat[j] == 1;
}

// Basic in the statuses the row copy was built on: the solution's.
bool in_copy_basic(const ZLVLP *lp, const LpSide &s, int32_t j) {
  // Read from the solution directly, because LpSide leaves solstat null when neither a solution
  // nor a factor exists.
  if (lp->solution != nullptr && lp->solution->icol != nullptr) return lp->solution->icol[j] == 1;
  return is_basic(s, j);
}

void drop_superbasic(ZLVLP *lp, int32_t j) {
  if (lp->solution == nullptr) return;
  IndexValueList *l = &lp->solution->plist;
  if (l->index == nullptr) return;
  int32_t pos = superbas_list_find(l, j);
  // The linear search is needed only when the list's map was not built for this index array; with
  // a matching map, a miss is final.
  if (pos < 0 && !(l->map != nullptr && l->owner == l->index))
    for (int32_t k = 0; k < l->count && pos < 0; ++k)
      if (l->index[k] == j) pos = k;
  if (pos >= 0) superbas_list_remove_at(l, pos);
}

// Moves a nonbasic status off a bound that is no longer finite; a free
// column that gains an upper bound only is negated in the row copy, or,
// without simplex work, leaves the solution marked absent (its value no
// longer sits at the bound its status names).
void settle(ZLVENV *env, ZLVLP *lp, const LpSide &s, int32_t *st, int32_t j) {
  // Example: status 0 with bounds -1e20 and 5 becomes 2, since only the upper bound is left to sit
  // at.
  const bool lo_inf = s.d->lb[j] <= -kInf, up_inf = s.d->ub[j] >= kInf;
  if (*st == 1) return;
  if (lo_inf && up_inf)
    *st = 3;
  else if (*st == 0 && lo_inf)
    *st = 2;
  else if (*st == 2 && up_inf)
    *st = 0;
  else if (*st == 3) {
    if (!lo_inf) {
      *st = 0;
    } else {
      *st = 2;
      if (s.w == nullptr)
        load_clear_solution_valid(lp);
      else if (st == s.solstat)
        price_rowcopy_flip_column(lp, j, detmt_env_clock(env));
    }
  }
}

// Run after the bounds of j have been written, since settle reads them. Basic columns are left
// alone because their value does not depend on a bound. Both status arrays are settled so that the
// solution and the basis record do not drift apart.
void correct_status(ZLVENV *env, ZLVLP *lp, const LpSide &s, int32_t j) {
  if (!s.maintain || is_basic(s, j)) return;
  if (s.solstat != nullptr) settle(env, lp, s, &s.solstat[j], j);
  if (s.cstat != nullptr) settle(env, lp, s, &s.cstat[j], j);
  drop_superbasic(lp, j);
}

// A column fixed in the scaled problem but not in user units needs the
// problem unscaled.
bool fixed_only_scaled(const LpSide &s, int32_t j) {
  if (!s.scaled) return false;
  // Stored bounds are user bounds times the column scale. With scale 1e-4, a user width of 1e-7 is
  // stored as 1e-11: below 1e-10 and so fixed to the simplex, though the user's column still has
  // room.
  const double w = s.d->ub[j] - s.d->lb[j];
  return w < kTiny && w / s.d->act_colscale[j] >= kTiny;
}

// Any LpSide taken before this call must not be used after it, as the simplex arrays it points to
// are given up here.
void unscale(ZLVENV *env, ZLVLP *lp) {
  load_prepare_for_change(env, lp);
  load_free_simplex_arrays(env, lp);
  load_invalidate_simplex_work(lp);
}

// Applies changes in user units with the tightening rules, in two passes: first bounds and
// statuses, then fixed marks, counters and row copy. marker may be null; otherwise it needs one
// entry per column, zero on entry, and comes back zero. Indices outside the columns are skipped in
// both passes.
void chgbds_plain(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *idx, const char *kinds, const double *values,
                  int32_t *marker) {
  if (lp == nullptr || lp->lpdata == nullptr || count <= 0) return;
  LpSide s = lp_side(lp);
  LpData *d = s.d;
  const int32_t n = d->cols;
  int64_t free_delta = 0, fixed_nz = 0;
  bool scaled_fix = false;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = idx[k];
    if (j < 0 || j >= n) continue;
    double v = values[k];
    // Infinite values are left unscaled so that the comparisons with 1e20 still recognise them.
    if (s.scaled && std::fabs(v) < kInf) v *= d->act_colscale[j];
    double &lo = d->lb[j], &up = d->ub[j];
    // Counted out before the change and in again after it, so free_delta ends as the net change in
    // free columns, even when a column appears twice.
    if (lo <= -kInf && up >= kInf) free_delta -= 1;
    switch (kinds[k]) {
      case 'B':
        // Unlike L and U, this replaces both bounds without looking at the old ones, so a fixed
        // column can move to another value.
        if (std::fabs(v) < kInf) lo = up = v;
        break;
      case 'L':
        if (v < kInf) lo = std::fmax(lo, v);
        break;
      case 'U':
        if (v > -kInf) up = std::fmin(up, v);
        break;
      default: break;
    }
    if (lo <= -kInf && up >= kInf)
      free_delta += 1;
    else if (up - lo <= kTiny)
      fixed_nz += d->matcnt[j];
    // The problem will be unscaled at the end, so the simplex work is only marked invalid and its
    // second pass is skipped.
    if (fixed_only_scaled(s, j)) {
      scaled_fix = true;
      if (s.w != nullptr) s.w->valid = 0;
    }
    correct_status(env, lp, s, j);
  }
  detmt_charge(env, 5 * uint64_t(count));
  SimplexWork *w = s.w;
  if (w != nullptr && !scaled_fix) {
    // Removing columns one at a time pays off only for few nonzeros. With 100 rows and three fixed
    // columns of 40 entries each, fixed_nz is 120 and the row copy is purged in one sweep, or
    // invalidated when there is no marker to collect the columns.
    const bool many = count > 2 && int64_t(d->rows) < fixed_nz;
    const bool batch = many && marker != nullptr;
    if (many && marker == nullptr) price_rowcopy_invalidate(env, lp);
    w->counter[kWorkFreeCols] += free_delta;
    DetClock *clock = detmt_env_clock(env);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t j = idx[k];
      // Entries the bound loop skipped would index past the marks.
      if (j < 0 || j >= n) continue;
      const double gap = d->ub[j] - d->lb[j];
      // Crossed bounds make the LP infeasible, so the work and the row copy are declared invalid
      // and the remaining entries need no bookkeeping.
      if (gap < -kTiny) {
        w->valid = 0;
        price_rowcopy_invalidate(env, lp);
        break;
      }
      if (w->icol[j] == kMarkFixed && gap > kTiny) {
        // Back in the simplex first: the copy takes only unmarked columns.
        w->icol[j] = 0;
        // Basic columns are not in the row copy, so only nonbasic ones are appended here or
        // removed below.
        if (!in_copy_basic(lp, s, j)) price_rowcopy_append_column(lp, j, clock);
        w->counter[kWorkFixedCols] -= 1;
        w->counter[kWorkNonfixedNz] += d->matcnt[j];
        w->valid2 = 0;
      } else if (w->icol[j] != kMarkFixed && gap <= kTiny) {
        // Testing the mark first means that a column listed twice is removed and counted only
        // once.
        if (!in_copy_basic(lp, s, j)) {
          if (batch)
            marker[j] = 1;
          else
            price_rowcopy_remove_column(lp, j, clock);
        }
        w->icol[j] = kMarkFixed;
        w->counter[kWorkFixedCols] += 1;
        w->counter[kWorkNonfixedNz] -= d->matcnt[j];
        w->valid2 = 0;
      }
    }
    detmt_charge(env, 4 * uint64_t(count));
    // Runs after an early exit from the loop too, since marks may already be set and the caller
    // expects its marker back all zero.
    if (batch) {
      price_rowcopy_purge_columns(lp, marker, clock);
      for (int32_t k = 0; k < count; ++k)
        if (idx[k] >= 0 && idx[k] < n) marker[idx[k]] = 0;
      detmt_charge(env, 2 * uint64_t(count));
    }
  } else if (w == nullptr) {
    // Without usable work there are no marks to compare, so the row copy can only be thrown away.
    price_rowcopy_invalidate(env, lp);
  }
  freezer_invalidate(env, lp, 5);
  // Comes last because everything above works through the view s.
  if (scaled_fix) unscale(env, lp);
}

}  // namespace

namespace {

// Fixings of indicator columns bound the linear columns of the constraints
// they switch on; the implied list follows chains itself and is applied
// with the tightening rules, without a marker array.
void apply_indicator_implications(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *idx, const char *kinds,
                                  const double *values) {
  // Call this only after the plain changes are in place: the bounds passed on below are read from
  // the LP.
  const IndicatorSet *set = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->indset : nullptr;
  if (set == nullptr || set->count == 0 || count <= 0) return;
  try {
    const LpData *d = lp->lpdata;
    // Leaves room for two implied changes per indicator constraint; the same number is handed over
    // as the list's capacity.
    const size_t cap = 2 * static_cast<size_t>(set->count);
    std::vector<int32_t> marks(static_cast<size_t>(d->cols), 0), cols(cap);
    std::vector<char> kind(cap);
    std::vector<double> val(cap);
    MipivarBoundList implied{0, int32_t(cap), cols.data(), kind.data(), val.data()};
    // Read afresh, because the preceding change may have unscaled the problem.
    const double *scale = ouris_is_scaled(lp) ? d->act_colscale : nullptr;
    strongbr_link->mipivar_implybinfix(set, count, idx, kinds, values, d->lb, d->ub, scale, marks.data(), &implied);
    // Goes to chgbds_plain and not to miputil_chgbds_lp, which would start the implication step
    // again.
    if (implied.count > 0) chgbds_plain(env, lp, implied.count, implied.cols, implied.kinds, implied.vals, nullptr);
  } catch (const std::bad_alloc &) {
    // Without room for the implied list the LP keeps the plain changes;
    // the node evaluation still sees violated indicator constraints.
  }
}

bool has_indicators(const ZLVLP *lp) {
  return lp != nullptr && lp->lpdata != nullptr && lp->lpdata->indset != nullptr && lp->lpdata->indset->count > 0;
}

// One bound set exactly as given, in the problem's scaling; an infinite
// value on the wrong side is refused with a warning.
void set_user_bound(ZLVENV *env, double *bound, double v, double factor, bool lower) {
  // A lower bound of +1e20 or an upper bound of -1e20 would leave the column no finite value, so
  // the old bound stays.
  if (lower ? v >= kInf : v <= -kInf) {
    message_printf(env, env_warning_channel(env),
                   lower ? "Warning:  Infinity lower bound ignored.\n" : "Warning:  -Infinity upper bound ignored.\n");
    return;
  }
  // Any infinite value on the proper side is stored as exactly 1e20 in size and unscaled: -3e30
  // becomes -1e20. Writing 0.0 for zero also turns a negative zero into a plain one.
  if (lower ? v <= -kInf : v >= kInf)
    *bound = lower ? -kInf : kInf;
  else
    *bound = v == 0 ? 0.0 : v * factor;
}

}  // namespace

// The order matters: the implication step reads the bounds that the first call has just written.
void miputil_chgbds_lp(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *idx, const char *kinds,
                       const double *values, int32_t *marker) {
  chgbds_plain(env, lp, count, idx, kinds, values, marker);
  apply_indicator_implications(env, lp, count, idx, kinds, values);
}

// Sets bounds as given, so they may loosen, where miputil_chgbds_lp takes L and U as tightenings
// only. Indicator implications are still applied as tightenings afterwards.
void miputil_chgbds_lp_user(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *idx, const char *kinds,
                            const double *values) {
  if (lp == nullptr || lp->lpdata == nullptr || count <= 0) return;
  LpSide s = lp_side(lp);
  LpData *d = s.d;
  const int32_t n = d->cols;
  int64_t free_delta = 0;
  bool scaled_fix = false;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = idx[k];
    if (j < 0 || j >= n) continue;
    const double f = s.scaled ? d->act_colscale[j] : 1.0;
    double &lo = d->lb[j], &up = d->ub[j];
    if (lo <= -kInf && up >= kInf) free_delta -= 1;
    const char c = kinds[k];
    // For B each side is judged separately: a value of 1e20 is refused as a lower bound with a
    // warning but accepted as the upper bound.
    if (c == 'L' || c == 'B') set_user_bound(env, &lo, values[k], f, true);
    if (c == 'U' || c == 'B') set_user_bound(env, &up, values[k], f, false);
    if (lo <= -kInf && up >= kInf) free_delta += 1;
    if (fixed_only_scaled(s, j)) {
      scaled_fix = true;
      if (s.w != nullptr) s.w->valid = 0;
    }
    correct_status(env, lp, s, j);
  }
  detmt_charge(env, 5 * uint64_t(count));
  SimplexWork *w = s.w;
  if (w != nullptr && !scaled_fix) {
    // Bounds may loosen here: every change of the fixed set rebuilds the
    // row copy rather than editing it column by column.
    w->counter[kWorkFreeCols] += free_delta;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t j = idx[k];
      if (j < 0 || j >= n) continue;
      const double gap = d->ub[j] - d->lb[j];
      // Crossed bounds end the pass; marks already changed for earlier entries keep matching their
      // counters.
      if (gap < -kTiny) {
        w->valid = 0;
        break;
      }
      // Marks, counters and the row copy change together. Updating only some of them would leave
      // kWorkFixedCols or kWorkNonfixedNz out of step with the columns marked fixed.
      if (w->icol[j] != kMarkFixed && gap < kTiny) {
        w->icol[j] = kMarkFixed;
        w->counter[kWorkFixedCols] += 1;
        w->counter[kWorkNonfixedNz] -= d->matcnt[j];
        w->valid2 = 0;
        price_rowcopy_invalidate_all(env, lp);
      } else if (w->icol[j] == kMarkFixed && gap >= kTiny) {
        w->icol[j] = 0;
        w->counter[kWorkFixedCols] -= 1;
        w->counter[kWorkNonfixedNz] += d->matcnt[j];
        w->valid2 = 0;
        price_rowcopy_invalidate_all(env, lp);
      }
    }
    detmt_charge(env, 4 * uint64_t(count));
  } else if (w == nullptr) {
    price_rowcopy_invalidate(env, lp);
  }
  const bool indicators = has_indicators(lp);
  freezer_invalidate(env, lp, indicators ? 5 : 4);
  if (scaled_fix) unscale(env, lp);
  // Done after a possible unscaling, and safe in that order because it looks up the scaling and
  // the LP view again.
  if (indicators) apply_indicator_implications(env, lp, count, idx, kinds, values);
}

// The marker follows the rules of chgbds_plain; a null list changes nothing.
void mipbdchg_apply(ZLVENV *env, ZLVLP *lp, const BoundChangeList *l, int32_t *marker) {
  if (l != nullptr) miputil_chgbds_lp(env, lp, l->count, l->indices, l->kinds, l->values, marker);
}

namespace {

void set_one(ZLVENV *env, ZLVLP *lp, int32_t j, double v, bool lower) {
  if (lp == nullptr || lp->lpdata == nullptr || j < 0 || j >= lp->lpdata->cols) return;
  LpSide s = lp_side(lp);
  LpData *d = s.d;
  double stored;
  // Infinite bounds are stored as exactly 1e20 in size; only finite ones are multiplied by the
  // column scale.
  if (lower ? v <= -kInf : v >= kInf)
    stored = lower ? -kInf : kInf;
  else
    stored = s.scaled ? v * d->act_colscale[j] : v;
  (lower ? d->lb : d->ub)[j] = stored;
  SimplexWork *w = s.w;
  if (w != nullptr) {
    const double gap = d->ub[j] - d->lb[j];
    // Crossed bounds only invalidate the work; the bound itself stays as written.
    if (gap < -kTiny) {
      w->valid = 0;
      w->valid2 = 0;
    } else if (w->icol[j] != kMarkFixed && gap < kTiny) {
      w->icol[j] = kMarkFixed;
      w->counter[kWorkFixedCols] += 1;
      w->counter[kWorkNonfixedNz] -= d->matcnt[j];
      w->valid2 = 0;
    }
  }
  // Needs the new bound in place, since it decides from the finite bounds which status a nonbasic
  // column may have.
  correct_status(env, lp, s, j);
  freezer_invalidate(env, lp, 4);
  // lp->simplex is read again after the unscaling, not through w, because w belongs to the view
  // taken before it.
  if (fixed_only_scaled(s, j)) {
    unscale(env, lp);
    if (lp->simplex != nullptr) lp->simplex->valid = 0;
  }
}

}  // namespace

void miputil_setlb_lp(ZLVENV *env, ZLVLP *lp, int32_t j, double v) { set_one(env, lp, j, v, true); }
void miputil_setub_lp(ZLVENV *env, ZLVLP *lp, int32_t j, double v) { set_one(env, lp, j, v, false); }

// Finds columns that are fixed but still basic, pivots them out and solves the node LP again.
// These are non-continuous columns with equal bounds and continuous SOS members fixed at 0.
// Without such columns, or without a plain simplex solution, it returns 0 with resolved at 0 and
// leaves outcome, objective and x untouched.
int mipbb_resolve_fixedbasic(ZLVENV *env, MipSearchState *state, ZLVLP *lp, void *runctx, MipData *mipdata,
                             NodeLpOutcome *outcome, const char *ctype, const SosData *sos, int *resolved,
                             double *objective, double *x) {
  if (resolved != nullptr) *resolved = 0;
  if (lp == nullptr || lp->lpdata == nullptr || lp->solution == nullptr || lp->solution->icol == nullptr)
    return 0;
  if (!ouris_has_simplex_solution(lp) || ouris_has_qp_basis(lp)) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  const int32_t *stat = lp->solution->icol;
  // The last entry of begins is the total number of members over all sets.
  const int64_t members = sos != nullptr && sos->count > 0 ? sos->begins[sos->count] : 0;
  // The first loop adds at most n columns and the second at most one per member, so the array
  // cannot overflow even when a column belongs to several sets.
  auto *cols = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(n + members + 1)));
  if (cols == nullptr) return 1001;
  int32_t k = 0;
  for (int32_t j = 0; j < n; ++j)
    if (ctype != nullptr && ctype[j] != 'C' && std::fabs(d->ub[j] - d->lb[j]) <= kTiny && stat[j] == 1)
      cols[k++] = j;
  for (int64_t p = 0; p < members; ++p) {
    const int32_t j = sos->members[p];
    if (j < 0 || j >= n) continue;
    // Takes only columns the first loop passes over for their type, so the two loops never list
    // the same column.
    if ((ctype == nullptr || ctype[j] == 'C') && d->lb[j] == 0 && d->ub[j] == 0 && stat[j] == 1) cols[k++] = j;
  }
  detmt_charge(env, uint64_t(n) + uint64_t(members));
  int st = 0;
  if (k > 0) {
    // The pivots record themselves as the solution's method; the re-solve
    // takes the method that produced the solution.
    const int32_t method = lp->solution->method;
    (void)stubs_pivotout(env, lp, cols, k);
    // Set before the solve, so it stays 1 even if the solve returns an error.
    if (resolved != nullptr) *resolved = 1;
    st = mipslvlp_solvenodelp(env, state, lp, mipdata, runctx, ctype, method, outcome, nullptr, nullptr, objective,
                              x);
  }
  zlvsys_free(env->allocator, &cols);
  return st;
}

// Finds step and offset such that every objective value on the integer lattice is offset plus a
// multiple of step. With cost 3 on x = 2y + 1, y integer, the coefficient is 6 and the constant 3,
// so step is 6 and offset 3: x = 1, 3, 5 give 3, 9, 15. A step of 0 means that no such spacing was
// found. lattice, if given, holds a pair g, h for each column.
int miputil_objgcd(ZLVENV *env, ZLVLP *lp, const double *lattice, double *step, double *offset) {
  *step = 0;
  *offset = 0;
  if (lp == nullptr || lp->lpdata == nullptr) return 0;
  // Quadratic rows leave the objective's lattice open.
  if (lp->qcdata != nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  const char *types = d->ctype;
  const QMatrix *Q = ouris_has_qpdata(lp) && lp->qpdata->q != nullptr ? lp->qpdata->q : nullptr;
  // Q is held in the problem's scaling: a stored entry times c_i c_j is the
  // user's value.
  const double *cs = ouris_is_scaled(lp) != 0 ? d->act_colscale : nullptr;
  // A diagonal entry adds up to two coefficients to the list, an entry of a general Q up to three.
  const int64_t qterms = Q == nullptr ? 0 : Q->diagonal ? 2 * int64_t(n) : 3 * Q->nnz;
  auto *buf = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(2 * int64_t(n) + qterms + 1)));
  if (buf == nullptr) return 1001;
  // The costs share the buffer and sit behind the n + qterms places the list can fill, so
  // appending to the list never overwrites a cost still to be read.
  double *c = buf + n + qterms + 1;
  // An empty column range is not queried. A failed query sets none below and so leaves the step at
  // 0.
  int st = n > 0 ? query_getobj(env, lp, c, 0, n - 1) : 0;
  int64_t m = 0;
  double constant = 0;
  bool none = st != 0;
  // x_j = g_j y_j + h_j with y_j integer; g_j = 0 when j has no lattice.
  auto lattice_of = [&](int32_t j, double *g, double *h) {
    *g = 0;
    *h = 0;
    // A given lattice replaces the column types altogether; without one, integer columns have g =
    // 1 and h = 0.
    if (lattice != nullptr) {
      *g = lattice[2 * j];
      *h = lattice[2 * j + 1];
    } else if (types != nullptr && (types[j] == 'B' || types[j] == 'I' || types[j] == 'N')) {
      *g = 1;
    }
  };
  uint64_t work = uint64_t(n);
  for (int32_t j = 0; j < n && !none; ++j) {
    if (std::fabs(c[j]) <= 1e-10) continue;
    double g = 0, h = 0;
    lattice_of(j, &g, &h);
    // A column with a cost but no lattice can take the objective to any value in a range, so no
    // step exists.
    if (g == 0) {
      none = true;
      break;
    }
    buf[m++] = c[j] * g;
    constant += c[j] * h;
  }
  // The quadratic objective 1/2 x'Qx on the lattice: each term's
  // coefficients of the integer products and of the integer columns join
  // the list, its constant part the constant.
  if (Q != nullptr && !none) {
    if (Q->diagonal) {
      for (int32_t i = 0; i < n && !none; ++i) {
        const double q = Q->diag[i] * (cs != nullptr ? cs[i] * cs[i] : 1.0) / 2;
        if (std::fabs(q) <= 1e-10) continue;
        double g = 0, h = 0;
        lattice_of(i, &g, &h);
        if (g == 0) {
          none = true;
          break;
        }
        // Expands q(gy + h)^2 into q g^2 y^2 + 2qgh y + q h^2. With q = 2, g = 3 and h = 1 the
        // list gets 18 and 12 and the constant 2, giving step 6 and offset 2; y = 1 yields 32 = 2
        // + 5 * 6.
        buf[m++] = q * g * g;
        if (std::fabs(h) > 1e-10) buf[m++] = 2 * q * g * h;
        constant += q * h * h;
      }
      work += uint64_t(n);
    } else {
      for (int32_t j = 0; j < n && !none; ++j) {
        for (int64_t p = Q->beg[j], e = p + Q->cnt[j]; p < e; ++p) {
          const int32_t i = Q->rowind[p];
          if (i < 0 || i >= n) continue;
          const double v = Q->val[p] * (cs != nullptr ? cs[i] * cs[j] : 1.0);
          // Each off-diagonal pair is stored twice, so the factor 1/2 cancels and its product has
          // the full value as coefficient; a diagonal entry is stored once and keeps the half.
          const double q = i == j ? v / 2 : v;
          if (std::fabs(q) <= 1e-10) continue;
          double gi = 0, hi = 0, gj = 0, hj = 0;
          lattice_of(i, &gi, &hi);
          lattice_of(j, &gj, &hj);
          if (gi == 0 || gj == 0) {
            none = true;
            break;
          }
          // Expands q(g_i y_i + h_i)(g_j y_j + h_j): the product term first, then the terms linear
          // in y_i and y_j, which vanish when the other column's h is 0.
          buf[m++] = q * gi * gj;
          if (std::fabs(hj) > 1e-10) buf[m++] = q * gi * hj;
          if (std::fabs(hi) > 1e-10) buf[m++] = q * gj * hi;
          // Q holds both triangles: an off-diagonal pair's constant
          // q h_i h_j is counted once, half from each of its two entries
          // (counted from both in full, the offset would leave the lattice
          // the solutions lie on).
          constant += (i == j ? q : q / 2) * hi * hj;
        }
        work += uint64_t(Q->cnt[j]);
      }
    }
  }
  detmt_charge(env, work);
  if (!none && m > 0) {
    *step = m <= INT32_MAX ? miputil_coefgcd(int32_t(m), buf, nullptr, detmt_env_clock(env), 1e-10) : 0;
    // The division in miputil_fmod_tol needs a positive step. The offset is reduced to lie in [0,
    // step).
    if (*step > 0) *offset = miputil_fmod_tol(constant, *step);
  }
  zlvsys_free(env->allocator, &buf);
  // Only lack of memory is reported; any other failed query looks to the caller like an objective
  // without a step.
  return st == 1001 ? 1001 : 0;
}

// Clones lp for a worker. On failure it returns null and sets status, which may itself be null, to
// the clone's code, or to 1001 if the clone gave none.
ZLVLP *mipopt_worker_problem(ZLVENV *env, ZLVLP *lp, int *status) {
  int cs = 0;
  ZLVLP *copy = load_clone_problem_for_node(env, lp, 1, &cs);
  if (copy == nullptr) {
    if (status != nullptr) *status = cs != 0 ? cs : 1001;
    return nullptr;
  }
  // Solutions of the copy are read back in the original columns, as the
  // presolved problem's are.
  if (lp->self2 != nullptr && lp->self2 != lp) copy->self2 = lp->self2;
  if (copy->active_callback != nullptr) {
    // The mask is changed in the copy's own record and the pointer moved there, so a record shared
    // with the original problem keeps its bits. The copy then no longer asks for global progress,
    // relaxation or branching calls.
    copy->own_callback = *copy->active_callback;
    copy->own_callback.mask &=
        ~uint64_t(ZLVCB_CTX_GLOBAL_PROGRESS | ZLVCB_CTX_RELAXATION | ZLVCB_CTX_BRANCHING);
    copy->active_callback = &copy->own_callback;
  }
  if (status != nullptr) *status = 0;
  return copy;
}

// Calls the user's generic callback for global progress and returns its status, or 0 when nobody
// asked for that context. lp must be a problem whose callback record still has the bit, which
// mipopt_worker_problem clears in its copies.
int mipopt_worker_progress_cb(ZLVENV *env, MipSearchState *worker, ZLVLP *lp,
                              MipSearchState *shared) {
  const GenericCallback *g = callback_problem_generic(lp);
  if (g == nullptr || g->func == nullptr || (g->mask & uint64_t(ZLVCB_CTX_GLOBAL_PROGRESS)) == 0)
    return 0;
  PostedList posted{nullptr, nullptr, 0};
  const int st = callback_invoke_ctx16(env, lp, worker, shared, g->func, g->handle,
                                       &env->cb_context, &posted, ZLVCB_FLAG_MIP);
  // Entries posted during the call are released whatever its status, as the list head lives only
  // in this function.
  callback_free_ctx8_list_untimed(env, &posted);
  return st;
}
