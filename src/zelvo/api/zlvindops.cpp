// Default bodies of the indicator-constraint operations: adding, deleting,
// reading, name lookup, slacks and infeasibilities. Each checks the handles,
// widens begin arrays and converts names, then calls the model's indicator
// code or the indicator engine once.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/api/zlvoptops.h"
#include "zelvo/api/qcon_query.h"
#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/qp/qpqrychg.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

const int64_t *begins_in(ApiFrame &f, const int32_t *beg, int64_t n) { return f.widen(beg, n); }
const int64_t *begins_in(ApiFrame &, const int64_t *beg, int64_t) { return beg; }

template <class Names>
const char *const *names_in(ApiFrame &f, Names names, int64_t count) {
  return f.in_names(const_cast<const char *const *>(names), count);
}

template <class Nnz, class Names>
int add_many(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *types,
             const int *indvar, const int *complemented, Nnz nzcnt, const double *rhs,
             const char *sense, const Nnz *begins, const int *ind, const double *val,
             Names names) {
  ApiFrame f(env, routine, API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (cnt < 0) return f.finish(1003);
  const int64_t *beg = begins != nullptr ? begins_in(f, begins, cnt) : nullptr;
  const char *const *nm = f.status() != 0 ? nullptr : names_in(f, names, cnt);
  if (f.status() != 0) return f.finish(f.status());
  return f.finish(constraints_addindconstraints(f.env(), lp, cnt, types, indvar, complemented,
                                                int64_t(nzcnt), rhs, sense, beg, ind, val,
                                                nullptr, nm));
}

// Range getter with surplus; the 32-bit widths read into 64-bit cells and
// narrow them afterwards.
template <class Nnz>
int get_many(const char *routine, ZLVCENVptr env, ZLVCLPptr lp, int *types, int *indvar,
             int *complemented, Nnz *nzcnt, double *rhs, char *sense, Nnz *begins, int *ind,
             double *val, Nnz space, Nnz *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) return f.finish(s);
  const int64_t n = end >= begin ? int64_t(end) - begin + 1 : 0;
  int64_t *wide = nullptr;
  constexpr bool narrow = sizeof(Nnz) < sizeof(int64_t);
  if constexpr (narrow) {
    if (begins != nullptr && n > 0) {
      wide = static_cast<int64_t *>(
          zlvsys_malloc(f.env()->allocator, sizeof(int64_t) * size_t(n)));
      if (wide == nullptr) return f.finish(1001);
    }
  }
  if (!api_check_range(f.env(), routine, begin, end, 0, mipivar_numindconstrs(f.env(), p))) {
    zlvsys_free(f.env()->allocator, &wide);
    return f.finish(1200);
  }
  int64_t nz = 0, sur = 0;
  int64_t *bg = nullptr;
  if constexpr (narrow) bg = wide;
  else bg = reinterpret_cast<int64_t *>(begins);
  s = mipivar_getindconstraints(f.env(), p, types, indvar, complemented,
                                nzcnt != nullptr ? &nz : nullptr, rhs, sense, bg, ind, val,
                                int64_t(space), &sur, nullptr, begin, end);
  if (s == 0 || s == 1207) {
    if constexpr (narrow) {
      int r = surplus != nullptr ? f.narrow(sur, surplus) : 0;
      if (r == 0 && nzcnt != nullptr) r = f.narrow(nz, nzcnt);
      if (r == 0 && wide != nullptr) r = zlvsys_long_array_to_int(f.env(), &wide, begins, n);
      if (r != 0) s = r;
    } else {
      if (surplus != nullptr) *surplus = sur;
      if (nzcnt != nullptr) *nzcnt = nz;
    }
  }
  zlvsys_free(f.env()->allocator, &wide);
  return f.finish(s, space == 0);
}

int getname64(ApiFrame &f, ZLVCLPptr lp, int index, char *buffer, int64_t space,
              int64_t *wide) {
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) return s;
  return api_name_to_caller(f, p, mipivar_getindconstrname, buffer, space, wide, index);
}

}  // namespace

