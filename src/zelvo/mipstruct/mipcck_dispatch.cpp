// Dispatch of the cut generator kinds on a base row, the choice of the
// most effective cut, and the adding of finished rows to cut lists and
// cut-pool slots.
#include <cmath>

#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcgcmir.h"
#include "zelvo/mipstruct/mipcgflow.h"
#include "zelvo/mipstruct/mipcggomory.h"
#include "zelvo/mipstruct/mipcggubcov.h"
#include "zelvo/mipstruct/mipcgknap.h"
#include "zelvo/mipstruct/mipcgstrongcg.h"
#include "zelvo/runtime/detmt.h"

// Turns one base row into cuts, with kinds 0 to 6 as the common key for tolerances, generator and
// cut type. The separation entry points run the kinds that a bit mask selects through
// mipcck_run_generator, which writes into a row owned by the context. They then either keep the
// single best row by efficacy or add each row found straight away. The context's candidate and
// best rows are shared scratch, so a result left there lasts only until the next call. The add
// functions hand a row to the pool code and clear it afterwards.
void mipcck_kind_tolerances(int kind, double t1, double *a, double *b) {
  double ta = 0.0, tb = 0.0;
  if (kind >= 0 && kind <= 2) {
    // The two named constants are matched exactly and select presets; another t1 is used as it
    // stands. With a t1 of 0.2 that equals neither constant, kinds 0 to 2 get a = 0.2 and b = 0.
    ta = t1 == kCckDefaultTol ? 0.1 : (t1 == kCckFineTol ? 0.010000000000000002 : t1);
  } else if (kind >= 3 && kind <= 5) {
    // Here a has just two values and never takes t1 itself, while b does. A t1 of 0.2 that equals
    // neither constant gives a = 0.05 and b = 0.2.
    ta = t1 == kCckFineTol ? 0.001 : 0.05;
    tb = t1 == kCckDefaultTol ? -0.001 : (t1 == kCckFineTol ? -1e-5 : t1);
  } else if (kind == 6) {
    tb = t1 == kCckDefaultTol ? -0.001 : (t1 == kCckFineTol ? -1e-5 : t1);
  }
  if (a != nullptr) *a = ta;
  if (b != nullptr) *b = tb;
}

bool mipcck_kind_built(int kind) { return kind >= 0 && kind <= 6; }

// Kinds 3 and 5 share type 5, so the kind cannot be recovered from the type. Type 0 belongs to
// kind 1 but is also the answer for a kind out of range, so test with mipcck_kind_built first
// where that matters.
int mipcck_kind_cuttype(int kind) {
  static const int types[7] = {1, 0, 11, 5, 4, 5, 2};
  return kind >= 0 && kind <= 6 ? types[kind] : 0;
}

// Outputs are reset before the dispatch, so an unknown kind returns 0 with a cleared row and a
// score of 0. Callers therefore read success from a positive score, not from the status alone. The
// unnamed array argument is ignored, and aux is handed to kind 3 alone, staying 0 for the others.
int mipcck_run_generator(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base, const double *x,
                         const double *, double t0, double t1, const int32_t *s, const int32_t *e, int kind,
                         CutRow *out, double *aux, double *score) {
  if (aux != nullptr) *aux = 0.0;
  if (score != nullptr) *score = 0.0;
  mipcck_cutrow_clear(out);
  double a = 0.0, b = 0.0;
  mipcck_kind_tolerances(kind, t1, &a, &b);
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : nullptr;
  switch (kind) {
    case 0:
      return mipcggubcov_generate(env, state, ctx, base, x, out, a, score);
    case 1:
      // The second point of the cover procedures is the incumbent.
      return mipcgknap_generate(env, state, ctx, base, x, ctx->x_incumbent, a, out, score);
    case 2:
      return mipcgknap_generate_local(env, state, ctx, base, x, ctx->x_incumbent, a, out, score);
    case 3:
      // The point, row and tolerances come in a different argument order for each generator, and
      // several neighbours are plain doubles that the compiler would let you swap unnoticed.
      return mipcgcmir_generate(env, ctx, base, x, 1, 1, t0, a, b, out, aux, score, clock);
    case 4:
      return mipcggomory_generate(env, ctx, base, x, s, e, a, b, out, score, clock);
    case 5:
      return mipcgstrongcg_generate(env, ctx, base, x, out, score, t0, a, b, clock);
    case 6:
      return mipcgflow_generate(env, ctx, base, x, out, score, b, clock);
    default:
      return 0;
  }
}

