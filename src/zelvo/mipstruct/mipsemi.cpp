// Rewriting of semi-continuous and semi-integer columns.
#include "zelvo/model/constraints_link.h"
#include "zelvo/mipstruct/mipsemi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Replaces each semi-continuous or semi-integer column, which is either 0 or within its bounds, by
// an ordinary column and a new binary that switches it on. A lower row ties the two together, and
// either an upper row or an indicator forces the column to 0 when the binary is 0. One record per
// column joins the problem's reformulation list, and through the ops table it later serves to
// derive the binary's value in a start. Bounds and types change only after all additions have
// succeeded; until then a failure removes what was added.
bool is_semi(char t) { return t == 'S' || t == 'N'; }

int semi_crush(ZLVENV *env, void *data, double *x, int32_t *marks) {
  return mipsemi_complete_start(env, static_cast<const SemiReformRecord *>(data), x, marks);
}

// Grows *arr from old to old + add entries (null stays null).
template <class T>
bool grow(ZLVENV *env, T **arr, int32_t old, int32_t add) {
  // An absent array counts as success, so callers must test for null again before writing. On
  // failure *arr is not touched and the old entries stay reachable.
  if (*arr == nullptr) return true;
  void *p = zlvsys_realloc(env->allocator, *arr, size_t(old + add) * sizeof(T));
  if (p == nullptr) return false;
  *arr = static_cast<T *>(p);
  return true;
}

// Column j's name, or x<j+1> without column names.
const char *colname(const LpData *d, int32_t j, char *buf) {
  const char *s = d->colnames != nullptr ? nameset_getname(d->colnames, j) : nullptr;
  if (s != nullptr) return s;
  // The widening keeps j + 1 from overflowing at the largest index, and the longest result, x and
  // ten digits, fits the 16 bytes. The returned pointer may be buf itself, so buf must outlive its
  // use.
  std::snprintf(buf, 16, "x%lld", static_cast<long long>(j) + 1);
  return buf;
}

// The binaries join the priority order with their semi column's priority
// and direction (0 without an entry).
int extend_order(ZLVENV *env, ZLVLP *lp, const int32_t *list, int32_t count, int32_t n) {
  PriorityOrder *o = lp->mipdata != nullptr ? lp->mipdata->order : nullptr;
  int32_t ordind = 1;
  zlvparams_get_int(env, ZLV_PARAM_MIPORDIND, &ordind);
  if (o == nullptr || ordind == 0 || o->indices == nullptr) return 0;
  const int32_t old = o->count;
  // The arrays grow before anything is written and count is raised last, so a failure here or at
  // the work map leaves the order with its old entries only.
  if (!grow(env, &o->indices, old, count) || !grow(env, &o->priority, old, count) ||
      !grow(env, &o->direction, old, count))
    return 1001;
  // Work map: the first entry of each column in the order, found in one
  // pass over the order.
  auto *first = static_cast<int32_t *>(
      zlvsys_malloc(env->allocator, size_t(n > 0 ? n : 1) * sizeof(int32_t)));
  if (first == nullptr) return 1001;
  for (int32_t j = 0; j < n; ++j) first[j] = -1;
  for (int32_t t = 0; t < old; ++t) {
    const int32_t j = o->indices[t];
    // Only the first entry counts when a column occurs more than once.
    if (j >= 0 && j < n && first[j] < 0) first[j] = t;
  }
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = list[k];
    const int32_t at = j >= 0 && j < n ? first[j] : -1;
    // Binary k is column n + k, the index the reformulation gives it. With n = 10, list {2, 7} and
    // an order holding only column 7 at priority 5, column 10 gets priority 0 and column 11 gets
    // 5.
    o->indices[old + k] = n + k;
    if (o->priority != nullptr) o->priority[old + k] = at >= 0 ? o->priority[at] : 0;
    if (o->direction != nullptr) o->direction[old + k] = at >= 0 ? o->direction[at] : 0;
  }
  zlvsys_free(env->allocator, &first);
  // Without a priority array the binaries stay outside the order.
  if (o->priority != nullptr) o->count = old + count;
  return 0;
}

}  // namespace

// The table's address also identifies the records: the undo below frees a record's data only when
// its ops point here.
const GcReformOps mipsemi_ops = {semi_crush, nullptr, mipsemi_free};

void mipsemi_warn_negative_bounds(ZLVENV *env, ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  ZLVCHNL *w = env_warning_channel(env);
  if (w == nullptr || d == nullptr || d->ctype == nullptr) return;
  int32_t found = 0;
  char buf[16];
  for (int32_t j = 0; j < d->cols; ++j) {
    if (!is_semi(d->ctype[j]) || !(d->lb[j] < 0)) continue;
    if (++found == 1) {
      message_printf(env, w,
                     "Warning: Unsupported: Semi-continuous/integer variable '%.255s' with negative lb: %g\n",
                     colname(d, j, buf), d->lb[j]);
    } else {
      // Only the first such column is named; the second triggers this general line and ends the
      // scan, so a model with many of them prints two messages at most.
      message_printf(env, w, "Warning: Unsupported: More semi-continous/integer variables with negative lb.\n");
      return;
    }
  }
}