int api_addindconstr(ZLVCENVptr env, ZLVLPptr lp, int indvar, int complemented, int nzcnt,
                     double rhs, int sense, const int *linind, const double *linval,
                     const char *name) {
  ApiFrame f(env, "ZLVaddindconstr", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  const char *nm = f.in_string(name);
  if (f.status() != 0) return f.finish(f.status());
  return f.finish(constraints_addindconstr(f.env(), lp, indvar, complemented, nzcnt, rhs, sense,
                                           linind, linval, nm));
}

int api_addindconstraints(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *types,
                          const int *indvar, const int *complemented, ZLVNNZ nzcnt,
                          const double *rhs, const char *sense, const ZLVNNZ *begins,
                          const int *ind, const double *val, char **names) {
  return add_many("ZLVaddindconstraints", env, lp, cnt, types, indvar, complemented, nzcnt, rhs,
                  sense, begins, ind, val, names);
}
int apiS_addindconstraints(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *types,
                           const int *indvar, const int *complemented, ZLVSNNZ nzcnt,
                           const double *rhs, const char *sense, const ZLVSNNZ *begins,
                           const int *ind, const double *val, const char *const *names) {
  return add_many("ZLVSaddindconstraints", env, lp, cnt, types, indvar, complemented, nzcnt,
                  rhs, sense, begins, ind, val, names);
}
int apiL_addindconstraints(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *types,
                           const int *indvar, const int *complemented, ZLVLNNZ nzcnt,
                           const double *rhs, const char *sense, const ZLVLNNZ *begins,
                           const int *ind, const double *val, const char *const *names) {
  return add_many("ZLVLaddindconstraints", env, lp, cnt, types, indvar, complemented, nzcnt,
                  rhs, sense, begins, ind, val, names);
}

int api_delindconstrs(ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  ApiFrame f(env, "ZLVdelindconstrs", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  return f.finish(mipivar_delindconstrs(f.env(), lp, begin, end));
}

int api_getindconstr(ZLVCENVptr env, ZLVCLPptr lp, int *indvar, int *complemented, int *nzcnt,
                     double *rhs, char *sense, int *linind, double *linval, int space,
                     int *surplus, int index) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetindconstr");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0)
    s = mipivar_getindconstr(f.env(), p, indvar, complemented, nzcnt, rhs, sense, linind,
                             linval, space, surplus, index);
  return f.finish(s, space == 0);
}

int api_getindconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *types, int *indvar,
                          int *complemented, ZLVNNZ *nzcnt, double *rhs, char *sense,
                          ZLVNNZ *begins, int *ind, double *val, ZLVNNZ space, ZLVNNZ *surplus,
                          int begin, int end) {
  return get_many("ZLVgetindconstraints", env, lp, types, indvar, complemented, nzcnt, rhs,
                  sense, begins, ind, val, space, surplus, begin, end);
}
int apiS_getindconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *types, int *indvar,
                           int *complemented, ZLVSNNZ *nzcnt, double *rhs, char *sense,
                           ZLVSNNZ *begins, int *ind, double *val, ZLVSNNZ space,
                           ZLVSNNZ *surplus, int begin, int end) {
  return get_many("ZLVSgetindconstraints", env, lp, types, indvar, complemented, nzcnt, rhs,
                  sense, begins, ind, val, space, surplus, begin, end);
}
int apiL_getindconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *types, int *indvar,
                           int *complemented, ZLVLNNZ *nzcnt, double *rhs, char *sense,
                           ZLVLNNZ *begins, int *ind, double *val, ZLVLNNZ space,
                           ZLVLNNZ *surplus, int begin, int end) {
  return get_many("ZLVLgetindconstraints", env, lp, types, indvar, complemented, nzcnt, rhs,
                  sense, begins, ind, val, space, surplus, begin, end);
}

int api_getindconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index) {
  ApiFrame f(env, "ZLVgetindconstrindex", API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s == 0 && !mipivar_has_indnames(p)) s = 1219;
  if (s == 0 && (name == nullptr || index == nullptr)) s = 1004;
  const char *use = f.in_string(name, &s);
  if (s == 0) s = mipivar_getindconstrindex(f.env(), p, use, index);
  return f.finish_lookup(s);
}

