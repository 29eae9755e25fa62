// The sifting optimiser: state, work-LP columns and right-hand side, the
// main loop with its phases, the initial work LP and the installation of
// the result on the full problem.
#include "zelvo/simplex/zlvsift.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/zlvutility.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/siftbound.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/lpcomp.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/simparam.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/simplex/zlvsift_link.h"

const ZlvsiftLink *zlvsift_link = nullptr;
const ZlvsiftQualityLink *zlvsift_quality_link = nullptr;

namespace {

constexpr double kInf = 1e20;

// ---- Parameters, read and written directly ---------------------------------


// A saved parameter value, put back by restore(). Values are read and
// written directly in the parameter block, by the parameter's own type.
struct SavedParam {
  int id = 0;
  int type = 0;
  bool valid = false;
  int64_t i = 0;
  double d = 0;
};

int ptype(int id) {
  const ParamDescriptor *desc = zlvparams_find(id);
  return desc != nullptr ? param_type(desc) : 0;
}

SavedParam save_param(ZLVENV *env, int id) {
  SavedParam p;
  p.id = id;
  p.type = ptype(id);
  void *ptr = p.type != 0 ? zlvparams_value_ptr(env, id) : nullptr;
  if (ptr == nullptr) return p;
  p.valid = true;
  if (p.type == PARAMTYPE_INT) p.i = *static_cast<int32_t *>(ptr);
  else if (p.type == PARAMTYPE_LONG) p.i = *static_cast<int64_t *>(ptr);
  else if (p.type == PARAMTYPE_DBL) p.d = *static_cast<double *>(ptr);
  else p.valid = false;
  return p;
}
SavedParam save_int(ZLVENV *env, int id) { return save_param(env, id); }
SavedParam save_dbl(ZLVENV *env, int id) { return save_param(env, id); }
void put_int(ZLVENV *env, int id, int64_t v) {
  const int t = ptype(id);
  void *ptr = t != 0 ? zlvparams_value_ptr(env, id) : nullptr;
  if (ptr == nullptr) return;
  if (t == PARAMTYPE_INT) *static_cast<int32_t *>(ptr) = int32_t(v);
  else if (t == PARAMTYPE_LONG) *static_cast<int64_t *>(ptr) = v;
}
void put_dbl(ZLVENV *env, int id, double v) {
  void *ptr = ptype(id) == PARAMTYPE_DBL ? zlvparams_value_ptr(env, id) : nullptr;
  if (ptr != nullptr) *static_cast<double *>(ptr) = v;
}
void restore(ZLVENV *env, const SavedParam &p) {
  if (!p.valid) return;
  if (p.type == PARAMTYPE_DBL)
    put_dbl(env, p.id, p.d);
  else
    put_int(env, p.id, p.i);
}
double dp(ZLVENV *env, int id, double fb) { return zlvparams_dbl_or(env, id, fb); }

constexpr int kHiddenDisplay = 1043;
constexpr int kHidden1017 = 1017;
constexpr int kHidden1097 = 1097;
constexpr int kHidden1066 = 1066;

ZLVCHNL *results(ZLVENV *env) { return env_results_channel(env); }

// Bound value of an outside column at its position.
double bound_value(const SiftState *s, int32_t j) {
  const bool pert = s->pert_lb != nullptr;
  switch (s->col_position[size_t(j)]) {
    case 0: return pert ? s->pert_lb[size_t(j)] : s->lb[size_t(j)];
    case 2: return pert ? s->pert_ub[size_t(j)] : s->ub[size_t(j)];
    default: return 0.0;
  }
}

int write_rhs(ZLVENV *env, SiftState *s, const std::vector<double> &b) {
  if (s->m == 0) return 0;
  std::vector<int> idx(static_cast<size_t>(s->m));
  for (int32_t i = 0; i < s->m; ++i) idx[size_t(i)] = i;
  return ZLVchgrhs(env, s->work_lp, s->m, idx.data(), b.data());
}

int read_rhs(ZLVENV *env, SiftState *s, std::vector<double> &b) {
  b.assign(static_cast<size_t>(s->m), 0.0);
  if (s->m == 0) return 0;
  return ZLVgetrhs(env, s->work_lp, b.data(), 0, s->m - 1);
}

// Reads the full problem's data as the problem holds them: scaled while it
// is held scaled, with every finite range divided by its row's factor so
// that a ranged row keeps its span in the scaled row's terms.
int read_full(ZLVENV *env, SiftState *s) {
  ZLVLP *lp = s->full_lp;
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  const int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  s->m = d->rows;
  s->n = d->cols;
  s->objsen = d->objsen == -1 ? -1 : 1;
  s->full_offset = d->objoffset;
  const size_t m = size_t(s->m), n = size_t(s->n);
  s->obj.assign(d->obj, d->obj + n);
  s->lb.assign(d->lb, d->lb + n);
  s->ub.assign(d->ub, d->ub + n);
  s->rhs.assign(d->rhs, d->rhs + m);
  s->sense.assign(d->sense, d->sense + m);
  s->rng.assign(m, 0.0);
  const double *rs = ouris_is_scaled(lp) ? d->act_rowscale : nullptr;
  if (d->rngval != nullptr)
    for (size_t i = 0; i < m; ++i) {
      const double r = d->rngval[i];
      s->rng[i] = rs != nullptr && std::fabs(r) < kInf ? r / rs[i] : r;
    }
  s->cbeg.assign(n + 1, 0);
  int64_t nz = 0;
  for (size_t j = 0; j < n; ++j) nz += d->matcnt[j];
  s->cind.resize(static_cast<size_t>(nz) + 1);
  s->cval.resize(static_cast<size_t>(nz) + 1);
  int64_t out = 0;
  for (size_t j = 0; j < n; ++j) {
    s->cbeg[j] = int32_t(out);
    const int64_t b = d->matbeg[j];
    for (int64_t k = b; k < b + d->matcnt[j]; ++k, ++out) {
      s->cind[size_t(out)] = d->matind[k];
      s->cval[size_t(out)] = d->matval[k];
    }
  }
  s->cbeg[n] = int32_t(out);
  detmt_charge(env, uint64_t(out) + 4 * uint64_t(n) + 3 * uint64_t(m));
  return 0;
}

int solninfo(ZLVENV *env, ZLVLP *lp, int *method, int *type, int *pfeas, int *dfeas) {
  int a = 0, b = 0, c = 0, d = 0;
  const int st = ZLVsolninfo(env, lp, &a, &b, &c, &d);
  if (st != 0) a = b = c = d = 0;
  if (method) *method = a;
  if (type) *type = b;
  if (pfeas) *pfeas = c;
  if (dfeas) *dfeas = d;
  return st;
}

bool work_has_solution(ZLVENV *env, SiftState *s) {
  int type = 0;
  solninfo(env, s->work_lp, nullptr, &type, nullptr, nullptr);
  return type != 0;
}

// The work LP's column statuses; false when it has no basis.
bool work_base(ZLVENV *env, SiftState *s, std::vector<int> &cstat, std::vector<int> *rstat) {
  cstat.assign(static_cast<size_t>(s->work_cols), 0);
  if (rstat) rstat->assign(static_cast<size_t>(s->m), 0);
  int type = 0;
  solninfo(env, s->work_lp, nullptr, &type, nullptr, nullptr);
  if (type != 1) return false;
  return ZLVgetbase(env, s->work_lp, cstat.data(), rstat ? rstat->data() : nullptr) == 0;
}

int classify(ZLVENV *env, SiftState *s, int wstat) {
  int pf = 0, df = 0;
  switch (wstat) {
    case 1: case 5: return 0;
    case 2: return 2;
    case 3: return 1;
    case 6:
      solninfo(env, s->work_lp, nullptr, nullptr, &pf, &df);
      if (pf && df) return 0;
      if (pf) return 2;
      if (df) return 1;
      return 3;
    case 12: case 21: case 22: return s->phase == 1 ? 0 : 3;
    case 11: case 25: return 3;
    default:
      if (simparam::int_or<ZLV_PARAM_SIFTDISPLAY>(env, 1) > 0 && s->full_lp->owner == nullptr)
        message_printf(env, results(env), "%s", "Failure to solve work LP\n");
      if (simparam::int_or<ZLV_PARAM_SIFTDISPLAY>(env, 1) > 0 && s->full_lp->owner == s->full_lp)
        message_printf(env, results(env), "%s", "Failure to solve work LP\n");
      return 3;
  }
}

// The callback runs under the callback lock, with the tick counter
// suspended for the call.
int call_callback(ZLVENV *env, SiftState *s) {
  if (s->callback == nullptr) return 0;
  CallbackLock lock;
  callback_lock(&lock, env);
  const int st = s->callback(env, s, 0, s->callback_handle);
  callback_unlock(&lock);
  return st;
}

}  // namespace

// ---- State ---------------------------------------------------------------------

SiftState *zlvsift_new_state(ZLVENV *env, ZLVLP *lp, int32_t start_kind, int *status) {
  SiftState *s = new (std::nothrow) SiftState();
  if (s == nullptr) {
    if (status) *status = 1001;
    return nullptr;
  }
  dualopt_register_slot();
  s->full_lp = lp;
  s->start_kind = start_kind;
  siftpert_init(env, &s->perturbation, s);
  int32_t alg = simparam::int_or<ZLV_PARAM_SIFTALG>(env, 0);
  s->method = (alg == 0 || alg == 5) ? 4 : alg;
  s->few_cols_method = simparam::int_or<ZLV_PARAM_BARCROSSALG>(env, 0);
  int st = read_full(env, s);
  if (st == 0) st = siftcb_set_callback(env, s, nullptr, nullptr);
  if (status) *status = st;
  return s;
}

namespace {
int placeholder_callback(ZLVENV *, SiftState *, int, void *) { return 0; }
}  // namespace

void zlvsift_free_state(ZLVENV *env, SiftState **state) {
  if (state == nullptr || *state == nullptr) return;
  SiftState *s = *state;
  siftcb_set_callback(env, s, placeholder_callback, nullptr);
  siftpert_free(env, &s->perturbation);
  if (s->work_lp != nullptr) ZLVfreeprob(env, &s->work_lp);
  delete s;
  *state = nullptr;
}

void zlvsift_discard_state(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->sifting == nullptr) return;
  zlvsift_free_state(env, &lp->sifting);
}