// Rates a row read as a.x <= rhs. The return value is the adjusted efficacy used for ranking,
// while violation, largest and norm are raw figures: norm counts each entry, including those the
// efficacy leaves out. For 3x1 + 4x2 <= 5 at (1, 1) with no bounds given, the violation is 2, the
// norm 5 and the score 0.4.
double mipcck_cutrow_violation(const CutRow *row, const double *x, const double *q, const double *lower,
                               const double *upper, const double *r, double parameter, double *violation,
                               double *largest, double *norm) {
  double act = 0.0, act_q = 0.0, sq = 0.0, sq_free = 0.0, big = 0.0;
  double shift = 0.0, sq_move = 0.0;
  for (int32_t k = 0; k < row->len; ++k) {
    const int32_t j = row->idx[k];
    const double a = row->val[k];
    act += a * x[j];
    if (q != nullptr) act_q += a * q[j];
    sq += a * a;
    big = std::fmax(big, std::fabs(a));
    // An entry at the bound that minimises its term leaves the norm.
    const bool at_bound = lower != nullptr && upper != nullptr &&
                          ((a > 0 && x[j] - lower[j] <= 1e-10) || (a < 0 && upper[j] - x[j] <= 1e-10));
    // If x1 in that example sits at its lower bound 1, its 3 drops out, the divisor falls from 5
    // to 4 and the score rises to 0.5. Without both bound arrays no entry is dropped.
    if (!at_bound) sq_free += a * a;
    // Columns of zero reduced cost may move by up to 0.1 within their
    // bounds to lower the activity at no cost in the objective.
    if (r != nullptr && lower != nullptr && upper != nullptr && upper[j] - lower[j] > 1e-10 &&
        std::fabs(r[j]) <= 1e-6) {
      const double room = a > 0 ? x[j] - lower[j] : upper[j] - x[j];
      // The inner minimum caps the move at 0.1, and the outer maximum keeps a point slightly
      // outside its bounds from giving a negative move.
      shift += std::fabs(a) * std::fmax(0.0, std::fmin(0.1, room));
      sq_move += a * a;
    }
  }
  const double viol = act - row->rhs;
  // The floor of 0.1 keeps the division finite when no entry is left in the norm: a violation of
  // 0.05 then scores 0.5.
  double score = viol / std::fmax(0.1, std::sqrt(sq_free));
  // A cut the incumbent meets with slack is worth less.
  if (q != nullptr && act_q - row->rhs < -1e-6 && score > 0) score *= 0.1;
  // This test sees the score after the incumbent's factor of 0.1, so a row the incumbent meets
  // with slack must be ten times as effective to get the bonus. With the parameter 0.001 used by
  // mipcck_try_generators the threshold is 0.01.
  if (r != nullptr && lower != nullptr && upper != nullptr && score >= 10 * parameter) {
    // Measures how much violation survives the free moves. With violation 2 and one movable entry
    // of 3 that has room 1, the shift is 0.3 and t = 1.7 / 3, about 0.57, so a score of 0.4
    // becomes about 0.63.
    const double t = (viol - shift) / std::fmax(0.1, std::sqrt(sq_move));
    if (t > 0) score *= 1 + t;
  }
  if (violation != nullptr) *violation = viol;
  if (largest != nullptr) *largest = big;
  if (norm != nullptr) *norm = std::fmax(0.1, std::sqrt(sq));
  return score;
}