int api_getindconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeas,
                           int begin, int end) {
  ApiFrame f(env, "ZLVgetindconstrinfeas");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && infeas == nullptr) s = 1004;
  if (s == 0) s = mipivar_getindconstrinfeas(f.env(), p, x, infeas, begin, end);
  return f.finish(s);
}

int api_getindconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSIZE space,
                         ZLVSIZE *surplus, int index) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetindconstrname");
  int64_t wide = 0;
  int s = getname64(f, lp, index, buffer, space, &wide);
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    int r = f.narrow(wide, surplus);
    if (r != 0) s = r;
  }
  return f.finish(s, space == 0);
}
int apiS_getindconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSSIZE space,
                          ZLVSSIZE *surplus, int index) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVSgetindconstrname");
  int64_t wide = 0;
  int s = getname64(f, lp, index, buffer, space, &wide);
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, space == 0);
}

int api_getindconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end) {
  ApiFrame f(env, "ZLVgetindconstrslack");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && slack == nullptr) s = 1004;
  if (s == 0) s = mipivar_getindconstrslack(f.env(), p, nullptr, slack, begin, end);
  return f.finish(s);
}

int api_getnumindconstrs(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetnumindconstrs", API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return mipivar_numindconstrs(f.env(), p);
}

int api_indconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack) {
  ApiFrame f(env, "ZLVindconstrslackfromx", API_ACCEPT_1804);
  ZLVLP *p = const_cast<ZLVLP *>(lp);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(p)) s = 1009;
  if (s == 0 && !ouris_is_single_problem(p)) s = 1023;
  if (s == 0 && slack == nullptr) s = 1004;
  if (s == 0) s = mipivar_slackfromx(f.env(), p, x, slack);
  return f.finish(s);
}

// ---- Quadratic counts ----------------------------------------------------------------
// The counts of Q read the handle they are given; the count of quadratic
// constraints reads the problem that holds the data.

namespace {

// Entry allowed from an informational callback; a failure is reported and
// the count is 0. A module status is reported and the count still returned.
template <class Count>
int64_t qp_count(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, Count count, bool narrow) {
  ApiFrame f(env, routine, API_ACCEPT_1804);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  int status = 0;
  const int64_t n = count(f.env(), const_cast<ZLVLP *>(lp), &status);
  if (status != 0) f.finish(status);
  return narrow ? f.narrow_result(n) : n;
}

}  // namespace

ZLVNNZ api_getnumqpnz(ZLVCENVptr env, ZLVCLPptr lp) {
  return ZLVNNZ(qp_count(env, lp, "ZLVgetnumqpnz", qpqrychg_getnumqpnz, true));
}
ZLVLNNZ apiL_getnumqpnz(ZLVCENVptr env, ZLVCLPptr lp) {
  return qp_count(env, lp, "ZLVLgetnumqpnz", qpqrychg_getnumqpnz, false);
}
int api_getnumquad(ZLVCENVptr env, ZLVCLPptr lp) {
  return int(qp_count(env, lp, "ZLVgetnumquad", qpqrychg_getnumquad, false));
}
int api_getnumqconstrs(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetnumqconstrs", API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  if (int s = f.enter_data(lp, &p)) {
    f.finish(s);
    return 0;
  }
  return socpqry_numqconstrs(f.env(), p);
}

// ---- Quadratic objective and quadratic constraints ------------------------------
// Every body checks its handles and arguments as the operation requires.
// The bodies of Q call the quadratic objective's module, those of
// quadratic constraints their storage and query module.

namespace {

ZLVLP *as_lp(ZLVCLPptr lp) { return const_cast<ZLVLP *>(lp); }

bool datacheck_on(ZLVENV *env) {
  int32_t check = 0;
  zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &check);
  return check != 0;
}

// Entry, the problem that holds the data, then pending changes flushed.
int enter_read_synced(ApiFrame &f, ZLVCLPptr lp, ZLVLP **p) {
  int s = f.enter_data(lp, p);
  if (s == 0) s = cache_sync_lp(f.env(), *p);
  return s;
}