int zlvsift_build_row_index(ZLVENV *, SiftState *s) {
  if (!s->row_begin.empty()) return 0;
  const size_t m = size_t(s->m);
  // An index left half-built would pass the test above next time: on a
  // failed allocation none of the three arrays is kept.
  try {
    s->row_begin.assign(m + 1, 0);
    s->row_end.assign(m + 1, 0);
    s->row_cols.assign(static_cast<size_t>(s->cbeg[size_t(s->n)]) + 1, 0);
  } catch (const std::bad_alloc &) {
    std::vector<int64_t>().swap(s->row_begin);
    std::vector<int64_t>().swap(s->row_end);
    std::vector<int32_t>().swap(s->row_cols);
    return 1001;
  }
  for (int32_t j = 0; j < s->n; ++j)
    for (int32_t k = s->cbeg[size_t(j)]; k < s->cbeg[size_t(j) + 1]; ++k) ++s->row_end[size_t(s->cind[size_t(k)])];
  int64_t pos = 0;
  for (size_t i = 0; i < m; ++i) {
    s->row_begin[i] = pos;
    pos += s->row_end[i];
    s->row_end[i] = s->row_begin[i];
  }
  s->row_begin[m] = s->row_end[m] = pos;
  for (int32_t j = 0; j < s->n; ++j)
    for (int32_t k = s->cbeg[size_t(j)]; k < s->cbeg[size_t(j) + 1]; ++k)
      s->row_cols[size_t(s->row_end[size_t(s->cind[size_t(k)])]++)] = j;
  return 0;
}

int64_t zlvsift_solution_itcnt(ZLVENV *, ZLVLP *lp, int *status) {
  if (lp == nullptr || lp->solution == nullptr) {
    if (status) *status = 1217;
    return 0;
  }
  if (status) *status = 0;
  return lp->solution->lscalar[3];
}

// ---- Right-hand side -----------------------------------------------------------------

int zlvsift_rebuild_rhs(ZLVENV *env, SiftState *s) {
  std::vector<double> b = s->rhs;
  double offset = s->full_offset;
  s->rhs_drift = -1;
  double drift = 0;
  uint64_t work = 0;
  for (int32_t j = 0; j < s->n; ++j) {
    if (s->work_index[size_t(j)] >= 0) continue;
    const double v = bound_value(s, j);
    if (v == 0.0) continue;
    work += uint64_t(s->cbeg[size_t(j) + 1] - s->cbeg[size_t(j)]);
    double big = 0;
    for (int32_t k = s->cbeg[size_t(j)]; k < s->cbeg[size_t(j) + 1]; ++k) {
      const double a = s->cval[size_t(k)] * v;
      b[size_t(s->cind[size_t(k)])] -= a;
      big = std::max(big, std::fabs(a));
    }
    offset += s->obj[size_t(j)] * v;
    drift += big;
  }
  s->rhs_drift = drift - 1;
  detmt_charge(env, work + uint64_t(s->n));
  int st = write_rhs(env, s, b);
  if (st == 0) s->obj_offset = offset;
  if (st == 0) s->rhs_drift += 1;
  return st;
}

int zlvsift_shift_rhs(ZLVENV *env, SiftState *s, int32_t count, const int32_t *list, int direction) {
  std::vector<double> b;
  int st = read_rhs(env, s, b);
  if (st != 0) return st;
  if (s->rhs_drift >= 0 && s->rhs_drift > 1e6) return zlvsift_rebuild_rhs(env, s);
  double drift = s->rhs_drift, offset = s->obj_offset;
  bool any = false;
  uint64_t work = 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t j = list[t];
    if (j < 0) continue;
    const double v = bound_value(s, j);
    if (v == 0.0) continue;
    any = true;
    work += uint64_t(s->cbeg[size_t(j) + 1] - s->cbeg[size_t(j)]);
    const double kv = v * direction;
    double big = 0;
    for (int32_t k = s->cbeg[size_t(j)]; k < s->cbeg[size_t(j) + 1]; ++k) {
      const double a = s->cval[size_t(k)] * kv;
      b[size_t(s->cind[size_t(k)])] += a;
      big = std::max(big, std::fabs(a));
    }
    offset -= s->obj[size_t(j)] * kv;
    drift += big;
  }
  detmt_charge(env, work + uint64_t(count));
  if (s->rhs_drift >= 0 && drift > 1e6) return zlvsift_rebuild_rhs(env, s);
  s->rhs_drift = drift;
  if (any) {
    st = write_rhs(env, s, b);
    if (st == 0) s->obj_offset = offset;
  }
  return st;
}

// ---- Work LP columns --------------------------------------------------------------------

int zlvsift_add_columns(ZLVENV *env, SiftState *s, const int32_t *list, int32_t count) {
  if (count <= 0) return 0;
  // The new columns' begins, entries, objective and bounds, in one block.
  int64_t nz = 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t j = list[t];
    nz += j < 0 ? 1 : int64_t(s->cbeg[size_t(j) + 1]) - s->cbeg[size_t(j)];
  }
  const int64_t nzroom = nz > 0 ? nz : 1;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 6, sizeof(int64_t), int64_t(count) + 1, sizeof(int32_t), nzroom,
                       sizeof(double), nzroom, sizeof(double), int64_t(count), sizeof(double),
                       int64_t(count), sizeof(double), int64_t(count)))
    return 1001;
  Allocator *a = env->allocator;
  char *block = static_cast<char *>(zlvsys_malloc(a, size_t(bytes)));
  if (block == nullptr) return 1001;
  auto r16 = [](uint64_t b) { return (b + 15) & ~uint64_t(15); };
  uint64_t off = 0;
  auto *beg = reinterpret_cast<int64_t *>(block + off);
  off += r16(sizeof(int64_t) * (uint64_t(count) + 1));
  auto *ind = reinterpret_cast<int32_t *>(block + off);
  off += r16(sizeof(int32_t) * uint64_t(nzroom));
  auto *val = reinterpret_cast<double *>(block + off);
  off += r16(sizeof(double) * uint64_t(nzroom));
  auto *obj = reinterpret_cast<double *>(block + off);
  off += r16(sizeof(double) * uint64_t(count));
  auto *lo = reinterpret_cast<double *>(block + off);
  off += r16(sizeof(double) * uint64_t(count));
  auto *up = reinterpret_cast<double *>(block + off);

  const int32_t base = s->work_cols;
  s->full_index.resize(static_cast<size_t>(base) + size_t(count));
  for (int32_t t = 0; t < count; ++t) {
    s->full_index[size_t(base + t)] = list[t];
    if (list[t] >= 0) s->work_index[size_t(list[t])] = base + t;
  }
  s->work_cols += count;
  int st = zlvsift_shift_rhs(env, s, count, list, +1);
  if (st == 0) {
    siftpert_entry_bounds(env, &s->perturbation, count, list, lo, up);
    int64_t k = 0;
    for (int32_t t = 0; t < count; ++t) {
      const int32_t j = list[t];
      beg[t] = k;
      if (j < 0) {
        ind[k] = -j - 1;
        val[k++] = 1.0;
        obj[t] = 0;
        lo[t] = up[t] = 0;
      } else {
        for (int32_t q = s->cbeg[size_t(j)]; q < s->cbeg[size_t(j) + 1]; ++q, ++k) {
          ind[k] = s->cind[size_t(q)];
          val[k] = s->cval[size_t(q)];
        }
        obj[t] = s->phase == 1 ? 0.0 : s->obj[size_t(j)];
      }
    }
    beg[count] = k;
    detmt_charge(env, uint64_t(k) + uint64_t(count));
    st = ZLVLaddcols(env, s->work_lp, count, k, obj, beg, ind, val, lo, up, nullptr);
  }
  zlvsys_free(a, &block);
  if (st != 0) return st;
  for (int32_t t = 0; t < count; ++t)
    if (list[t] >= 0) s->col_position[size_t(list[t])] = 1;
  return 0;
}

int zlvsift_drop_columns(ZLVENV *env, SiftState *s, int32_t *list, int32_t count) {
  int32_t kept = 0;
  for (int32_t t = 0; t < count; ++t)
    if (list[t] >= s->protected_cols) list[kept++] = list[t];
  if (kept == 0) return 0;
  std::vector<double> x(static_cast<size_t>(s->work_cols), 0.0);
  int st = ZLVgetx(env, s->work_lp, x.data(), 0, s->work_cols - 1);
  if (st != 0) return st;
  std::vector<int> cstat;
  const bool have = work_base(env, s, cstat, nullptr);
  std::vector<int> del(static_cast<size_t>(s->work_cols), 0);
  for (int32_t t = 0; t < kept; ++t) {
    const int32_t j = list[t];
    const int32_t k = s->work_index[size_t(j)];
    int pos;
    if (have && cstat[size_t(k)] != 1) {
      pos = cstat[size_t(k)];
    } else {
      const double l = s->lb[size_t(j)], u = s->ub[size_t(j)], v = x[size_t(k)];
      if (l <= -kInf)
        pos = u >= kInf ? 3 : 2;
      else
        pos = (u >= kInf || u - v >= v - l) ? 0 : 2;
    }
    s->col_position[size_t(j)] = pos;
    del[size_t(k)] = 1;
    s->work_index[size_t(j)] = -1;
  }
  const int32_t old = s->work_cols;
  s->work_cols -= kept;
  st = ZLVdelsetcols(env, s->work_lp, del.data());
  if (st != 0) return st;
  for (int32_t k = 0; k < old; ++k) {
    const int nk = del[size_t(k)];
    if (nk < 0) continue;
    s->full_index[size_t(nk)] = s->full_index[size_t(k)];
    if (s->full_index[size_t(nk)] >= 0) s->work_index[size_t(s->full_index[size_t(nk)])] = nk;
  }
  s->full_index.resize(static_cast<size_t>(s->work_cols));
  return zlvsift_shift_rhs(env, s, kept, list, -1);
}

