// Indicator reformulation: every implication of the block's indicator
// constraints becomes an entry of the problem's indicator set on one
// column, with defining rows and columns for multi-term forms, two split
// binaries and a selection row for the reverse direction of an equality,
// plain rows or bound fixings where the binary is fixed or the form is
// empty, and big-M rows when a big-M limit is set. Records appended to the
// problem's reformulation list complete points for the added columns.
#include "zelvo/presolve/presolve_mip_link.h"
#include "zelvo/presolve/preind.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/constraints_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/aggind.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/preind_mip_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

// The entry function may first let a presolve step choose the directions to keep for each
// indicator constraint; the reformulation then treats the constraints one by one. It makes the
// indicator column binary, may strengthen a copy of the form, and passes the forward and reverse
// implications to one routine that adds a plain row or a set entry. Longer forms first get a
// defining column, so that each set entry concerns a single column. Pointers into the problem must
// be read again after columns are added. After a failure in that loop the indicator set is freed,
// but added rows and columns stay.
const PreindLink *preind_link = nullptr;
// Both tables are called without a null test, so they must be set before any reformulation starts.
const PreindMipLink *preind_mip_link = nullptr;

namespace {

constexpr double kInf = 1e20;

// A copy of a linear form kept by a reformulation record.
struct FormCopy {
  int32_t n;
  int32_t *ind;
  double *val;
};

// Describes a column s tied to a form by form - sigma * s = 0, so its value can be computed from a
// point that knows the form's columns.
struct DefinedColumnRecord {
  int32_t s;
  double sigma;
  FormCopy form;
};

// The two split binaries sit side by side at w1 and w1 + 1. tlo and thi are the limits in units of
// the unscaled form.
struct SplitRecord {
  int32_t w1;
  double tlo;
  double thi;
  FormCopy form;
};

int copy_form(ZLVENV *env, FormCopy *f, int32_t n, const int32_t *ind, const double *val) {
  f->n = n;
  // At least one element is requested even for an empty form, so a null pointer here means a
  // failed allocation and nothing else.
  f->ind = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(n > 0 ? n : 1)));
  f->val = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(n > 0 ? n : 1)));
  // One of the two arrays may exist at this point. The caller releases it through free_form when
  // it drops the record.
  if (f->ind == nullptr || f->val == nullptr) return 1001;
  if (n > 0) {
    std::memcpy(f->ind, ind, sizeof(int32_t) * size_t(n));
    std::memcpy(f->val, val, sizeof(double) * size_t(n));
  }
  return 0;
}

void free_form(ZLVENV *env, FormCopy *f) {
  zlvsys_free(env->allocator, &f->ind);
  zlvsys_free(env->allocator, &f->val);
}

double form_value(const FormCopy &f, const double *x) {
  double v = 0.0;
  for (int32_t k = 0; k < f.n; ++k) v += f.val[k] * x[f.ind[k]];
  return v;
}

// Whether every column of the form is known (always without flags).
bool form_known(const FormCopy &f, const int32_t *known) {
  if (known == nullptr) return true;
  for (int32_t k = 0; k < f.n; ++k)
    if (known[f.ind[k]] != 1) return false;
  return true;
}

// A flag of -1 is kept as it is, so the value is stored in x but the column does not become known.
void mark_known(int32_t *known, int32_t j) {
  if (known != nullptr && known[j] != -1) known[j] = 1;
}

// If a column of the form is still unknown, x is left untouched and the call still reports
// success.
int crush_define(ZLVENV *, void *data, double *x, int32_t *known) {
  const auto *r = static_cast<const DefinedColumnRecord *>(data);
  if (!form_known(r->form, known)) return 0;
  x[r->s] = form_value(r->form, x) / r->sigma;
  mark_known(known, r->s);
  return 0;
}

void free_define(ZLVENV *env, void **data) {
  auto *r = static_cast<DefinedColumnRecord *>(*data);
  if (r == nullptr) return;
  free_form(env, &r->form);
  zlvsys_free(env->allocator, data);
}