// A range of quadratic constraints against their count.
int qc_range(ApiFrame &f, const ZLVLP *p, int begin, int end) {
  return api_check_range(f.env(), f.routine(), begin, end, 0, socpqry_numqconstrs(f.env(), p))
             ? 0
             : 1200;
}

}  // namespace

int api_chgqpcoef(ZLVCENVptr env, ZLVLPptr lp, int i, int j, double newvalue) {
  ApiFrame f(env, "ZLVchgqpcoef", API_CHANGES);
  int s = f.enter_single(lp);
  if (s == 0 && datacheck_on(f.env())) s = zlvcheck_finite(f.env(), 1, &newvalue);
  if (s == 0) {
    const int32_t n = query_numcols(f.env(), lp);
    if (i < 0 || i >= n || j < 0 || j >= n) s = 1200;
  }
  if (s == 0) s = qp_chgqpcoef(f.env(), lp, i, j, newvalue);
  return f.finish(s);
}

int api_copyqpsep(ZLVCENVptr env, ZLVLPptr lp, const double *qsepvec) {
  ApiFrame f(env, "ZLVcopyqpsep", API_CHANGES);
  int s = f.enter_single(lp);
  if (s == 0 && qsepvec == nullptr) s = 1004;
  if (s == 0) s = qpload_copyqpsep(f.env(), lp, qsepvec);
  return f.finish(s);
}

namespace {
template <class Nnz>
int copyquad(ZLVCENVptr env, ZLVLPptr lp, const Nnz *beg, const int *cnt, const int *ind,
             const double *val) {
  ApiFrame f(env, "ZLVcopyquad", API_CHANGES);
  int s = f.enter_single(lp);
  if (s == 0 && (beg == nullptr || cnt == nullptr || ind == nullptr || val == nullptr)) s = 1004;
  const int64_t *wide = nullptr;
  if (s == 0) {
    // One begin per column, those still pending in the change cache included.
    const int32_t n = query_numcols(f.env(), lp);
    wide = begins_in(f, beg, n);
    if (wide == nullptr && n > 0) s = f.status() != 0 ? f.status() : 1001;
  }
  if (s == 0) s = qpload_copyquad(f.env(), lp, wide, cnt, ind, val);
  return f.finish(s);
}
}  // namespace

int api_copyquad(ZLVCENVptr env, ZLVLPptr lp, const ZLVNNZ *beg, const int *cnt, const int *ind,
                 const double *val) {
  return copyquad(env, lp, beg, cnt, ind, val);
}
int apiL_copyquad(ZLVCENVptr env, ZLVLPptr lp, const ZLVLNNZ *beg, const int *cnt,
                  const int *ind, const double *val) {
  return copyquad(env, lp, beg, cnt, ind, val);
}

// Reads the handle itself; the engine syncs the change cache and checks
// both indices (1200).
int api_getqpcoef(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, double *coef) {
  ApiFrame f(env, "ZLVgetqpcoef");
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s == 0) s = qp_getqpcoef(f.env(), as_lp(lp), i, j, coef);
  return f.finish(s);
}

namespace {

// Stores a 64-bit value into the caller's cell: clamped with 1810 when it
// does not fit.
int store(int64_t v, int32_t *dst) {
  if (v > INT32_MAX || v < INT32_MIN) {
    *dst = v > 0 ? INT32_MAX : INT32_MIN;
    return 1810;
  }
  *dst = int32_t(v);
  return 0;
}
int store(int64_t v, int64_t *dst) {
  *dst = v;
  return 0;
}

template <class Nnz>
int getquad(ZLVCENVptr env, ZLVCLPptr lp, Nnz *nzcnt, Nnz *qmatbeg, int *ind, double *val,
            Nnz space, Nnz *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetquad");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) return f.finish(s);
  Allocator *a = f.env()->allocator;
  int64_t *wide = nullptr;
  const int64_t len = end >= begin ? int64_t(end) - begin + 1 : 0;
  if (qmatbeg != nullptr && len > 0) {
    wide = static_cast<int64_t *>(zlvsys_malloc(a, size_t(len) * sizeof(int64_t)));
    if (wide == nullptr) return f.finish(1001);
  }
  int64_t cnt = 0, sur = 0;
  s = qpqrychg_getquad(f.env(), p, &cnt, wide, ind, val, int64_t(space), &sur, begin, end);
  if (s == 0 || s == 1207) {
    // Every requested value is stored, clamped when it does not fit.
    int n = 0;
    if (nzcnt != nullptr) n |= store(cnt, nzcnt);
    if (surplus != nullptr) n |= store(sur, surplus);
    for (int64_t k = 0; k < len && wide != nullptr; ++k) n |= store(wide[k], qmatbeg + k);
    if (n != 0) s = n;
  }
  zlvsys_free(a, &wide);
  return f.finish(s, space == 0);
}
}  // namespace