// Keeps two rows and swaps pointers instead of copying: each generator overwrites R, and a better
// row trades places with W. Pass 0 uses mask1 on the base row, and each later pass uses mask2 on
// its negation. If a row cannot be allocated, the function returns before writing its outputs, so
// callers must preset them.
int mipcck_try_generators(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base, int passes,
                          const double *x, double t0, double t1, const double *q, const double *lower,
                          const double *upper, const double *r, const int32_t *s, const int32_t *e, uint32_t mask1,
                          uint32_t mask2, CutRow **best_out, int *kind_out, double *aux_out, double *score_out) {
  int st = 0;
  if (ctx->candidate == nullptr) st = mipcck_cutrow_new(env, &ctx->candidate, ctx);
  if (st == 0 && ctx->best == nullptr) st = mipcck_cutrow_new(env, &ctx->best, ctx);
  if (st != 0) return st;
  CutRow *R = ctx->candidate, *W = ctx->best;
  // Clears the winner of an earlier call, so that W is empty when nothing is found now.
  mipcck_cutrow_clear(W);
  double E = 0.0, S = 0.0, U = 0.0;
  int kstar = -1;
  if (passes >= 0) {
    for (int p = 0; p <= passes && st == 0; ++p) {
      const uint32_t mask = p == 0 ? mask1 : mask2;
      if (p > 0) mipcck_cutrow_scale(base, -1.0);
      for (int k = 0; k <= 6 && st == 0; ++k) {
        if ((mask & (1u << k)) == 0) continue;
        double u = 0.0, sigma = 0.0;
        st = mipcck_run_generator(env, state, ctx, base, x, r, t0, t1, s, e, k, R, &u, &sigma);
        if (st != 0) break;
        // Keeps the first nonzero aux value even if its kind yields no cut; a later winner
        // replaces it only with a nonzero value of its own.
        if (U == 0.0) U = u;
        if (sigma > 0) {
          const double eff = mipcck_cutrow_violation(R, x, q, lower, upper, r, 0.001, nullptr, nullptr, nullptr);
          // Generators score on their own terms, so rows are compared by the common efficacy and
          // sigma only tells whether there is a cut. E starts at 0, so a row of no positive
          // efficacy cannot win, and on a tie the lower kind or earlier pass stays.
          if (eff > E) {
            E = eff;
            kstar = k;
            S = sigma;
            if (u != 0.0) U = u;
            CutRow *t = R;
            R = W;
            W = t;
          }
        }
      }
      // Runs after a generator failure too, since the inner loop is left by break; the caller gets
      // its base row back with the original sign.
      if (p > 0) mipcck_cutrow_scale(base, -1.0);
    }
    if (env != nullptr) detclock_charge(detmt_env_clock(env), uint64_t(7 * (passes + 1)));
  }
  // The context keeps owning both rows; remember their roles.
  ctx->candidate = R;
  // The swaps may have exchanged the two rows, so both pointers are written back, on failure as
  // well. Otherwise the context's best would point at the scratch row.
  ctx->best = W;
  if (best_out != nullptr) *best_out = W;
  if (kind_out != nullptr) *kind_out = kstar;
  if (aux_out != nullptr) *aux_out = U;
  // This is the winner's own generator score, not its efficacy, and it is forced to 0 on failure
  // so that a caller testing it adds nothing. The kind may still be set then.
  if (score_out != nullptr) *score_out = st == 0 ? S : 0.0;
  return st;
}

// Adds at most one cut, the winner over all passes. A cut_type of 30 asks for the type that
// belongs to the winning kind; other values are passed on unchanged. A positive score means a cut
// was found, not that the list took it: cut_count tells that.
int mipcck_separate_base(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutList *list, CutRow *base,
                         int passes, const double *x, double t0, double t1, const double *q, const double *lower,
                         const double *upper, const double *r, const int32_t *s, const int32_t *e, uint32_t mask1,
                         uint32_t mask2, int cut_type, int *kind, double *aux, double *score, int32_t *cut_count,
                         int64_t *nz_total) {
  CutRow *W = nullptr;
  int k = -1;
  double U = 0.0, S = 0.0;
  int st = mipcck_try_generators(env, state, ctx, base, passes, x, t0, t1, q, lower, upper, r, s, e, mask1, mask2, &W,
                                 &k, &U, &S);
  if (st == 0 && S > 0)
    st = mipcck_add_cut(env, ctx, list, W, cut_type == 30 ? mipcck_kind_cuttype(k) : cut_type, cut_count, nz_total);
  if (kind != nullptr) *kind = k;
  if (aux != nullptr) *aux = U;
  if (score != nullptr) *score = S;
  return st;
}

// Leaves the winner in dest instead of a list. The copy is needed because the context's best row
// is cleared by the next search; dest is empty when nothing is found or the search fails.
int mipcck_separate_base_copy(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base, int passes,
                              const double *x, double t0, double t1, const double *q, const double *lower,
                              const double *upper, const double *r, const int32_t *s, const int32_t *e,
                              uint32_t mask1, uint32_t mask2, CutRow *dest, int *kind, double *aux, double *score) {
  mipcck_cutrow_clear(dest);
  CutRow *W = nullptr;
  int k = -1;
  double U = 0.0, S = 0.0;
  int st = mipcck_try_generators(env, state, ctx, base, passes, x, t0, t1, q, lower, upper, r, s, e, mask1, mask2, &W,
                                 &k, &U, &S);
  if (st == 0 && S > 0) mipcck_cutrow_copy(dest, W);
  if (kind != nullptr) *kind = k;
  if (aux != nullptr) *aux = U;
  if (score != nullptr) *score = S;
  return st;
}