// Works from the original form and not from the scaled column. With limits 4.999 and 5.001, a
// value of 3 sets the first binary, 7 sets the second, and 5 leaves both at 0, which by the
// selection row means that the indicator is active.
int crush_split(ZLVENV *, void *data, double *x, int32_t *known) {
  const auto *r = static_cast<const SplitRecord *>(data);
  if (!form_known(r->form, known)) return 0;
  const double v = form_value(r->form, x);
  x[r->w1] = v <= r->tlo ? 1.0 : 0.0;
  x[r->w1 + 1] = v >= r->thi ? 1.0 : 0.0;
  mark_known(known, r->w1);
  mark_known(known, r->w1 + 1);
  return 0;
}

void free_split(ZLVENV *env, void **data) {
  auto *r = static_cast<SplitRecord *>(*data);
  if (r == nullptr) return;
  free_form(env, &r->form);
  zlvsys_free(env->allocator, data);
}

const GcReformOps kDefineOps = {crush_define, nullptr, free_define};
const GcReformOps kSplitOps = {crush_split, nullptr, free_split};

// Serves as the scale of a defining column: coefficients 4 and -8 give 6. Callers raise results
// below 1 to 1, so they never divide by a tiny scale.
double meanabs(int32_t n, const double *val) {
  if (n <= 0) return 0.0;
  double s = 0.0;
  for (int32_t k = 0; k < n; ++k) s += std::fabs(val[k]);
  return s / n;
}

int add_row(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *ind, const double *val, char sense,
            double rhs, const char *name) {
  const int64_t beg = 0;
  const char *const names[1] = {name};
  return constraints_link->mipbblin_addrows(env, lp, 1, n, &rhs, &sense, &beg, ind, val,
                                       name != nullptr ? names : nullptr);
}

std::string with(const char *name, const char *suffix) {
  return name != nullptr ? std::string(name) + suffix : std::string();
}
// The result points into s, so the string has to be a named local that outlives the call using it.
// A nameless constraint stays nameless.
const char *or_null(const char *name, const std::string &s) {
  return name != nullptr ? s.c_str() : nullptr;
}

GcIndicatorRecord *record(GconstrBlock *b, int32_t k) {
  return static_cast<GcIndicatorRecord *>(b->kinds[GC_KIND_INDICATOR].elements[k]->data);
}

// The rounded thresholds of the reverse direction: b + eps and b - eps,
// moved to multiples of the gcd of an all-integer form when eps is below it.
int reverse_thresholds(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *ind, const double *val,
                       double b, double eps, double *bplus, double *bminus) {
  *bplus = b + eps;
  *bminus = b - eps;
  if (n <= 0) return 0;
  const LpData *d = lp->lpdata;
  int integral = 0;
  double g = 0;
  int s = preind_mip_link->miputil_rowgcd(env, n, ind, val, 0, nullptr, nullptr, nullptr, d->ctype, d->cols,
                                      &integral, &g);
  if (s != 0) return s;
  // An integral form takes just multiples of g, so the limits can move to the next ones. With g =
  // 2, b = 5 and eps = 0.001 they become 6 and 4; with b = 4 they become 6 and 2.
  if (integral && g > 0 && eps < g) {
    *bplus = std::ceil(*bplus / g) * g;
    *bminus = std::floor(*bminus / g) * g;
  }
  return 0;
}

