// Cut row operations against the rows and global bounds of a separation
// context: adding multiples of rows, slack elimination, substitution
// through defining rows, dropping terms by bounds, lattice scaling, the
// contradiction cut and the tableau-row test.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

bool fixed(const SeparationContext *c, int32_t j) { return c->ub[j] - c->lb[j] <= kCckZero; }

// o is the origin from before the addition. From 0, a multiplier of exactly 1 or -1 records the
// row number shifted by one, so that row 0 differs from no origin: r = 4 gives 5 or -5.
void finish_origin(CutRow *row, int32_t o, int32_t r, double m) {
  if (o == 0)
    row->origin = m == 1.0 ? r + 1 : (m == -1.0 ? -(r + 1) : kCckComposite);
  else
    row->origin = kCckComposite;
}

int32_t level_of(const SeparationContext *c, int32_t r) { return c->row_level != nullptr ? c->row_level[r] : 0; }

}  // namespace

// Fixed columns get no entry; their terms go to the rhs: m = 2, coefficient 3 and lb = 4 lower it
// by 24. The row's sense is not consulted, so the sign of m is up to the caller.
void mipcck_cutrow_add_row(CutRow *row, const SeparationContext *ctx, int32_t r, double m) {
  if (std::fabs(m) <= kCckZero) return;
  const int32_t o = row->origin;
  for (int64_t e = ctx->row_begin[r]; e < ctx->row_end[r]; ++e) {
    const int32_t j = ctx->row_col[e];
    const double p = m * ctx->row_val[e];
    if (fixed(ctx, j))
      row->rhs -= ctx->lb[j] * p;
    else
      mipcck_cutrow_add_coef(row, j, p);
  }
  row->rhs += m * ctx->row_rhs[r];
  row->level = std::max(row->level, level_of(ctx, r));
  finish_origin(row, o, r, m);
}

// Differs from mipcck_cutrow_add_row where a product all but vanishes though its coefficient does
// not: that term is replaced by a bound. True means the loop broke off for want of one, and the
// row, holding only part of the entries, is no valid sum.
bool mipcck_cutrow_add_row_at(CutRow *row, const SeparationContext *ctx, int32_t r, double m) {
  if (std::fabs(m) <= kCckZero) return false;
  const int32_t o = row->origin;
  const char sense = ctx->row_sense[r];
  bool stopped = false;
  for (int64_t e = ctx->row_begin[r]; e < ctx->row_end[r]; ++e) {
    const int32_t j = ctx->row_col[e];
    const double a = ctx->row_val[e];
    const double p = m * a;
    if (fixed(ctx, j)) {
      row->rhs -= ctx->lb[j] * p;
    } else if (std::fabs(p) <= kCckZero && std::fabs(a) > 1e-13) {
      if (sense == 'E') {
        stopped = true;
        break;
      }
      // Fits m > 0 for 'L' and m < 0 for 'G': p is then positive exactly when lb is taken, and as
      // p * x >= p * lb the row only gets weaker. An equality row leaves the sign of m open, so it
      // stops above.
      const bool use_lb = (sense == 'L' && a > 0) || (sense == 'G' && a < 0);
      if (use_lb) {
        if (!(ctx->lb[j] > -1e7)) {
          stopped = true;
          break;
        }
        row->rhs -= p * ctx->lb[j];
      } else {
        if (!(ctx->ub[j] < 1e7)) {
          stopped = true;
          break;
        }
        row->rhs -= p * ctx->ub[j];
      }
    } else {
      mipcck_cutrow_add_coef(row, j, p);
    }
  }
  row->rhs += m * ctx->row_rhs[r];
  row->level = std::max(row->level, level_of(ctx, r));
  finish_origin(row, o, r, m);
  return stopped;
}

