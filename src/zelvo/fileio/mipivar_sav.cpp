// The indicator section [APPLICATION 7] of SAV model files: written from
// the problem's indicator set or from the indicator constraints of its
// general-constraint block, read back through the model's indicator add.
#include "zelvo/fileio/mipivar_sav.h"

#include <cstdlib>

#include "zelvo/env/env.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/nameset32_sav.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preind.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The tolerances carry a tag of their own, so mipivar_sav_read can ask whether they are present
// and fall back to zeros for a section written without them.
constexpr int kTolTag = 31;

// Owns the arrays of one section for the writers and the reader alike. The destructor hands every
// field back to the environment's allocator, so the functions below can return at any failure
// without cleaning up; fields that were not filled are still null by then.
struct Buffers {
  ZLVENV *env;
  int32_t *ind = nullptr;
  int32_t *kind = nullptr;
  double *rhs = nullptr;
  char *sense = nullptr;
  int64_t *beg = nullptr;
  int64_t *end = nullptr;
  int32_t *cols = nullptr;
  double *vals = nullptr;
  double *tol = nullptr;
  NameSet *names = nullptr;
  explicit Buffers(ZLVENV *e) : env(e) {}
  ~Buffers() {
    Allocator *a = env->allocator;
    zlvsys_free(a, &ind);
    zlvsys_free(a, &kind);
    zlvsys_free(a, &rhs);
    zlvsys_free(a, &sense);
    zlvsys_free(a, &beg);
    zlvsys_free(a, &end);
    zlvsys_free(a, &cols);
    zlvsys_free(a, &vals);
    zlvsys_free(a, &tol);
    nameset_free(a, &names);
  }
  // Sizes the arrays for n constraints with m coefficients in total. On false some arrays may
  // already be allocated; they stay in the fields for the destructor.
  bool alloc(int64_t n, int64_t m) {
    ind = static_cast<int32_t *>(asn1_alloc(env, n, sizeof(int32_t)));
    kind = static_cast<int32_t *>(asn1_alloc(env, n, sizeof(int32_t)));
    rhs = static_cast<double *>(asn1_alloc(env, n, sizeof(double)));
    sense = static_cast<char *>(asn1_alloc(env, n, 1));
    beg = static_cast<int64_t *>(asn1_alloc(env, n + 1, sizeof(int64_t)));
    end = static_cast<int64_t *>(asn1_alloc(env, n, sizeof(int64_t)));
    cols = static_cast<int32_t *>(asn1_alloc(env, m, sizeof(int32_t)));
    vals = static_cast<double *>(asn1_alloc(env, m, sizeof(double)));
    tol = static_cast<double *>(asn1_alloc(env, n, sizeof(double)));
    return ind != nullptr && kind != nullptr && rhs != nullptr && sense != nullptr &&
           beg != nullptr && end != nullptr && cols != nullptr && vals != nullptr &&
           tol != nullptr;
  }
};

}  // namespace

// Each entry of the set constrains a single column, so it goes out as a row with one coefficient:
// n serves both as the row count and as the coefficient count. No tolerances are written. Without
// a set no element is written at all, which the reader accepts.
int mipivar_sav_write_set(SavWriter *w, ZLVLP *lp) {
  const IndicatorSet *set = lp->lpdata->indset;
  if (set == nullptr) return 0;
  const int32_t n = set->count;
  Buffers b(w->env);
  if (!b.alloc(n, n)) return 1001;
  for (int32_t i = 0; i < n; ++i) {
    // Row i owns just slot i: for n = 3 the begins are 0, 1, 2, the ends 1, 2, 3, and every
    // coefficient is 1.
    b.beg[i] = i;
    b.end[i] = i + 1;
    b.vals[i] = 1.0;
    // The sign alone tells the two states apart. The reader passes kind <= 0 as a flag and the
    // absolute value as the kind, so -1 and 1 differ there in the flag only.
    b.kind[i] = set->state[i] == MIPIVAR_ACTIVE0 ? -1 : 1;
  }
  int s = asn1_begin_element(w, ASN1_TAG_INDICATORS);
  if (s == 0) s = asn1_write_int(w, n);
  if (s == 0) s = asn1_write_int64(w, n);
  if (s == 0) s = asn1_write_int_array(w, n, set->indcol);
  if (s == 0) s = asn1_write_int_array(w, n, b.kind);
  if (s == 0) s = asn1_write_double_array(w, n, set->rhs, -1);
  if (s == 0) s = asn1_write_chars(w, n, set->sense, -1);
  if (s == 0) s = asn1_write_int64_array(w, n, b.beg);
  if (s == 0) s = asn1_write_int64_array(w, n, b.end);
  if (s == 0) s = asn1_write_int_array(w, n, set->lincol);
  if (s == 0) s = asn1_write_double_array(w, n, b.vals, -1);
  if (s == 0 && set->names != nullptr) s = nameset_write(w, set->names);
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_INDICATORS);
  return s;
}