// The indicator column of a constraint becomes binary (see the semi
// types); a column without one is a new binary fixed at 0.
int prepare_indicator(ZLVENV *env, ZLVLP *lp, GcIndicatorRecord *r, int32_t *z) {
  LpData *d = lp->lpdata;
  // The new column's index is the column count before the addition, so it has to be read first.
  // Being fixed at 0, the column leaves a plain indicator inactive and a complemented one active.
  if (r->indicator.count < 1) {
    *z = query_numcols(env, lp);
    const double lb = 0, ub = 0;
    const char t = 'B';
    int s = constraints_link->mipbblin_addcols(env, lp, 1, nullptr, &lb, &ub, &t, nullptr);
    if (s == 0) s = cache_sync_lp(env, lp);
    return s;
  }
  const int32_t j = r->indicator.indices[0];
  *z = j;
  // A column that is binary already keeps its bounds, and a model without types is left alone.
  if (d->ctype == nullptr || d->ctype[j] == 'B') return 0;
  double E = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &E);
  // Just the change from 'C' raises the count of non-continuous columns.
  if (d->ctype[j] == 'C') ++d->nonc_count;
  if (d->ctype[j] == 'S' || d->ctype[j] == 'N') {
    // A semi column may be 0 or lie between its bounds. With bounds 2 and 5 it can never be 1, so
    // it is held at 0; with 0.5 and 3 it can be 0 or 1.
    if (d->lb[j] > 1 + E) d->ub[j] = 0;
    d->lb[j] = 0;
  }
  d->ctype[j] = 'B';
  if (d->lb[j] < 0) d->lb[j] = 0;
  if (d->ub[j] > 1) d->ub[j] = 1;
  return 0;
}

// The split of an equality's reverse direction: z inactive implies
// a.x <= b- or a.x >= b+.
int split_equality(ZLVENV *env, ZLVLP *lp, int32_t z, int complemented, int32_t n,
                   const int32_t *ind, const double *val, double bminus, double bplus,
                   const char *name, bool forward_done) {
  // The same scale must divide the column's form and both thresholds below, or the two indicators
  // would test the wrong values.
  double sigma = meanabs(n, val);
  if (sigma < 1) sigma = 1;
  int32_t sc = -1;
  int st = preind_define_column(env, lp, n, ind, val, name, &sc, sigma);
  if (st != 0) return st;
  // The record needs the index of the first binary before the binaries exist, so no other column
  // may be added between this line and the additions below.
  const int32_t w1 = query_numcols(env, lp);
  auto *rec = static_cast<SplitRecord *>(zlvsys_calloc(env->allocator, 1, sizeof(SplitRecord)));
  if (rec == nullptr) return 1001;
  rec->w1 = w1;
  rec->tlo = bminus;
  rec->thi = bplus;
  st = copy_form(env, &rec->form, n, ind, val);
  // Once the append succeeds the problem's list owns the record and frees it through its
  // operations. Until then it has to be freed here.
  if (st == 0) st = constraints_link->mipbblin_list_append(env, lp, &kSplitOps, rec);
  if (st != 0) {
    void *p = rec;
    free_split(env, &p);
    return st;
  }
  const double lb[2] = {0, 0}, ub[2] = {1, 1};
  // Named binaries are added one at a time and nameless ones together; either way they land at w1
  // and w1 + 1.
  if (name != nullptr) {
    const std::string v1 = with(name, "_var1"), v2 = with(name, "_var2");
    const char *n1[1] = {v1.c_str()}, *n2[1] = {v2.c_str()};
    st = constraints_link->mipbblin_addcols(env, lp, 1, nullptr, lb, ub, "B", n1);
    if (st == 0) st = constraints_link->mipbblin_addcols(env, lp, 1, nullptr, lb, ub, "B", n2);
  } else {
    st = constraints_link->mipbblin_addcols(env, lp, 2, nullptr, lb, ub, "BB", nullptr);
  }
  if (st == 0) st = cache_sync_lp(env, lp);
  const double one = 1.0;
  // The form is the single column sc with coefficient 1, so this goes straight into the indicator
  // set without a second defining column. The bounds 0 and 1 are those of the fresh binary.
  if (st == 0)
    st = preind_add_indicator(env, lp, w1, 0, 1, &sc, &one, 'L', 0, 1, bminus / sigma, 0, name);
  const std::string second = with(name, forward_done ? "2" : "");
  if (st == 0)
    st = preind_add_indicator(env, lp, w1 + 1, 0, 1, &sc, &one, 'G', 0, 1, bplus / sigma, 0,
                              or_null(name, second));
  if (st != 0) return st;
  const int32_t sind[3] = {z, w1, w1 + 1};
  // A plain indicator gives z + w1 + w2 = 1 and a complemented one -z + w1 + w2 = 0. In both cases
  // an active indicator forces the two binaries to 0, and an inactive one requires exactly one of
  // them.
  const double sval[3] = {complemented ? -1.0 : 1.0, 1.0, 1.0};
  const std::string sel = with(name, "_select");
  return add_row(env, lp, 3, sind, sval, 'E', complemented ? 0.0 : 1.0, or_null(name, sel));
}

