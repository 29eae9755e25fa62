// Construction of a sub-MIP under fixings: fixed columns substituted out,
// redundant rows dropped, the rest carried into a new problem of a child
// environment.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipqprod.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Arrays carved from one block whose size is an overflow-checked sum;
// every array starts on a 16-byte boundary.
class Block {
 public:
  // The allocator of env frees the block in the destructor, so env has to outlive this object.
  // Callers run want for each array, then allocate, then take.
  explicit Block(ZLVENV *env) : env_(env) {}
  ~Block() { zlvsys_free(env_->allocator, &base_); }
  // One object owns base_; a copy would free the same memory a second time.
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  template <class T>
  void want(int64_t n) {
    // A count of zero or less still reserves one element, so an array for zero rows or no nonzeros
    // gets a usable address.
    zlvsys_size_sum(&total_, 1, sizeof(T), n > 0 ? n : 1);
  }
  bool allocate() {
    // A total of UINT64_MAX stands for a sum that overflowed, and it is refused before any memory
    // is requested.
    if (total_ == UINT64_MAX) return false;
    base_ = static_cast<char *>(zlvsys_malloc(env_->allocator, size_t(total_ > 0 ? total_ : 16)));
    return base_ != nullptr;
  }
  // Hands out the next array by repeating the size arithmetic of want. The calls must therefore
  // come after a successful allocate and follow the want calls in the same order, with the same
  // types and counts; otherwise arrays overlap or run past the end.
  template <class T>
  T *take(int64_t n) {
    uint64_t bytes = 0;
    zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1);
    T *p = reinterpret_cast<T *>(base_ + at_);
    at_ += bytes;
    return p;
  }

 private:
  ZLVENV *env_;
  char *base_ = nullptr;
  uint64_t total_ = 0;
  uint64_t at_ = 0;
};

// Widest domain that still counts as fixed: a column in [3, 3 + 1e-11] is substituted at 3, while
// one in [0, 1e-5] stays a column.
constexpr double kFixed = 1e-10;

bool active_at_one(const IndicatorSet *is, int32_t k) { return is->state[k] > 0; }

}  // namespace

