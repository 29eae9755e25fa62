// Default bodies of the solution, status and counter queries: primal and
// dual values, slacks, reduced costs, row activities, the objective value,
// the solution kind, status and method, the basis and its header, pricing
// norms, the unbounded direction and infeasibility certificate, and the
// iteration and crossover counters.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/advance.h"
#include "zelvo/simplex/binvert.h"

namespace {

ZLVLP *as_lp(ZLVCLPptr lp) { return const_cast<ZLVLP *>(lp); }

using RangeEngine = int (*)(ZLVENV *, ZLVLP *, double *, int32_t, int32_t);

// Values of an index range; the engine checks the range itself.
int values_of(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, RangeEngine engine,
              double *values, int begin, int end) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && values == nullptr) s = 1004;
  if (s == 0) s = engine(f.env(), p, values, begin, end);
  return f.finish(s);
}

// Row values whose range the body checks against the rows, naming the
// routine of its own width.
int row_values_of(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, RangeEngine engine,
                  double *values, int begin, int end) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && values == nullptr) s = 1004;
  if (s == 0 && !api_check_range(f.env(), routine, begin, end, 0, query_numrows(f.env(), p)))
    s = 1200;
  if (s == 0) s = engine(f.env(), p, values, begin, end);
  return f.finish(s);
}

// Which solutions a counter belongs to.
enum CounterKinds : unsigned {
  CNT_SIMPLEX = 1,
  CNT_QPSIMPLEX = 2,
  CNT_BARRIER = 4,
};

bool has_kind(const ZLVLP *p, unsigned kinds) {
  return ((kinds & CNT_SIMPLEX) && ouris_has_simplex_solution(p)) ||
         ((kinds & CNT_QPSIMPLEX) && ouris_has_qp_simplex_solution(p)) ||
         ((kinds & CNT_BARRIER) && ouris_has_barrier_solution(p));
}

// A counter of the solution record; failures are reported and give 0.
int64_t counter(ApiFrame &f, ZLVCLPptr lp, unsigned kinds, int which) {
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s == 0 && !has_kind(p, kinds)) s = 1217;
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return p->solution->lscalar[which];
}

// The sifting counters read the record without synchronising the cache.
int64_t sift_counter(ApiFrame &f, ZLVCLPptr lp, int which) {
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && !ouris_has_solution_record(p)) s = 1217;
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return p->solution->lscalar[which];
}

using CountEngine = int64_t (*)(ZLVENV *, ZLVLP *, int32_t *);

// Iteration counts: a failing engine is reported and its count still
// returned.
int64_t itcount(ApiFrame &f, ZLVCLPptr lp, CountEngine engine) {
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s == 0 && !has_kind(p, CNT_SIMPLEX | CNT_QPSIMPLEX | CNT_BARRIER)) s = 1217;
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  int32_t st = 0;
  const int64_t n = engine(f.env(), p, &st);
  if (st != 0) f.finish(st);
  return n;
}

// The plain width narrows every count, printing 1810 when it does not fit.
int32_t narrow_count(ApiFrame &f, int64_t n) {
  return f.env() != nullptr ? f.narrow_result(n) : 0;
}

}  // namespace

// ---- Values of the current solution ------------------------------------------------

int api_getx(ZLVCENVptr env, ZLVCLPptr lp, double *x, int begin, int end) {
  return values_of(env, lp, "ZLVgetx", solution_getx, x, begin, end);
}

int api_getpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, int begin, int end) {
  return values_of(env, lp, "ZLVgetpi", solution_getpi, pi, begin, end);
}

int api_getdj(ZLVCENVptr env, ZLVCLPptr lp, double *dj, int begin, int end) {
  return values_of(env, lp, "ZLVgetdj", solution_getdj, dj, begin, end);
}

int api_getslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end) {
  return row_values_of(env, lp, "ZLVgetslack", solution_getslack, slack, begin, end);
}
int apiS_getslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end) {
  return row_values_of(env, lp, "ZLVSgetslack", solution_getslack, slack, begin, end);
}
int apiL_getslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end) {
  return row_values_of(env, lp, "ZLVLgetslack", solution_getslack, slack, begin, end);
}