// Strengthens an indicator's form (level: internal parameter 1107) as a
// less-or-equal row over the problem's bounds and types, then divides it
// by the common divisor of its integral coefficients and b (level 3 and
// above). 0 or 1001.
int strengthen_form(ZLVENV *env, ZLVLP *lp, int32_t level, char sense, int32_t *nz, double *b, int32_t *ind,
                    double *val) {
  const LpData *d = lp->lpdata;
  // Semi-continuous and semi-integer columns may also sit at 0 below their
  // lower bounds: such forms are left as they are.
  for (int32_t k = 0; k < *nz && d->ctype != nullptr; ++k)
    if (ind[k] < 0 || ind[k] >= d->cols || d->ctype[ind[k]] == 'S' || d->ctype[ind[k]] == 'N') return 0;
  // The strengthening works on <= rows, so a 'G' form is negated before the call and back after
  // it.
  const double sg = sense == 'G' ? -1.0 : 1.0;
  for (int32_t k = 0; k < *nz; ++k) val[k] *= sg;
  *b *= sg;
  preind_mip_link->mipimpr_strengthenrow(env, d->ctype, d->lb, d->ub, 3, nz, b, ind, val, nullptr, nullptr);
  for (int32_t k = 0; k < *nz; ++k) val[k] *= sg;
  *b *= sg;
  if (*b == 0) *b = 0;  // no negative zero
  if (level < 3 || *nz == 0 || d->ctype == nullptr) return 0;
  int integral = 0;
  double g = 0;
  const int st = preind_mip_link->miputil_rowgcd(env, *nz, ind, val, 0, nullptr, nullptr, nullptr, d->ctype, d->cols, &integral, &g);
  // A divisor of 1 brings nothing, and a form that is not integral has none to use.
  if (st != 0 || !integral || !(std::fabs(g) > 1.0000000001)) return st;
  // The divisor must fit b as well. For 4x + 6y <= 8 it is 2, which gives 2x + 3y <= 4; with b = 7
  // it is 1 and the form stays. Being positive, it keeps the sense.
  const double h = std::fabs(presolve_mip_link->miputil_gcd2(std::fabs(g), std::fabs(*b), 1e-10));
  if (!(h > 1.0000000001)) return 0;
  for (int32_t k = 0; k < *nz; ++k) val[k] /= h;
  *b /= h;
  return 0;
}

}  // namespace

int preind_define_column(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *ind,
                         const double *val, const char *name, int32_t *s, double sigma) {
  *s = query_numcols(env, lp);
  // The lower bound is minus infinity because the form may take negative values.
  const double lb = -kInf;
  const char t = 'C';
  const char *const cn[1] = {name};
  int st = constraints_link->mipbblin_addcols(env, lp, 1, nullptr, &lb, nullptr, &t,
                                         name != nullptr ? cn : nullptr);
  if (st != 0) return st;
  // The row is the form with one more entry for the new column. For 4x + 8y with sigma 6 it reads
  // 4x + 8y - 6s = 0.
  std::vector<int32_t> ri(ind, ind + n);
  std::vector<double> rv(val, val + n);
  ri.push_back(*s);
  rv.push_back(-sigma);
  const std::string rn = with(name, "_row");
  st = add_row(env, lp, n + 1, ri.data(), rv.data(), 'E', 0.0, or_null(name, rn));
  if (st != 0) return st;
  auto *rec = static_cast<DefinedColumnRecord *>(
      zlvsys_calloc(env->allocator, 1, sizeof(DefinedColumnRecord)));
  if (rec == nullptr) return 1001;
  rec->s = *s;
  rec->sigma = sigma;
  st = copy_form(env, &rec->form, n, ind, val);
  if (st == 0) st = constraints_link->mipbblin_list_append(env, lp, &kDefineOps, rec);
  // A failed append leaves the record with this function, which frees it. The column and row added
  // above remain in the model, so the caller has to treat the status as fatal.
  if (st != 0) {
    void *p = rec;
    free_define(env, &p);
  }
  return st;
}