// Runs one kind on the row as given, without negation or efficacy ranking, so the context's best
// row is not touched. The score reported is the generator's, whether or not the list accepts the
// cut.
int mipcck_separate_row(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutList *list, CutRow *base,
                        const double *x, double t0, double t1, const double *r, const int32_t *s, const int32_t *e,
                        int kind, int cut_type, double *aux, double *score, int32_t *cut_count, int64_t *nz_total) {
  if (aux != nullptr) *aux = 0.0;
  if (score != nullptr) *score = 0.0;
  int st = ctx->candidate == nullptr ? mipcck_cutrow_new(env, &ctx->candidate, ctx) : 0;
  if (st != 0) return st;
  double sigma = 0.0;
  st = mipcck_run_generator(env, state, ctx, base, x, r, t0, t1, s, e, kind, ctx->candidate, aux, &sigma);
  if (st == 0 && sigma > 0)
    st = mipcck_add_cut(env, ctx, list, ctx->candidate, cut_type == 30 ? mipcck_kind_cuttype(kind) : cut_type,
                        cut_count, nz_total);
  if (score != nullptr) *score = sigma;
  return st;
}

namespace {

// The kinds of mask1 on the base row, then of mask2 on the row negated in
// each further pass; every cut found is added at once. Stops after the
// first kind that finds one when first_only.
int separate_each(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutList *list, CutRow *base, int passes,
                  double t0, double t1, const double *x, const double *r, const int32_t *s, const int32_t *e,
                  uint32_t mask1, uint32_t mask2, int cut_type, bool first_only, int *first_kind, int *kinds,
                  double *aux, double *best_score, int32_t *cut_count, int64_t *nz_total) {
  if (first_kind != nullptr) *first_kind = -1;
  if (kinds != nullptr) *kinds = 0;
  if (aux != nullptr) *aux = 0.0;
  if (best_score != nullptr) *best_score = 0.0;
  int st = ctx->candidate == nullptr ? mipcck_cutrow_new(env, &ctx->candidate, ctx) : 0;
  if (st != 0) return st;
  double best = 0.0, U = 0.0;
  bool found = false;
  // A negative passes value runs nothing and returns the preset outputs, with no charge to the
  // clock.
  for (int p = 0; p <= passes && st == 0 && !found; ++p) {
    const uint32_t mask = p == 0 ? mask1 : mask2;
    if (p > 0) mipcck_cutrow_scale(base, -1.0);
    for (int k = 0; k <= 6 && st == 0 && !found; ++k) {
      if ((mask & (1u << k)) == 0) continue;
      double u = 0.0, sigma = 0.0;
      st = mipcck_run_generator(env, state, ctx, base, x, r, t0, t1, s, e, k, ctx->candidate, &u, &sigma);
      if (st != 0) break;
      if (U == 0.0) U = u;
      if (!(sigma > 0)) continue;
      best = std::fmax(best, sigma);
      // Adding clears the candidate row, which leaves it free for the next kind; nothing may read
      // the cut from it after this call.
      st = mipcck_add_cut(env, ctx, list, ctx->candidate, cut_type == 30 ? mipcck_kind_cuttype(k) : cut_type,
                          cut_count, nz_total);
      // The bit records that the kind produced a cut, even if the list then turned it down as a
      // duplicate or rejected it. With first_only such a cut ends the search too.
      if (kinds != nullptr) *kinds |= 1 << k;
      if (first_only) {
        if (first_kind != nullptr) *first_kind = k;
        found = true;
      }
    }
    if (p > 0) mipcck_cutrow_scale(base, -1.0);
  }
  // The charge depends on passes alone, not on the kinds run or an early stop: passes = 1 costs 14
  // units.
  if (env != nullptr && passes >= 0) detclock_charge(detmt_env_clock(env), uint64_t(7 * (passes + 1)));
  if (aux != nullptr) *aux = U;
  if (best_score != nullptr) *best_score = best;
  return st;
}

}  // namespace