int api_getax(ZLVCENVptr env, ZLVCLPptr lp, double *ax, int begin, int end) {
  return row_values_of(env, lp, "ZLVgetax", solution_getax, ax, begin, end);
}
int apiS_getax(ZLVCENVptr env, ZLVCLPptr lp, double *ax, int begin, int end) {
  return row_values_of(env, lp, "ZLVSgetax", solution_getax, ax, begin, end);
}
int apiL_getax(ZLVCENVptr env, ZLVCLPptr lp, double *ax, int begin, int end) {
  return row_values_of(env, lp, "ZLVLgetax", solution_getax, ax, begin, end);
}

int api_getobjval(ZLVCENVptr env, ZLVCLPptr lp, double *objval) {
  ApiFrame f(env, "ZLVgetobjval");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = solution_getobjval(f.env(), p, objval);
  return f.finish(s);
}

int api_solution(ZLVCENVptr env, ZLVCLPptr lp, int *lpstat, double *objval, double *x,
                 double *pi, double *slack, double *dj) {
  ApiFrame f(env, "ZLVsolution");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = solution_solution(f.env(), p, lpstat, objval, x, pi, slack, dj);
  return f.finish(s);
}

int api_solninfo(ZLVCENVptr env, ZLVCLPptr lp, int *method, int *soltype, int *pfeas,
                 int *dfeas) {
  ApiFrame f(env, "ZLVsolninfo");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = solution_solninfo(f.env(), p, method, soltype, pfeas, dfeas);
  return f.finish(s);
}

// ---- Basis, header, direction and certificate ----------------------------------------

int api_getbase(ZLVCENVptr env, ZLVCLPptr lp, int *cstat, int *rstat) {
  ApiFrame f(env, "ZLVgetbase");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = query_getbase(f.env(), p, cstat, rstat);
  return f.finish(s);
}

// The basis header, the unbounded direction and the infeasibility
// certificate are computed with the factored basis of a simplex solution;
// without a basis or a solution there is nothing to answer from.
int api_getbhead(ZLVCENVptr env, ZLVCLPptr lp, int *head, double *values) {
  ApiFrame f(env, "ZLVgetbhead");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = advance_getbhead(f.env(), p, head, values);
  return f.finish(s);
}

int api_getray(ZLVCENVptr env, ZLVCLPptr lp, double *direction) {
  ApiFrame f(env, "ZLVgetray");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && direction == nullptr) s = 1004;
  if (s == 0) s = advance_getray(f.env(), p, direction);
  return f.finish(s);
}

// The certificate is computed on the handle's own problem, not on a fixed
// form derived from it.
int api_dualfarkas(ZLVCENVptr env, ZLVCLPptr lp, double *y, double *proof) {
  ApiFrame f(env, "ZLVdualfarkas");
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s == 0 && ouris_is_qp(lp)) s = 1018;
  if (s == 0 && ouris_is_qcp(lp)) s = 1031;
  if (s == 0) s = advance_dualfarkas(f.env(), as_lp(lp), y, proof);
  return f.finish(s);
}

// ---- Norms and diverging index --------------------------------------------------------

int api_getbasednorms(ZLVCENVptr env, ZLVCLPptr lp, int *cstat, int *rstat, double *dnorm) {
  ApiFrame f(env, "ZLVgetbasednorms");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && (cstat == nullptr || rstat == nullptr || dnorm == nullptr)) s = 1004;
  if (s == 0) s = query_getbasednorms(f.env(), p, cstat, rstat, dnorm);
  return f.finish(s);
}

int api_getdnorms(ZLVCENVptr env, ZLVCLPptr lp, double *norms, int *head, int *len) {
  ApiFrame f(env, "ZLVgetdnorms");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s == 0 && !ouris_has_dnorms(p)) s = 1264;
  if (s == 0) s = query_getdnorms(f.env(), p, norms, head, len);
  return f.finish(s);
}

int api_getpnorms(ZLVCENVptr env, ZLVCLPptr lp, double *cnorm, double *rnorm, int *len) {
  ApiFrame f(env, "ZLVgetpnorms");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s == 0 && !ouris_has_pnorms(p)) s = 1264;
  if (s == 0) s = query_getpnorms(f.env(), p, cnorm, rnorm, len);
  return f.finish(s);
}

int api_getijdiv(ZLVCENVptr env, ZLVCLPptr lp, int *idiv, int *jdiv) {
  ApiFrame f(env, "ZLVgetijdiv");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = query_getijdiv(f.env(), p, idiv, jdiv);
  return f.finish(s);
}

