// Default bodies of the presolve operations: presolve and its queries,
// basic presolve, slacks, reduced costs and objective values of given
// vectors, protected columns.
#include <vector>

#include "zelvo/analysis/tune.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/api/zlvoptops.h"
#include "zelvo/env/uset.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/zlvutility.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Only drops the const and reads nothing through the pointer, so it may run before the handle has
// been checked, as api_getprestat does. The result may be used only once the entry checks have
// returned 0.
ZLVLP *as_lp(ZLVCLPptr lp) { return const_cast<ZLVLP *>(lp); }

// Entry, valid problem and single problem, in that order.
int enter_single(ApiFrame &f, ZLVCLPptr lp) {
  // Each test runs only while s is still 0, so the first failure decides the code. A handle that
  // is not a problem gives 1009 and is not asked whether it is a single problem.
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s == 0 && !ouris_is_single_problem(lp)) s = 1023;
  return s;
}

}  // namespace

// Works on p, the problem that enter_data hands back, not on lp itself. Its caches are synced
// first so that the presolve starts from current data, and a failed sync ends the call before the
// presolve runs.
int api_basicpresolve(ZLVCENVptr env, ZLVLPptr lp, double *redlb, double *redub, int *rstat) {
  ApiFrame f(env, "ZLVbasicpresolve", API_CHANGES);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  // The three output pointers go on as given. No null test is made for them here, so any rule
  // about leaving one out belongs to presolve_basicpresolve.
  if (s == 0) s = presolve_basicpresolve(f.env(), p, nullptr, nullptr, redlb, redub, rstat);
  return f.finish(s);
}

int api_slackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack) {
  ApiFrame f(env, "ZLVslackfromx", API_ACCEPT_1804);
  int s = enter_single(f, lp);
  // The vectors are tested after the handle, so a call with both a bad problem and a null array
  // reports the problem.
  if (s == 0 && (x == nullptr || slack == nullptr)) s = 1004;
  if (s == 0) s = preutil_slackfromx(f.env(), as_lp(lp), x, slack, 0);
  return f.finish(s);
}

int api_djfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, double *dj) {
  ApiFrame f(env, "ZLVdjfrompi");
  int s = enter_single(f, lp);
  // With a quadratic objective the reduced costs also depend on x, which this signature lacks, so
  // such a problem is refused with 1018. api_qpdjfrompi makes the opposite test and answers 5004
  // for a problem without a quadratic part, so a given problem is accepted by one of the two at
  // most.
  if (s == 0 && ouris_is_qp(lp)) s = 1018;
  if (s == 0 && (pi == nullptr || dj == nullptr)) s = 1004;
  if (s == 0) s = preutil_djfrompi(f.env(), as_lp(lp), pi, dj);
  return f.finish(s);
}

int api_qpdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, const double *x,
                   double *dj) {
  ApiFrame f(env, "ZLVqpdjfrompi");
  int s = enter_single(f, lp);
  if (s == 0 && !ouris_is_qp(lp)) s = 5004;
  if (s == 0 && (pi == nullptr || x == nullptr || dj == nullptr)) s = 1004;
  if (s == 0) s = preutil_qpdjfrompi(f.env(), as_lp(lp), pi, x, dj);
  return f.finish(s);
}

// Returns the value itself and opens no frame, so a failed check or a null x shows up only as 0.0.
// That is also a possible objective value, so callers cannot use it as an error test.
double api_Eobjfromx(ZLVENVptr env, ZLVCLPptr lp, const double *x) {
  if (api_check_env_single_lp(env, lp) != 0 || x == nullptr) return 0.0;
  int status = 0;
  return preutil_objfromx(env, lp, x, &status);
}

int api_copyprotected(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices) {
  ApiFrame f(env, "ZLVcopyprotected", API_CHANGES);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  // A count of 0 is valid and passes on to preadv_copyprotected. The index array is not tested
  // here, neither for null nor for the range of its entries.
  if (s == 0 && cnt < 0) s = 1003;
  if (s == 0) s = preadv_copyprotected(f.env(), lp, cnt, indices);
  return f.finish(s);
}

namespace {
// Adapter to the engine signature of api_optframe. args points to the method parameter of
// api_presolve, which lives on that function's stack, so the engine must have run before
// api_presolve returns.
int presolve_engine(ZLVENV *env, ZLVLP *lp, void *args) {
  return stubs_presolve(env, lp, *static_cast<const int *>(args));
}
}  // namespace

// Presolve runs on the optimising frame, on the handle itself: a fixed form
// is refused with 1023 rather than replaced by its fixed problem.
int api_presolve(ZLVCENVptr env, ZLVLPptr lp, int method) {
  return api_optframe(env, lp, "ZLVpresolve", presolve_engine, &method, OPTFRAME_SINGLE);
}