// Classifies columns, bounds row activities to drop rows, then loads what is left into a problem
// of child and adds quadratic parts, sets and indicators. Status 0 with *sub null is a normal
// result, reached when no column is free or when just continuous ones are and nothing else asks
// for a build. The infeasible flag is separate from the status and can be set even when a
// sub-problem is returned. colmap is written only once a sub-problem has been created, and must
// then hold one entry per LP column.
int mipheur7_build_submip(ZLVENV *env, ZLVENV *child, ZLVLP *source, ZLVLP *lp, ZLVLP **sub, const SosData *sos,
                          double sos_tol, const IndicatorSet *ind, const char *ctype, const double *obj,
                          const double *lb, const double *ub, const char *senses, const int32_t *list,
                          int32_t listlen, int keep_extra, int build_continuous, int check_empty, int32_t *colmap,
                          int32_t *nfree, int32_t *revmap, int *infeasible) {
  *sub = nullptr;
  int infeas = 0;
  int32_t free_count = 0;
  // Every exit goes through here so that the two optional outputs are set on errors too; before
  // the columns are counted, nfree comes out as 0. The local error codes are 1001 for failed
  // memory, 1003 for an index or length out of range and 1004 for a missing problem.
  auto finish = [&](int status) {
    if (nfree != nullptr) *nfree = free_count;
    if (infeasible != nullptr) *infeasible = infeas;
    return status;
  };
  // The columns and rows come from lp when it is given. source then supplies just its row count,
  // which separates the model's rows from extra ones appended in lp.
  ZLVLP *p = lp != nullptr ? lp : source;
  if (p == nullptr || p->lpdata == nullptr || source == nullptr || source->lpdata == nullptr) return finish(1004);
  if (load_has_scale_factors(p)) {
    // The matrix is combined below with bounds and objective values passed by the caller, so scale
    // factors must be gone before any coefficient is read. This changes p itself.
    const int s = load_unscale(env, p);
    if (s != 0) return finish(s);
  }
  const LpData *d = p->lpdata;
  const int32_t n = d->cols, m = d->rows, model_rows = source->lpdata->rows;
  const char *sense = senses != nullptr ? senses : d->sense;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  // Quadratic rows are judged at the tolerance of the environment that
  // solves the sub-problem.
  const double qtol = zlvparams_dbl_or(child, ZLV_PARAM_EPRHS, 1e-6);
  if (list != nullptr && (listlen < 0 || listlen > n)) return finish(1003);
  for (int32_t t = 0; list != nullptr && t < listlen; ++t)
    if (list[t] < 0 || list[t] >= n) return finish(1003);
  uint64_t work = uint64_t(n) + uint64_t(m);

  Block scratch(env);
  scratch.want<int8_t>(n);    // 0 not listed, 1 listed at a fixed value, 2 free
  scratch.want<int32_t>(n);   // listed columns
  scratch.want<double>(m);    // row minimum activity
  scratch.want<double>(m);    // row maximum activity
  scratch.want<int32_t>(m);   // free columns per row
  scratch.want<int32_t>(m);   // new row index, -1 untouched, -2 dropped
  scratch.want<int32_t>(m);   // touched rows
  if (!scratch.allocate()) return finish(1001);
  int8_t *mark = scratch.take<int8_t>(n);
  int32_t *listed = scratch.take<int32_t>(n);
  double *rmin = scratch.take<double>(m);
  double *rmax = scratch.take<double>(m);
  int32_t *rfree = scratch.take<int32_t>(m);
  int32_t *newrow = scratch.take<int32_t>(m);
  int32_t *touched = scratch.take<int32_t>(m);
  std::memset(mark, 0, size_t(n));
  int32_t nlisted = 0;
  bool sos_active = false;

  // Candidate columns: members of sets that may be nonzero first.
  const bool have_sets = sos != nullptr && sos->count > 0;
  for (int32_t s = 0; have_sets && s < sos->count; ++s) {
    const int64_t b = sos->begins[s], e = sos->begins[s + 1];
    work += uint64_t(e - b);
    auto member_ok = [&](int64_t t) { return sos->members[t] >= 0 && sos->members[t] < n; };
    // In a type 1 set each member whose upper bound exceeds sos_tol is open and is kept as a
    // column, even if its bounds coincide. Upper bounds 0, 1, 0, 4 give two open members, so the
    // set still has a choice to make.
    if (sos->types[s] == '1') {
      int32_t open = 0;
      for (int64_t t = b; t < e; ++t) {
        if (!member_ok(t) || !(ub[sos->members[t]] > sos_tol)) continue;
        ++open;
        const int32_t j = sos->members[t];
        if (mark[j] == 0) listed[nlisted++] = j;
        mark[j] = 2;
      }
      if (open > 1) sos_active = true;
    } else if (sos->types[s] == '2') {
      int64_t first = -1, last = -1;
      int32_t open = 0;
      for (int64_t t = b; t < e; ++t) {
        if (!member_ok(t) || !(ub[sos->members[t]] > sos_tol)) continue;
        if (first < 0) first = t;
        last = t;
        ++open;
      }
      // Type 2 allows two neighbouring nonzeros, so open members at positions 2 and 3 leave
      // nothing to enforce, but 2 and 5 do. In that case the closed members are kept as well:
      // without 3 and 4, members 2 and 5 would become neighbours in the new set.
      if (open > 1 && last - first > 1) {
        sos_active = true;
        for (int64_t t = b; t < e; ++t) {
          if (!member_ok(t)) continue;
          const int32_t j = sos->members[t];
          if (mark[j] == 0) listed[nlisted++] = j;
          mark[j] = 2;
        }
      }
    }
  }
  const int32_t cand = list != nullptr ? listlen : n;
  bool integer_free = false;
  for (int32_t t = 0; t < cand; ++t) {
    const int32_t j = list != nullptr ? list[t] : t;
    const double w = ub[j] - lb[j];
    if (w < -1e-6) infeas = 1;
    // A column fixed at zero keeps mark 0, since it adds nothing to a row or the linear objective.
    // Bounds [3, 3] give mark 1 and [0, 1] give mark 2. The test on mark also stops a column
    // repeated in list, or already taken by a set, from being listed twice, which keeps nlisted
    // within n.
    if (mark[j] == 0 && (lb[j] != 0.0 || w > kFixed)) {
      listed[nlisted++] = j;
      mark[j] = w > kFixed ? 2 : 1;
    }
  }
  work += uint64_t(cand);
  for (int32_t t = 0; t < nlisted; ++t) {
    if (mark[listed[t]] != 2) continue;
    ++free_count;
    if (ctype != nullptr && ctype[listed[t]] != 'C') integer_free = true;
  }
  const bool have_ind = ind != nullptr && ind->count > 0;
  // Without a free column nothing is built, but the rows are still checked
  // at the fixed values so that the flag tells whether the fixing is
  // feasible.
  if (free_count > 0 && !build_continuous && !integer_free && !sos_active && !have_ind) {
    // This exit comes before the row checks, so the flag reports only crossed column bounds here,
    // while nfree still gives the number of free columns.
    detmt_charge(env, work);
    return finish(0);
  }
  // The set pass lists columns in member order. Sorting makes the sub-problem's columns follow the
  // LP's order.
  std::sort(listed, listed + nlisted);

  // Row activity bounds over the listed columns.
  for (int32_t i = 0; i < m; ++i) {
    rmin[i] = rmax[i] = 0.0;
    rfree[i] = 0;
    newrow[i] = -1;
  }
  int32_t ntouched = 0;
  for (int32_t t = 0; t < nlisted; ++t) {
    const int32_t j = listed[t];
    for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
      const int32_t i = d->matind[q];
      const double a = d->matval[q];
      // The sign of the coefficient decides which bound gives the minimum. For 2x - 3y with x in
      // [0, 4] and y in [1, 2], the minimum is 0 - 6 = -6 and the maximum is 8 - 3 = 5.
      rmin[i] += a > 0 ? a * lb[j] : a * ub[j];
      rmax[i] += a > 0 ? a * ub[j] : a * lb[j];
      if (mark[j] == 2) ++rfree[i];
      if (newrow[i] == -1) {
        // Moving from -1 to -2 records the row in touched just once. It also makes dropping the
        // default: a row is carried over only if the selection below gives it an index.
        newrow[i] = -2;
        touched[ntouched++] = i;
      }
    }
    work += uint64_t(d->matcnt[j]) + 1;
  }
  // Indices are handed out in this order, so kept rows stay in the LP's row order.
  std::sort(touched, touched + ntouched);
  // A ranged row's activity lies in [rhs + min(r, 0), rhs + max(r, 0)].
  // Its checks and its keep test use that interval: judged by its
  // right-hand side alone, a row held inside its range would count as
  // violated and the fixings as infeasible.
  auto range_of = [&](int32_t i, double *lo, double *hi) {
    const double r = d->rngval != nullptr ? d->rngval[i] : 0.0;
    *lo = d->rhs[i] + std::min(r, 0.0);
    *hi = d->rhs[i] + std::max(r, 0.0);
  };
  // Rows still at -1 contain no listed column and have activity 0. A right-hand side of 5 is then
  // fine for 'L' but violated for 'G' and 'E', and a ranged row needs 0 inside its interval.
  if (check_empty) {
    for (int32_t i = 0; i < m; ++i) {
      if (newrow[i] != -1) continue;
      bool bad;
      if (sense[i] == 'R') {
        double lo = 0, hi = 0;
        range_of(i, &lo, &hi);
        bad = lo > tol || hi < -tol;
      } else {
        bad = (d->rhs[i] > tol && sense[i] != 'L') || (d->rhs[i] < -tol && sense[i] != 'G');
      }
      if (bad) {
        infeas = 1;
        break;
      }
    }
  }
  // Row selection: kept rows take consecutive indices.
  int32_t nkept = 0;
  for (int32_t t = 0; t < ntouched; ++t) {
    const int32_t i = touched[t];
    const double b = d->rhs[i];
    const char s = sense[i];
    double lo = b, hi = b;
    if (s == 'R') range_of(i, &lo, &hi);
    // The activity is constant here, so the row is either met or proves the fixings infeasible. In
    // both cases it is dropped.
    if (rfree[i] == 0 || rmax[i] - rmin[i] < 1e-10) {
      bool ok;
      if (s == 'G') {
        ok = rmax[i] >= b - tol;
      } else {
        ok = rmin[i] <= hi + tol && (s == 'L' || rmax[i] >= lo - tol);
      }
      if (!ok) infeas = 1;
      continue;
    }
    // Placed after the constant check, so an extra row can still reveal infeasibility even when
    // extra rows are not carried over.
    if (i >= model_rows && !keep_extra) continue;
    bool keep;
    // A row is kept if some point within the bounds could violate it. With x and y in [0, 2], x +
    // y <= 5 is dropped because the maximum is 4, while x + y <= 3 stays. A row that no point can
    // satisfy is kept too and does not set the flag here.
    if (s == 'L') {
      keep = rmax[i] > b + tol;
    } else if (s == 'G') {
      keep = rmin[i] < b - tol;
    } else {
      keep = !(lo - tol <= rmin[i] && rmax[i] <= hi + tol);
    }
    if (keep) newrow[i] = nkept++;
  }
  work += uint64_t(ntouched);
  if (free_count == 0) {
    // Quadratic rows at the fixed values too.
    if (ouris_has_qconstraints(p) && !mipqprod_qconstrs_hold(env, p, mark, lb, qtol)) infeas = 1;
    detmt_charge(env, work);
    return finish(0);
  }

  // The sub-problem's arrays.
  int64_t nz = 0;
  for (int32_t t = 0; t < nlisted; ++t) {
    const int32_t j = listed[t];
    if (mark[j] != 2) continue;
    for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) nz += newrow[d->matind[q]] >= 0 ? 1 : 0;
  }
  Block model(env);
  model.want<double>(free_count);   // objective
  model.want<double>(free_count);   // lower bounds
  model.want<double>(free_count);   // upper bounds
  model.want<char>(int64_t(free_count) + 1);
  model.want<int64_t>(free_count);  // column starts
  model.want<int32_t>(free_count);  // column counts
  model.want<int32_t>(nz);
  model.want<double>(nz);
  model.want<double>(nkept);        // right-hand sides
  model.want<char>(int64_t(nkept) + 1);
  model.want<double>(nkept);        // ranges
  model.want<int32_t>(free_count);  // reverse map
  if (!model.allocate()) return finish(1001);
  double *sobj = model.take<double>(free_count);
  double *slb = model.take<double>(free_count);
  double *sub_ub = model.take<double>(free_count);
  char *sct = model.take<char>(int64_t(free_count) + 1);
  int64_t *sbeg = model.take<int64_t>(free_count);
  int32_t *scnt = model.take<int32_t>(free_count);
  int32_t *sind = model.take<int32_t>(nz);
  double *sval = model.take<double>(nz);
  double *srhs = model.take<double>(nkept);
  char *ssense = model.take<char>(int64_t(nkept) + 1);
  double *srng = model.take<double>(nkept);
  int32_t *back = model.take<int32_t>(free_count);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t r = newrow[i];
    if (r < 0) continue;
    srhs[r] = d->rhs[i];
    ssense[r] = sense[i];
    srng[r] = d->rngval != nullptr ? d->rngval[i] : 0.0;
  }
  double offset = obj != nullptr ? d->objoffset : 0.0;
  int32_t nsub = 0;
  int64_t at = 0;
  for (int32_t t = 0; t < nlisted; ++t) {
    const int32_t j = listed[t];
    if (mark[j] == 1) {
      // Substitution moves the fixed part to the right-hand side: 2x + y <= 10 with x = 3 becomes
      // y <= 4, and an objective coefficient of 5 adds 15 to the offset. A range value needs no
      // change, because shifting the right-hand side moves the whole interval.
      const double v = lb[j];
      for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q)
        if (newrow[d->matind[q]] >= 0) srhs[newrow[d->matind[q]]] -= d->matval[q] * v;
      if (obj != nullptr) offset += obj[j] * v;
      continue;
    }
    sobj[nsub] = obj != nullptr ? obj[j] : 0.0;
    slb[nsub] = lb[j];
    sub_ub[nsub] = ub[j];
    sct[nsub] = ctype != nullptr ? ctype[j] : 'C';
    sbeg[nsub] = at;
    for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
      const int32_t r = newrow[d->matind[q]];
      if (r < 0) continue;
      sind[at] = r;
      sval[at++] = d->matval[q];
    }
    scnt[nsub] = int32_t(at - sbeg[nsub]);
    back[nsub++] = j;
  }
  work += uint64_t(nlisted) + uint64_t(nz);
  sct[nsub] = '\0';
  ssense[nkept] = '\0';

  int st = 0;
  ZLVLP *s = load_createprob(child, &st, "");
  if (s == nullptr) return finish(st != 0 ? st : 1001);
  st = uchange_copylp(child, s, nsub, nkept, d->objsen, sobj, srhs, ssense, sbeg, scnt, sind, sval, slb, sub_ub,
                      d->rngval != nullptr ? srng : nullptr, nullptr, nullptr);
  if (st == 0) st = miprtbds_copyctype(child, s, sct);
  // Sub-columns of every LP column, for the sets and indicators below.
  int32_t *map = colmap;
  // From here on a negative entry means the column is absent from the sub-problem, and its value
  // is read from lb.
  for (int32_t j = 0; j < n; ++j) map[j] = -1;
  for (int32_t c = 0; c < nsub; ++c) map[back[c]] = c;
  if (revmap != nullptr) std::copy(back, back + nsub, revmap);
  // The quadratic objective under the fixings, with the linear objective
  // it changes.
  if (st == 0 && obj != nullptr && ouris_has_qpdata(p)) st = mipqprod_restrict(child, s, p, map, mark, lb, nsub, sobj, &offset);
  // Quadratic rows under the fixings.
  if (st == 0 && ouris_has_qconstraints(p)) st = mipqprod_restrict_qconstrs(child, s, p, map, mark, lb, qtol, &infeas);

  // Sets with at least two members left.
  for (int32_t q = 0; st == 0 && have_sets && q < sos->count; ++q) {
    const char type = sos->types[q];
    if (type != '1' && type != '2') continue;
    int32_t kept = 0;
    for (int64_t t = sos->begins[q]; t < sos->begins[q + 1]; ++t) {
      const int32_t j = sos->members[t];
      if (j >= 0 && j < n && map[j] >= 0) ++kept;
    }
    // A set with fewer than two remaining members cannot be violated by them, so it is not carried
    // over.
    if (kept < 2) continue;
    Block set(env);
    set.want<int32_t>(kept);
    set.want<double>(kept);
    if (!set.allocate()) {
      st = 1001;
      break;
    }
    int32_t *mem = set.take<int32_t>(kept);
    double *wt = set.take<double>(kept);
    int32_t k = 0;
    for (int64_t t = sos->begins[q]; t < sos->begins[q + 1]; ++t) {
      const int32_t j = sos->members[t];
      if (j < 0 || j >= n || map[j] < 0) continue;
      mem[k] = map[j];
      // Without given weights the remaining members are weighted 1, 2, 3 and so on, which
      // preserves their order in the set.
      wt[k] = sos->weights != nullptr ? sos->weights[t] : double(k + 1);
      ++k;
    }
    const int64_t beg0 = 0;
    st = mipload_addsos(child, s, 1, kept, &type, &beg0, mem, wt, nullptr);
  }

  // Indicator constraints that are neither settled nor switched off by
  // their fixed indicator. Forced and removed ones (states 4 and 5) are
  // settled already.
  for (int32_t k = 0; st == 0 && have_ind && k < ind->count; ++k) {
    if (ind->settled != nullptr && ind->settled[k] != 0) continue;
    if (ind->state[k] != 1 && ind->state[k] != -1) continue;
    const int32_t y = ind->indcol[k], x = ind->lincol[k];
    if (y < 0 || y >= n || x < 0 || x >= n) {
      st = 1003;
      break;
    }
    const bool at_one = active_at_one(ind, k);
    const bool y_fixed = map[y] < 0;
    const double yv = lb[y];
    // The indicator is fixed at the value that switches the constraint off, for example 0 when it
    // is active at one.
    if (y_fixed && std::fabs(yv - (at_one ? 0.0 : 1.0)) < 0.5) continue;  // inactive
    double rhs = ind->rhs[k], amin = 0.0, amax = 0.0;
    const bool x_fixed = map[x] < 0;
    if (x_fixed) {
      // With x fixed, amin and amax stay 0 and are compared with what is left of the right-hand
      // side. For x = 3 and x <= 2 that is -1, and 0 > -1 shows the constraint cannot hold.
      rhs -= lb[x];
    } else {
      amin = lb[x];
      amax = ub[x];
    }
    const char sn = ind->sense[k];
    bool never = false, always = false;
    if (sn == 'G') {
      never = amax < rhs - 1e-6;
      always = amin > rhs - 1e-6;
    } else if (sn == 'L') {
      never = amin > rhs + 1e-6;
      always = amax < rhs + 1e-6;
    } else {
      never = amin > rhs + 1e-6 || amax < rhs - 1e-6;
    }
    if (never) {
      // The linear part cannot hold. If the indicator is fixed at its active value, the fixings
      // are infeasible; if it is free, it is forced to the inactive value by an upper bound of 0
      // or a lower bound of 1.
      if (y_fixed) {
        if ((at_one && yv > 0.5) || (!at_one && yv < 0.5)) infeas = 1;
      } else {
        const int32_t c = map[y];
        const char which = at_one ? 'U' : 'L';
        const double v = at_one ? 0.0 : 1.0;
        st = uchange_chgbds(child, s, 1, &c, &which, &v);
      }
      continue;
    }
    // A fixed x that passed the test above satisfies the constraint. This also settles 'E', for
    // which always is not computed.
    if (always || x_fixed) continue;
    const int32_t cx = map[x];
    if (y_fixed) {
      // Active: a bound on the linear column.
      if (sn == 'L' || sn == 'E') {
        const char u = 'U';
        const double v = std::min(ub[x], rhs);
        st = uchange_chgbds(child, s, 1, &cx, &u, &v);
      }
      if (st == 0 && (sn == 'G' || sn == 'E')) {
        const char l = 'L';
        const double v = std::max(lb[x], rhs);
        st = uchange_chgbds(child, s, 1, &cx, &l, &v);
      }
      continue;
    }
    const double one = 1.0;
    // Both columns are free and the outcome is open, so the constraint is carried over in
    // sub-problem indices with coefficient 1 on x.
    st = constraints_addindconstr(child, s, map[y], at_one ? 0 : 1, 1, rhs, sn, &cx, &one, nullptr);
  }
  // Set late because the offset gathers the fixed linear costs first and is then handed by address
  // to the quadratic restriction.
  if (st == 0 && obj != nullptr) st = uchange_setobjoffset(child, s, offset);
  // The work is charged to env rather than child, and before the status test, so a build that
  // fails at this stage is counted as well.
  detmt_charge(env, work);
  if (st != 0) {
    // A partly built problem is released and *sub stays null, so the caller has nothing to free
    // after an error.
    load_freeprob(child, &s);
    return finish(st);
  }
  *sub = s;
  return finish(0);
}