int zlvsift_reload_work_lp(ZLVENV *env, SiftState *s) {
  const int32_t w = s->work_cols;
  std::vector<int> idx(static_cast<size_t>(w));
  std::vector<double> c(static_cast<size_t>(w)), lo(static_cast<size_t>(w)), up(static_cast<size_t>(w));
  std::vector<char> tl(static_cast<size_t>(w), 'L'), tu(static_cast<size_t>(w), 'U');
  std::vector<int> bidx;
  std::vector<double> blo, bup;
  for (int32_t k = 0; k < w; ++k) {
    idx[size_t(k)] = k;
    const int32_t j = s->full_index[size_t(k)];
    c[size_t(k)] = j >= 0 ? s->obj[size_t(j)] : 0.0;
    if (j >= 0 || s->phase != 1) {
      bidx.push_back(k);
      blo.push_back(j >= 0 ? s->lb[size_t(j)] : 0.0);
      bup.push_back(j >= 0 ? s->ub[size_t(j)] : 0.0);
    }
  }
  int st = w > 0 ? ZLVchgobj(env, s->work_lp, w, idx.data(), c.data()) : 0;
  if (st == 0) st = ZLVchgobjsen(env, s->work_lp, s->objsen);
  const int nb = int(bidx.size());
  if (st == 0 && nb > 0) st = ZLVchgbds(env, s->work_lp, nb, bidx.data(), tl.data(), blo.data());
  if (st == 0 && nb > 0) st = ZLVchgbds(env, s->work_lp, nb, bidx.data(), tu.data(), bup.data());
  if (st == 0) st = zlvsift_rebuild_rhs(env, s);
  return st;
}

// ---- Solves and iterations ------------------------------------------------------------------

namespace {

int32_t full_structure_class(SiftState *s) {
  LpData *d = s->full_lp->lpdata;
  if (d->structure_class < 0) load_structure_class(s->full_lp);
  return d->structure_class;
}

}  // namespace

int zlvsift_solve_work_lp(ZLVENV *env, SiftState *s) {
  const SavedParam disp = save_int(env, kHiddenDisplay);
  put_int(env, kHiddenDisplay, 0);
  int st = 0;
  if (s->method == -1) {
    s->run_state = 3;
    restore(env, disp);
    return 0;
  }
  int32_t saved_method = simparam::int_or<ZLV_PARAM_LPMETHOD>(env, 0);
  zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, s->method);
  // The work LP inherits the full problem's structure class when it has
  // none of its own yet.
  const int32_t full_class = full_structure_class(s);
  if (s->work_lp->lpdata->structure_class < 0 && full_class >= 1 && full_class <= 3)
    s->work_lp->lpdata->structure_class = full_class;
  st = stubs_lpopt(env, s->work_lp, nullptr);
  if (st == 0) {
    const int t = callback_check_termination(env);
    if (t >= 1000) st = t;
    else if (t != 0) s->work_lp->solstat = t;
  }
  int wstat = st == 0 ? ZLVgetstat(env, s->work_lp) : 0;
  if (st == 0 && s->method == 4 && wstat != 1 && wstat != 10 && wstat != 11 && wstat != 12 &&
      wstat != 13 && wstat != 25) {
    st = stubs_run_primal(env, s->work_lp, nullptr);
    wstat = ZLVgetstat(env, s->work_lp);
  }
  if (st == 0) s->run_state = classify(env, s, wstat);
  zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, saved_method);
  restore(env, disp);
  return st;
}

namespace {

void iteration_line(ZLVENV *env, SiftState *s, double value) {
  const int32_t level = simparam::int_or<ZLV_PARAM_SIFTDISPLAY>(env, 1);
  if (level == 0) return;
  ZLVCHNL *ch = results(env);
  if (level >= 2) message_printf(env, ch, "%s", "\n");
  message_printf(env, ch, "Sifting iteration %4lld [%5lld]:   ", (long long)s->iterations,
                 (long long)(s->work_cols - s->m));
  if (s->phase == 1) {
    if (s->scaling == -1)
      message_printf(env, ch, "Infeasibility = %20.6f\n", value);
    else
      message_printf(env, ch, "Scaled infeas = %20.6f\n", value);
  } else {
    message_printf(env, ch, "Objective     = %20.6f\n", value);
  }
  if (level >= 2) message_printf(env, ch, "%s", "\n");
}

}  // namespace

int zlvsift_iterate(ZLVENV *env, SiftState *s) {
  if (s->run_state != 0) return 0;
  const SavedParam epopt = save_dbl(env, ZLV_PARAM_EPOPT);
  int st = 0;
  for (;;) {
    if (s->iterations >= simparam::long_or<ZLV_PARAM_SIFTITLIM>(env, INT64_MAX)) {
      s->run_state = 3;
      break;
    }
    st = siftpert_observe(env, &s->perturbation);
    if (st != 0) break;
    s->changed = 0;
    s->cols_added = 0;
    s->cols_dropped = 0;
    st = call_callback(env, s);
    if (st != 0) break;
    if (s->changed == 0) {
      // Nothing to add or drop: in phase 1 the work LP is solved again under
      // a tenfold tighter optimality tolerance before the next pricing.
      const double eps = simparam::dbl_or<ZLV_PARAM_EPOPT>(env, 1e-6);
      if (s->phase != 1 || !(eps > 1e-10)) break;
      put_dbl(env, ZLV_PARAM_EPOPT, eps * 0.1);
    }
    st = siftpert_start(env, &s->perturbation);
    if (st != 0) break;
    st = zlvsift_solve_work_lp(env, s);
    if (st != 0) break;
    double objective = 1e75;
    const bool has = work_has_solution(env, s);
    if (has) {
      st = siftcb_getobjval(env, s, &objective);
      if (st != 0) break;
    }
    if (has && (s->cols_added != 0 || s->cols_dropped != 0)) {
      if (s->phase == 1) ++s->phase1_iterations;
      ++s->iterations;
      if (s->method != 4) {
        s->work_itcnt += ZLVgetitcnt(env, s->work_lp);
        if (s->work_lp->solution != nullptr) s->work_itcnt_other += s->work_lp->solution->lscalar[2];
        s->work_phase1cnt += ZLVgetphase1cnt(env, s->work_lp);
      }
      iteration_line(env, s, objective);
    }
    if (s->run_state == 1) break;
    if (s->phase == 1 && simparam::dbl_or<ZLV_PARAM_OBJLLIM>(env, -1e75) >= objective) break;
    if (s->run_state != 0) break;
  }
  restore(env, epopt);
  return st;
}

// ---- Phases -----------------------------------------------------------------------------------

int zlvsift_enter_phase1(ZLVENV *env, SiftState *s) {
  const int32_t m = s->m, w = s->work_cols;
  std::vector<double> r(static_cast<size_t>(m), 0.0);
  if (work_has_solution(env, s) && w > 0) {
    // Residual of each row at the work LP's point moved into its bounds.
    std::vector<double> x(static_cast<size_t>(w)), lo(static_cast<size_t>(w)), up(static_cast<size_t>(w)), b;
    int st = ZLVgetx(env, s->work_lp, x.data(), 0, w - 1);
    if (st == 0) st = ZLVgetlb(env, s->work_lp, lo.data(), 0, w - 1);
    if (st == 0) st = ZLVgetub(env, s->work_lp, up.data(), 0, w - 1);
    if (st == 0) st = read_rhs(env, s, b);
    if (st != 0) return st;
    std::vector<double> act(static_cast<size_t>(m), 0.0);
    for (int32_t k = 0; k < w; ++k) {
      const double v = std::min(std::max(x[size_t(k)], lo[size_t(k)]), up[size_t(k)]);
      if (v == 0.0) continue;
      const int32_t j = s->full_index[size_t(k)];
      if (j < 0) {
        act[size_t(-j - 1)] += v;
      } else {
        for (int32_t q = s->cbeg[size_t(j)]; q < s->cbeg[size_t(j) + 1]; ++q)
          act[size_t(s->cind[size_t(q)])] += s->cval[size_t(q)] * v;
      }
    }
    const double tol = 1e-9;
    for (int32_t i = 0; i < m; ++i) {
      const double d = b[size_t(i)] - act[size_t(i)];
      double lo_r = 0, hi_r = 0;  // allowed activity interval minus activity
      switch (s->sense[size_t(i)]) {
        case 'L': lo_r = -1e300; hi_r = d; break;
        case 'G': lo_r = d; hi_r = 1e300; break;
        case 'R': {
          const double rg = s->rng[size_t(i)];
          lo_r = rg >= 0 ? d : d + rg;
          hi_r = rg >= 0 ? d + rg : d;
          break;
        }
        default: lo_r = hi_r = d; break;
      }
      if (hi_r < -tol) r[size_t(i)] = hi_r;
      else if (lo_r > tol) r[size_t(i)] = lo_r;
    }
  }
  std::vector<int> idx;
  std::vector<char> typ;
  std::vector<double> bd, cost;
  for (int32_t i = 0; i < m; ++i) {
    if (r[size_t(i)] == 0.0) continue;
    const int32_t k = i;  // the artificial of row i is work column i
    idx.push_back(k);
    typ.push_back(r[size_t(i)] > 0 ? 'U' : 'L');
    bd.push_back(r[size_t(i)] > 0 ? r[size_t(i)] + m : r[size_t(i)] - m);
    cost.push_back(r[size_t(i)] > 0 ? 1.0 : -1.0);
  }
  int st = 0;
  if (!idx.empty()) st = ZLVchgbds(env, s->work_lp, int(idx.size()), idx.data(), typ.data(), bd.data());
  if (st == 0) st = ZLVchgobjsen(env, s->work_lp, 1);
  if (st != 0) return st;
  if (s->phase == 1) {
    if (!idx.empty()) st = ZLVchgobj(env, s->work_lp, int(idx.size()), idx.data(), cost.data());
  } else {
    std::vector<int> all(static_cast<size_t>(w));
    std::vector<double> c(static_cast<size_t>(w), 0.0);
    for (int32_t k = 0; k < w; ++k) all[size_t(k)] = k;
    for (size_t t = 0; t < idx.size(); ++t) c[size_t(idx[t])] = cost[t];
    s->phase = 1;
    if (w > 0) st = ZLVchgobj(env, s->work_lp, w, all.data(), c.data());
  }
  if (st != 0) return st;
  put_dbl(env, ZLV_PARAM_OBJLLIM, 0.01 * simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6));
  return zlvsift_solve_work_lp(env, s);
}