namespace {
// Carries the two extra arguments of api_preslvwrite through the single void pointer of the
// optimising frame. Both members are borrowed from the caller; nothing here copies or frees them.
struct PreslvwriteArgs {
  const char *file;
  double *objoff;
};
// Handed to api_optframe beside the engine so that a missing objoff gives 1004. The file name is
// not tested here and reaches stubs_preslvwrite as given.
int preslvwrite_check(const void *args) {
  return static_cast<const PreslvwriteArgs *>(args)->objoff == nullptr ? 1004 : 0;
}
int preslvwrite_engine(ZLVENV *env, ZLVLP *lp, void *args) {
  const auto *a = static_cast<const PreslvwriteArgs *>(args);
  return stubs_preslvwrite(env, lp, a->file, a->objoff);
}
}  // namespace

int api_preslvwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double *objoff) {
  PreslvwriteArgs args{filename, objoff};
  return api_optframe(env, lp, "ZLVpreslvwrite", preslvwrite_engine, &args, OPTFRAME_DATA, preslvwrite_check);
}

int api_getredlp(ZLVCENVptr env, ZLVCLPptr lp, ZLVCLPptr *redlp) {
  ApiFrame f(env, "ZLVgetredlp");
  // Cleared before any check, so every failure leaves the caller with null instead of a stale
  // pointer. The guard is needed because a null redlp is reported only later, after the problem
  // checks, as 1004.
  if (redlp != nullptr) *redlp = nullptr;
  int s = enter_single(f, lp);
  if (s == 0 && redlp == nullptr) s = 1004;
  // The result is collected in a local and stored only on status 0, so a pointer set by a failing
  // preadv_getredlp does not reach the caller.
  ZLVLP *out = nullptr;
  if (s == 0) s = preadv_getredlp(f.env(), as_lp(lp), &out);
  if (s == 0) *redlp = out;
  return f.finish(s);
}

int api_getprestat(ZLVCENVptr env, ZLVCLPptr lp, int *prestat, int *pcstat, int *prstat,
                   int *ocstat, int *orstat) {
  ApiFrame f(env, "ZLVgetprestat");
  int s = enter_single(f, lp);
  ZLVLP *p = as_lp(lp);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  // The presolved problem has a cache of its own and is synced as well, before the query runs. A
  // problem without presolve data, or without a presolved problem in it, skips this step and still
  // goes on to preadv_getprestat.
  if (s == 0 && p->presolve != nullptr && p->presolve->presolved != nullptr)
    s = cache_sync_lp(f.env(), p->presolve->presolved);
  if (s == 0) s = preadv_getprestat(f.env(), p, prestat, pcstat, prstat, ocstat, orstat);
  return f.finish(s);
}

int api_Egetorigcolind(ZLVCENVptr env, ZLVCLPptr lp, int j) {
  ApiFrame f(env, "ZLVEgetorigcolind");
  int s = enter_single(f, lp);
  // The return value is the index, so there is no room for a status: the code goes to the frame
  // through finish and the caller sees -1.
  if (s != 0) {
    f.finish(s);
    return -1;
  }
  const int32_t r = preadv_getorigcolind(f.env(), as_lp(lp), j, &s);
  if (s != 0) {
    f.finish(s);
    return -1;
  }
  return r;
}

int api_Egetorigrowind(ZLVCENVptr env, ZLVCLPptr lp, int i) {
  ApiFrame f(env, "ZLVEgetorigrowind");
  int s = enter_single(f, lp);
  if (s != 0) {
    f.finish(s);
    return -1;
  }
  return preadv_getorigrowind(f.env(), as_lp(lp), i, &s);
}

// ---- Tuning ------------------------------------------------------------------------
// The bodies check their counts (one 1003 for any negative count, before
// the status pointer) and hand the arrays to the tuning tool. String values
// of encoded-text parameters are converted to the internal encoding first.