// Writes the same sequence of arrays as mipivar_sav_write_set, but for rows of any length and with
// the tolerances at the end. The order of the writes is the file format: mipivar_sav_read takes
// the arrays back in exactly this order.
int mipivar_sav_write_block(SavWriter *w, ZLVLP *lp) {
  const GconstrBlock *blk = lp->lpdata->gconstr;
  if (blk == nullptr) return 0;
  const int32_t n = preind_indicator_count(blk);
  if (n <= 0) return 0;
  ZLVENV *env = w->env;
  Buffers b(env);
  int32_t cnt = 0;
  // The row arrays come back through b's own pointers, so its destructor releases them. The
  // remaining arrays are allocated one by one below, because calling alloc would overwrite these
  // three pointers.
  int s = preind_indicator_rows(env, blk, &cnt, &b.beg, &b.cols, &b.vals);
  if (s != 0) return s;
  // beg has n + 1 entries, the last being the total number of coefficients.
  const int64_t m = b.beg[n];
  b.ind = static_cast<int32_t *>(asn1_alloc(env, n, sizeof(int32_t)));
  b.kind = static_cast<int32_t *>(asn1_alloc(env, n, sizeof(int32_t)));
  b.rhs = static_cast<double *>(asn1_alloc(env, n, sizeof(double)));
  b.sense = static_cast<char *>(asn1_alloc(env, n, 1));
  b.tol = static_cast<double *>(asn1_alloc(env, n, sizeof(double)));
  if (b.ind == nullptr || b.kind == nullptr || b.rhs == nullptr || b.sense == nullptr ||
      b.tol == nullptr)
    return 1001;
  preind_indicator_arrays(blk, b.kind, b.ind, b.rhs, b.sense, b.tol, nullptr);
  s = asn1_begin_element(w, ASN1_TAG_INDICATORS);
  if (s == 0) s = asn1_write_int(w, n);
  if (s == 0) s = asn1_write_int64(w, m);
  if (s == 0) s = asn1_write_int_array(w, n, b.ind);
  if (s == 0) s = asn1_write_int_array(w, n, b.kind);
  if (s == 0) s = asn1_write_double_array(w, n, b.rhs, -1);
  if (s == 0) s = asn1_write_chars(w, n, b.sense, -1);
  if (s == 0) s = asn1_write_int64_array(w, n, b.beg);
  // The rows lie back to back, so the end of each is the begin of the next: begins 0, 2, 5 for two
  // rows give the ends 2, 5.
  if (s == 0) s = asn1_write_int64_array(w, n, b.beg + 1);
  if (s == 0) s = asn1_write_int_array(w, m, b.cols);
  if (s == 0) s = asn1_write_double_array(w, m, b.vals, -1);
  const NameSet *names = constraints_ind_names(lp);
  if (s == 0 && names != nullptr) s = nameset_write(w, names);
  if (s == 0) s = asn1_write_double_array(w, n, b.tol, kTolTag);
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_INDICATORS);
  return s;
}