// ---- Status, method and superbasic counts -------------------------------------------

int api_getstat(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetstat");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return p->solstat;
}

int api_getmethod(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetmethod");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  int st = 0;
  const int method = solution_getmethod(f.env(), p, &st);
  if (st != 0) f.finish(st);
  return method;
}

static int sbcount(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, bool dual) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  int32_t st = 0;
  const int32_t n = dual ? query_getdsbcnt(f.env(), p, &st) : query_getpsbcnt(f.env(), p, &st);
  if (st != 0) f.finish(st);
  return n;
}

int api_getpsbcnt(ZLVCENVptr env, ZLVCLPptr lp) {
  return sbcount(env, lp, "ZLVgetpsbcnt", false);
}

int api_getdsbcnt(ZLVCENVptr env, ZLVCLPptr lp) {
  return sbcount(env, lp, "ZLVgetdsbcnt", true);
}

// ---- Counters ----------------------------------------------------------------------------

ZLVCNT api_getitcnt(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetitcnt");
  return narrow_count(f, itcount(f, lp, query_getitcnt));
}
ZLVSCNT apiS_getitcnt(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVSgetitcnt");
  return itcount(f, lp, query_getitcnt);
}

ZLVCNT api_getbaritcnt(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetbaritcnt");
  return narrow_count(f, itcount(f, lp, query_getbaritcnt));
}
ZLVSCNT apiS_getbaritcnt(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVSgetbaritcnt");
  return itcount(f, lp, query_getbaritcnt);
}

#define SOLN_COUNTER(stem, kinds, which)                           \
  ZLVCNT api_##stem(ZLVCENVptr env, ZLVCLPptr lp) {                \
    ApiFrame f(env, "ZLV" #stem);                                  \
    return narrow_count(f, counter(f, lp, kinds, which));          \
  }                                                                \
  ZLVSCNT apiS_##stem(ZLVCENVptr env, ZLVCLPptr lp) {              \
    ApiFrame f(env, "ZLVS" #stem);                                 \
    return counter(f, lp, kinds, which);                           \
  }

SOLN_COUNTER(getphase1cnt, CNT_SIMPLEX | CNT_QPSIMPLEX, QUERY_CNT_PHASE1)
// The crossover counters answer only for a simplex or a barrier solution: a
// QP simplex solution refuses them with 1217, even one that followed a QP
// crossover (whose counts stay in its solution record).
SOLN_COUNTER(getcrossppushcnt, CNT_SIMPLEX | CNT_BARRIER, QUERY_CNT_CROSS_PPUSH)
SOLN_COUNTER(getcrosspexchcnt, CNT_SIMPLEX | CNT_BARRIER, QUERY_CNT_CROSS_PEXCH)
SOLN_COUNTER(getcrossdpushcnt, CNT_SIMPLEX | CNT_BARRIER, QUERY_CNT_CROSS_DPUSH)
SOLN_COUNTER(getcrossdexchcnt, CNT_SIMPLEX | CNT_BARRIER, QUERY_CNT_CROSS_DEXCH)

ZLVCNT api_getsiftitcnt(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetsiftitcnt");
  return narrow_count(f, sift_counter(f, lp, QUERY_CNT_SIFT));
}
ZLVSCNT apiS_getsiftitcnt(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVSgetsiftitcnt");
  return sift_counter(f, lp, QUERY_CNT_SIFT);
}

ZLVCNT api_getsiftphase1cnt(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetsiftphase1cnt");
  return narrow_count(f, sift_counter(f, lp, QUERY_CNT_SIFT_PHASE1));
}
ZLVSCNT apiS_getsiftphase1cnt(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVSgetsiftphase1cnt");
  return sift_counter(f, lp, QUERY_CNT_SIFT_PHASE1);
}

// ---- Status text ------------------------------------------------------------------------

char *api_getstatstring(ZLVCENVptr env, int status, char *buffer) {
  ZLVENV *inner = api_inner_env(env);
  // A null buffer would be written through; it is refused like a bad
  // environment, silently.
  if (api_check_env_lp(inner, nullptr) != 0 || buffer == nullptr) return nullptr;
  if (query_getstatstring(status, buffer) == nullptr) return nullptr;
  if (zlvicu_check_utf8(inner, buffer) != 0) return nullptr;
  return buffer;
}