// Keeps only integer columns that are not fixed; the other terms go to the rhs at the bound where
// p * x is least. If such a bound is infinite, the result is kCckNoValue and the row, which
// already has the integer entries, has to be discarded.
double mipcck_cutrow_add_row_integer(CutRow *row, const SeparationContext *ctx, int32_t r, double m) {
  if (std::fabs(m) <= kCckZero) return row->rhs;
  const int32_t o = row->origin;
  double e_sum = 0.0;
  bool unbounded = false, integral = true;
  const int64_t b = ctx->row_begin[r], end = ctx->row_end[r];
  for (int64_t e = b; e < end; ++e) {
    const int32_t j = ctx->row_col[e];
    const double p = m * ctx->row_val[e];
    if (fixed(ctx, j) || ctx->ctype[j] == 'C') {
      if (p > kCckZero) {
        if (ctx->lb[j] > -kCckInf)
          e_sum -= p * ctx->lb[j];
        else
          unbounded = true;
      } else if (p < -kCckZero) {
        if (ctx->ub[j] < kCckInf)
          e_sum -= p * ctx->ub[j];
        else
          unbounded = true;
      }
    } else {
      mipcck_cutrow_add_coef(row, j, p);
      if (std::fabs(p - std::floor(p + 0.5)) > 1e-7) integral = false;
    }
  }
  if (unbounded) {
    row->rhs = kCckNoValue;
    row->origin = kCckComposite;
  } else {
    // d bounds the added integer part alone, so it may be rounded down whatever rhs the row had
    // before. The 0.001 absorbs noise: 3.9995 gives 4, 3.7 gives 3.
    double d = m * ctx->row_rhs[r] + e_sum;
    if (integral) d = std::floor(d + 0.001);
    if (b == end) d = std::floor(m * ctx->row_rhs[r] + 0.001);
    row->rhs += d;
    finish_origin(row, o, r, m);
  }
  row->level = std::max(row->level, level_of(ctx, r));
  return row->rhs;
}

namespace {

// Indices from ncols up are slacks. In relaxed mode one with d >= 0 is dropped at its lower bound,
// which weakens the row but keeps it valid; with d < 0 the same step would cut too much, so the
// slack's row is added instead.
void eliminate(CutRow *row, const SeparationContext *ctx, bool relaxed) {
  if (ctx->nrows == 0) return;
  int32_t k = row->len - 1;
  while (k >= 0) {
    // The step before may have shortened the row, so k is pulled back to the last entry.
    if (k >= row->len) k = row->len - 1;
    if (k < 0) break;
    const int32_t j = row->idx[k];
    if (j >= ctx->ncols) {
      const int32_t r = j - ctx->ncols;
      const double d = row->val[k];
      if (fixed(ctx, j) || (relaxed && d >= 0)) {
        row->rhs -= ctx->lb[j] * d;
        mipcck_cutrow_positions(row);
        mipcck_cutrow_remove_at(row, k);
        row->origin = kCckComposite;
      } else if (std::fabs(d) > kCckZero) {
        // The sign makes the slack cancel: with ax + s = b for 'L', d = 2 needs m = -2; with ax -
        // s = b it needs 2. Nothing else removes the entry, so the stored row has to contain its
        // slack.
        mipcck_cutrow_add_row(row, ctx, r, ctx->row_sense[r] == 'L' ? -d : d);
      }
    }
    --k;
  }
}

}  // namespace

void mipcck_cutrow_eliminate_slacks(CutRow *row, const SeparationContext *ctx) { eliminate(row, ctx, false); }
void mipcck_cutrow_eliminate_slacks_relaxed(CutRow *row, const SeparationContext *ctx) { eliminate(row, ctx, true); }

// limit counts fixed columns moved to the rhs as well as substitutions. A negative defrow[j] marks
// a column without a defining row; out gets 1 or 0, not the count.
void mipcck_cutrow_substitute_defined(ZLVENV *, CutRow *row, const SeparationContext *ctx, int32_t limit,
                                      const int32_t *defrow, const double *defcoef, double min_mult,
                                      double max_mult, int *out) {
  int32_t made = 0;
  int32_t k = row->len - 1;
  while (k >= 0 && made < limit) {
    if (k >= row->len) k = row->len - 1;
    if (k < 0) break;
    const int32_t j = row->idx[k];
    if (j < ctx->ncols && defrow[j] >= 0) {
      const double c = row->val[k];
      if (fixed(ctx, j)) {
        row->rhs -= ctx->lb[j] * c;
        mipcck_cutrow_positions(row);
        mipcck_cutrow_remove_at(row, k);
        row->origin = kCckComposite;
        ++made;
      } else {
        // The multiplier that cancels column j: c = 3 and defcoef = -2 give 1.5, as 3 - 2 * 1.5 =
        // 0. The residual test below refuses a cancellation spoilt by rounding.
        const double o = -c / defcoef[j];
        const double ao = std::fabs(o);
        if (ao > kCckZero && ao >= min_mult && ao <= max_mult && std::fabs(c + defcoef[j] * o) <= 1e-11) {
          mipcck_cutrow_add_row(row, ctx, defrow[j], o);
          ++made;
        }
      }
    }
    --k;
  }
  if (out != nullptr) *out = made > 0 ? 1 : 0;
}