int api_getquad(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *nzcnt, ZLVNNZ *qmatbeg, int *qmatind,
                double *qmatval, ZLVNNZ space, ZLVNNZ *surplus, int begin, int end) {
  return getquad(env, lp, nzcnt, qmatbeg, qmatind, qmatval, space, surplus, begin, end);
}
int apiL_getquad(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *nzcnt, ZLVLNNZ *qmatbeg, int *qmatind,
                 double *qmatval, ZLVLNNZ space, ZLVLNNZ *surplus, int begin, int end) {
  return getquad(env, lp, nzcnt, qmatbeg, qmatind, qmatval, space, surplus, begin, end);
}

namespace {
int qpindefcertificate_engine(ZLVENV *env, ZLVLP *lp, void *x) {
  return stubs_qpindefcertificate(env, lp, static_cast<double *>(x));
}
}  // namespace

// The quadratic data and the vector are tested before the optimising frame
// prints anything.
int api_qpindefcertificate(ZLVCENVptr env, ZLVCLPptr lp, double *x) {
  {
    ApiFrame f(env, "ZLVqpindefcertificate", API_CHANGES);
    ZLVLP *p = nullptr;
    int s = f.enter_data(lp, &p);
    if (s == 0 && !ouris_has_qpdata(p)) s = 5004;
    if (s == 0 && x == nullptr) s = 1003;
    if (s != 0) return f.finish(s);
  }
  return api_optframe(env, as_lp(lp), "ZLVqpindefcertificate", qpindefcertificate_engine, x);
}

namespace {
template <class Nnz>
int addqconstr(ZLVCENVptr env, ZLVLPptr lp, int linnzcnt, Nnz quadnzcnt, double rhs, int sense,
               const int *linind, const double *linval, const int *quadrow, const int *quadcol,
               const double *quadval, const char *name) {
  ApiFrame f(env, "ZLVaddqconstr", API_CHANGES);
  int s = f.enter_single(lp);
  if (s == 0 && (linnzcnt < 0 || quadnzcnt < 0)) s = 1003;
  if (s == 0 && (quadrow == nullptr || quadcol == nullptr || quadval == nullptr)) s = 1004;
  if (s == 0 && linnzcnt > 0 && (linind == nullptr || linval == nullptr)) s = 1004;
  const char *use = nullptr;
  if (s == 0 && name != nullptr && (use = f.in_string(name)) == nullptr) s = f.status();
  ZLVENV *e = f.env();
  if (s == 0) {
    // Column indices are range-checked always: the terms index x directly.
    const int32_t n = query_numcols(e, lp);
    // The sense whatever the data check (an undefined one would reach the
    // optimisers); a code beyond a character is undefined too, never cut.
    const char sc = sense > 0 && sense < 128 ? char(sense) : '\0';
    s = zlvcheck_senses(e, 1, &sc);
    // The right-hand side as that of a row added under data checking.
    if (s == 0 && datacheck_on(e)) s = zlvcheck_finite(e, 1, &rhs);
    if (s == 0) s = zlvcheck_indices(e, 'c', n, linnzcnt, linind);
    if (s == 0 && datacheck_on(e)) s = zlvcheck_finite(e, linnzcnt, linval);
    if (s == 0) s = zlvcheck_indices(e, 'c', n, int64_t(quadnzcnt), quadrow);
    if (s == 0) s = zlvcheck_indices(e, 'c', n, int64_t(quadnzcnt), quadcol);
    if (s == 0 && datacheck_on(e)) s = zlvcheck_finite(e, int64_t(quadnzcnt), quadval);
  }
  if (s == 0)
    s = socpload_addqconstr(e, lp, linnzcnt, int64_t(quadnzcnt), rhs, char(sense), linind, linval,
                            quadrow, quadcol, quadval, use);
  return f.finish(s);
}
}  // namespace