// Drops the positive part of the range's lower end: a column that is 0 or in 5..10 becomes 0..10.
// The old bound is not kept, so a reformulation run afterwards would no longer see it.
void mipsemi_relax_bounds(ZLVLP *lp) {
  LpData *d = lp->lpdata;
  if (d == nullptr || d->ctype == nullptr) return;
  for (int32_t j = 0; j < d->cols; ++j)
    if (is_semi(d->ctype[j])) d->lb[j] = 0.0;
}

int mipsemi_complete_start(ZLVENV *, const SemiReformRecord *r, double *values, int32_t *marks) {
  if (r == nullptr || values == nullptr) return 0;
  const int32_t j = r->column, z = r->indicator;
  // The column's value decides at half the lower bound. With lower 4, a value of 1.9 sets the
  // binary to 0 and 2.0 sets it to 1. With lower 0, a value of 0 gives 1, which the rows allow as
  // well.
  if (marks == nullptr || marks[j] != 0) values[z] = values[j] < 0.5 * r->lower ? 0.0 : 1.0;
  if (marks != nullptr) {
    if (marks[z] != -1) marks[z] = 1;
    // Applies only to columns that were 'S' and are continuous after the rewriting; a mark of 2 is
    // kept.
    if (r->integer == 0 && marks[j] != 2) marks[j] = -1;
  }
  return 0;
}

void mipsemi_free(ZLVENV *env, void **record) {
  if (record != nullptr && *record != nullptr) zlvsys_free(env->allocator, record);
}