int mipcck_separate_first(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutList *list, CutRow *base,
                          int passes, double t0, double t1, const double *x, const double *r, const int32_t *s,
                          const int32_t *e, uint32_t mask1, uint32_t mask2, int cut_type, int *kind, double *aux,
                          double *best_score, int32_t *cut_count, int64_t *nz_total) {
  return separate_each(env, state, ctx, list, base, passes, t0, t1, x, r, s, e, mask1, mask2, cut_type, true, kind,
                       nullptr, aux, best_score, cut_count, nz_total);
}

int mipcck_separate_all(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutList *list, CutRow *base,
                        int passes, double t0, double t1, const double *x, const double *r, const int32_t *s,
                        const int32_t *e, uint32_t mask1, uint32_t mask2, int cut_type, int *kind_mask, double *aux,
                        double *best_score, int32_t *cut_count, int64_t *nz_total) {
  return separate_each(env, state, ctx, list, base, passes, t0, t1, x, r, s, e, mask1, mask2, cut_type, false,
                       nullptr, kind_mask, aux, best_score, cut_count, nz_total);
}

// Consumes the row: past the null check it is cleared on each path, also when the pool call fails.
// Counters are increased rather than set, so the caller must initialise them and can total over
// many calls.
int mipcck_add_cut(ZLVENV *env, SeparationContext *ctx, CutList *list, CutRow *row, int cut_type, int32_t *cut_count,
                   int64_t *nz_total) {
  if (list == nullptr || row == nullptr) return 1004;
  mipcck_cutrow_reset_marks(row);
  // Strengthened over the global bounds; an emptied row is met and goes
  // nowhere.
  mipcck_cutrow_strengthen(env, row, ctx, 3);
  // An empty row reads 0 <= rhs, which holds for rhs >= 0. With a negative rhs no point satisfies
  // it, so that row is not dropped here but goes on to the pool.
  if (row->len == 0 && row->rhs >= 0) {
    mipcck_cutrow_clear(row);
    return 0;
  }
  // Taken after strengthening, which may shorten the row, and before the clear, because nz_total
  // needs it at the end.
  const int32_t len = row->len;
  int rejected = 0, duplicate = 0;
  int32_t position = -1;
  const int st = mipcpool_addcut(env, list, cut_type, row->level, row->len, 'L', row->rhs, 1e75, row->idx, row->val,
                                 &duplicate, &position, &rejected);
  mipcck_cutrow_clear(row);
  if (st == 0 && !rejected && !duplicate && position >= 0) {
    if (cut_count != nullptr) *cut_count += 1;
    if (nz_total != nullptr) *nz_total += len;
  }
  return st;
}

// Unlike mipcck_add_cut, stores the row as it stands, with no strengthening and no test for an
// empty row. A duplicate or rejected row is reported through discarded, not through the status, so
// both must be checked.
int mipcck_add_to_cutlist(ZLVENV *env, CutRow *row, CutList *list, int cut_type, int *discarded, int32_t *position) {
  if (list == nullptr || row == nullptr) return 1004;
  mipcck_cutrow_reset_marks(row);
  int rejected = 0, duplicate = 0;
  int32_t pos = -1;
  const int st = mipcpool_addcut(env, list, cut_type, row->level, row->len, 'L', row->rhs, 1e75, row->idx, row->val,
                                 &duplicate, &pos, &rejected);
  mipcck_cutrow_clear(row);
  if (discarded != nullptr) *discarded = (rejected || duplicate || pos < 0) ? 1 : 0;
  if (position != nullptr) *position = pos;
  return st;
}

// Gives the caller's range_limit where the cut-list functions pass a fixed 1e75. The result
// pointers go straight to the pool call and are left untouched when pool or row is null.
int mipcck_add_to_poolslot(ZLVENV *env, CutRow *row, CutPool *pool, int32_t slot, int cut_type, int *duplicate,
                           double range_limit, int32_t *position, int *rejected) {
  if (pool == nullptr || row == nullptr) return 1004;
  mipcck_cutrow_reset_marks(row);
  const int st = mipcpool_addpoolcut(env, pool, slot, cut_type, row->level, row->len, 'L', row->rhs, range_limit,
                                     row->idx, row->val, duplicate, position, rejected);
  mipcck_cutrow_clear(row);
  return st;
}