int api_addqconstr(ZLVCENVptr env, ZLVLPptr lp, int linnzcnt, ZLVNNZ quadnzcnt, double rhs,
                   int sense, const int *linind, const double *linval, const int *quadrow,
                   const int *quadcol, const double *quadval, const char *name) {
  return addqconstr(env, lp, linnzcnt, quadnzcnt, rhs, sense, linind, linval, quadrow, quadcol,
                    quadval, name);
}
int apiL_addqconstr(ZLVCENVptr env, ZLVLPptr lp, int linnzcnt, ZLVLNNZ quadnzcnt, double rhs,
                    int sense, const int *linind, const double *linval, const int *quadrow,
                    const int *quadcol, const double *quadval, const char *name) {
  return addqconstr(env, lp, linnzcnt, quadnzcnt, rhs, sense, linind, linval, quadrow, quadcol,
                    quadval, name);
}

int api_delqconstrs(ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  ApiFrame f(env, "ZLVdelqconstrs", API_CHANGES);
  int s = f.enter_single(lp);
  if (s == 0) s = socpload_delqconstrs(f.env(), lp, begin, end);
  return f.finish(s);
}

namespace {
template <class Nnz>
int getqconstr(ZLVCENVptr env, ZLVCLPptr lp, int *lincnt, Nnz *quadcnt, double *rhs, char *sense,
               int *linind, double *linval, int linspace, int *linsurplus, int *quadrow,
               int *quadcol, double *quadval, Nnz quadspace, Nnz *quadsurplus, int which) {
  if (linsurplus != nullptr) *linsurplus = 0;
  if (quadsurplus != nullptr) *quadsurplus = 0;
  ApiFrame f(env, "ZLVgetqconstr");
  ZLVLP *p = nullptr;
  int s = enter_read_synced(f, lp, &p);
  if (s == 0) s = qc_range(f, p, which, which);
  if (s != 0) return f.finish(s);
  int64_t qc = 0, qs = 0;
  s = socpqry_getqconstr(f.env(), p, lincnt, quadcnt != nullptr ? &qc : nullptr, rhs, sense,
                         linind, linval, linspace, linsurplus, quadrow, quadcol, quadval,
                         int64_t(quadspace), quadsurplus != nullptr ? &qs : nullptr, which);
  if (s == 0 || s == 1207) {
    int n = 0;
    if (quadcnt != nullptr) n |= store(qc, quadcnt);
    if (quadsurplus != nullptr) n |= store(qs, quadsurplus);
    if (n != 0) s = n;
  }
  // Insufficient space is an answer here, never reported.
  if (s == 1207) return 1207;
  return f.finish(s);
}
}  // namespace

int api_getqconstr(ZLVCENVptr env, ZLVCLPptr lp, int *linnzcnt, ZLVNNZ *quadnzcnt, double *rhs,
                   char *sense, int *linind, double *linval, int linspace, int *linsurplus,
                   int *quadrow, int *quadcol, double *quadval, ZLVNNZ quadspace,
                   ZLVNNZ *quadsurplus, int which) {
  return getqconstr(env, lp, linnzcnt, quadnzcnt, rhs, sense, linind, linval, linspace,
                    linsurplus, quadrow, quadcol, quadval, quadspace, quadsurplus, which);
}
int apiL_getqconstr(ZLVCENVptr env, ZLVCLPptr lp, int *linnzcnt, ZLVLNNZ *quadnzcnt,
                    double *rhs, char *sense, int *linind, double *linval, int linspace,
                    int *linsurplus, int *quadrow, int *quadcol, double *quadval,
                    ZLVLNNZ quadspace, ZLVLNNZ *quadsurplus, int which) {
  return getqconstr(env, lp, linnzcnt, quadnzcnt, rhs, sense, linind, linval, linspace,
                    linsurplus, quadrow, quadcol, quadval, quadspace, quadsurplus, which);
}