int mipsemi_reformulate(ZLVENV *env, ZLVLP *lp) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  LpData *d = lp->lpdata;
  if (d->ctype == nullptr) return 0;
  const int32_t n = d->cols;
  int32_t count = 0;
  for (int32_t j = 0; j < n; ++j) count += is_semi(d->ctype[j]) ? 1 : 0;
  if (count == 0) return 0;
  if (lp->mipdata == nullptr && (s = mip_resetmipdata(env, lp)) != 0) return s;
  Allocator *a = env->allocator;
  auto *list = static_cast<int32_t *>(zlvsys_malloc(a, size_t(count) * sizeof(int32_t)));
  if (list == nullptr) return 1001;
  // The lower bounds are clamped at 0 only once everything was added; a
  // failure part-way takes out what was added (see undo below), so the
  // problem is left as it was given.
  count = 0;
  for (int32_t j = 0; j < n; ++j)
    if (is_semi(d->ctype[j])) list[count++] = j;
  // These sizes and the list tail are the restore points. Everything is appended, so whatever lies
  // beyond them at a failure came from this call.
  const int32_t m0 = d->rows;
  const int32_t ind0 = mipivar_link->mipivar_numindconstrs(env, lp);
  ReformulationRecord *const tail0 = lp->attach_tail;
  char *name = nullptr;
  size_t name_cap = 0;
  const bool named = ouris_has_colnames(lp) && ouris_has_rownames(lp);
  const bool scaled = ouris_is_scaled(lp) != 0;
  double u = -1;
  zlvparams_get_dbl(env, 2097, &u);
  // A negative setting selects the default limit, 10 under numerical emphasis and 10000 otherwise.
  // Upper bounds below the limit become a row coefficient. Large ones are kept out of the matrix,
  // because with a coefficient of 10000 a binary at 1e-5 would already let the column reach 0.1.
  if (u < 0) {
    int32_t emph = 0;
    zlvparams_get_int(env, ZLV_PARAM_NUMERICALEMPHASIS, &emph);
    u = emph != 0 ? 10.0 : 10000.0;
  }
  s = mipbblin_link->mipbblin_gc_block_ensure(env, lp);
  // Writes prefix + the column's name into name (grown to fit).
  auto make_name = [&](const char *prefix, int32_t j) -> const char * {
    if (!named) return nullptr;
    char buf[16];
    const char *base = colname(lp->lpdata, j, buf);
    // Six bytes cover the five-character prefix and the terminator. The buffer is shared, so the
    // next call overwrites the name returned before; the row names are copied for that reason.
    const size_t need = std::strlen(base) + 6;
    if (need > name_cap) {
      void *p = zlvsys_malloc(a, need);
      if (p == nullptr) return nullptr;
      zlvsys_free(a, &name);
      name = static_cast<char *>(p);
      name_cap = need;
    }
    std::snprintf(name, name_cap, "%s%s", prefix, base);
    return name;
  };
  for (int32_t k = 0; s == 0 && k < count; ++k) {
    // Read again on each pass, since the additions of the previous one may have replaced the data.
    d = lp->lpdata;
    const int32_t j = list[k], z = n + k;
    const double cs = scaled && d->colscale != nullptr ? d->colscale[j] : 1.0;
    const double lb = std::max(0.0, d->lb[j]) / cs;
    const double ub = d->ub[j];
    const char type = 'B';
    const double zero = 0.0, one = 1.0;
    const char *nm = make_name("SCBV_", j);
    if (named && nm == nullptr) {
      s = 1001;
      break;
    }
    s = constraints_link->mipbblin_addcols(env, lp, 1, &zero, &zero, &one, &type, nm != nullptr ? &nm : nullptr);
    if (s != 0) break;
    const bool ub_row = ub < u;
    // The first pair is x - lb z >= 0 and the second x - ub z <= 0. With bounds 2 and 8, z = 1
    // gives 2 <= x <= 8 and z = 0 leaves only x = 0. Without the upper row only the first pair is
    // passed.
    const int32_t ind[4] = {j, z, j, z};
    const double val[4] = {1.0, -lb, 1.0, -(ub / cs)};
    const double rhs[2] = {0.0, 0.0};
    const char sense[2] = {'G', 'L'};
    const int64_t beg[2] = {0, 2};
    char *names[2] = {nullptr, nullptr};
    if (named) {
      for (int32_t r = 0; r < (ub_row ? 2 : 1); ++r) {
        const char *t = make_name(r == 0 ? "SCLB_" : "SCUB_", j);
        if (t == nullptr || (names[r] = static_cast<char *>(zlvsys_malloc(a, std::strlen(t) + 1))) == nullptr) {
          s = 1001;
          break;
        }
        std::memcpy(names[r], t, std::strlen(t) + 1);
      }
    }
    if (s == 0)
      s = constraints_link->mipbblin_addrows(env, lp, ub_row ? 2 : 1, ub_row ? 4 : 2, rhs, sense, beg, ind, val,
                           named ? const_cast<const char *const *>(names) : nullptr);
    zlvsys_free(a, &names[0]);
    zlvsys_free(a, &names[1]);
    // The indicator takes the place of the upper row: x <= 0 holds when z is 0, and when z is 1
    // the column's own upper bound applies.
    if (s == 0 && !ub_row) {
      const int32_t xj[1] = {j};
      s = constraints_add_indicator(env, lp, z, 1, 1, 'L', 0.0, 0.0, xj, &one, 1, make_name("SCUB_", j));
    }
    if (s != 0) break;
    auto *rec = static_cast<SemiReformRecord *>(zlvsys_malloc(a, sizeof(SemiReformRecord)));
    if (rec == nullptr) {
      s = 1001;
      break;
    }
    *rec = SemiReformRecord{j, z, lb, lp->lpdata->ctype[j] == 'N' ? 1 : 0};
    // Once appended, the record belongs to the list; only a failed append leaves it to be freed
    // here. The type is still the original one, as the types change at the very end.
    s = constraints_link->mipbblin_list_append(env, lp, &mipsemi_ops, rec);
    if (s != 0) zlvsys_free(a, &rec);
  }
  if (s == 0) s = cache_flush(env, lp, 0);
  // The last step that can fail. As it raises the order's count only on success, the undo need not
  // touch the order.
  if (s == 0) s = extend_order(env, lp, list, count, n);
  if (s != 0) {
    // Undo: the records, indicators, rows and columns this call added.
    cache_flush(env, lp, 0);
    ReformulationRecord *r = tail0 != nullptr ? tail0->next : lp->attach_head;
    while (r != nullptr) {
      ReformulationRecord *next = r->next;
      if (r->ops == &mipsemi_ops) mipsemi_free(env, &r->data);
      zlvsys_free(a, &r);
      r = next;
    }
    if (tail0 != nullptr) tail0->next = nullptr;
    else lp->attach_head = nullptr;
    lp->attach_tail = tail0;
    const int32_t ind = mipivar_link->mipivar_numindconstrs(env, lp);
    // Indicators and rows go before the columns, because they refer to the new binaries.
    if (ind > ind0 && ind0 >= 0) mipivar_link->mipivar_delindconstrs(env, lp, ind0, ind - 1);
    if (lp->lpdata->rows > m0) uchange_delrows(env, lp, m0, lp->lpdata->rows - 1);
    if (lp->lpdata->cols > n) uchange_delcols(env, lp, n, lp->lpdata->cols - 1);
  }
  if (s == 0) {
    d = lp->lpdata;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t j = list[k];
      // The lower row now carries the old bound, so 0 becomes reachable. An 'S' column turns
      // continuous and leaves the count of non-continuous columns, while an 'N' column becomes 'I'
      // and stays in it.
      d->lb[j] = 0.0;
      if (d->ctype[j] == 'S') {
        d->ctype[j] = 'C';
        --d->nonc_count;
      } else {
        d->ctype[j] = 'I';
      }
    }
  }
  zlvsys_free(a, &list);
  zlvsys_free(a, &name);
  return s;
}