int zlvsift_leave_phase1(ZLVENV *env, SiftState *s) {
  if (s->phase == 2) return 0;
  if (s->phase == 0) {
    s->phase = 2;
    s->protected_cols = s->work_cols;
    return 0;
  }
  int st = stubs_run_primal(env, s->work_lp, nullptr);
  if (st != 0) return st;
  s->run_state = classify(env, s, ZLVgetstat(env, s->work_lp));
  if (s->run_state == 3) return 0;
  const int32_t w = s->work_cols;
  std::vector<double> d(static_cast<size_t>(w), 0.0);
  std::vector<int> cstat;
  if (w > 0) st = ZLVgetdj(env, s->work_lp, d.data(), 0, w - 1);
  if (st != 0) return st;
  if (work_base(env, s, cstat, nullptr)) {
    const double eps = simparam::dbl_or<ZLV_PARAM_EPOPT>(env, 1e-6);
    std::vector<int32_t> list;
    for (int32_t k = s->protected_cols; k < w; ++k) {
      const int32_t j = s->full_index[size_t(k)];
      if (j < 0) continue;
      if ((cstat[size_t(k)] == 0 && d[size_t(k)] > eps) || (cstat[size_t(k)] == 2 && d[size_t(k)] < -eps))
        list.push_back(j);
    }
    if (!list.empty()) st = zlvsift_drop_columns(env, s, list.data(), int32_t(list.size()));
    if (st != 0) return st;
  }
  put_dbl(env, ZLV_PARAM_OBJLLIM, -1e75);
  s->phase = 2;
  st = zlvsift_reload_work_lp(env, s);
  if (st == 0) st = zlvsift_solve_work_lp(env, s);
  if (st == 0) {
    s->phase = 2;
    s->protected_cols = s->work_cols;
  }
  return st;
}

// ---- Initial work LP -------------------------------------------------------------------------------

// ---- Bounded objective column -----------------------------------------------------------

namespace {

// Reference value of a column: its finite bound of smaller magnitude (the
// upper on a tie), its only finite bound, or 0.
double reference_value(double l, double u) {
  const bool fl = l > -kInf, fu = u < kInf;
  if (fl && fu) return std::fabs(l) < std::fabs(u) ? l : u;
  if (fl) return l;
  if (fu) return u;
  return 0.0;
}

// Whether the reference point of the bounds satisfies every row within
// tol; a ranged row or a row of another sense fails it. Each row is tested
// in its own sense against its right-hand side: an equality by the
// distance |a - b|, a greater-or-equal row by a > b - tol (comparing the
// negated activity, or the activity's magnitude, would pass violated rows
// and fail satisfied ones).
bool reference_point_passes(const SiftState *s, const std::vector<double> &lb,
                            const std::vector<double> &ub, double tol, double *ref_t, int32_t t,
                            ZLVENV *env) {
  std::vector<double> act(static_cast<size_t>(s->m), 0.0);
  for (int32_t j = 0; j < s->n; ++j) {
    const double v = reference_value(lb[size_t(j)], ub[size_t(j)]);
    if (j == t) *ref_t = v;
    if (v == 0.0) continue;
    for (int32_t k = s->cbeg[size_t(j)]; k < s->cbeg[size_t(j) + 1]; ++k)
      act[size_t(s->cind[size_t(k)])] += s->cval[size_t(k)] * v;
  }
  detmt_charge(env, uint64_t(s->cbeg[size_t(s->n)]) + uint64_t(s->m) + uint64_t(s->n));
  for (int32_t i = 0; i < s->m; ++i) {
    const double a = act[size_t(i)], b = s->rhs[size_t(i)];
    bool ok = false;
    switch (s->sense[size_t(i)]) {
      case 'L': ok = a < b + tol; break;
      case 'E': ok = std::fabs(a - b) < tol; break;
      case 'G': ok = a > b - tol; break;
      default: ok = false; break;
    }
    if (!ok) return false;
  }
  return true;
}

void invalidate_simplex_work(ZLVENV *env, ZLVLP *lp) {
  load_free_simplex_arrays(env, lp);
  freezer_invalidate(env, lp, 38);
}

// Column t's factor while the full problem is held scaled, else 1.
double held_col_factor(const ZLVLP *lp, int32_t t) {
  return ouris_is_scaled(lp) ? lp->lpdata->act_colscale[t] : 1.0;
}

// Sets column t's bounds, given in the run's terms under column factor f,
// in the full problem and in the state's copy. The change layer takes
// bounds in the model's own terms; should the change lift the scaling,
// the problem is scaled again with the same factors so that the state's
// data stay as held.
int set_full_bounds(ZLVENV *env, SiftState *s, int32_t t, double l, double u, double f) {
  s->lb[size_t(t)] = l;
  s->ub[size_t(t)] = u;
  const int idx[2] = {t, t};
  const char lu[2] = {'L', 'U'};
  const double v[2] = {l > -kInf ? l / f : l, u < kInf ? u / f : u};
  const bool held = ouris_is_scaled(s->full_lp) != 0;
  const int st = uchange_chgbds(env, s->full_lp, 2, idx, lu, v);
  if (st == 0 && held && !ouris_is_scaled(s->full_lp)) load_scale(env, s->full_lp, s->scaling);
  return st;
}

}  // namespace

int zlvsift_bound_objective_column(ZLVENV *env, SiftState *s) {
  s->bounded_col = -2;
  int32_t t = -1, nonzeros = 0;
  for (int32_t j = 0; j < s->n && nonzeros < 2; ++j)
    if (std::fabs(s->obj[size_t(j)]) > 1e-10) {
      t = j;
      ++nonzeros;
    }
  detmt_charge(env, uint64_t(s->n));
  if (nonzeros != 1) return 0;
  const int32_t count = s->cbeg[size_t(t) + 1] - s->cbeg[size_t(t)];
  if (!(double(count) > 0.5 * double(s->m))) return 0;
  s->bounded_col = t;
  s->saved_lb = s->lb[size_t(t)];
  s->saved_ub = s->ub[size_t(t)];
  const double f = held_col_factor(s->full_lp, t);
  s->bounded_scale = f;
  // s < 0: the objective pushes t down, so its upper bound is capped.
  const int dir = s->obj[size_t(t)] * double(s->objsen) > 0.0 ? -1 : 1;
  const double tol = simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6);
  double ref = 0.0;
  std::vector<double> lb = s->lb, ub = s->ub;
  const bool passed = reference_point_passes(s, lb, ub, tol, &ref, t, env);
  auto cap = [&](double value) {
    if (dir < 0)
      ub[size_t(t)] = std::min(ub[size_t(t)], value);
    else
      lb[size_t(t)] = std::max(lb[size_t(t)], value);
  };
  if (passed) cap(ref);
  int st = set_full_bounds(env, s, t, lb[size_t(t)], ub[size_t(t)], f);
  if (st != 0) return st;
  // Bounds the rows imply, by the presolve's bound tightening for
  // sifting; a failure leaves the current bounds.
  std::vector<double> nl = lb, nu = ub;
  ZLVLP *full = s->full_lp;
  const bool usable = cache_sync_lp(env, full) == 0 && full->lpdata != nullptr &&
                      full->lpdata->cols == s->n;
  if (!usable || sift_tighten_bounds(env, full, nl.data(), nu.data()) != 0) {
    nl = lb;
    nu = ub;
  }
  bool differ = false;
  for (int32_t j = 0; j < s->n && !differ; ++j)
    differ = nl[size_t(j)] != lb[size_t(j)] || nu[size_t(j)] != ub[size_t(j)];
  if (differ) {
    lb[size_t(t)] = nl[size_t(t)];
    ub[size_t(t)] = nu[size_t(t)];
    if (!passed) {
      nl[size_t(t)] = lb[size_t(t)];
      nu[size_t(t)] = ub[size_t(t)];
      if (reference_point_passes(s, nl, nu, tol, &ref, t, env)) cap(ref);
    }
  }
  const bool tightened = dir > 0 ? lb[size_t(t)] > s->saved_lb : ub[size_t(t)] < s->saved_ub;
  if (tightened) {
    if (ub[size_t(t)] - lb[size_t(t)] > 0.001) {
      if (dir > 0)
        lb[size_t(t)] += 0.001;
      else
        ub[size_t(t)] -= 0.001;
    }
    st = set_full_bounds(env, s, t, lb[size_t(t)], ub[size_t(t)], f);
    if (st == 0) invalidate_simplex_work(env, full);
    return st;
  }
  st = set_full_bounds(env, s, t, s->saved_lb, s->saved_ub, f);
  s->bounded_col = -2;
  s->bounded_scale = 1.0;
  return st;
}

int zlvsift_restore_bounded_column(ZLVENV *env, SiftState *s) {
  const int32_t t = s->bounded_col;
  if (t < 0 || t >= s->n) return 0;
  s->bounded_col = -2;
  // The saved bounds are in the terms of the factor they were saved under;
  // the full problem may be held under others by now.
  const int st = set_full_bounds(env, s, t, s->saved_lb, s->saved_ub, s->bounded_scale);
  s->bounded_scale = 1.0;
  // An outside column keeps a position its own bounds give a value.
  if (size_t(t) < s->work_index.size() && s->work_index[size_t(t)] < 0) {
    int32_t &pos = s->col_position[size_t(t)];
    const bool fl = s->saved_lb > -kInf, fu = s->saved_ub < kInf;
    if ((pos == 0 && !fl) || (pos == 2 && !fu)) pos = fl ? 0 : fu ? 2 : 3;
  }
  if (st == 0) invalidate_simplex_work(env, s->full_lp);
  return st;
}