int api_getqconstrdslack(ZLVCENVptr env, ZLVCLPptr lp, int qind, int *nz, int *ind,
                         double *val, int space, int *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetqconstrdslack");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = solution_getqconstrdslack(f.env(), p, qind, nz, ind, val, space, surplus);
  return f.finish(s, space == 0);
}

int api_getqconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *lp_str, int *index) {
  ApiFrame f(env, "ZLVgetqconstrindex", API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = enter_read_synced(f, lp, &p);
  if (s == 0 && !socpqry_hasnames(p)) s = 1219;
  if (s == 0 && (lp_str == nullptr || index == nullptr)) s = 1004;
  const char *use = nullptr;
  if (s == 0 && (use = f.in_string(lp_str)) == nullptr) s = f.status();
  int32_t i = -1;
  if (s == 0) s = qcon_index(f.env(), p, use, &i);
  if (s == 0) *index = i;
  return f.finish(s);
}

namespace {
// The range queries of quadratic constraints.
enum class QcValues { Slack, Infeas, Activity };

int qc_values(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, QcValues what, const double *x,
              double *out, int begin, int end) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = what == QcValues::Slack ? f.enter_data(lp, &p) : enter_read_synced(f, lp, &p);
  if (s == 0 && out == nullptr) s = 1004;
  if (s == 0) s = qc_range(f, p, begin, end);
  if (s == 0) {
    switch (what) {
      case QcValues::Slack: s = socpqry_getqconstrslack(f.env(), p, out, begin, end); break;
      case QcValues::Infeas: s = qcon_getinfeas(f.env(), p, x, out, begin, end); break;
      case QcValues::Activity: s = qcon_getxqxax(f.env(), p, out, begin, end); break;
    }
  }
  return f.finish(s);
}
}  // namespace

int api_getqconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeasout,
                         int begin, int end) {
  return qc_values(env, lp, "ZLVgetqconstrinfeas", QcValues::Infeas, x, infeasout, begin, end);
}
int api_getqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end) {
  return qc_values(env, lp, "ZLVgetqconstrslack", QcValues::Slack, nullptr, slack, begin, end);
}
int api_getxqxax(ZLVCENVptr env, ZLVCLPptr lp, double *xqxax, int begin, int end) {
  return qc_values(env, lp, "ZLVgetxqxax", QcValues::Activity, nullptr, xqxax, begin, end);
}

namespace {
int qc_name(const char *routine, ZLVCENVptr env, ZLVCLPptr lp, char *buf, int64_t space,
            int64_t *wide, int which) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = enter_read_synced(f, lp, &p);
  if (s == 0) s = qc_range(f, p, which, which);
  if (s == 0) s = api_name_to_caller(f, p, qcon_getname, buf, space, wide, which);
  return f.finish(s, space == 0);
}
}  // namespace

int api_getqconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSIZE bufspace,
                       ZLVSIZE *surplus, int which) {
  if (surplus != nullptr) *surplus = 0;
  int64_t wide = 0;
  int s = qc_name("ZLVgetqconstrname", env, lp, buf, bufspace, &wide, which);
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    const int r = store(wide, surplus);
    if (r != 0) s = r;
  }
  return s;
}
int apiS_getqconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSSIZE bufspace,
                        ZLVSSIZE *surplus, int which) {
  if (surplus != nullptr) *surplus = 0;
  int64_t wide = 0;
  int s = qc_name("ZLVSgetqconstrname", env, lp, buf, bufspace, &wide, which);
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return s;
}

int api_qconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack) {
  ApiFrame f(env, "ZLVqconstrslackfromx", API_ACCEPT_1804);
  int s = f.enter_single(lp);
  const ZLVLP *p = lp;
  if (s == 0 && socpqry_numqconstrs(f.env(), p) > 0 && (x == nullptr || slack == nullptr))
    s = 1004;
  if (s == 0) s = socpqry_qconstrslackfromx(f.env(), p, x, slack);
  return f.finish(s);
}