// An absent section is no error: the function returns 0 and leaves the problem alone. Otherwise
// all arrays are read and checked first, and the constraints are added one at a time afterwards.
int mipivar_sav_read(SavReader *r, ZLVLP *lp) {
  int32_t present = 0;
  int s = asn1_expect_int(r, ASN1_TAG_INDICATORS, &present);
  if (s != 0 || !present) return s;
  s = asn1_enter_section(r, ASN1_TAG_INDICATORS);
  int32_t n = 0;
  int64_t m = 0;
  if (s == 0) s = asn1_read_int(r, &n);
  if (s == 0) s = asn1_read_int64(r, &m);
  if (s != 0) return s;
  // Both counts size allocations and bound loops, so a negative one is refused at once.
  if (n < 0 || m < 0) return 1564;
  // Counts the section cannot hold are refused before anything is
  // allocated; without a definite end each array grows as it is read, and
  // the tolerances follow once the constraints' own arrays are in.
  if ((s = asn1_check_count(r, n, 1)) != 0 || (s = asn1_check_count(r, m, 1)) != 0) return s;
  ZLVENV *env = r->env;
  Buffers b(env);
  s = asn1_read_new_int_array(r, n, &b.ind);
  if (s == 0) s = asn1_read_new_int_array(r, n, &b.kind);
  if (s == 0) s = asn1_read_new_double_array(r, n, &b.rhs, -1);
  if (s == 0) s = asn1_read_new_chars(r, n, &b.sense, -1);
  if (s == 0) s = asn1_read_new_int64_array(r, n, &b.beg);
  if (s == 0) s = asn1_read_new_int64_array(r, n, &b.end);
  if (s == 0) s = asn1_read_new_int_array(r, m, &b.cols);
  if (s == 0) s = asn1_read_new_double_array(r, m, &b.vals, -1);
  if (s != 0) return s;
  b.tol = static_cast<double *>(asn1_alloc(env, n, sizeof(double)));
  if (b.tol == nullptr) return 1001;
  int32_t flag = 0;
  s = asn1_expect_int(r, ASN1_TAG_NAMESET, &flag);
  if (s == 0 && flag) s = nameset_read(r, &b.names);
  // Zero is the tolerance of every constraint when the file has no tolerance element.
  for (int32_t i = 0; i < n; ++i) b.tol[i] = 0.0;
  if (s == 0) s = asn1_expect_int(r, kTolTag, &flag);
  if (s == 0 && flag) s = asn1_read_double_array(r, n, b.tol, kTolTag);
  if (s != 0) return s;
  // Every index of the file is checked before anything is added.
  const int32_t ncols = lp->lpdata->cols;
  // Names are looked up by constraint number, so a name set must have exactly one for each
  // constraint.
  if (b.names != nullptr && nameset_count(b.names) != n) return 1564;
  for (int32_t i = 0; i < n; ++i) {
    // Begins and ends are stored separately, so each pair is tested by itself: it must be ordered
    // and lie within the m coefficients. An empty row, with begin equal to end, passes.
    if (b.beg[i] < 0 || b.beg[i] > b.end[i] || b.end[i] > m) return 1564;
    // Besides the columns 0 to ncols - 1, the value -1 is accepted here.
    if (b.ind[i] < -1 || b.ind[i] >= ncols) return 1564;
    // Allowed are 1 to 3 with either sign; zero has no magnitude to pass on as a kind.
    if (b.kind[i] == 0 || std::abs(b.kind[i]) > 3) return 1564;
    for (int64_t k = b.beg[i]; k < b.end[i]; ++k)
      if (b.cols[k] < 0 || b.cols[k] >= ncols) return 1564;
  }
  for (int32_t i = 0; i < n && s == 0; ++i) {
    const int64_t k0 = b.beg[i];
    const char *name = b.names != nullptr ? nameset_getname(b.names, i) : nullptr;
    // Sign and magnitude of kind are separated again: -2 passes true and 2, while 1 passes false
    // and 1. The row's columns and values are handed over as slices starting at k0.
    s = constraints_add_indicator(env, lp, b.ind[i], b.kind[i] <= 0, int32_t(b.end[i] - k0),
                                  b.sense[i], b.rhs[i], b.tol[i], b.cols + k0, b.vals + k0,
                                  std::abs(b.kind[i]), name);
  }
  if (s != 0) return s;
  // The problem type is brought up to date once, after the last constraint is in.
  load_update_probtype(lp);
  return asn1_leave_section(r, ASN1_TAG_INDICATORS);
}