int zlvsift_init_work_lp(ZLVENV *env, SiftState *s) {
  s->saved_lb = -kInf;
  s->saved_ub = kInf;
  int st = call_callback(env, s);
  if (st != 0) return st;
  int wmethod = 0;
  solninfo(env, s->work_lp, &wmethod, nullptr, nullptr, nullptr);
  if (wmethod != 4 && s->method != 4 && s->start_kind == 0 && s->bounded_col == -1) {
    st = zlvsift_bound_objective_column(env, s);
    if (st != 0) return st;
  } else if (s->bounded_col == -1) {
    s->bounded_col = -2;
  }
  SavedParam itlim{};
  if (s->work_cols < 2 * s->m && !s->barrier_x.empty()) {
    // The barrier's point (taken before the pass scaled the problem, in
    // the run's terms): columns strictly inside their bounds join, the
    // others wait at the bound they sit on.
    const std::vector<double> &x = s->barrier_x;
    std::vector<int32_t> join;
    for (int32_t j = 0; st == 0 && j < s->n; ++j) {
      if (s->work_index[size_t(j)] >= 0) continue;
      const double v = x[size_t(j)];
      if (v == s->lb[size_t(j)])
        s->col_position[size_t(j)] = 0;
      else if (v == s->ub[size_t(j)])
        s->col_position[size_t(j)] = 2;
      else
        join.push_back(j);
    }
    if (st == 0) st = zlvsift_add_columns(env, s, join.data(), int32_t(join.size()));
    if (st == 0) st = zlvsift_rebuild_rhs(env, s);
  } else if (s->work_cols < 2 * s->m) {
    // Crash start: the primal simplex's starting basis of the full problem.
    itlim = save_int(env, ZLV_PARAM_ITLIM);
    put_int(env, ZLV_PARAM_ITLIM, 0);
    put_int(env, ZLV_PARAM_PREIND, 0);
    const SavedParam sca = save_int(env, ZLV_PARAM_SCAIND);
    put_int(env, ZLV_PARAM_SCAIND, s->scaling);
    st = stubs_run_primal(env, s->full_lp, nullptr);
    restore(env, sca);
    int type = 0;
    if (st == 0) solninfo(env, s->full_lp, nullptr, &type, nullptr, nullptr);
    if (st == 0 && type != 1) {
      s->run_state = 4;
      restore(env, itlim);
      return 0;
    }
    std::vector<int> cstat(static_cast<size_t>(s->n), 0);
    if (st == 0 && s->n > 0) st = ZLVgetbase(env, s->full_lp, cstat.data(), nullptr);
    if (st == 0) {
      s->start_kind = 2;
      std::vector<int32_t> join;
      for (int32_t j = 0; j < s->n; ++j) {
        if (s->work_index[size_t(j)] >= 0) continue;
        if (cstat[size_t(j)] == 1 || s->cbeg[size_t(j) + 1] - s->cbeg[size_t(j)] == 1)
          join.push_back(j);
        else
          s->col_position[size_t(j)] = cstat[size_t(j)];
      }
      st = zlvsift_add_columns(env, s, join.data(), int32_t(join.size()));
    }
    if (st == 0) st = zlvsift_rebuild_rhs(env, s);
  }
  if (st == 0) s->protected_cols = s->work_cols;
  if (st == 0 && s->start_kind == 1 && s->full_lp->basis != nullptr) {
    // Start values. The full problem's record holds them as the problem is
    // held (scaled for the run), which are the work LP's own terms; only its
    // sign conventions ('G' row slacks, duals of a maximisation) are undone
    // here, since the copy applies the work LP's again.
    const BasisRecord *b = s->full_lp->basis;
    const LpData *fd = s->full_lp->lpdata;
    const bool primal = b->x != nullptr && b->rowval != nullptr;
    const bool dual = b->dj != nullptr && b->pi != nullptr;
    if (primal || dual) {
      const size_t w = size_t(s->work_cols), m = size_t(fd->rows);
      const double sg = fd->objsen < 0 ? -1.0 : 1.0;
      std::vector<double> wx, wslack, wdj, wpi;
      if (primal) {
        wx.assign(w, 0.0);
        wslack.assign(m, 0.0);
        for (size_t i = 0; i < m; ++i) wslack[i] = fd->sense[i] == 'G' ? -b->rowval[i] : b->rowval[i];
      }
      if (dual) {
        wdj.assign(w, 0.0);
        wpi.assign(m, 0.0);
        for (size_t i = 0; i < m; ++i) wpi[i] = sg * b->pi[i];
      }
      for (size_t k = 0; k < w; ++k) {
        const int32_t j = s->full_index[k];
        if (j < 0 || j >= fd->cols) continue;  // artificial columns start at 0
        if (primal) wx[k] = b->x[j];
        if (dual) wdj[k] = sg * b->dj[j];
      }
      st = ZLVcopystart(env, s->work_lp, nullptr, nullptr, primal ? wx.data() : nullptr,
                        primal ? wslack.data() : nullptr, dual ? wdj.data() : nullptr,
                        dual ? wpi.data() : nullptr);
    }
  }
  if (st == 0 && s->start_kind == 2 && s->n > 0) {
    std::vector<int> fc(static_cast<size_t>(s->n)), fr(static_cast<size_t>(s->m));
    int t = ZLVgetbase(env, s->full_lp, fc.data(), fr.data());
    if (t == 0) {
      std::vector<int> wc(static_cast<size_t>(s->work_cols), 0);
      for (int32_t k = 0; k < s->work_cols; ++k) {
        const int32_t j = s->full_index[size_t(k)];
        wc[size_t(k)] = j >= 0 ? fc[size_t(j)] : 0;
      }
      st = ZLVcopybase(env, s->work_lp, wc.data(), fr.data());
    }
  }
  restore(env, itlim);
  return st;
}

// ---- Installation ---------------------------------------------------------------------------------

namespace {

// A barrier-type result: values, slacks, duals and reduced costs of the
// full problem from the work LP's point, stored in the full problem's own
// (held) form, and a basis derived from them. The full problem is held as
// the work LP's data are, so the work LP's values are already in that form.
int install_barrier_result(ZLVENV *env, SiftState *s) {
  ZLVLP *full = s->full_lp;
  ZLVLP *work = s->work_lp;
  lu_discard_any(env, full);
  if (full->basis != nullptr) {
    zlvsys_free(env->allocator, &full->basis->cstat);
    zlvsys_free(env->allocator, &full->basis->rstat);
  }
  int st = load_set_solution(env, full, 4);
  if (st == 0 && full->basis == nullptr) st = load_alloc_basis(env, full);
  if (st == 0) st = zlvsift_link->hybopt_attach_solution_arrays(env, full);
  if (st != 0) return st;
  SolutionRecord *r = full->solution;
  const LpData *fd = full->lpdata;
  const int32_t m = s->m, n = s->n;
  const double w = s->objsen < 0 ? -1.0 : 1.0;
  st = siftcb_getobjval(env, s, &r->dscalar[0]);
  // Row slacks: the work LP's own when its record has them, else its
  // reported slacks with the sign of 'G' rows turned.
  std::vector<double> slack(static_cast<size_t>(m), 0.0);
  if (st == 0 && m > 0) st = siftcb_getslack(env, s, slack.data(), 0, m - 1);
  const SolutionRecord *wr = work->solution;
  if (st == 0) {
    const bool own = wr != nullptr && wr->slack != nullptr && work->lpdata->rows == m;
    for (int32_t i = 0; i < m; ++i)
      r->slack[i] = own ? wr->slack[i] : fd->sense[i] == 'G' ? -slack[size_t(i)] : slack[size_t(i)];
  }
  if (st == 0 && n > 0) st = siftcb_getx(env, s, r->x, 0, n - 1);
  if (st == 0) {
    // The full problem's range columns: the work LP's range column of the
    // same row when the work LP has primal values, else the row's slack.
    const LpData *wd = work->lpdata;
    std::vector<int32_t> work_col(static_cast<size_t>(m), -1);
    if (wr != nullptr && wr->x != nullptr)
      for (int32_t k = wd->cols; k < wd->wcols; ++k) {
        const int32_t i = wd->matind[wd->matbeg[k]];
        if (i >= 0 && i < m) work_col[size_t(i)] = k;
      }
    for (int32_t k = fd->cols; k < fd->wcols; ++k) {
      const int32_t i = fd->matind[fd->matbeg[k]];
      if (i < 0 || i >= m) continue;
      const int32_t c = work_col[size_t(i)];
      r->x[k] = c >= 0 ? wr->x[c] : slack[size_t(i)];
    }
  }
  // Row duals: the work LP's, in the record's minimisation form.
  if (st == 0 && m > 0) st = ZLVgetpi(env, work, r->drow[0], 0, m - 1);
  if (st == 0)
    for (int32_t i = 0; i < m; ++i) r->drow[0][i] *= w;
  if (st == 0 && n > 0) st = siftcb_getdj(env, s, r->dcol, 0, n - 1);
  if (st == 0)
    for (int32_t j = 0; j < n; ++j) r->dcol[j] *= w;
  detmt_charge(env, 4 * uint64_t(n) + 4 * uint64_t(m));
  if (st != 0) return st;
  r->available = 1;
  st = simputil_store_basis(env, full, nullptr);
  if (st != 0) {
    r->available = 0;
    full->solstat = 0;
  }
  return st;
}

}  // namespace

int zlvsift_install_solution(ZLVENV *env, SiftState *s) {
  if (s->run_state == 4) return 0;
  ZLVLP *full = s->full_lp;
  full->solstat = 0;
  int wtype = 0, wmethod = 0;
  solninfo(env, s->work_lp, &wmethod, &wtype, nullptr, nullptr);
  const int wstat = ZLVgetstat(env, s->work_lp);
  int st = 0;
  if (wtype == 0) {
    load_free_solution_arrays(env, full);
    lu_free_any(env, full);
    full->solstat = wstat;
    return 0;
  }
  const bool barrier = wmethod == 4 || s->method == 4;
  if (barrier) {
    st = install_barrier_result(env, s);
    if (st != 0) return st;
  } else {
    // A basis result: the work LP's statuses, the outside positions, and a
    // row basic wherever its artificial is basic.
    std::vector<int> wc, wr;
    if (!work_base(env, s, wc, &wr)) {
      full->solstat = wstat;
      return 0;
    }
    std::vector<int> fc(static_cast<size_t>(s->n)), fr(static_cast<size_t>(s->m));
    for (int32_t j = 0; j < s->n; ++j) {
      const int32_t k = s->work_index[size_t(j)];
      fc[size_t(j)] = k >= 0 ? wc[size_t(k)] : s->col_position[size_t(j)];
    }
    for (int32_t i = 0; i < s->m; ++i) fr[size_t(i)] = wr[size_t(i)];
    for (int32_t k = 0; k < s->work_cols; ++k) {
      const int32_t j = s->full_index[size_t(k)];
      if (j < 0 && wc[size_t(k)] == 1) fr[size_t(-j - 1)] = 1;
    }
    // The full problem is the one being optimised: its basis is installed
    // directly, past the public refusal of changes to a running problem.
    st = oddutil_copybase(env, full, fc.data(), fr.data());
    if (st != 0) return st;
    const SavedParam itlim = save_int(env, ZLV_PARAM_ITLIM);
    if (s->run_state != 0) put_int(env, ZLV_PARAM_ITLIM, 0);
    const SavedParam sca = save_int(env, ZLV_PARAM_SCAIND);
    put_int(env, ZLV_PARAM_SCAIND, s->scaling);
    st = (s->method == 2 || s->method == 3) ? stubs_run_dual(env, full, nullptr)
                                            : stubs_run_primal(env, full, nullptr);
    restore(env, sca);
    restore(env, itlim);
    if (st != 0) return st;
  }
  const int fs = full->solstat;
  if (fs != 1 && fs != 2 && fs != 3 && fs != 11 && fs != 13 && fs != 25) {
    int status = wstat, pf = 0, df = 0;
    if (s->phase == 2) {
      pf = 1;
      if (s->run_state == 0) status = 1, df = 1;
      else if (s->run_state == 2) status = 2;
    } else if (s->phase == 1) {
      if (s->run_state != 3) status = 3;
    } else {
      if (s->run_state == 1) status = 3;
      else if (s->run_state == 2) status = 2;
    }
    // A stopped run whose work LP ended optimal has not shown its values
    // optimal for the full problem: it reports the limit that stopped it
    // (the sifting iteration limit, else the callback's stop) with the
    // values as they are. Values from the evaluation of the installed basis
    // keep the evaluation's own feasibility flags: a dual evaluation of a
    // basis that is not dual feasible leaves phase-1 values.
    const bool stopped = s->run_state == 3 && (status == 1 || status == 5);
    if (stopped) status = s->iterations >= simparam::long_or<ZLV_PARAM_SIFTITLIM>(env, INT64_MAX) ? 10 : 13;
    full->solstat = status;
    if (full->solution != nullptr && !(stopped && !barrier)) {
      full->solution->pfeas = pf;
      full->solution->dfeas = df;
    }
  }
  // The column that shows the outcome (an unbounded ray, an infeasible
  // row's leaving column), in the full problem's indices when the full
  // problem's own solve named none.
  const SolutionRecord *wsol = s->work_lp->solution;
  if (full->solution != nullptr && wsol != nullptr && wsol->minus_one >= 0 &&
      full->solution->minus_one < 0) {
    const LpData *wd = s->work_lp->lpdata;
    const int32_t k = wsol->minus_one;
    int32_t v = -1, row = -1;
    if (k < wd->cols) {
      const int32_t j = k < s->work_cols ? s->full_index[size_t(k)] : -1;
      if (j >= 0) v = j;
      else if (k < s->work_cols) row = -j - 1;
    } else if (k < wd->wcols) {
      row = wd->matcnt[k] > 0 ? wd->matind[wd->matbeg[k]] : -1;
    } else if (wd->slack_rows != nullptr && k < wd->icols_art && k - wd->wcols < wd->rowcap) {
      row = wd->slack_rows[k - wd->wcols];
    }
    if (row >= 0 && row < s->m)
      v = simputil_find_or_add_artificial(env, full, row, detmt_state_clock(env->det));
    if (v >= 0) full->solution->minus_one = v;
  }
  if (full->solution != nullptr) {
    full->solution->lscalar[3] = s->iterations;
    full->solution->lscalar[4] = s->phase1_iterations;
  }
  return 0;
}

