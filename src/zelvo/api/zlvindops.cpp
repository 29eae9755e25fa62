// Default bodies of the indicator-constraint operations: adding, deleting,
// reading, name lookup, slacks and infeasibilities. Each checks the handles,
// widens begin arrays and converts names, then calls the model's indicator
// code or the indicator engine once.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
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
  ApiFrame f(env, routine);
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
  if (s == 0 && surplus == nullptr) s = 1004;
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s != 0) return f.finish(s);
  if (!api_check_range(f.env(), routine, begin, end, 0, mipivar_numindconstrs(f.env(), p)))
    return f.finish(1200);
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
  int64_t nz = 0, sur = 0;
  int64_t *bg = nullptr;
  if constexpr (narrow) bg = wide;
  else bg = reinterpret_cast<int64_t *>(begins);
  s = mipivar_getindconstraints(f.env(), p, types, indvar, complemented, &nz, rhs, sense, bg,
                                ind, val, int64_t(space), &sur, nullptr, begin, end);
  if (s == 0 || s == 1207) {
    if constexpr (narrow) {
      int r = f.narrow(sur, surplus);
      if (r == 0 && nzcnt != nullptr) r = f.narrow(nz, nzcnt);
      if (r == 0 && wide != nullptr) r = zlvsys_long_array_to_int(f.env(), &wide, begins, n);
      if (r != 0) s = r;
    } else {
      *surplus = sur;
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
  if (space < 0) return 1003;
  int64_t isize = 0;
  if (space != 0) {
    uint64_t t = 0;
    if (!zlvsys_size_sum(&t, 2, 4, uint64_t(space), 1, uint64_t(40)) || t > uint64_t(INT64_MAX))
      return 1001;
    isize = int64_t(t);
  }
  char *ibuf = nullptr;
  if (buffer != nullptr && isize > 0) {
    ibuf = static_cast<char *>(zlvsys_malloc(f.env()->allocator, size_t(isize)));
    if (ibuf == nullptr) return 1001;
  }
  int64_t isur = 0;
  s = mipivar_getindconstrname(f.env(), p, ibuf, ibuf != nullptr ? isize : 0, &isur, index);
  if (s == 0 || s == 1207) s = zlvicu_to_user(f.env(), buffer, space, wide, ibuf, isize, isur);
  zlvsys_free(f.env()->allocator, &ibuf);
  return s;
}

}  // namespace

int api_addindconstr(ZLVCENVptr env, ZLVLPptr lp, int indvar, int complemented, int nzcnt,
                     double rhs, int sense, const int *linind, const double *linval,
                     const char *name) {
  ApiFrame f(env, "ZLVaddindconstr");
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
  ApiFrame f(env, "ZLVdelindconstrs");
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
  const char *use = nullptr;
  if (s == 0 && (use = f.in_string(name)) == nullptr) s = f.status() != 0 ? f.status() : 1001;
  if (s == 0) s = mipivar_getindconstrindex(f.env(), p, use, index);
  if (s == 1210) {
    f.finish(0);
    return 1210;
  }
  return f.finish(s);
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
  if (s == 0) s = cache_sync_lp(f.env(), p);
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
// Quadratic objectives and quadratic constraints are not held by problems
// of this library: the counts are 0 for every valid problem.

namespace {
int64_t no_quadratic(ZLVCENVptr env, ZLVCLPptr lp, const char *routine) {
  ApiFrame f(env, routine, API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  if (int s = f.enter_data(lp, &p)) f.finish(s);
  return 0;
}
}  // namespace

ZLVNNZ api_getnumqpnz(ZLVCENVptr env, ZLVCLPptr lp) {
  return ZLVNNZ(no_quadratic(env, lp, "ZLVgetnumqpnz"));
}
ZLVLNNZ apiL_getnumqpnz(ZLVCENVptr env, ZLVCLPptr lp) {
  return no_quadratic(env, lp, "ZLVLgetnumqpnz");
}
int api_getnumquad(ZLVCENVptr env, ZLVCLPptr lp) {
  return int(no_quadratic(env, lp, "ZLVgetnumquad"));
}
int api_getnumqconstrs(ZLVCENVptr env, ZLVCLPptr lp) {
  return int(no_quadratic(env, lp, "ZLVgetnumqconstrs"));
}