// out gets 0 if some entry below t had to stay because its bound is infinite; the other small
// entries are dropped even then.
void mipcck_cutrow_drop_small(CutRow *row, const SeparationContext *ctx, int *out, double t) {
  int flag = 1;
  bool any = false;
  for (int32_t k = 0; k < row->len; ++k)
    if (std::fabs(row->val[k]) < t) any = true;
  if (any) {
    mipcck_cutrow_reset_marks(row);
    bool dropped = false;
    int32_t w = 0;
    for (int32_t k = 0; k < row->len; ++k) {
      const int32_t j = row->idx[k];
      const double c = row->val[k];
      if (std::fabs(c) < t) {
        // The bound where c * x is least: c = 0.001 with lb = 2 lowers the rhs by 0.002.
        const double bound = c > 0 ? ctx->lb[j] : ctx->ub[j];
        if (std::fabs(bound) < kCckInf) {
          row->rhs -= c * bound;
          dropped = true;
          continue;
        }
        flag = 0;
      }
      row->idx[w] = j;
      row->val[w] = c;
      ++w;
    }
    row->len = w;
    if (dropped) row->origin = kCckComposite;
  }
  if (out != nullptr) *out = flag;
}

// Judges a term by how far it can move: 1e-8 over a range of 10 is 1e-7 and goes at t = 1e-6.
// Unlike in mipcck_cutrow_drop_small, out = 1 means that a term was dropped or the rhs raised.
void mipcck_cutrow_drop_negligible(CutRow *row, const SeparationContext *ctx, int *out, double t) {
  int flag = 0;
  bool any = false;
  for (int32_t k = 0; k < row->len; ++k) {
    const int32_t j = row->idx[k];
    if (t > std::fabs(row->val[k]) * (ctx->ub[j] - ctx->lb[j])) any = true;
  }
  if (any) {
    mipcck_cutrow_reset_marks(row);
    bool dropped = false;
    int32_t w = 0;
    for (int32_t k = 0; k < row->len; ++k) {
      const int32_t j = row->idx[k];
      const double c = row->val[k];
      if (t > std::fabs(c) * (ctx->ub[j] - ctx->lb[j])) {
        row->rhs -= c * (c > 0 ? ctx->lb[j] : ctx->ub[j]);
        dropped = true;
        continue;
      }
      row->idx[w] = j;
      row->val[w] = c;
      ++w;
    }
    row->len = w;
    if (dropped) {
      row->origin = kCckComposite;
      flag = 1;
    }
  }
  // Beyond kCckZero the rhs is only raised, which keeps a <= row valid: with t = 0.2, 4.9 becomes
  // 5 but 5.1 stays.
  const double b = std::floor(row->rhs + 0.5);
  if (std::fabs(row->rhs - b) <= kCckZero) {
    row->rhs = b;
  } else if (b > row->rhs && b <= row->rhs + t) {
    row->rhs = b;
    flag = 1;
  }
  if (out != nullptr) *out = flag;
}

void mipcck_cutrow_lattice_scale(CutRow *row, const VarLattice *lattice) {
  mipvargcd_scale_row(lattice, row->len, &row->rhs, row->idx, row->val, nullptr);
}

// The new row asks one column to lie a unit outside its own bound, which no point within the
// bounds can meet: lb = 0 gives x <= -1, ub = 3 gives -x <= -4.
void mipcck_cutrow_infeasible(CutRow *row, const SeparationContext *ctx) {
  mipcck_cutrow_clear(row);
  double m = kCckNoValue;
  int32_t col = 0;
  bool upper = false;
  for (int32_t j = 0; j < ctx->ncols; ++j) {
    const double al = std::fabs(ctx->lb[j]), au = std::fabs(ctx->ub[j]);
    bool chose_ub = false;
    if (al < m) {
      col = j;
      upper = false;
    }
    if (std::min(m, al) > au) {
      col = j;
      upper = true;
      chose_ub = true;
    }
    m = chose_ub ? al : std::min(m, al);
    // A moderate bound ends the search; next to a huge one the unit would be lost to rounding.
    if (m < 1e6) break;
  }
  if (ctx->ncols == 0) return;
  if (!upper) {
    mipcck_cutrow_add_coef(row, col, 1.0);
    row->rhs = ctx->lb[col] - 1.0;
  } else {
    mipcck_cutrow_add_coef(row, col, -1.0);
    row->rhs = -ctx->ub[col] - 1.0;
  }
  row->origin = kCckComposite;
}

// True only for an empty row that holds trivially. An empty row with a clearly negative rhs is a
// proof of infeasibility and becomes the contradiction cut, so it returns false.
bool mipcck_cutrow_settle_empty(CutRow *row, const SeparationContext *ctx) {
  if (row->len != 0) return false;
  if (row->rhs < -1e-6) {
    mipcck_cutrow_infeasible(row, ctx);
    return false;
  }
  mipcck_cutrow_clear(row);
  return true;
}