// ---- Main loop ------------------------------------------------------------------------------------------

namespace {

// The row and column factors the full problem is held under (both empty
// while it is held unscaled).
void held_factors(const ZLVLP *lp, std::vector<double> &r, std::vector<double> &c) {
  r.clear();
  c.clear();
  if (!ouris_is_scaled(lp)) return;
  const LpData *d = lp->lpdata;
  r.assign(d->act_rowscale, d->act_rowscale + d->rows);
  c.assign(d->act_colscale, d->act_colscale + d->cols);
}

// The top of a pass: the barrier point is taken first (scaling makes a
// stored solution unavailable), the full problem is scaled in place with
// the scaling in force when the run started (its outcome is not a
// condition of the run) and read as held, and the barrier point is put
// in the same terms. A kept work LP built under other factors is freed,
// so that the pass builds it again.
int scale_full_problem(ZLVENV *env, SiftState *s) {
  ZLVLP *full = s->full_lp;
  s->barrier_x.clear();
  int st = cache_sync_lp(env, full);
  if (st != 0) return st;
  const int32_t n = full->lpdata->cols;
  if (simparam::int_or<ZLV_PARAM_ADVIND>(env, 1) != 0 && ouris_has_barrier_solution(full) && n > 0) {
    s->barrier_x.assign(static_cast<size_t>(n), 0.0);
    st = ZLVgetx(env, full, s->barrier_x.data(), 0, n - 1);
    if (st != 0) {
      s->barrier_x.clear();
      return st;
    }
  }
  load_scale(env, full, s->scaling);
  st = read_full(env, s);
  if (st != 0) return st;
  std::vector<double> r, c;
  held_factors(full, r, c);
  if (!c.empty())
    for (size_t j = 0; j < s->barrier_x.size(); ++j) s->barrier_x[j] *= c[j];
  if (s->work_lp != nullptr && (r != s->work_rowscale || c != s->work_colscale)) {
    // Perturbed bounds left by an earlier run are in the old factors' terms.
    siftpert_free(env, &s->perturbation);
    ZLVfreeprob(env, &s->work_lp);
    s->work_cols = 0;
    s->full_index.clear();
  }
  if (s->work_lp == nullptr) {
    s->work_rowscale = std::move(r);
    s->work_colscale = std::move(c);
  }
  return 0;
}

// One pass of the run up to the end of its phases: the parameters of the
// work-LP solves, the work LP built or reloaded, the initial column set,
// the first solve and the phase loop. Returns 0 or the error that ended it.
int run_pass(ZLVENV *env, SiftState *s, int32_t alg, int32_t M) {
  int st = 0;
  s->run_state = 3;
  st = scale_full_problem(env, s);
  if (st != 0) return st;
  // The work-LP solves run on data already scaled.
  put_int(env, ZLV_PARAM_SCAIND, -1);
  put_dbl(env, ZLV_PARAM_OBJLLIM, -1e75);
  put_dbl(env, ZLV_PARAM_OBJULIM, 1e75);
  put_int(env, ZLV_PARAM_PREDUAL, 0);
  put_int(env, kHidden1017, 0);
  put_int(env, ZLV_PARAM_REDUCE, 3);
  put_int(env, ZLV_PARAM_SOLUTIONTYPE, 2);
  put_int(env, kHidden1097, -1);
  if (simparam::int_or<ZLV_PARAM_PPRIIND>(env, 0) == 0) {
    const int32_t c = full_structure_class(s);
    if (c >= 1 && c <= 3) put_int(env, ZLV_PARAM_PPRIIND, 3);
  }
  if (simparam::int_or<ZLV_PARAM_SIFTDISPLAY>(env, 1) < 2) {
    put_int(env, ZLV_PARAM_SIMDISPLAY, 0);
    put_int(env, ZLV_PARAM_BARDISPLAY, 0);
    put_int(env, ZLV_PARAM_NETDISPLAY, 0);
  }
  siftpert_init(env, &s->perturbation, s);
  if (simparam::int_or<ZLV_PARAM_SIFTDISPLAY>(env, 1) != 0)
    oddutil_print_iteration_log_header(env);
  // Rows plus columns past the 32-bit range would wrap the map's size.
  if (int64_t(s->m) + s->n > INT32_MAX) return 1001;
  const int32_t cap = s->m + s->n;
  if (s->map_capacity < cap) {
    s->work_index.resize(static_cast<size_t>(cap), -1);
    s->col_position.resize(static_cast<size_t>(cap), 0);
    s->map_capacity = cap;
  }
  s->phase = 0;
  if (s->work_lp != nullptr) {
    st = zlvsift_reload_work_lp(env, s);
  } else {
    for (int32_t j = 0; j < s->n; ++j) {
      s->work_index[size_t(j)] = -1;
      s->col_position[size_t(j)] = s->lb[size_t(j)] > -kInf ? 0 : s->ub[size_t(j)] < kInf ? 2 : 3;
    }
    char name[256] = "sift";
    ZLVgetprobname(env, s->full_lp, name, sizeof name, nullptr);
    s->work_lp = ZLVcreateprob(env, &st, name);
    if (s->work_lp != nullptr) {
      s->work_lp->flip_added_columns = 1;
      // A node LP's work LP is a node LP too (the only other type the
      // driver hands the loop is the plain LP the new problem already is).
      if (s->full_lp->probtype == 4) s->work_lp->probtype = 4;
    }
    s->work_cols = 0;
    s->full_index.clear();
    if (st == 0 && s->m > 0)
      st = ZLVnewrows(env, s->work_lp, s->m, s->rhs.data(), s->sense.data(), s->rng.data(), nullptr);
    if (st == 0) {
      std::vector<int32_t> arts(static_cast<size_t>(s->m));
      for (int32_t i = 0; i < s->m; ++i) arts[size_t(i)] = -(i + 1);
      st = zlvsift_add_columns(env, s, arts.data(), s->m);
    }
    if (st == 0) st = ZLVchgobjsen(env, s->work_lp, s->objsen);
    if (st == 0) st = zlvsift_rebuild_rhs(env, s);
  }
  if (st == 0) st = zlvsift_init_work_lp(env, s);
  if (st == 0 && s->run_state != 4) {
    put_int(env, ZLV_PARAM_ADVIND, 1);
    const SavedParam simd = save_int(env, ZLV_PARAM_SIMDISPLAY);
    put_int(env, ZLV_PARAM_SIMDISPLAY, 0);
    st = zlvsift_solve_work_lp(env, s);
    restore(env, simd);
    if (st == 0 && s->run_state != 3) {
      if (!work_has_solution(env, s)) {
        const int32_t lm = simparam::int_or<ZLV_PARAM_LPMETHOD>(env, 0);
        zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, s->method);
        st = stubs_lpopt(env, s->full_lp, nullptr);
        zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, lm);
        s->run_state = 4;
      } else if (s->run_state == 0) {
        st = zlvsift_leave_phase1(env, s);
      } else if (s->run_state == 1) {
        st = zlvsift_enter_phase1(env, s);
      }
    }
    int rounds = 0;
    while (st == 0 && s->run_state != 2 && s->run_state != 3 && s->run_state != 4) {
      if (s->phase == 1) {
        bool go2 = false;
        while (st == 0 && s->run_state != 3 && s->run_state != 4) {
          const int32_t before = s->work_cols;
          st = zlvsift_iterate(env, s);
          if (st != 0 || s->run_state == 3) break;
          if (s->run_state == 1) {
            if (!work_has_solution(env, s)) break;
            st = zlvsift_enter_phase1(env, s);
            if (st != 0 || s->run_state == 1) break;
            continue;
          }
          if (rounds > 3 && s->work_cols == before) break;
          double obj = 0;
          st = ZLVgetobjval(env, s->work_lp, &obj);
          if (st != 0) break;
          const double eprhs = simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6);
          if (obj > eprhs) {
            // A point still outside the full problem's bounds stops the run.
            std::vector<double> x(static_cast<size_t>(s->work_cols));
            st = ZLVgetx(env, s->work_lp, x.data(), 0, s->work_cols - 1);
            if (st != 0) break;
            bool bad = false;
            for (int32_t k = 0; k < s->work_cols && !bad; ++k) {
              const int32_t j = s->full_index[size_t(k)];
              const double v = x[size_t(k)];
              if (j < 0) bad = std::fabs(v) > eprhs;
              else bad = v < s->lb[size_t(j)] - eprhs || v > s->ub[size_t(j)] + eprhs;
            }
            if (bad) break;
          }
          st = zlvsift_leave_phase1(env, s);
          go2 = st == 0;
          break;
        }
        if (!go2) break;
      }
      if (s->phase != 2) break;
      if (rounds < 2) s->method = M;
      while (st == 0 && s->phase == 2) {
        st = zlvsift_iterate(env, s);
        if (st != 0) break;
        if (s->run_state == 0) {
          if (!siftpert_is_active(&s->perturbation)) break;
          st = siftpert_remove(env, &s->perturbation);
          if (st != 0) break;
          const int32_t keep = s->method;
          if (s->method != 4 && alg == 0) s->method = 2;
          st = zlvsift_solve_work_lp(env, s);
          s->method = keep;
          if (st != 0) break;
        }
        if (s->run_state == 2 || s->run_state == 3) break;
        if (s->run_state == 1) {
          st = zlvsift_enter_phase1(env, s);
          s->method = 1;
          ++rounds;
          break;
        }
      }
      if (st != 0 || s->phase == 2) break;
    }
  }
  return st;
}

}  // namespace