int preind_add_indicator(ZLVENV *env, ZLVLP *lp, int32_t z, int complemented, int32_t n,
                         const int32_t *ind, const double *val, char sense, double lbz,
                         double ubz, double b, int record_only, const char *name) {
  int32_t linked = -1;
  if (!record_only) {
    // With the binary fixed at 1 the constraint either always applies, and becomes a plain row, or
    // never does when complemented. The test below mirrors this for a binary fixed at 0. Neither
    // case uses a place in the indicator set.
    if (lbz > 0.5) {
      return complemented ? 0 : add_row(env, lp, n, ind, val, sense, b, name);
    }
    if (ubz < 0.5) {
      return complemented ? add_row(env, lp, n, ind, val, sense, b, name) : 0;
    }
    double L = 0;
    zlvparams_get_dbl(env, 2099, &L);
    if (L > 0) {
      // The form may refer to a column added a moment ago, whose bounds the activity below reads,
      // so pending changes must go in first.
      int st = cache_sync_lp(env, lp);
      if (st != 0) return st;
      const LpData *d = lp->lpdata;
      std::vector<int32_t> ti;
      std::vector<double> tv;
      double az = 0;
      for (int32_t k = 0; k < n; ++k) {
        // If the binary also occurs in the form, its coefficients are collected and merged with
        // the big-M term, so the row names the column once.
        if (ind[k] == z) {
          az += val[k];
        } else {
          ti.push_back(ind[k]);
          tv.push_back(val[k]);
        }
      }
      double mn = 0, mx = 0;
      constraints_link->mipbblin_linexpr_activity(n, ind, val, d->lb, d->ub, d->ctype, &mn, &mx,
                                             detmt_env_clock(env));
      ti.push_back(z);
      tv.push_back(0);
      // A big-M row is added only when the M it needs is finite and within
      // the limit: a smaller M would cut off points the constraint allows.
      if (sense == 'L' || sense == 'E') {
        // M is the most by which the form can exceed b. With a maximum of 10 and b = 4 it is 6,
        // and a.x + 6z <= 10 means 4 for z = 1 and no restriction for z = 0. The complemented row
        // is a.x - 6z <= 4.
        const double M = mx - b;
        if (mx < kInf && M <= L) {
          tv.back() = complemented ? az - M : az + M;
          const std::string nm = with(name, "_bigM1");
          linked = query_numrows(env, lp);
          st = add_row(env, lp, int32_t(ti.size()), ti.data(), tv.data(), 'L',
                       complemented ? b : b + M, or_null(name, nm));
          if (st != 0) return st;
        }
      }
      if (sense == 'G' || sense == 'E') {
        // Here M is the largest shortfall. With a minimum of 1 and b = 4 it is 3, and a.x - 3z >=
        // 1 demands 4 for z = 1 and nothing new for z = 0.
        const double M = b - mn;
        if (mn > -kInf && M <= L) {
          tv.back() = complemented ? az + M : az - M;
          const std::string nm = with(name, "_bigM2");
          // linked is the index of the last big-M row added. For an equality with both rows this
          // one replaces the first, and without any it stays -1.
          linked = query_numrows(env, lp);
          st = add_row(env, lp, int32_t(ti.size()), ti.data(), tv.data(), 'G',
                       complemented ? b : b - M, or_null(name, nm));
          if (st != 0) return st;
        }
      }
    }
  }
  // The implication enters the set even when a big-M row was added for it; the row is merely
  // linked to the entry.
  IndicatorSet *set = lp->lpdata->indset;
  if (set == nullptr) return 9016;
  // A single term needs no defining column, as its coefficient can be divided out. A coefficient
  // of almost zero is excluded because b / a would blow up.
  if (n == 1 && std::fabs(val[0]) > 1e-10) {
    const double a = val[0];
    char s2 = sense;
    // Dividing by a negative coefficient turns the sense around: -2x <= 6 becomes x >= -3. An
    // equality keeps its sense.
    if (a < 0 && sense == 'L') s2 = 'G';
    else if (a < 0 && sense == 'G') s2 = 'L';
    return preind_link->mipivar_add(env, set, z, ind[0], complemented, s2, b / a, linked, name);
  }
  double sigma = meanabs(n, val);
  if (sigma < 1) sigma = 1;
  int32_t sc = -1;
  int st = preind_define_column(env, lp, n, ind, val, name, &sc, sigma);
  if (st != 0) return st;
  // The set is read from the problem again, since defining the column has added a column and a
  // row. b is scaled like the form.
  return preind_link->mipivar_add(env, lp->lpdata->indset, z, sc, complemented, sense, b / sigma,
                                  linked, name);
}