// Finds the value of key with all other entries at their bounds: rhs 7.5 and an entry 2 at lb = 1
// give 5.5, so floor 5 and fraction 0.5. floor_out is written even if the fraction test then
// fails.
bool mipcck_cutrow_fractional_basic(CutRow *row, int32_t key, const double *lb, const double *ub,
                                    const int32_t *status, double a, double f, double *floor_out) {
  double c = row->rhs;
  bool key_seen = false;
  for (int32_t k = 0; k < row->len; ++k) {
    const int32_t j = row->idx[k];
    const double v = row->val[k];
    if (j == key) {
      if (std::fabs(v - 1.0) > kCckZero) return false;
      key_seen = true;
      continue;
    }
    // Another basic variable has no bound to stand at, so its coefficient must vanish.
    if (status[j] == 1) {
      if (std::fabs(v) > kCckZero) return false;
    } else if (status[j] == 0) {
      if (!(lb[j] > -a)) return false;
      c -= v * lb[j];
    } else {
      if (!(ub[j] < a)) return false;
      c -= v * ub[j];
    }
  }
  if (!key_seen) return false;
  const double fl = std::floor(c);
  if (floor_out != nullptr) *floor_out = fl;
  const double fr = c - fl;
  return fr > f && fr < 1.0 - f;
}

// A result of 0 covers unmet preconditions as well as a call that reports 0.
int mipcck_cutrow_strengthen(ZLVENV *env, CutRow *row, const SeparationContext *ctx, int mode) {
  if (row == nullptr || ctx == nullptr || ctx->ctype == nullptr || ctx->lb == nullptr || ctx->ub == nullptr) return 0;
  mipcck_cutrow_reset_marks(row);
  // Slack entries take part with their types and bounds like columns; a
  // context without rows has types of its columns only.
  const int32_t limit = ctx->row_begin != nullptr ? ctx->n : ctx->ncols;
  for (int32_t k = 0; k < row->len; ++k)
    if (row->idx[k] < 0 || row->idx[k] >= limit) return 0;
  int code = 0;
  mipimpr_strengthenrow(env, ctx->ctype, ctx->lb, ctx->ub, mode, &row->len, &row->rhs, row->idx, row->val, nullptr,
                        &code);
  if (code != 0) row->origin = 2100000000;
  return code;
}

// The context's own bounds are tightened in place, whichever outputs are requested. lower and
// upper are indexed by position and only narrowed, while list is filled densely. A result of 0
// also covers unmet preconditions; 1001 is a failed allocation.
int mipcck_cutrow_tighten_bounds(ZLVENV *env, const CutRow *row, SeparationContext *ctx, double *lower,
                                 double *upper, int32_t *count, int32_t *list) {
  if (count != nullptr) *count = 0;
  if (row == nullptr || ctx == nullptr || ctx->lb == nullptr || ctx->ub == nullptr || row->len <= 0) return 0;
  for (int32_t k = 0; k < row->len; ++k)
    if (row->idx[k] < 0 || row->idx[k] >= ctx->n) return 0;
  // The list of tightened positions is needed only to pass bounds on; the
  // upper-bound array counts as an output too, since without the list it
  // would not receive the tightened bounds.
  const bool outputs = lower != nullptr || upper != nullptr || count != nullptr || list != nullptr;
  if (outputs && ctx->tw1 == nullptr) {
    ctx->tw1 = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(ctx->n > 0 ? ctx->n : 1)));
    if (ctx->tw1 == nullptr) return 1001;
  }
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  int32_t changed = 0;
  mipimpr_tighten_bounds_from_row(env, ctx->lb, ctx->ub, ctx->ctype, row->len, row->idx, tol, row->rhs, row->val,
                                  &changed, ctx->tw1);
  if (!outputs) return 0;
  const int32_t limit = ctx->ncols + ctx->model_rows;
  int32_t passed = 0;
  for (int32_t t = 0; t < changed; ++t) {
    const int32_t p = ctx->tw1[t];
    // Positions from limit on stay tightened in the context but are not reported.
    if (p >= limit) continue;
    if (lower != nullptr) lower[p] = std::max(lower[p], ctx->lb[p]);
    if (upper != nullptr) upper[p] = std::min(upper[p], ctx->ub[p]);
    if (list != nullptr) list[passed] = p;
    ++passed;
  }
  if (count != nullptr) *count = passed;
  return 0;
}