int zlvsift_run(ZLVENV *env, SiftState *s) {
  const int ints[] = {ZLV_PARAM_ADVIND,     ZLV_PARAM_PREIND,     ZLV_PARAM_PREDUAL,
                      ZLV_PARAM_REDUCE,     ZLV_PARAM_ITLIM,      ZLV_PARAM_SIMDISPLAY,
                      ZLV_PARAM_BARDISPLAY, ZLV_PARAM_NETDISPLAY, ZLV_PARAM_SOLUTIONTYPE,
                      ZLV_PARAM_PPRIIND,    ZLV_PARAM_SCAIND,     kHidden1017,
                      kHiddenDisplay,       kHidden1097};
  // Saved in fixed storage, so that saving needs no allocation.
  constexpr size_t kInts = sizeof ints / sizeof ints[0];
  SavedParam saved[kInts + 1];
  for (size_t k = 0; k < kInts; ++k) saved[k] = save_int(env, ints[k]);
  saved[kInts] = save_dbl(env, ZLV_PARAM_EPOPT);
  const SavedParam objl = save_dbl(env, ZLV_PARAM_OBJLLIM);
  const SavedParam obju = save_dbl(env, ZLV_PARAM_OBJULIM);
  s->scaling = simparam::int_or<ZLV_PARAM_SCAIND>(env, 0);
  const int32_t alg = simparam::int_or<ZLV_PARAM_SIFTALG>(env, 0);
  const int32_t M = (alg == 0 || alg == 5) ? 4 : alg;
  int st = 0;
  for (;;) {
    // An allocation that fails anywhere in the pass ends the phases like
    // any other error, so that the parameters are put back below.
    try {
      st = run_pass(env, s, alg, M);
    } catch (const std::bad_alloc &) {
      st = 1001;
    }
    restore(env, objl);
    restore(env, obju);
    if (st == 0) {
      try {
        st = zlvsift_install_solution(env, s);
      } catch (const std::bad_alloc &) {
        st = 1001;
      }
    }
    // A failed install leaves no part of a result on the full problem.
    if (st != 0) {
      load_free_solution_arrays(env, s->full_lp);
      load_link_factor_free(env, s->full_lp);
      if (s->work_lp != nullptr) ZLVfreeprob(env, &s->work_lp);
      s->work_cols = 0;
      s->map_capacity = 0;
      s->work_index.clear();
      s->col_position.clear();
      s->full_index.clear();
      s->full_lp->solstat = 0;
    }
    // A bounded objective column gets its bounds back and the run makes a
    // second pass from the work LP as it stands.
    if (s->bounded_col >= 0) {
      const int r = zlvsift_restore_bounded_column(env, s);
      if (st == 0) st = r;
      if (st == 0) continue;
    }
    break;
  }
  s->bounded_col = -1;
  s->row_begin.clear();
  s->row_end.clear();
  s->row_cols.clear();
  for (const SavedParam &p : saved) restore(env, p);
  return st;
}

// ---- Driver -------------------------------------------------------------------------------------------------

namespace {

int qp_by_alg(ZLVENV *env, ZLVLP *lp) {
  switch (simparam::int_or<ZLV_PARAM_SIFTALG>(env, 0)) {
    case 1: return stubs_run_primal(env, lp, nullptr);
    case 2: return stubs_run_dual(env, lp, nullptr);
    case 3: return stubs_run_network(env, lp, nullptr, 'p');
    case 0:
      if (lp->probtype == 9) return stubs_run_dual(env, lp, nullptr);
      return stubs_run_barrier(env, lp, nullptr, 0);
    default: return stubs_run_barrier(env, lp, nullptr, 0);
  }
}

// The solution-quality measures 1 (largest primal infeasibility) and 5
// (largest dual infeasibility) of the problem's solution.
int largest_infeasibilities(ZLVENV *env, ZLVLP *lp, double *pinf, double *dinf) {
  int st = zlvsift_quality_link->quality_getdblquality(env, lp, pinf, 1, nullptr);
  if (st == 0) st = zlvsift_quality_link->quality_getdblquality(env, lp, dinf, 5, nullptr);
  return st;
}

// The five counters a run hands on: sifting iterations, phase-1 sifting
// iterations and the work-LP solves' three totals.
struct SiftCounters {
  int64_t v[5] = {0, 0, 0, 0, 0};
  void take(const SiftState *s) {
    v[0] = s->iterations;
    v[1] = s->phase1_iterations;
    v[2] = s->work_itcnt;
    v[3] = s->work_itcnt_other;
    v[4] = s->work_phase1cnt;
  }
  void give(SiftState *s) const {
    s->iterations = v[0];
    s->phase1_iterations = v[1];
    s->work_itcnt = v[2];
    s->work_itcnt_other = v[3];
    s->work_phase1cnt = v[4];
  }
  void record(ZLVLP *lp) const {
    if (lp->solution == nullptr) return;
    lp->solution->lscalar[3] = v[0];
    lp->solution->lscalar[4] = v[1];
  }
};

bool has_basis_or_statuses(const ZLVLP *lp) {
  return ouris_has_basis(lp) != 0 || ouris_has_basis_arrays(lp) != 0;
}

// Outcome of the run on the presolved problem.
struct PresolvedRun {
  bool ended = false;  // the call ends with it (a stopped run finished)
  SiftCounters counters;
};

// Presolve (unless a kept presolved form is reused), sift the presolved
// problem, postsolve its result onto the problem and map its status. A
// stopped run is finished by the primal simplex on the problem itself.
int presolved_run(ZLVENV *env, ZLVLP *lp, bool compress, int32_t *kind, PresolvedRun *out, TimerRecord *timer) {
  load_prepare_for_change(env, lp);
  int st = 0;
  if (lp->presolve == nullptr) {
    st = presolve_lp(env, lp, 2100000000);
    if (st == 1001) {
      message_printf(env, env_warning_channel(env), "Insufficient memory for presolve.\n");
      preutil_free_presolve(env, lp);
      return 0;
    }
    if (st != 0) return st;
  }
  if (lp->presolve == nullptr) return 0;
  ZLVLP *red = lp->presolve->presolved;
  const bool dual_form = lp->presolve->dual_mode == 1;
  bool ran = false;
  int32_t run_state = 3;
  // The presolved problem's status, read before its form may be freed.
  int32_t status = 0;
  if (red == nullptr) {
    // Presolve removed everything: postsolve alone gives the basis.
    if (unpreslv_postsolve(env, lp, UNPRESLV_BASIC) == 0) {
      *kind = 2;
      put_int(env, ZLV_PARAM_ADVIND, 1);
    } else {
      preutil_free_presolve(env, lp);
    }
  } else {
    LpCompression comp;
    lpcomp_init(&comp);
    if (compress) lpcomp_compress(env, lp, &comp);
    int cst = 0;
    SiftState *ps = zlvsift_new_state(env, red, *kind, &cst);
    if (ps != nullptr && cst == 0) {
      st = zlvsift_run(env, ps);
      run_state = ps->run_state;
      out->counters.take(ps);
      ran = true;
    }
    zlvsift_free_state(env, &ps);
    if (compress) {
      const int d = lpcomp_decompress(env, lp, &comp);
      if (st != 0) return st;
      if (d != 0) return d;
      // The presolve state reads the original bounds where they now live.
      lp->presolve->orig_lb = lp->lpdata->lb;
      lp->presolve->orig_ub = lp->lpdata->ub;
    }
    if (st != 0) return st;
    status = red->solstat;
    const SolutionRecord *rsol = red->solution;
    if (rsol != nullptr && rsol->available != 0) {
      const bool basic = ouris_has_basis(red) != 0;
      const int32_t pfeas = rsol->pfeas, dfeas = rsol->dfeas;
      freezer_invalidate(env, lp, basic ? 38 : 41);
      st = load_set_solution(env, lp, rsol->method);
      if (st != 0) return st;
      if (unpreslv_postsolve(env, lp, basic ? UNPRESLV_BASIC : UNPRESLV_SOLUTION) == 0) {
        *kind = basic ? 2 : 1;
        if (basic) put_int(env, ZLV_PARAM_ADVIND, 1);
      } else {
        preutil_free_presolve(env, lp);
      }
      if (lp->solution != nullptr) {
        lp->solution->pfeas = pfeas;
        lp->solution->dfeas = dfeas;
      }
    } else {
      preutil_free_presolve(env, lp);
      load_free_solution_arrays(env, lp);
      lu_free_any(env, lp);
    }
  }
  // A presolved dual swaps the verdicts.
  if (dual_form) {
    if (status == 2) status = 3;
    else if (status == 3) status = 2;
    if (lp->solution != nullptr) std::swap(lp->solution->pfeas, lp->solution->dfeas);
  }
  lp->solstat = status;
  out->counters.record(lp);
  if (lp->presolve != nullptr && !ouris_keep_presolve(lp)) preutil_free_presolve(env, lp);
  if (!ran || run_state != 3) return 0;
  // A stopped run: the primal simplex finishes from the postsolved basis.
  out->ended = true;
  if (*kind == 2) {
    double markowitz = simparam::dbl_or<ZLV_PARAM_EPMRK>(env, 0.01);
    if (simparam::int_or<ZLV_PARAM_NUMERICALEMPHASIS>(env, 0) != 0 && markowitz == 0.01) markowitz = 0.9;
    int32_t unscaled_ok = 1;
    st = primopt_run(env, lp, 0, 0, 0, timer, simparam::int_or<ZLV_PARAM_PPRIIND>(env, 0), &markowitz, nullptr,
                     &unscaled_ok, 0);
    // The call reports why the sifting stopped.
    out->counters.record(lp);
    lp->solstat = status;
    return st;
  }
  if (lp->solution != nullptr) lp->solution->available = 1;
  return 0;
}

int optimize_lp(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  const int32_t adv = simparam::int_or<ZLV_PARAM_ADVIND>(env, 1);
  const int32_t preind = simparam::int_or<ZLV_PARAM_PREIND>(env, 1);
  // The problem's large arrays held compressed while the presolved problem
  // is sifted (never for the search's node relaxations).
  const int32_t h1066 = simparam::int_or<kHidden1066>(env, 0);
  const bool node = lp->probtype == ZLV_PROB_NODELP || lp->probtype == ZLV_PROB_NODEQP ||
                    lp->probtype == ZLV_PROB_NODEQCP;
  const bool compress =
      !node && (h1066 == 1 || (h1066 == 0 && simparam::int_or<ZLV_PARAM_MEMORYEMPHASIS>(env, 0) != 0));
  // A factor is reused only under the advanced start; a kept presolved
  // form only when it was made under the current presolve settings.
  if (adv == 0) {
    if (lp->factor != nullptr) lu_free_any(env, lp);
  } else if (lp->presolve != nullptr) {
    const int32_t key = ouris_has_basis_record(lp) ? 2100000000 : 1;
    if (!ouris_presolve_matches_params(env, lp, key) || preind == 0) preutil_free_presolve(env, lp);
  }
  bool presolve = false;
  if (lp->presolve == nullptr) {
    presolve = preind != 0 && (adv == 0 || !has_basis_or_statuses(lp));
  } else {
    presolve = true;
    const ZLVLP *red = lp->presolve->presolved;
    if (adv != 0 && red != nullptr && !has_basis_or_statuses(red) && has_basis_or_statuses(lp)) {
      preutil_free_presolve(env, lp);
      presolve = false;
    }
  }
  // Start kind: a basis (2), a basis record alone (1, start values), else
  // a cold start. Asked without the API layer: a problem without a basis
  // is no error to report.
  int32_t kind = 0;
  if (adv == 0) {
    zlvsift_discard_state(env, lp);
  } else {
    kind = query_getbase(env, lp, nullptr, nullptr) == 0 ? 2 : ouris_has_basis_record(lp) ? 1 : 0;
  }
  PresolvedRun pre;
  int st = 0;
  if (presolve) {
    st = presolved_run(env, lp, compress, &kind, &pre, timer);
    if (st != 0 || pre.ended) return st;
  }
  SiftState *s = lp->sifting;
  lp->sifting = nullptr;
  if (s == nullptr) {
    s = zlvsift_new_state(env, lp, kind, &st);
    if (s == nullptr) return 1001;
    if (st != 0) {
      zlvsift_free_state(env, &s);
      return st;
    }
  }
  s->start_kind = kind;
  pre.counters.give(s);
  st = zlvsift_run(env, s);
  if (st == 0) {
    SiftCounters c;
    c.take(s);
    c.record(lp);
  }
  // An optimum that is not clean on the model as given is solved once more
  // without scaling, from a fresh state; that state is not kept.
  if (st == 0 && lp->solution != nullptr && lp->solstat == 1 && simparam::int_or<ZLV_PARAM_SCAIND>(env, 0) != -1) {
    double pinf = 0.0, dinf = 0.0;
    st = largest_infeasibilities(env, lp, &pinf, &dinf);
    if (st == 0 && (dinf > simparam::dbl_or<ZLV_PARAM_EPOPT>(env, 1e-6) || pinf > simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6))) {
      zlvsift_free_state(env, &s);
      s = zlvsift_new_state(env, lp, kind, &st);
      if (s == nullptr) return 1001;
      if (st == 0) {
        s->start_kind = kind;
        s->iterations = lp->solution->lscalar[3];
        s->phase1_iterations = lp->solution->lscalar[4];
        s->work_itcnt = s->work_itcnt_other = s->work_phase1cnt = 0;
        const SavedParam sca = save_int(env, ZLV_PARAM_SCAIND);
        put_int(env, ZLV_PARAM_SCAIND, -1);
        st = zlvsift_run(env, s);
        restore(env, sca);
        if (st == 0 && lp->solution != nullptr) {
          lp->solution->lscalar[3] = s->iterations;
          lp->solution->lscalar[4] = s->phase1_iterations;
        }
      }
      zlvsift_free_state(env, &s);
      return st;
    }
  }
  lp->sifting = s;
  return st;
}