int preind_reformulate(ZLVENV *env, ZLVLP *lp, const int32_t *dirs) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  LpData *d = lp->lpdata;
  GconstrBlock *b = d->gconstr;
  if (b == nullptr) return 0;
  constraints_link->mipbblin_apply_colmap(b, detmt_env_clock(env));
  const int32_t n = preind_indicator_count(b);
  // Upper limit on the set's entries: bit 1 of the direction word needs one, bit 2 needs one, or
  // two for an equality. An equality with both bits counts 1 + 2 = 3. Constraints with a fixed
  // binary or an empty form use fewer.
  int64_t cap = 0;
  for (int32_t k = 0; k < n; ++k) {
    const GcIndicatorRecord *r = record(b, k);
    const int32_t dw = dirs != nullptr ? dirs[k] : r->type;
    if (dw == 0 || r->row.sense == 0) continue;
    cap += (dw & 1) + ((dw & 2) ? (r->row.sense == 'E' ? 2 : 1) : 0);
  }
  // The sum is kept in 64 bits so that this test can catch it before the cast below.
  if (cap > INT32_MAX) return 1012;
  preind_link->mipivar_free(env, &d->indset);
  st = preind_link->mipivar_create(env, int32_t(cap), &d->indset);
  if (st != 0) return st;
  double E = 1e-6, eplin = 1e-3;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &E);
  zlvparams_get_dbl(env, ZLV_PARAM_EPLIN, &eplin);
  const NameSet *names = constraints_link->mipbblin_gc_get(b, GC_KIND_INDICATOR);
  const int32_t level = zlvparams_int_or(env, 1107, 1);
  for (int32_t k = 0; k < n && st == 0; ++k) {
    // Columns added below may move the block's element array: read afresh.
    b = lp->lpdata->gconstr;
    d = lp->lpdata;
    GcIndicatorRecord *r = record(b, k);
    const int32_t dw = dirs != nullptr ? dirs[k] : r->type;
    const char sense = r->row.sense;
    if (dw == 0 || sense == 0) continue;
    // A nonzero tolerance stored with the constraint takes precedence over the parameter.
    const double eps = r->extra != 0 ? r->extra : eplin;
    const char *name = names != nullptr ? nameset_getname(names, k) : nullptr;
    int32_t z = -1;
    st = prepare_indicator(env, lp, r, &z);
    if (st != 0) break;
    d = lp->lpdata;
    // Preparing the indicator may have added a column, so the record pointer taken above can be
    // stale and is fetched again.
    r = record(lp->lpdata->gconstr, k);
    const int c = r->complemented;
    double bb = r->row.rhs;
    int32_t nz = r->row.count;
    const double constant = r->row.constant;
    // The form is copied: adding columns and rows may touch the block.
    std::vector<int32_t> ind(r->row.indices, r->row.indices + nz);
    std::vector<double> val(r->row.values, r->row.values + nz);
    // A form the strengthening empties (always satisfied) is settled on z
    // like a form without terms.
    if (nz > 0 && level >= 2 && constant == 0 && nz < 100 && sense != 'E')
      st = strengthen_form(env, lp, level, sense, &nz, &bb, ind.data(), val.data());
    if (st != 0) break;
    if (nz == 0) {
      // An empty form has the value 0, so the constraint is decided by the right-hand side alone:
      // 0 <= -1 is violated, 0 <= 3 holds.
      const bool violated = sense == 'L' ? bb < -E : sense == 'G' ? bb > E : (bb > E || bb < -E);
      if (violated && (dw & 1)) {
        // The constraint can never hold, so the forward direction rules out the active state: z
        // goes to 0, or to 1 when complemented.
        if (c) d->lb[z] = 1; else d->ub[z] = 0;
      } else if (!violated && (dw & 2)) {
        // The constraint always holds, so the reverse direction forces the active state: z goes to
        // 1, or to 0 when complemented.
        if (c) d->ub[z] = 0; else d->lb[z] = 1;
      }
      continue;
    }
    // The bounds are copied now because the calls below may move the problem data. They already
    // show what earlier constraints on the same column have fixed.
    const double lbz = d->lb[z], ubz = d->ub[z];
    if (dw & 1)
      st = preind_add_indicator(env, lp, z, c, nz, ind.data(), val.data(), sense, lbz, ubz, bb, 0,
                                name);
    if (st == 0 && (dw & 2)) {
      double bplus = 0, bminus = 0;
      // The reverse direction is added as its contrapositive: an inactive indicator implies that
      // the constraint fails by at least the tolerance. For a.x <= 5 and 0.001 this means a.x >=
      // 5.001, hence the flipped complement and sense in the calls below.
      st = reverse_thresholds(env, lp, nz, ind.data(), val.data(), bb, eps, &bplus, &bminus);
      const std::string split = with(name, ".split");
      const char *sn = or_null(name, split);
      if (st == 0 && sense == 'L')
        st = preind_add_indicator(env, lp, z, !c, nz, ind.data(), val.data(), 'G', lbz, ubz,
                                  bplus, 0, sn);
      else if (st == 0 && sense == 'G')
        st = preind_add_indicator(env, lp, z, !c, nz, ind.data(), val.data(), 'L', lbz, ubz,
                                  bminus, 0, sn);
      else if (st == 0)
        st = split_equality(env, lp, z, c, nz, ind.data(), val.data(), bminus, bplus, sn,
                            (dw & 1) != 0);
    }
  }
  if (st == 0) st = cache_sync_lp(env, lp);
  // A partly filled set must not survive, because its missing entries would silently drop
  // constraints.
  if (st != 0) {
    preind_link->mipivar_free(env, &lp->lpdata->indset);
    return st;
  }
  const int32_t aggind = zlvparams_int_or(env, ZLV_PARAM_AGGIND, -1);
  const int32_t preind = zlvparams_int_or(env, ZLV_PARAM_PREIND, 1);
  // Aggregation starts at level 4 and the group stage at level 5. Both need the finished set, so
  // they come after the last synchronisation.
  if (aggind != 0 && preind != 0 && level >= 4) {
    aggind_aggregate(env, lp);
    if (level >= 5) return aggind_group_stage(env, lp);
  }
  return 0;
}

int preutil_indicator_presolve_entry(ZLVENV *env, ZLVLP *lp, const int64_t masks[2],
                                     const int32_t *row_flags) {
  const int32_t n = preind_indicator_count(lp->lpdata->gconstr);
  if (n == 0) return 0;
  const int32_t preind = zlvparams_int_or(env, ZLV_PARAM_PREIND, 1);
  const int32_t level = zlvparams_int_or(env, 1107, 1);
  const int32_t reduce = zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3);
  // Indicator presolve runs just when it is switched on, its level is not 0 and the reduction
  // setting is 2 or 3. It fills one direction word per constraint, and the array is freed whether
  // or not the steps succeed.
  if (preind != 0 && level != 0 && (reduce == 2 || reduce == 3)) {
    auto *dirs = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(n)));
    if (dirs == nullptr) return 1001;
    int s = preind_presolve(env, lp, masks, dirs, row_flags);
    if (s == 0) s = preind_reformulate(env, lp, dirs);
    zlvsys_free(env->allocator, &dirs);
    return s;
  }
  // Without direction words every constraint falls back on the directions stored in its own type,
  // so the reformulation takes place even with the presolve switched off.
  return preind_reformulate(env, lp, nullptr);
}