namespace {

// Counts come before the pointer: counts of -1, 0 and 0 with a null tunestat give 1003, not 1004.
int tune_counts(int intcnt, int dblcnt, int strcnt, const int *tunestat) {
  if (intcnt < 0 || dblcnt < 0 || strcnt < 0) return 1003;
  if (tunestat == nullptr) return 1004;
  return 0;
}

// The string values as the tuning tool takes them; null with the status
// set when a conversion fails.
const char *const *tune_strings(ApiFrame &f, int strcnt, const int *strnum, const char *const *strval,
                                std::vector<const char *> &out, int *status) {
  // With nothing to convert, the caller's own array is returned, which may itself be null. A null
  // result is therefore not a failure by itself; callers must test the status.
  if (strcnt <= 0 || strnum == nullptr || strval == nullptr) return strval;
  // Copies the pointers, not the texts, so that single entries can be replaced without writing to
  // the caller's array.
  out.assign(strval, strval + strcnt);
  for (int k = 0; k < strcnt; ++k) {
    // Of three strings where only the second belongs to an encoded-text parameter, out keeps the
    // caller's first and third pointers and gets a converted second one. Null entries stay null
    // and are left to the tuning tool.
    if (!uset_is_encoded_param(strnum[k]) || strval[k] == nullptr) continue;
    out[size_t(k)] = f.in_string(strval[k], status);
    if (out[size_t(k)] == nullptr) return nullptr;
  }
  return out.data();
}

int tuneparam(ZLVENVptr env, ZLVLPptr lp, int intcnt, const int *intnum, const int *intval, int dblcnt,
              const int *dblnum, const double *dblval, int strcnt, const int *strnum,
              const char *const *strval, int *tunestat) {
  ApiFrame f(env, "ZLVtuneparam", API_CHANGES);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = tune_counts(intcnt, dblcnt, strcnt, tunestat);
  // sv may point into this vector, so it has to be declared out here and stay unchanged until the
  // tuning call has returned.
  std::vector<const char *> conv;
  // tune_strings can itself set s, which is why s is tested again before the tuning call.
  const char *const *sv = s == 0 ? tune_strings(f, strcnt, strnum, strval, conv, &s) : nullptr;
  if (s == 0)
    s = tune_tuneparam(f.env(), p, intcnt, intnum, intval, dblcnt, dblnum, dblval, strcnt, strnum, sv, tunestat);
  return f.finish(s);
}

// Takes no problem, so the entry checks the environment alone. A negative filecnt gives 1003 ahead
// of the tunestat test, like the other counts.
int tuneparamprobset(ZLVENVptr env, int filecnt, const char *const *filename, const char *const *filetype,
                     int intcnt, const int *intnum, const int *intval, int dblcnt, const int *dblnum,
                     const double *dblval, int strcnt, const int *strnum, const char *const *strval,
                     int *tunestat) {
  ApiFrame f(env, "ZLVtuneparamprobset", API_ENV_CHANGES);
  int s = f.enter();
  if (s == 0 && filecnt < 0) s = 1003;
  if (s == 0) s = tune_counts(intcnt, dblcnt, strcnt, tunestat);
  std::vector<const char *> conv;
  const char *const *sv = s == 0 ? tune_strings(f, strcnt, strnum, strval, conv, &s) : nullptr;
  if (s == 0)
    s = tune_tuneparamprobset(f.env(), filecnt, filename, filetype, intcnt, intnum, intval, dblcnt, dblnum,
                              dblval, strcnt, strnum, sv, tunestat);
  return f.finish(s);
}

}  // namespace

int api_tuneparam(ZLVENVptr env, ZLVLPptr lp, int intcnt, const int *intnum, const int *intval, int dblcnt,
                  const int *dblnum, const double *dblval, int strcnt, const int *strnum, char **strval,
                  int *tunestat) {
  // The char ** array converts implicitly to the read-only form, so this entry and apiS_tuneparam
  // share one body without copying, and both run under the routine name ZLVtuneparam.
  return tuneparam(env, lp, intcnt, intnum, intval, dblcnt, dblnum, dblval, strcnt, strnum, strval, tunestat);
}
int apiS_tuneparam(ZLVENVptr env, ZLVLPptr lp, int intcnt, const int *intnum, const int *intval, int dblcnt,
                   const int *dblnum, const double *dblval, int strcnt, const int *strnum,
                   const char *const *strval, int *tunestat) {
  return tuneparam(env, lp, intcnt, intnum, intval, dblcnt, dblnum, dblval, strcnt, strnum, strval, tunestat);
}
int api_tuneparamprobset(ZLVENVptr env, int filecnt, char **filename, char **filetype, int intcnt,
                         const int *intnum, const int *intval, int dblcnt, const int *dblnum,
                         const double *dblval, int strcnt, const int *strnum, char **strval, int *tunestat) {
  return tuneparamprobset(env, filecnt, filename, filetype, intcnt, intnum, intval, dblcnt, dblnum, dblval, strcnt,
                          strnum, strval, tunestat);
}
int apiS_tuneparamprobset(ZLVENVptr env, int filecnt, const char *const *filename, const char *const *filetype,
                          int intcnt, const int *intnum, const int *intval, int dblcnt, const int *dblnum,
                          const double *dblval, int strcnt, const int *strnum, const char *const *strval,
                          int *tunestat) {
  return tuneparamprobset(env, filecnt, filename, filetype, intcnt, intnum, intval, dblcnt, dblnum, dblval, strcnt,
                          strnum, strval, tunestat);
}