// Errors settle the problem's status through the presolve verdicts; what
// they do not settle leaves the problem without a solution.
int settle_error(ZLVENV *env, ZLVLP *lp, int st) {
  if (st == 0) return 0;
  st = preutil_presolve_outcome(env, lp, st);
  if (st == 0) return 0;
  load_free_solution_arrays(env, lp);
  lu_free_any(env, lp);
  lp->solstat = 0;
  return preutil_presolve_outcome(env, lp, st);
}

}  // namespace

int zlvsift_optimize(ZLVENV *env, ZLVLP *lp, TimerRecord *caller) {
  const SavedParam siftsim = save_int(env, ZLV_PARAM_SIFTSIM);
  zlvparams_set_int(env, ZLV_PARAM_SIFTSIM, 0);
  LimitFrame frame{};
  callback_limits_push(env, &frame, simparam::dbl_or<ZLV_PARAM_TILIM>(env, 1e75),
                       simparam::dbl_or<ZLV_PARAM_DETTILIM>(env, 1e75));
  int st = api_check_env_single_lp(env, lp);
  if (st == 1804) st = 0;
  // Every refusal comes before the problem is touched, so that a refused
  // call leaves the problem's solution as it was.
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st == 0 && ouris_is_mip(lp)) st = 1017;
  if (st == 0 && ouris_is_qcp(lp)) st = 1031;
  if (st != 0) {
    callback_limits_pop(env);
    if (siftsim.valid) zlvparams_set_int(env, ZLV_PARAM_SIFTSIM, int32_t(siftsim.i));
    return st;
  }
  uint64_t rng = 0;
  util_rand_get_seed(env, &rng);
  util_rand_reset(env);
  // The driver's timer counts from the caller's start when there is one.
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  if (caller != nullptr && zeit_timer_is_valid(caller)) zeit_elapsed_since(env, &timer, caller);
  const SavedParam disp = save_int(env, kHiddenDisplay);
  if (simparam::int_or<ZLV_PARAM_SIFTDISPLAY>(env, 1) == 0) put_int(env, kHiddenDisplay, 0);
  try {
    if (ouris_is_qp(lp)) {
      st = qp_by_alg(env, lp);
    } else {
      const SavedParam adv = save_int(env, ZLV_PARAM_ADVIND);
      st = optimize_lp(env, lp, &timer);
      restore(env, adv);
      if (lp->presolve != nullptr && !ouris_keep_presolve(lp)) preutil_free_presolve(env, lp);
    }
    // A QP runner's error takes the same way out as the LP path's.
    st = settle_error(env, lp, st);
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  restore(env, disp);
  util_rand_set_seed(env, rng);
  callback_limits_pop(env);
  if (siftsim.valid) zlvparams_set_int(env, ZLV_PARAM_SIFTSIM, int32_t(siftsim.i));
  return st;
}

// ---- Hand-off from the simplex drivers ----------------------------------------------------------

int zlvsift_handoff(ZLVENV *env, ZLVLP *lp, bool dual, int64_t counters[3], int64_t sift_counters[2],
                    bool *ran) {
  *ran = false;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr) return 0;
  if (simparam::int_or<ZLV_PARAM_SIFTSIM>(env, 1) == 0) return 0;
  if (simparam::int_or<ZLV_PARAM_ADVIND>(env, 1) != 0 &&
      (ouris_has_basis(lp) || ouris_has_basis_arrays(lp) || ouris_has_basis_values(lp)))
    return 0;
  LegacyCallbackFunc cb = nullptr;
  void *cbh = nullptr;
  callback_getlpcallbackfunc(env, &cb, &cbh);
  if (cb != nullptr) return 0;
  // The limit the objective of the method runs towards.
  const LpData *d = lp->lpdata;
  const bool minimise = ZLVgetobjsen(env, lp) != -1;
  const int lim_id = (dual == minimise) ? ZLV_PARAM_OBJULIM : ZLV_PARAM_OBJLLIM;
  if (std::fabs(dp(env, lim_id, 1e75)) != 1e75) return 0;
  if ((int64_t(d->cols) + 1) / (int64_t(d->rows) + 1) <= 60) return 0;
  int32_t alg = 1;
  if (dual) {
    bool dense = false;
    for (int32_t j = 0; j < d->cols && !dense; ++j) dense = d->matcnt[j] > 2;
    if (!dense) return 0;
    if (d->structure_class < 0) load_structure_class(lp);
    alg = (d->structure_class >= 1 && d->structure_class <= 3) ? 1 : 2;
  }
  const int32_t simdisplay = simparam::int_or<ZLV_PARAM_SIMDISPLAY>(env, 1);
  const int32_t siftdisplay = simparam::int_or<ZLV_PARAM_SIFTDISPLAY>(env, 1);
  const int32_t siftalg = simparam::int_or<ZLV_PARAM_SIFTALG>(env, 0);
  zlvparams_set_int(env, ZLV_PARAM_SIFTDISPLAY, simdisplay);
  zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
  zlvparams_set_int(env, ZLV_PARAM_SIFTALG, alg);
  const int st = zlvsift_optimize(env, lp, nullptr);
  zlvparams_set_int(env, ZLV_PARAM_SIFTDISPLAY, siftdisplay);
  zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, simdisplay);
  zlvparams_set_int(env, ZLV_PARAM_SIFTALG, siftalg);
  if (lp->solution != nullptr) {
    for (int k = 0; k < 3; ++k) counters[k] += lp->solution->lscalar[k];
    sift_counters[0] += lp->solution->lscalar[QUERY_CNT_SIFT];
    sift_counters[1] += lp->solution->lscalar[QUERY_CNT_SIFT_PHASE1];
  }
  *ran = true;
  return st;
}
