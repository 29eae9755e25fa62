// Crushing vectors and linear forms into the presolved space and
// uncrushing them back: continuous presolves through the records of the
// reduction stack, mixed-integer presolves through the auxiliary list
// (and, for values, the stack records the shared reductions leave).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preadv_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_link.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Coefficients of this size or less count as zero in the form operations. preadv_crushform also
// stores this exact value for a column whose terms cancel: the column then reads as already
// listed, yet is still dropped from the output.
constexpr double kTiny = 1e-13;

using prework::clock_of;

// A continuous quadratic problem passes only when the state's mode is 1 or 2; a mixed-integer one
// passes here whatever its mode. Callers turn a true result into 1018.
bool qp_refused(const ZLVLP *lp, const PresolveState *ps) {
  return ouris_is_qp(lp) && !ouris_is_mip(lp) && ps->mode != 1 && ps->mode != 2;
}

// Stack records of the kinds accepted, oldest first (newest first with
// newest_first); 1001 when the array cannot be had.
template <class Match>
int gather(Allocator *a, const PresolveState *ps, Match match, bool newest_first,
           ReductionRecord ***out, int32_t *count) {
  *out = nullptr;
  *count = 0;
  // The stack is walked once to size the array exactly and once to fill it, so match must answer
  // the same both times. When nothing matches, the result is success with a null list and a count
  // of 0.
  int32_t n = 0;
  for (ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev) n += match(r->kind);
  if (n == 0) return 0;
  auto **list = static_cast<ReductionRecord **>(zlvsys_malloc(a, sizeof(ReductionRecord *) * size_t(n)));
  if (list == nullptr) return 1001;
  // The stack links from newest to oldest, so oldest first is made by filling from the end. With
  // r3, r2, r1 met in that order, at starts at 3 and they land in slots 2, 1 and 0.
  int32_t at = newest_first ? 0 : n;
  for (ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev)
    if (match(r->kind)) {
      if (newest_first) list[at++] = r;
      else list[--at] = r;
    }
  *out = list;
  *count = n;
  return 0;
}

// Bounds of column j of the problem in its current form.
double lower_of(const ZLVLP *lp, int32_t j) {
  // Dividing by the column's scale factor brings a scaled bound back to the problem's own units: a
  // stored 6 with a factor of 2 reads as 3. Columns past the problem's own read 0 instead of
  // running off the array; j must not be negative.
  const LpData *d = lp->lpdata;
  if (j >= d->cols) return 0.0;
  double v = d->lb[j];
  if (ouris_is_scaled(lp) && d->act_colscale != nullptr) v /= d->act_colscale[j];
  return v;
}
double upper_of(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  if (j >= d->cols) return 0.0;
  double v = d->ub[j];
  if (ouris_is_scaled(lp) && d->act_colscale != nullptr) v /= d->act_colscale[j];
  return v;
}

// The first range column of the state's column space: after the working
// problem's own columns (the problem's, then those a linearised copy
// added).
int32_t first_range_column(const ZLVLP *lp) {
  // The larger of the two counts is the start whether or not a linearised copy added columns: 5
  // problem columns with orig_ncols 7 give 7, and with no state or a smaller orig_ncols they give
  // 5.
  const PresolveState *ps = lp->presolve;
  const int32_t n = lp->lpdata->cols;
  return ps != nullptr && ps->orig_ncols > n ? ps->orig_ncols : n;
}

// Column j of the problem (range columns after its own) in the state's
// column space, or -1 outside the problem's columns.
int32_t state_column(const ZLVLP *lp, int32_t j) {
  // With 5 problem columns, orig_ncols 7 and orig_ncols_full 9, columns 0 to 4 map to themselves,
  // 5 and 6 become 7 and 8, and 7 gives -1. The state must exist for any index past the problem's
  // own columns.
  const PresolveState *ps = lp->presolve;
  const int32_t n = lp->lpdata->cols, first = first_range_column(lp);
  if (j >= 0 && j < n) return j;
  const int32_t k = j - n;
  // The sum is formed in 64 bits because k comes from a caller's index and may be large enough to
  // overflow 32 bits before the range test refuses it.
  return k >= 0 && first + int64_t(k) < ps->orig_ncols_full ? first + k : -1;
}

// The inverse: column j of the state's space as a column of the problem,
// or -1 for one only a linearised copy has.
int32_t problem_column(const ZLVLP *lp, int32_t j) {
  // With the numbers used for state_column (5 columns, orig_ncols 7, orig_ncols_full 9), state
  // columns 7 and 8 come back as 5 and 6, while 5 and 6 give -1.
  const PresolveState *ps = lp->presolve;
  const int32_t n = lp->lpdata->cols, first = first_range_column(lp);
  if (j >= 0 && j < n) return j;
  return j >= first && j < ps->orig_ncols_full ? n + (j - first) : -1;
}

// Range column bounds come from the range value of its row.
int32_t range_row_of(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  // Range columns are numbered in the order of their 'R' rows, so k counts those rows down to the
  // wanted one. With row senses L, R, E, R the second range column gives row 3. Each call scans
  // the rows from the start.
  int32_t k = j - first_range_column(lp);
  if (k < 0) return -1;
  for (int32_t i = 0; i < d->rows; ++i)
    if (d->sense[i] == 'R' && k-- == 0) return i;
  return -1;
}

// The value of a column presolve fixed at a bound, for a column of the state's space. The index
// decides the source: the problem's own bounds first, then those of a linearised copy, then the
// range value of a row.
double fixed_bound(const ZLVLP *lp, int32_t j, bool upper) {
  const LpData *d = lp->lpdata;
  if (j < d->cols) return upper ? upper_of(lp, j) : lower_of(lp, j);
  // A column the linearised copy added has the copy's bounds.
  const PresolveState *ps = lp->presolve;
  if (ps != nullptr && j < first_range_column(lp) && ps->orig_lb != nullptr && ps->orig_ub != nullptr)
    return upper ? ps->orig_ub[j] : ps->orig_lb[j];
  // A range column without a matching row, or a problem without range values, gets r = 0 and so
  // both bounds 0.
  const int32_t i = range_row_of(lp, j);
  const double r = i >= 0 && d->rngval != nullptr ? d->rngval[i] : 0.0;
  // The sign of the range value decides which side is open: r = 4 gives the bounds 0 and 4, r = -4
  // gives -4 and 0.
  return upper ? (r > 0 ? r : 0.0) : (r < 0 ? r : 0.0);
}

// The list of one form operation over the workspace.
struct Form {
  // Dense values over the state's columns, with list naming the columns touched. Cleanup visits
  // the listed columns alone, so a non-zero written to v without a push would leak into the next
  // form operation.
  double *v;
  int32_t *list;
  int32_t len = 0;
  int32_t cap;
  void push(int32_t j) {
    if (len < cap) list[len++] = j;
  }
  void clear() {
    // Restores the all-zero state the shared workspace must have between operations, at a cost
    // that follows the columns touched and not the size of the space. Error paths go through here
    // before they return.
    for (int32_t k = 0; k < len; ++k) v[list[k]] = 0.0;
    len = 0;
  }
};

void report_index(ZLVENV *env, int32_t j) {
  // The number printed is the index as the caller gave it, not the one mapped into the state's
  // space. Without a format for 1201 nothing is printed, and the caller still returns its error.
  if (const char *fmt = error_format(env, 1201))
    message_printf(env, env_error_channel(env), fmt, static_cast<long long>(j));
}

// Auxiliary records accepted by match, oldest first (newest first with
// newest_first). The cached form lists hold them in their record slots.
template <class Match>
int gather_aux(Allocator *a, const PresolveState *ps, Match match, bool newest_first,
               AuxReductionRecord ***out, int32_t *count) {
  *out = nullptr;
  *count = 0;
  // This list links from newer to older through next, where the stack uses prev. Counting, filling
  // and the empty result otherwise work as in gather, except that match sees the whole record and
  // not just its kind.
  int32_t n = 0;
  for (AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next) n += match(r) ? 1 : 0;
  if (n == 0) return 0;
  auto **list = static_cast<AuxReductionRecord **>(zlvsys_malloc(a, sizeof(AuxReductionRecord *) * size_t(n)));
  if (list == nullptr) return 1001;
  int32_t at = newest_first ? 0 : n;
  for (AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next)
    if (match(r)) {
      if (newest_first) list[at++] = r;
      else list[--at] = r;
    }
  *out = list;
  *count = n;
  return 0;
}

// Negative first indices are tags that choose how a record is read, and other values are plain
// column numbers. An empty record reads as 0, so a caller that must tell it from column 0 has to
// test count as well.
int32_t first_index(const AuxReductionRecord *r) {
  return r->count > 0 && r->indices != nullptr ? r->indices[0] : 0;
}

// Original x of a mixed-integer state: the presolved values through the
// codes, the bounds of columns fixed at one, then the joint replay of the
// stack and the auxiliary list. The shared reductions leave stack records
// on a mixed-integer state too: a walk of the auxiliary list alone would
// leave the columns they removed at 0.
int uncrush_mip(ZLVENV *env, ZLVLP *lp, double *c, const double *prex) {
  const PresolveState *ps = lp->presolve;
  for (int32_t j = 0; j < ps->ncols; ++j) {
    // Codes from 0 up index the presolved vector; -1 and -2 mean the column sits at its lower or
    // upper bound. Columns with any other code start at 0 and get their value from the replay,
    // which is why it must come after this loop.
    const int32_t code = ps->col_code[j];
    c[j] = code >= 0 ? (prex != nullptr ? prex[code] : 0.0)
           : code == -1 ? fixed_bound(lp, j, false)
           : code == -2 ? fixed_bound(lp, j, true)
                        : 0.0;
  }
  return unpreslv_replay_mip_primal(env, lp, c);
}

// The records a form is substituted through, oldest first, built once.
// A mixed-integer state lists auxiliary records in the record slots.
int form_crush_list(ZLVENV *env, PresolveState *ps, bool mip) {
  // A negative count means the list was not built yet, so 0 is a valid, finished, empty list.
  // After a failed gather the count stays negative and the next call tries again.
  if (ps->form_record_count >= 0) return 0;
  int32_t count = 0;
  int s;
  if (mip) {
    AuxReductionRecord **list = nullptr;
    // Takes constants (empty records) and substitutions into plain columns. Records with a
    // negative tag define columns presolve introduced and belong to form_uncrush_list instead.
    s = gather_aux(env->allocator, ps,
                   [](const AuxReductionRecord *r) { return r->count < 1 || first_index(r) >= 0; }, false, &list,
                   &count);
    // The slots hold auxiliary records under another pointer type, so readers must cast back by
    // the same mip flag the list was built with; reading them as stack records would misinterpret
    // the fields.
    ps->form_records = reinterpret_cast<ReductionRecord **>(list);
  } else {
    ReductionRecord **list = nullptr;
    s = gather(env->allocator, ps,
               [](int32_t kd) {
                 // Apart from 43 these are the kinds preadv_crushform has a case for. Kind 43
                 // leaves a form as it is but still counts as a visited record there, so dropping
                 // it here would change the charged work.
                 return (kd >= 3 && kd <= 5) || kd == 8 || (kd >= 11 && kd <= 15) || kd == 23 || kd == 27 ||
                        kd == 43 || kd == 46;
               },
               false, &list, &count);
    ps->form_records = list;
  }
  if (s != 0) return s;
  ps->form_record_count = count;
  return 0;
}

// The records a form is expanded through on the way back, newest first.
int form_uncrush_list(ZLVENV *env, PresolveState *ps, bool mip) {
  // The same build-once rule as form_crush_list, on its own count and slots. Newest first matters
  // because a column defined by a late record may expand into columns that an older record defined
  // in turn.
  if (ps->uncrush_form_count >= 0) return 0;
  int32_t count = 0;
  int s;
  if (mip) {
    AuxReductionRecord **list = nullptr;
    s = gather_aux(env->allocator, ps,
                   [](const AuxReductionRecord *r) {
                     // Accepted are empty records, records that rewrite a column in terms of
                     // itself, and the tags -3 to -9. preadv_uncrushform skips the empty ones when
                     // it walks the list.
                     const int32_t f0 = first_index(r);
                     return r->count < 1 || f0 == r->column || (f0 <= -3 && f0 >= -9);
                   },
                   true, &list, &count);
    ps->uncrush_forms = reinterpret_cast<ReductionRecord **>(list);
  } else {
    ReductionRecord **list = nullptr;
    s = gather(env->allocator, ps, [](int32_t kd) { return kd == 19 || kd == 21 || kd == 25; }, true, &list,
               &count);
    ps->uncrush_forms = list;
  }
  if (s != 0) return s;
  ps->uncrush_form_count = count;
  return 0;
}

}  // namespace

void preadv_form_workspace_free(ZLVENV *env, FormWorkspace *ws) {
  zlvsys_free(env->allocator, &ws->values);
  zlvsys_free(env->allocator, &ws->list);
  // A size of 0 sends the next preadv_form_workspace_ensure with a positive n down its growing
  // path.
  ws->size = 0;
}

// Makes room for n columns and keeps the rule that every value is 0 between operations. The
// buffers shrink only when n is under half the size: with size 250, n = 100 shrinks them and n =
// 130 leaves them alone.
int preadv_form_workspace_ensure(ZLVENV *env, FormWorkspace *ws, int32_t n) {
  Allocator *a = env->allocator;
  const int32_t want = n > 0 ? n : 1;
  // A failure drops both buffers together, so size can't describe one that was resized and one
  // that was not. A failed realloc leaves the old block in place, and this releases it too.
  auto fail = [&]() {
    preadv_form_workspace_free(env, ws);
    return 1001;
  };
  if (ws->size < n) {
    if (ws->values == nullptr) {
      ws->values = static_cast<double *>(zlvsys_calloc(a, size_t(want), sizeof(double)));
      if (ws->values == nullptr) return fail();
    } else {
      void *p = zlvsys_realloc(a, ws->values, sizeof(double) * size_t(want));
      if (p == nullptr) return fail();
      ws->values = static_cast<double *>(p);
      // The memory a realloc adds has no defined content, so the new tail must be cleared by hand;
      // the calloc branch gets this for free.
      for (int32_t k = ws->size; k < n; ++k) ws->values[k] = 0.0;
    }
    // The list carries nothing between operations, so it is replaced instead of copied. The values
    // can't be treated this way without clearing all of them again.
    zlvsys_free(a, &ws->list);
    ws->list = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(want)));
    if (ws->list == nullptr) return fail();
    ws->size = n;
  } else if (n < ws->size / 2) {
    // Every value is 0 between operations: the kept head stays zeroed.
    void *p = zlvsys_realloc(a, ws->values, sizeof(double) * size_t(want));
    if (p == nullptr) return fail();
    ws->values = static_cast<double *>(p);
    p = zlvsys_realloc(a, ws->list, sizeof(int32_t) * size_t(want));
    if (p == nullptr) return fail();
    ws->list = static_cast<int32_t *>(p);
    ws->size = n;
  }
  return 0;
}

int preadv_prepare_origmaps(ZLVENV *env, ZLVLP *lp) {
  PresolveState *ps = lp != nullptr ? lp->presolve : nullptr;
  if (ps == nullptr) return 0;
  const int32_t *crush = nullptr, *origin = nullptr;
  // The maps come before the fixed values because preadv_fixed_values reads the state's crush map
  // and, when there is none, builds one for that call and throws it away.
  int s = preadv_presolve_maps(env, lp, &crush, &origin);
  if (s == 0 && ps->fixed_values == nullptr) s = preadv_fixed_values(env, lp, nullptr);
  return s;
}

// Builds what the crush and uncrush calls would otherwise build on first use. A problem without a
// state is a success with nothing to do, and the first failure stops the later steps.
int preadv_prepare_caches(ZLVENV *env, ZLVLP *lp) {
  PresolveState *ps = lp != nullptr ? lp->presolve : nullptr;
  if (ps == nullptr) return 0;
  int s = preadv_prepare_origmaps(env, lp);
  if (s == 0) s = form_crush_list(env, ps, ps->is_mip != 0);
  if (s == 0) s = form_uncrush_list(env, ps, ps->is_mip != 0);
  return s;
}

// Writes the value of each column presolve fixed and 1e75 for the others, into the caller's array
// of at least ncols entries or, for a null array, into one kept on the state. Sources run from
// crush codes to auxiliary records to stack records, and a later source overwrites an earlier one.
int preadv_fixed_values(ZLVENV *env, ZLVLP *lp, double *values) {
  PresolveState *ps = lp != nullptr ? lp->presolve : nullptr;
  if (ps == nullptr) return 1103;
  Allocator *a = env->allocator;
  if (values == nullptr) {
    if (ps->fixed_values == nullptr) {
      ps->fixed_values = load_alloc<double>(a, ps->col_capacity > 0 ? ps->col_capacity : 1);
      if (ps->fixed_values == nullptr) return 1001;
    }
    values = ps->fixed_values;
  }
  for (int32_t j = 0; j < ps->ncols; ++j) values[j] = 1e75;
  const int32_t *crush = ps->crush_map;
  int32_t *own = nullptr;
  if (crush == nullptr) {
    // Built for this call only.
    const int s = preadv_crush_map(env, lp, &crush);
    if (s != 0) return s;
    // The map just built is taken off the state and freed at the end, so this call leaves the
    // state's cached map as it found it, unset.
    own = ps->crush_map;
    ps->crush_map = nullptr;
  }
  const int32_t n = ps->orig_ncols_full < ps->ncols ? ps->orig_ncols_full : ps->ncols;
  for (int32_t j = 0; j < n; ++j) {
    if (crush[j] == -1) values[j] = fixed_bound(lp, j, false);
    else if (crush[j] == -2) values[j] = fixed_bound(lp, j, true);
  }
  if (ouris_is_mip(lp)) {
    // An empty auxiliary record is a plain constant for its column. Columns with crush code -5 or
    // -8 are left out. The walk goes from newest to oldest, so of two constants for one column the
    // older stands.
    for (AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next)
      if (r->count < 1 && r->column >= 0 && r->column < ps->ncols && crush[r->column] != -5 &&
          crush[r->column] != -8)
        values[r->column] = r->value;
  }
  {
    // Newest first; kinds 4 and 23 hold their value in val1 as kind 3 does.
    // The shared reductions leave these records on mixed-integer states too.
    for (ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev) {
      const int32_t j = r->index;
      switch (r->kind) {
        case 3:
        case 4:
        case 23:
          if (j >= 0 && j < ps->ncols) values[j] = r->val1;
          break;
        case 5:
          if (j >= 0 && j < ps->ncols) values[j] = r->val2;
          break;
        case 8:
        case 46:
          // The record is a row with a single term, so its column equals the right-hand side over
          // the coefficient: val0 = 6 with coefficient 2 gives 3. A zero coefficient is skipped to
          // avoid the division.
          if (r->count >= 1 && r->values[0] != 0.0 && r->indices[0] >= 0 && r->indices[0] < ps->ncols)
            values[r->indices[0]] = r->val0 / r->values[0];
          break;
        default:
          break;
      }
    }
  }
  if (own != nullptr) zlvsys_free(a, &own);
  detclock_charge(clock_of(env), 2 * uint64_t(ps->ncols));
  return 0;
}

namespace {

// The crush of x with the refusals of preadv_crushx, a mixed-integer
// problem with quadratic rows taken when take_qcp is set.
int crushx_body(ZLVENV *env, ZLVLP *lp, const double *x, double *prex, bool take_qcp) {
  // The crush works on w, a copy of x widened to the state's columns. Columns presolve added or
  // merged are computed in w from the others, and the surviving ones are then copied to their
  // presolved positions. prex is written in that last step alone, so an error leaves it untouched.
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->presolved == nullptr) return 1103;
  if (qp_refused(lp, ps)) return 1018;
  const bool mip = ouris_is_mip(lp) != 0;
  if (ouris_is_qcp(lp) && !(take_qcp && mip)) return 1031;
  if (mip && ouris_is_qp(ps->presolved) && zlvparams_int_or(env, ZLV_PARAM_OPTIMALITYTARGET, 0) == 3)
    return 9015;
  // Each state column must be one of the starting columns or a recorded addition. The 64-bit sum
  // keeps the test right for counts near the 32-bit limit.
  if (int64_t(ps->ncols_at_start) + ps->cols_added < ps->ncols) return 9015;
  if (!mip && ps->dual_mode == 1) return 1119;
  Allocator *a = env->allocator;
  const LpData *d = lp->lpdata;
  const int32_t n = ps->ncols;
  double *w = load_alloc<double>(a, n > 0 ? n : 1, true);
  if (w == nullptr) return 1001;
  // Columns beyond the problem's own stay 0 here until the slack step or a record gives them a
  // value.
  for (int32_t j = 0; j < d->cols && j < n; ++j) w[j] = x[j];
  // A range column holds its row's slack, the activity less the
  // right-hand side (the slack evaluator reads data held scaled in the
  // problem's own units); the slacks are computed only when the problem
  // has range columns.
  uint64_t work = uint64_t(n);
  const int32_t first_range = first_range_column(lp);
  if (ps->orig_ncols_full > first_range) {
    double *slack = load_alloc<double>(a, d->rows > 0 ? d->rows : 1, true);
    if (slack == nullptr) {
      zlvsys_free(a, &w);
      return 1001;
    }
    const int s = preutil_slackfromx(env, lp, x, slack, 0);
    if (s != 0) {
      zlvsys_free(a, &slack);
      zlvsys_free(a, &w);
      return s;
    }
    // Slacks are handed out in row order, which is the numbering range_row_of relies on. The two
    // must change together, or range columns would take values from the wrong rows.
    int32_t k = first_range;
    for (int32_t i = 0; i < d->rows && k < ps->orig_ncols_full && k < n; ++i)
      if (d->sense[i] == 'R') w[k++] = slack[i];
    zlvsys_free(a, &slack);
  }
  // References outside the state's columns read as 0, so the formulas below need no range checks
  // of their own.
  auto at = [&](int32_t j) -> double { return j >= 0 && j < n ? w[j] : 0.0; };
  if (mip) {
    int s = 0;
    // The attached reformulations fill in their columns first, from head to tail, since the
    // auxiliary records may refer to them. preadv_run_uncrush_slots goes from tail to head to undo
    // them in reverse.
    for (ReformulationRecord *f = lp->attach_head; f != nullptr && s == 0; f = f->next)
      if (f->ops != nullptr && f->ops->crush != nullptr) s = f->ops->crush(env, f->data, w, nullptr);
    AuxReductionRecord **list = nullptr;
    int32_t count = 0;
    if (s == 0)
      s = gather_aux(a, ps,
                     [](const AuxReductionRecord *r) {
                       // Only records that compute a column's new value matter for a point.
                       // Substitutions of a column into others are left out, because that column's
                       // value is simply not copied to prex. Oldest first lets a later record read
                       // columns an earlier one computed.
                       const int32_t f0 = first_index(r);
                       return r->count > 0 && ((f0 <= -3 && f0 >= -9) || f0 == r->column);
                     },
                     false, &list, &count);
    for (int32_t t = 0; t < count && s == 0; ++t) {
      const AuxReductionRecord *r = list[t];
      const int32_t c = r->column, cnt = r->count;
      if (c < 0 || c >= n) continue;
      const int32_t *f = r->indices;
      const double *v = r->values;
      switch (f[0]) {
        case -3:
          if (cnt >= 3 && v[2] != 0.0) w[c] += at(f[2]) / v[2];
          break;
        case -4:
          // The column takes over its partner's share. With w[c] = 1, a partner at 7 and v = (0.5,
          // 1, 2) the result is 1 + (7 - 1) / 2 - 0.5 = 3.5.
          if (cnt >= 3 && v[2] != 0.0) w[c] += (at(f[2]) - v[1]) / v[2] - v[0];
          break;
        case -5: {
          // Slot 0 holds the tag and not a column, so the sum over the defining terms starts at 1.
          double y = r->value;
          for (int32_t k = 1; k < cnt; ++k) y += v[k] * at(f[k]);
          w[c] = y;
          break;
        }
        case -6:
          // The column stands for the product of two others, so both must have their values before
          // this record is reached.
          if (cnt >= 3) w[c] = at(f[1]) * at(f[2]);
          break;
        case -7: {
          if (cnt < 3) break;
          // An index of -1 stands for the constant 1, so one form covers squares, reciprocals and
          // quotients. With p = 6 and q = 4 the column becomes 36 / 4 = 9.
          const double p = f[1] == -1 ? 1.0 : at(f[1]);
          double q = f[2] == -1 ? 1.0 : at(f[2]);
          // A denominator this close to 0 is replaced by 1, so the column gets p * p and not an
          // infinity or NaN.
          if (std::fabs(q) <= 1e-10) q = 1.0;
          w[c] = p * p / q;
          break;
        }
        case -8:
        case -9:
          // Pattern and code binaries of the mixed-integer presolve's
          // reformulations.
          s = preadv_link->mippreso_crush_added_columns(env, r, w, n);
          break;
        default: {
          double y = r->value;
          for (int32_t k = 0; k < cnt; ++k) y += v[k] * at(f[k]);
          w[c] = y;
          break;
        }
      }
      work += 3 + uint64_t(cnt);
    }
    zlvsys_free(a, &list);
    if (s != 0) {
      zlvsys_free(a, &w);
      return s;
    }
  }
  ReductionRecord **list = nullptr;
  int32_t count = 0;
  // Continuous states keep their merges on the stack, so the auxiliary step above and this one
  // exclude each other; for a mixed-integer state the list stays empty and the loop does nothing.
  int s = mip ? 0
              : gather(a, ps, [](int32_t kd) { return kd == 19 || kd == 21 || kd == 25; }, false, &list,
                       &count);
  if (s != 0) {
    zlvsys_free(a, &w);
    return s;
  }
  for (int32_t t = 0; t < count; ++t) {
    const ReductionRecord *r = list[t];
    const int32_t c = r->index;
    if (c < 0 || c >= n) continue;
    if (r->kind == 19 && r->count >= 3 && r->values[2] != 0.0) {
      // Kinds 19, 21 and 25 compute what the tags -4, -3 and -5 compute for auxiliary records. A
      // change to one of these formulas has to be matched in the other and in the uncrush of both.
      w[c] += (at(r->indices[2]) - r->values[1]) / r->values[2] - r->values[0];
    } else if (r->kind == 21 && r->count >= 3 && r->values[2] != 0.0) {
      w[c] += at(r->indices[2]) / r->values[2];
    } else if (r->kind == 25) {
      double v = r->val0;
      for (int32_t q = 1; q < r->count; ++q) v += r->values[q] * at(r->indices[q]);
      w[c] = v;
    }
    work += 3 + uint64_t(r->count > 0 ? r->count : 0);
  }
  zlvsys_free(a, &list);
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_code[j] >= 0) prex[ps->col_code[j]] = w[j];
  zlvsys_free(a, &w);
  detclock_charge(clock_of(env), 2 * work);
  return 0;
}

}  // namespace

int preadv_crushx(ZLVENV *env, ZLVLP *lp, const double *x, double *prex) {
  // Refuses a problem with quadratic rows with 1031, mixed-integer or not.
  return crushx_body(env, lp, x, prex, false);
}

int preadv_crushx_search(ZLVENV *env, ZLVLP *lp, const double *x, double *prex) {
  // Differs from preadv_crushx in one case alone: a mixed-integer problem with quadratic rows is
  // taken. A continuous one still gets 1031.
  return crushx_body(env, lp, x, prex, true);
}

// Crushes row duals of a continuous problem. Where presolve merged or combined rows, the duals are
// folded together first, oldest record first, and the rows that survived are then copied out by
// their row code. preadv_uncrushpi applies the inverse steps in the opposite order.
int preadv_crushpi(ZLVENV *env, ZLVLP *lp, const double *pi, double *prepi) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->presolved == nullptr) return 1103;
  if (ouris_is_mip(lp)) return 1017;
  if (qp_refused(lp, ps)) return 1018;
  if (ouris_is_qcp(lp)) return 1031;
  if (ps->dual_mode == 1) return 1119;
  Allocator *a = env->allocator;
  const int32_t m = lp->lpdata->rows;
  // Rows the state added beyond the problem's keep 0.
  const int32_t mm = ps->nrows > m ? ps->nrows : m;
  double *y = load_alloc<double>(a, mm > 0 ? mm : 1, true);
  if (y == nullptr) return 1001;
  for (int32_t i = 0; i < m; ++i) y[i] = pi[i];
  ReductionRecord **list = nullptr;
  int32_t count = 0;
  int s = gather(a, ps, [](int32_t kd) { return kd == 22 || kd == 43; }, false, &list, &count);
  if (s != 0) {
    zlvsys_free(a, &y);
    return s;
  }
  auto ok = [&](int32_t i) { return i >= 0 && i < mm; };
  for (int32_t t = 0; t < count; ++t) {
    const ReductionRecord *r = list[t];
    if (!ok(r->index)) continue;
    // For kind 22 the kept row absorbs its partner's dual: 1 and 6 with a factor of 2 give 1 + 6 /
    // 2 = 4. For kind 43 the combination is undone: 5 less 2 times 1.5 gives 2, and
    // preadv_uncrushpi adds the 3 back.
    if (r->kind == 22 && r->count >= 3 && ok(r->indices[2]) && r->values[2] != 0.0)
      y[r->index] += y[r->indices[2]] / r->values[2];
    else if (r->kind == 43 && r->count >= 2 && ok(r->indices[1]))
      y[r->index] -= r->val0 * y[r->indices[1]];
  }
  zlvsys_free(a, &list);
  for (int32_t i = 0; i < m && i < ps->nrows; ++i)
    if (ps->row_code[i] >= 0) prepi[ps->row_code[i]] = y[i];
  zlvsys_free(a, &y);
  detclock_charge(clock_of(env), 2 * uint64_t(mm) + 3 * uint64_t(count));
  return 0;
}

// The form workspace is the environment's; the cut and callback rows of a
// team's workers can be crushed through one environment from several
// threads at once (they corrupted each other's coefficients), so one form
// operation at a time holds it. Recursive: a crush may crush through a
// nested state on the same thread.
static std::recursive_mutex &form_workspace_lock() {
  // One lock serves the whole process, so form operations on different environments wait for each
  // other too. Being a function-local static, it is constructed safely even when several threads
  // arrive first together.
  static std::recursive_mutex lock;
  return lock;
}

int preadv_crushform(ZLVENV *env, ZLVLP *lp, int32_t len, const int32_t *ind, const double *val,
                     int32_t *plen, double *offset, int32_t *pind, double *pval,
                     int presolved_indices) {
  // Rewrites a linear form over the problem's columns as one over the surviving columns plus a
  // constant. pind and pval need room for every column a substitution may bring in, which can be
  // more than len. plen and offset are set on success only; a refusal with 1121 may leave part of
  // pind and pval written.
  PresolveState *ps = lp->presolve;
  if (ps == nullptr) return 1103;
  if (qp_refused(lp, ps)) return 1018;
  if (ps->dual_mode == 1) return 1119;
  if (len < 0 || ind == nullptr || val == nullptr || plen == nullptr || offset == nullptr ||
      pind == nullptr || pval == nullptr)
    return 1003;
  if (len == 0) {
    *offset = 0;
    *plen = 0;
    message_printf(env, env_warning_channel(env), "Warning: form length is zero.\n");
    return 0;
  }
  const bool mip = ouris_is_mip(lp) != 0;
  std::lock_guard<std::recursive_mutex> hold(form_workspace_lock());
  FormWorkspace &ws = env->form_workspace;
  int s = preadv_form_workspace_ensure(env, &ws, ps->col_capacity);
  const int32_t *crush = nullptr;
  if (s == 0) s = preadv_crush_map(env, lp, &crush);
  if (s != 0) return s;
  Form F{ws.values, ws.list, 0, ws.size};
  // Counts the columns in the form that have a crush code below -2 and a coefficient above kTiny.
  // These still need a substitution, so the record loops stop as soon as it reaches 0. Each change
  // of a coefficient has to keep it right, or the loops end early or run to the end for nothing.
  int32_t t = 0;
  double off = 0.0;
  uint64_t visited = 0;  // records and terms the substitution went through
  auto below2 = [&](int32_t j) { return crush[j] < -2; };
  auto fail = [&](int code) {
    F.clear();
    return code;
  };
  for (int32_t k = 0; k < len; ++k) {
    // The form is over the problem's columns, which the state may number
    // apart from a linearised copy's added columns.
    const int32_t j = state_column(lp, ind[k]);
    if (j < 0) {
      report_index(env, ind[k]);
      return fail(-1201);
    }
    // Tested before the code -5 refusal, so a negligible coefficient on a merged column does not
    // make the whole form fail.
    if (std::fabs(val[k]) <= kTiny) continue;
    if (crush[j] == -5) return fail(1121);
    if (F.v[j] == 0.0) {
      F.push(j);
      if (below2(j)) ++t;
    }
    // A column given twice keeps the last value and is not summed. Callers have to combine
    // duplicates beforehand.
    F.v[j] = val[k];
  }
  // Adds d to column q's coefficient, keeping the substitution count.
  auto add = [&](int32_t q, double d) {
    // The stored coefficient tells how to add. At 0 the column is pushed; at a tiny non-zero it is
    // listed already and is only revived; otherwise the values are summed. A sum of 2 and -2 is
    // stored as kTiny and t drops by one; a later 3 replaces it and raises t again without a
    // second push.
    if (q < 0 || q >= ps->ncols) return;
    double &e = F.v[q];
    if (e == 0.0) {
      if (std::fabs(d) > kTiny) {
        e = d;
        F.push(q);
        if (below2(q)) ++t;
      }
    } else if (std::fabs(e) <= kTiny) {
      if (std::fabs(d) > kTiny) {
        e = d;
        if (below2(q)) ++t;
      }
    } else {
      const double sum = e + d;
      if (std::fabs(sum) <= kTiny) {
        e = kTiny;
        if (below2(q)) --t;
      } else {
        e = sum;
      }
    }
  };
  if (t > 0 && mip) {
    // Auxiliary records oldest first, then the constants of the stack
    // records the shared reductions left: those carry no terms, so no
    // later record reintroduces a column they removed.
    if ((s = form_crush_list(env, ps, true)) != 0) return fail(s);
    // Undoes the cast made in form_crush_list, which stored auxiliary records in these slots.
    auto **alist = reinterpret_cast<AuxReductionRecord **>(ps->form_records);
    for (int32_t r_at = 0; r_at < ps->form_record_count && t > 0; ++r_at) {
      const AuxReductionRecord *r = alist[r_at];
      const int32_t c = r->column;
      ++visited;
      if (c < 0 || c >= ps->ncols) continue;
      const double h = F.v[c];
      if (std::fabs(h) <= kTiny) continue;
      // The record replaces the column by a constant and terms. For c = 3 + 2 q and a coefficient
      // h = 4 the offset grows by 12 and q gains 8.
      off += r->value * h;
      F.v[c] = 0.0;
      visited += uint64_t(r->count > 0 ? r->count : 0);
      for (int32_t k = 0; k < r->count; ++k) {
        const int32_t q = r->indices[k];
        const double d = r->values[k] * h;
        // A record may refer to its own column, when it was shifted or scaled and not removed. The
        // new coefficient is then set directly, because the column is already in the list.
        if (q == c) F.v[c] = std::fabs(d) <= kTiny ? kTiny : d;
        else add(q, d);
      }
      // A column that kept a coefficient through its own term still counts, so t falls only when
      // nothing is left on it.
      if (std::fabs(F.v[c]) <= kTiny && below2(c)) --t;
    }
    for (ReductionRecord *r = ps->reduction_top; r != nullptr && t > 0; r = r->prev) {
      int32_t c = -1;
      double P = 0.0;
      ++visited;
      switch (r->kind) {
        case 3:
        case 4:
        case 23:
          c = r->index;
          P = r->val1;
          break;
        case 5:
          c = r->index;
          P = r->val2;
          break;
        case 12:
          c = r->index;
          break;
        case 8:
        case 46:
          if (r->count >= 1 && r->values[0] != 0.0) {
            c = r->indices[0];
            P = r->val0 / r->values[0];
          }
          break;
        default:
          break;
      }
      // A removed column that is not in the form costs nothing but the visit. Kind 12 gets here
      // with P = 0, so its column leaves the form without moving the offset.
      if (c < 0 || c >= ps->ncols || std::fabs(F.v[c]) <= kTiny) continue;
      off += F.v[c] * P;
      F.v[c] = 0.0;
      if (below2(c)) --t;
    }
  } else if (t > 0) {
    if ((s = form_crush_list(env, ps, false)) != 0) return fail(s);
    for (int32_t r_at = 0; r_at < ps->form_record_count && t > 0; ++r_at) {
      const ReductionRecord *r = ps->form_records[r_at];
      int32_t c = -1;
      ++visited;
      switch (r->kind) {
        case 3:
        case 4:
        case 23:
        case 5:
        case 12: {
          c = r->index;
          // The value the column was fixed at sits in a different field by kind: val2 for 5, val1
          // for 3, 4 and 23, and 0 for 12.
          const double P = r->kind == 5 ? r->val2 : r->kind == 12 ? 0.0 : r->val1;
          if (c >= 0 && c < ps->ncols && std::fabs(F.v[c]) > kTiny) {
            off += F.v[c] * P;
            F.v[c] = 0.0;
          } else {
            // Setting c to -1 marks that nothing was removed, so the shared step after the switch
            // does not lower t.
            c = -1;
          }
          break;
        }
        case 8:
        case 46: {
          if (r->count < 1 || r->values[0] == 0.0) break;
          c = r->indices[0];
          if (c >= 0 && c < ps->ncols && std::fabs(F.v[c]) > kTiny) {
            off += F.v[c] * r->val0 / r->values[0];
            F.v[c] = 0.0;
          } else {
            c = -1;
          }
          break;
        }
        case 11:
        case 13:
        case 14:
        case 15:
        case 27: {
          int32_t from, to;
          double g, rhs;
          // The two groups lay out their row differently. Kinds 11, 13 and 14 keep the column and
          // its coefficient in slot 0 and the terms from slot 3. Kinds 15 and 27 keep the row
          // behind a first block of n entries: slot n + 2 has the right-hand side in values and
          // the end of the terms in indices.
          if (r->kind <= 14) {
            if (r->count < 3) break;
            c = r->indices[0];
            g = r->values[0];
            rhs = r->values[2];
            from = 3;
            to = r->count;
          } else {
            const int32_t n = r->count;
            if (n < 0) break;
            c = r->index;
            g = r->values[1];
            rhs = r->values[n + 2];
            from = n + 3;
            to = r->indices[n + 2];
          }
          if (c < 0 || c >= ps->ncols || g == 0.0 || std::fabs(F.v[c]) <= kTiny) {
            c = -1;
            break;
          }
          const double h = F.v[c];
          // The row is solved for the column and put into the form. With 2 c + 3 x = 8 and h = 4,
          // the offset grows by 8 / 2 * 4 = 16 and x gains -(4 / 2) * 3 = -6.
          off += rhs / g * h;
          F.v[c] = 0.0;
          for (int32_t q = from; q < to; ++q) add(r->indices[q], -(h / g) * r->values[q]);
          visited += uint64_t(to > from ? to - from : 0);
          break;
        }
        default:
          // Row combinations change no column of a form.
          break;
      }
      if (c >= 0 && below2(c)) --t;
    }
  }
  int32_t out = 0;
  for (int32_t k = 0; k < F.len; ++k) {
    const int32_t j = F.list[k];
    const double N = F.v[j];
    // Clearing while reading leaves the workspace zeroed for the next operation. It also handles a
    // column listed twice, which happens when one is removed and later brought back: the second
    // visit reads 0 and is skipped.
    F.v[j] = 0.0;
    if (std::fabs(N) <= kTiny) continue;
    if (crush[j] == -1) {
      // Columns fixed at a bound have codes -1 and -2 and are not counted in t, so they reach this
      // point with their coefficient and turn into a constant here.
      off += N * fixed_bound(lp, j, false);
    } else if (crush[j] == -2) {
      off += N * fixed_bound(lp, j, true);
    } else if ((ps->col_code[j] < 0 && ps->col_code[j] != -8) ||
               (presolved_indices && crush[j] < 0 && crush[j] != -8) ||
               (!presolved_indices && problem_column(lp, j) < 0)) {
      // Entries up to k are already cleared, so only the rest of the list has to be zeroed before
      // the refusal.
      for (int32_t q = k + 1; q < F.len; ++q) F.v[F.list[q]] = 0.0;
      F.len = 0;
      return 1121;
    } else {
      pind[out] = presolved_indices ? ps->col_code[j] : problem_column(lp, j);
      pval[out] = N;
      ++out;
    }
  }
  F.len = 0;
  *plen = out;
  *offset = off;
  detclock_charge(clock_of(env), 3 * uint64_t(len) + 2 * uint64_t(out) + 2 * visited);
  return 0;
}

int preadv_crushform_keep_indices(ZLVENV *env, ZLVLP *lp, int32_t len, const int32_t *ind,
                                  const double *val, int32_t *plen, double *offset, int32_t *pind,
                                  double *pval) {
  // Passing 0 for presolved_indices keeps the result in the problem's own column numbers, with the
  // removed columns substituted out.
  return preadv_crushform(env, lp, len, ind, val, plen, offset, pind, pval, 0);
}

int32_t preadv_complete_partial_start(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *ind,
                                      const double *val, int32_t *out_ind, double *out_val,
                                      int32_t *marks) {
  // Extends a partial start with the columns the attached reformulations can derive from it.
  // Returns the number of pairs written. out_ind, out_val and marks each need room for all columns
  // of the problem, since out_val and marks serve as dense arrays on the way. A problem that can't
  // be extended gets its pairs back unchanged.
  if (n < 0) n = 0;
  auto pass_through = [&](const int32_t *i, const double *v) {
    for (int32_t k = 0; k < n; ++k) {
      // An output that is the input array itself is left alone, since it already holds the right
      // entries.
      if (out_ind != i) out_ind[k] = i[k];
      if (out_val != v) out_val[k] = v[k];
    }
    return n;
  };
  if (n > 0 && (ind == nullptr || val == nullptr)) return 0;
  if (out_ind == nullptr || out_val == nullptr || marks == nullptr) return 0;
  if (!ouris_is_problem(lp) || lp->presolve == nullptr || lp->presolve->presolved == nullptr ||
      lp->attach_head == nullptr)
    return pass_through(ind, val);
  const int32_t m = lp->lpdata->cols;
  // One index out of range returns the whole start unchanged, since the scatter below would write
  // outside the dense arrays.
  for (int32_t k = 0; k < n; ++k)
    if (ind[k] < 0 || ind[k] >= m) return pass_through(ind, val);
  // The pairs are kept aside: the outputs may be the inputs, and a failing
  // slot gives them back as they came.
  Allocator *a = env->allocator;
  int32_t *gi = load_alloc<int32_t>(a, n > 0 ? n : 1);
  double *gv = load_alloc<double>(a, n > 0 ? n : 1);
  if (gi == nullptr || gv == nullptr) {
    zlvsys_free(a, &gi);
    zlvsys_free(a, &gv);
    return pass_through(ind, val);
  }
  for (int32_t k = 0; k < n; ++k) {
    gi[k] = ind[k];
    gv[k] = val[k];
  }
  for (int32_t j = 0; j < m; ++j) {
    out_val[j] = 0.0;
    marks[j] = 0;
  }
  for (int32_t k = 0; k < n; ++k) {
    // A repeated index keeps its last value. The mark 1 tells the crush hooks that the column's
    // value was given.
    out_val[gi[k]] = gv[k];
    marks[gi[k]] = 1;
  }
  int s = 0;
  // These are the hooks the crush of a full point runs with null marks. Here the marks show them
  // which values are known.
  for (ReformulationRecord *r = lp->attach_head; r != nullptr && s == 0; r = r->next)
    if (r->ops != nullptr && r->ops->crush != nullptr) s = r->ops->crush(env, r->data, out_val, marks);
  int32_t count = 0;
  if (s != 0) {
    for (int32_t k = 0; k < n; ++k) {
      out_ind[k] = gi[k];
      out_val[k] = gv[k];
    }
    count = n;
  } else {
    // Marks 1 and 2 are the columns that have a value. The pairs are packed in place, which works
    // because count never exceeds j and a write can't pass an entry still to be read.
    for (int32_t j = 0; j < m; ++j)
      if (marks[j] == 1 || marks[j] == 2) {
        out_ind[count] = j;
        out_val[count++] = out_val[j];
      }
  }
  zlvsys_free(a, &gi);
  zlvsys_free(a, &gv);
  return count;
}

int preadv_run_uncrush_slots(ZLVENV *env, ZLVLP *lp, double *x) {
  // Tail to head is the reverse of the order in which the crush hooks run, so each hook sees x as
  // it was right after its own reformulation. The first failure stops the walk and leaves x partly
  // restored.
  for (ReformulationRecord *r = lp->attach_tail; r != nullptr; r = r->prev)
    if (r->ops != nullptr && r->ops->uncrush != nullptr) {
      const int s = r->ops->uncrush(env, r->data, x, 0);
      if (s != 0) return s;
    }
  return 0;
}

namespace {

// The older replay over the primal values alone.
void oldstyle_uncrush(const PresolveState *ps, double *c) {
  // Goes from the newest record to the oldest, so the columns a record reads were already restored
  // by the newer ones. Reads outside the state's columns give 0 and writes there are dropped.
  const int32_t n = ps->ncols;
  auto X = [&](int32_t j) { return j >= 0 && j < n ? c[j] : 0.0; };
  auto set = [&](int32_t j, double v) {
    if (j >= 0 && j < n) c[j] = v;
  };
  for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev) {
    const int32_t j = r->index;
    const int32_t *p = r->indices;
    const double *q = r->values;
    switch (r->kind) {
      case 1:
      case 2: {
        const bool down = r->kind == 1;
        // The entries are read from the back as groups, each a run of terms closed by an entry
        // with a negative index that holds a constant. Each group gives a limit on the column:
        // kind 1 takes the lowest, starting from val2, and kind 2 the highest, starting from val1.
        // With val2 = 10, a term 2 * 3 and a closing constant of -1, the column gets 5.
        double m = down ? r->val2 : r->val1, sum = 0.0;
        for (int32_t k = r->count - 1; k >= 1; --k) {
          if (p[k] >= 0) {
            sum += q[k] * X(p[k]);
            continue;
          }
          m = down ? std::fmin(m, sum + q[k]) : std::fmax(m, sum + q[k]);
          sum = 0.0;
          // Skips the one further entry that goes with the closing entry; the loop's own step then
          // moves to the next group.
          --k;
        }
        set(j, m);
        break;
      }
      case 3:
      case 4:
      case 23:
        set(j, r->val1);
        break;
      case 5:
        set(j, r->val2);
        break;
      case 8:
      case 46:
        if (r->count >= 1 && q[0] != 0.0) set(p[0], r->val0 / q[0]);
        break;
      case 11:
      case 13:
      case 14: {
        if (r->count < 3 || q[0] == 0.0) break;
        // Zeroed first so that the column adds nothing to the sum should it also appear among the
        // row's terms.
        if (r->count >= 4) set(p[0], 0.0);
        double s = q[2];
        // The row gives the column from the others: with 2 x + 3 y = 8 and y = 2, s becomes 2 and
        // x is 1.
        for (int32_t k = 3; k < r->count; ++k) s -= q[k] * X(p[k]);
        set(p[0], s / q[0]);
        break;
      }
      case 12:
        set(j, 0.0);
        break;
      case 15:
      case 27: {
        const int32_t nn = r->count;
        if (nn < 0 || q[1] == 0.0) break;
        set(j, 0.0);
        double s = q[nn + 2];
        for (int32_t k = nn + 3; k < p[nn + 2]; ++k) s -= q[k] * X(p[k]);
        set(j, s / q[1]);
        break;
      }
      case 19: {
        if (r->count < 3) break;
        // Splits the merged value v into the column and its partner so that crushing returns v.
        // With q = (1, 2, 3) and v = 4, the first branch gives a partner of 2 and a column of 5,
        // the second a partner of 14 and a column of 1; both crush back to 4.
        const double v = X(j);
        if ((v >= 0 && p[0] == 0) || (v < 0 && p[0] == 2)) {
          set(p[2], q[1]);
          set(j, q[0] + v);
        } else {
          set(p[2], v * q[2] + q[1]);
          set(j, q[0]);
        }
        break;
      }
      case 21: {
        if (r->count < 3 || q[2] == 0.0) break;
        // D turns the comparison round when the factor is negative. With q = (5, 0, 2), v = 3 puts
        // everything on the column and leaves the partner at 0. At v = 8 the column stops at 5 and
        // the partner takes 2 * (8 - 5) = 6, and 5 + 6 / 2 is 8 again.
        const double D = q[2] > 0 ? 1.0 : -1.0, v = X(j);
        if (D * (q[1] / q[2] + q[0]) >= D * v) {
          set(p[2], q[1]);
          set(j, v - q[1] / q[2]);
        } else {
          set(p[2], q[2] * (v - q[0]));
          set(j, q[0]);
        }
        break;
      }
      case 26:
        // A negative index marks a mirrored column, held as -1 - j so that column 0 can be told
        // apart: index -4 is column 3, and its value becomes val0 less the old one. Otherwise the
        // column is only shifted by val0.
        if (j >= 0) set(j, X(j) + r->val0);
        else set(-1 - j, r->val0 - X(-1 - j));
        break;
      default:
        break;
    }
  }
}

}  // namespace

int preadv_uncrushx(ZLVENV *env, ZLVLP *lp, double *x, const double *prex, int32_t len) {
  PresolveState *ps = lp->presolve;
  // Restores a point of the original problem in up to three stages: the cone shift, the replay of
  // the records and the attached reformulations. They run in this order because it reverses
  // presolve.
  if (ps == nullptr) return 1103;
  if (x == nullptr || (prex == nullptr && ps->presolved != nullptr)) return 1004;
  if (qp_refused(lp, ps)) return 1018;
  const bool mip = ouris_is_mip(lp) != 0;
  if (!mip && ps->dual_mode == 1) return 1119;
  Allocator *a = env->allocator;
  const int32_t n = ps->ncols;
  // The replay needs all columns of the state. If the caller's array is shorter, a scratch array
  // takes its place and the first len entries are copied out at the end, so a failure leaves x
  // untouched in that case.
  double *c = x;
  if (len < n) {
    c = load_alloc<double>(a, n > 0 ? n : 1, true);
    if (c == nullptr) return 1001;
  }
  // The variable is read for continuous problems only, and the value must be exactly "yes" to
  // choose the older replay.
  const char *mode = mip ? nullptr : std::getenv("ZELVO_OLDSTYLE_UNCRUSH");
  const bool old = mode != nullptr && std::strcmp(mode, "yes") == 0;
  // A continuous cone state's reduced problem has its columns shifted onto
  // [0, inf): their values first.
  double *shaped = nullptr;
  if (!mip && ps->cone_layer != nullptr && ps->presolved != nullptr && prex != nullptr) {
    const int32_t qn = ps->presolved->lpdata->cols;
    shaped = load_alloc<double>(a, qn > 0 ? qn : 1, true);
    if (shaped == nullptr) {
      if (c != x) zlvsys_free(a, &c);
      return 1001;
    }
    // The shift is undone on a copy because prex is the caller's input and must not change.
    for (int32_t j = 0; j < qn; ++j) shaped[j] = prex[j];
    preutil_link->socppre_undo_reduced(ps, shaped, nullptr, nullptr, qn, 0, clock_of(env));
    prex = shaped;
  }
  int s = 0;
  if (mip) {
    s = uncrush_mip(env, lp, c, prex);
  } else if (!old) {
    unpreslv_scatter_solution(ps->col_code, ps->row_code, n, ps->nrows, c, nullptr, 1.0, nullptr,
                              nullptr, prex, nullptr, nullptr, nullptr, clock_of(env));
    s = unpreslv_replay(env, lp, nullptr, nullptr, c, nullptr, nullptr, nullptr, 1, 1, 1, 0);
  } else {
    for (int32_t j = 0; j < n; ++j) {
      const int32_t code = ps->col_code[j];
      c[j] = code >= 0 ? (prex != nullptr ? prex[code] : 0.0)
             : code == -1 ? fixed_bound(lp, j, false)
             : code == -2 ? fixed_bound(lp, j, true)
                          : 0.0;
    }
    oldstyle_uncrush(ps, c);
  }
  // The attached reformulations come last: they were applied before the recorded reductions, so
  // they need the columns that the replay restores.
  if (s == 0) s = preadv_run_uncrush_slots(env, lp, c);
  zlvsys_free(a, &shaped);
  if (c != x) {
    if (s == 0 && len > 0)
      for (int32_t j = 0; j < len; ++j) x[j] = c[j];
    zlvsys_free(a, &c);
  }
  detclock_charge(clock_of(env), 2 * uint64_t(n));
  return s;
}

int preadv_uncrushx_chain(ZLVENV *env, ZLVLP *const *levels, int32_t count, const double *x,
                          double **out, int32_t *len) {
  *out = nullptr;
  *len = -1;
  // Uncrushes through several levels, the output of each being the presolved point of the next, so
  // levels[0] must be the one x belongs to. On success the caller owns *out; with a count of 0
  // that is null with a length of 0. On failure *out is null and *len is -1.
  Allocator *a = env->allocator;
  const double *cur = x;
  double *owned = nullptr;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    ZLVLP *u = levels[i];
    // The presolve state may keep columns beyond its problem's, which the
    // uncrush writes too.
    const int32_t cols = u->lpdata != nullptr ? u->lpdata->cols : 0;
    // A buffer at least as long as the state's columns also lets preadv_uncrushx work in it
    // directly, without its scratch copy.
    const int32_t m = std::max(cols, u->presolve != nullptr ? u->presolve->ncols : cols);
    auto *w = static_cast<double *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(double)));
    const int s = w == nullptr ? 1001 : preadv_uncrushx(env, u, w, cur, m);
    // The previous level's vector is freed only now because cur still pointed at it during the
    // uncrush.
    zlvsys_free(a, &owned);
    if (s != 0) {
      zlvsys_free(a, &w);
      return s;
    }
    owned = w;
    cur = w;
    // The length reported is the problem's own column count, though the buffer may be longer.
    n = cols;
  }
  *out = owned;
  *len = n;
  return 0;
}

int preadv_uncrushpi(ZLVENV *env, ZLVLP *lp, double *pi, const double *prepi, const double *x) {
  PresolveState *ps = lp->presolve;
  // Restores row duals from presolved ones. Reduced costs d and duals y are first scattered to the
  // state's columns and rows; each record, newest first, then repairs the pair for the row or
  // column it removed. Quadratic problems also need the primal point x, because their reduced
  // costs depend on it.
  if (ps == nullptr) return 1103;
  ZLVLP *q = ps->presolved;
  if ((prepi == nullptr && q != nullptr) || pi == nullptr) return 1004;
  if (ouris_is_mip(lp)) return 1017;
  const bool qp = ouris_is_qp(lp) != 0;
  if (qp && ps->mode != 1 && ps->mode != 2) return 1018;
  if (qp && x == nullptr) return 1004;
  if (ouris_is_qcp(lp)) return 1031;
  if (ps->dual_mode == 1) return 1119;
  Allocator *a = env->allocator;
  const int32_t n = ps->ncols, m = lp->lpdata->rows;
  const int32_t qn = q != nullptr ? q->lpdata->cols : 0;
  const int32_t rows = ps->nrows > m ? ps->nrows : m;
  double *dq = load_alloc<double>(a, qn > 0 ? qn : 1, true);
  double *d = load_alloc<double>(a, n > 0 ? n : 1, true);
  double *y = load_alloc<double>(a, rows > 0 ? rows : 1, true);
  double *cx = qp ? load_alloc<double>(a, qn > 0 ? qn : 1, true) : nullptr;
  auto release = [&]() {
    zlvsys_free(a, &dq);
    zlvsys_free(a, &d);
    zlvsys_free(a, &y);
    zlvsys_free(a, &cx);
  };
  if (dq == nullptr || d == nullptr || y == nullptr || (qp && cx == nullptr)) {
    release();
    return 1001;
  }
  int s = 0;
  if (q != nullptr) {
    if (ouris_is_qp(q)) {
      // The reduced costs of a quadratic problem include its gradient at the point, so x has to be
      // brought into the presolved space first.
      s = preadv_crushx(env, lp, x, cx);
      if (s == 0) s = preutil_qpdjfrompi(env, q, prepi, cx, dq);
    } else {
      s = preutil_djfrompi(env, q, prepi, dq);
    }
    if (s != 0) {
      release();
      return s;
    }
  }
  // The replay works on duals turned by the sign of the objective sense; the same sign is taken
  // out again when pi is written. Objective terms from the records are multiplied by sn to match.
  const double sn = ps->obj_sense < 0 ? -1.0 : 1.0;
  for (int32_t i = 0; i < ps->nrows; ++i) {
    const int32_t c = ps->row_code[i];
    y[i] = c >= 0 && prepi != nullptr ? sn * prepi[c] : 0.0;
  }
  for (int32_t j = 0; j < n; ++j) {
    const int32_t c = ps->col_code[j];
    d[j] = c >= 0 && c < qn ? sn * dq[c] : 0.0;
  }
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6);
  auto colok = [&](int32_t j) { return j >= 0 && j < n; };
  auto rowok = [&](int32_t i) { return i >= 0 && i < rows; };
  // Out-of-range references read 0 and write nowhere.
  double sink = 0.0;
  // Both accessors return references. The sink is reset at each use, so a value written to it by
  // one record is not read by the next.
  auto D = [&](int32_t j) -> double & {
    if (colok(j)) return d[j];
    sink = 0.0;
    return sink;
  };
  auto P = [&](int32_t i) -> double & {
    if (rowok(i)) return y[i];
    sink = 0.0;
    return sink;
  };
  const LpData *ld = lp->lpdata;
  // True for a column that survived presolve in an updatable state. Its original bound may have
  // become tighter than the one a row implied, and then the row must not take over its reduced
  // cost.
  auto guarded = [&](int32_t j) { return ps->updatable != 0 && colok(j) && ps->col_code[j] >= 0; };
  auto olb = [&](int32_t j) { return fixed_bound(lp, j, false); };
  auto oub = [&](int32_t j) { return fixed_bound(lp, j, true); };
  ReductionRecord *group[4] = {nullptr, nullptr, nullptr, nullptr};
  int group_n = 0;
  uint64_t work = 0;
  for (ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev) {
    const int32_t j = r->index, cnt = r->count;
    const int32_t *p = r->indices;
    const double *v = r->values;
    work += 3 + uint64_t(cnt > 0 ? cnt : 0);
    auto sum_pi = [&](int32_t from, int32_t to) {
      double t = 0.0;
      for (int32_t k = from; k < to; ++k) t += v[k] * P(p[k]);
      return t;
    };
    switch (r->kind) {
      case 3:
      case 4:
      case 5:
        // The reduced cost of a removed column is its objective coefficient less the duals times
        // its column entries: with val0 = 5, sn = 1 and one entry 2 on a dual of 1.5 it gains 2.
        D(j) += sn * r->val0 - sum_pi(0, cnt);
        break;
      case 6:
      case 44:
      case 7:
      case 45: {
        if (cnt < 1 || v[0] == 0.0) break;
        const bool lower = r->kind == 6 || r->kind == 44;
        const int32_t c = p[0];
        const double L = D(c);
        if (guarded(c) && (lower ? olb(c) > r->val1 + 1e-10 : r->val2 - 1e-10 > oub(c))) break;
        // The reduced cost moves to the row when it pushes the column onto
        // the bound the row gave, whatever the sign of the coefficient.
        if (lower ? L > 0 : L < 0) {
          // Moves the reduced cost onto the row: 6 with a coefficient of 2 makes the row's dual 3
          // and leaves 0 on the column.
          P(j) = L / v[0];
          D(c) = 0.0;
        } else if (L == 0) {
          P(j) = 0.0;
        }
        break;
      }
      case 8:
      case 46:
        if (cnt >= 1 && v[0] != 0.0) {
          // An equality row fixes the column from both sides, so the reduced cost moves to the row
          // whatever its sign, unlike in the bound cases above.
          P(j) = D(p[0]) / v[0];
          D(p[0]) = 0.0;
        }
        break;
      case 9:
      case 10: {
        const bool neg = r->kind == 9;
        double best = 0.0;
        bool found = false;
        for (int32_t k = 0; k < cnt; ++k) {
          if (v[k] == 0.0) continue;
          // The most extreme ratio of the wanted sign becomes the row's dual, so that no column is
          // left with a ratio of that sign. For kind 9 with reduced costs -6 and -2 and
          // coefficients 2 and 1, the ratios are -3 and -2; a dual of -3 leaves 0 and 1.
          const double ratio = D(p[k]) / v[k];
          if (neg ? ratio < 0 && (!found || ratio < best) : ratio > 0 && (!found || ratio > best)) {
            best = ratio;
            found = true;
          }
        }
        if (!found) break;
        P(j) = best;
        for (int32_t k = 0; k < cnt; ++k) D(p[k]) -= v[k] * best;
        break;
      }
      case 11:
        if (cnt >= 3 && v[0] != 0.0) {
          P(j) = v[1] / v[0];
          D(p[0]) = 0.0;
        }
        break;
      case 12:
        D(j) = sn * r->val0 - sum_pi(0, cnt);
        break;
      case 13:
      case 14:
        if (cnt >= 3 && v[0] != 0.0) {
          // The row's present dual is corrected by the column's ratio and the column keeps the
          // rest. With v = (2, 4) and a dual of 1, the dual becomes 3 and the reduced cost 4 - 3 *
          // 2 = -2.
          const double t = v[1] / v[0] + P(j);
          P(j) = t;
          D(p[0]) = v[1] - t * v[0];
        }
        break;
      case 15:
      case 27: {
        if (cnt < 0) break;
        if (p[1] >= 0) {
          // The dual is chosen so that the column's reduced cost comes out as 0: an objective term
          // of 10, other rows adding up to 4 and a coefficient of 2 give 3.
          if (v[1] != 0.0) P(p[1]) = (sn * v[0] - sum_pi(2, cnt + 2)) / v[1];
          D(j) = 0.0;
        } else if (p[1] == -4) {
          // A record with -4 in this slot opens a group. The next three records with a negative
          // slot join it, and the duals are settled once all four are there; until then nothing
          // changes.
          group_n = 0;
          group[group_n++] = r;
        } else if (group_n > 0 && group_n < 4) {
          group[group_n++] = r;
          if (group_n == 4) {
            unpreslv_group_duals(env, lp, group, d, y, sn);
            group_n = 0;
          }
        }
        break;
      }
      case 16:
      case 17:
      case 18: {
        if (cnt < 3 || v[0] == 0.0) break;
        const int32_t k0 = p[0], k1 = p[1];
        const double K = D(k0);
        const int kd = r->kind;
        if (guarded(k0) && (((kd == 16 || (kd == 18 && K >= 0)) && olb(k0) > r->val1 + 1e-10) ||
                            ((kd == 17 || (kd == 18 && K < 0)) && r->val2 - 1e-10 > oub(k0))))
          break;
        if ((kd == 16 && K >= 0) || (kd == 17 && K <= 0) || (kd == 18 && K != 0)) {
          // The old dual must be saved before P(j) is overwritten, since the second column's
          // reduced cost comes from the change. With K = 6, v = (2, -1) and t = 1, the dual
          // becomes 4 and the second column gets -1 * (1 - 4) = 3.
          const double t = P(j);
          P(j) = K / v[0] + t;
          D(k1) = v[1] * (t - P(j));
          D(k0) = 0.0;
        }
        break;
      }
      case 19:
      case 21:
        if (cnt >= 3 && v[2] != 0.0) D(p[2]) = D(j) / v[2];
        break;
      case 22:
        if (cnt >= 3) {
          // The dual goes to the partner row when its sign is wrong for the sense stored in p[0]
          // by more than the optimality tolerance. An 'L' row with a dual of 3 and a factor of 2
          // passes 6 on, which preadv_crushpi folds back to 3.
          const char sl = char(p[0]);
          if ((sl == 'L' && P(j) > eps) || (sl == 'G' && P(j) < -eps)) {
            P(p[2]) = v[2] * P(j);
            P(j) = 0.0;
          }
        }
        break;
      case 23:
        D(j) = sn * r->val0;
        break;
      case 24: {
        double t = 0.0;
        // Sums the stored coefficients times the primal point over the problem's own columns.
        // Without x the sum is empty and the reduced cost is set to 0.
        for (int32_t k = 0; k < cnt && x != nullptr; ++k)
          if (p[k] >= 0 && p[k] < ld->cols) t += v[k] * x[p[k]];
        D(j) = sn * t;
        break;
      }
      case 43:
        if (cnt >= 2) {
          if (p[0] == -2) P(p[1]) = 0.0;
          // Adds back the share that preadv_crushpi subtracts. When p[0] is -2 the other row's
          // dual is cleared first, so nothing is added.
          P(j) += r->val0 * P(p[1]);
        }
        break;
      default:
        break;
    }
  }
  // Only the problem's own rows are written; duals of rows the state added stay behind in y.
  for (int32_t i = 0; i < m; ++i) pi[i] = sn != 1.0 ? -y[i] : y[i];
  release();
  detclock_charge(clock_of(env), 2 * work + 2 * uint64_t(n) + 2 * uint64_t(rows));
  return 0;
}

int preadv_uncrushform(ZLVENV *env, ZLVLP *lp, int32_t len, const int32_t *ind,
                       const double *val, int32_t *plen, double *offset, int32_t *pind,
                       double *pval) {
  // The reverse of preadv_crushform: takes a form over the presolved columns and expands merged
  // and derived columns into the problem's own. Room in pind and pval must allow for the columns
  // this adds. A form that has no linear equivalent over the problem's columns is refused with
  // 1120.
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->presolved == nullptr) return 1103;
  if (qp_refused(lp, ps)) return 1018;
  if (ps->dual_mode == 1) return 1119;
  if (len < 0 || ind == nullptr || val == nullptr || plen == nullptr || offset == nullptr ||
      pind == nullptr || pval == nullptr)
    return 1003;
  if (len == 0) {
    *offset = 0;
    *plen = 0;
    message_printf(env, env_warning_channel(env), "Warning: form length is zero.\n");
    return 0;
  }
  const bool mip = ouris_is_mip(lp) != 0;
  std::lock_guard<std::recursive_mutex> hold(form_workspace_lock());
  FormWorkspace &ws = env->form_workspace;
  int s = preadv_form_workspace_ensure(env, &ws, ps->col_capacity);
  if (s != 0) return s;
  const int32_t pn = ps->presolved->lpdata->cols;
  // All indices are checked before the workspace is touched, so this return needs no cleanup.
  for (int32_t k = 0; k < len; ++k)
    if (ind[k] < 0 || ind[k] >= pn) {
      report_index(env, ind[k]);
      return -1201;
    }
  const int32_t *crush = nullptr, *origin = nullptr;
  s = preadv_presolve_maps(env, lp, &crush, &origin);
  if (s != 0) return s;
  Form F{ws.values, ws.list, 0, ws.size};
  auto fail = [&](int code) {
    F.clear();
    return code;
  };
  int32_t t = 0;
  double off = 0.0;
  for (int32_t k = 0; k < len; ++k) {
    if (std::fabs(val[k]) <= kTiny) continue;
    const int32_t j = origin[ind[k]];
    if (j < 0) return fail(1120);
    if (F.v[j] == 0.0) F.push(j);
    F.v[j] = val[k];
    // Here t only decides whether the records are walked at all. Counting a repeated index twice
    // therefore does no harm, and unlike in preadv_crushform it is not kept up to date afterwards.
    if (crush[j] == -5) ++t;
  }
  auto add = [&](int32_t q, double e) {
    if (q < 0 || q >= ps->ncols) return;
    double &w = F.v[q];
    if (w != 0.0) {
      // A sum that cancels is held at 1e-25 instead of 0, so that the column is not pushed a
      // second time. The output loop drops it, since it is below kTiny.
      w = std::fabs(w + e) < 1e-25 ? 1e-25 : w + e;
    } else if (std::fabs(e) > kTiny) {
      w = e;
      F.push(q);
    }
  };
  if (t > 0 && mip) {
    if ((s = form_uncrush_list(env, ps, true)) != 0) return fail(s);
    auto **alist = reinterpret_cast<AuxReductionRecord **>(ps->uncrush_forms);
    for (int32_t at = 0; at < ps->uncrush_form_count; ++at) {
      const AuxReductionRecord *r = alist[at];
      const int32_t c = r->column;
      if (c < 0 || c >= ps->ncols || r->count < 1) continue;
      const double h = F.v[c];
      if (std::fabs(h) <= kTiny) continue;
      const int32_t *f = r->indices;
      const double *q = r->values;
      auto put = [&](int32_t k, double dd) {
        if (std::fabs(dd) <= kTiny || k < 0 || k >= ps->ncols) return;
        if (F.v[k] == 0.0) F.push(k);
        F.v[k] = dd;
      };
      if (f[0] == c) {
        if (q[0] == 0.0) continue;
        // The record says old = value + q[0] * new, so the form is solved the other way. With h =
        // 6, q[0] = 2 and value = 5, the coefficient becomes 3 and the offset falls by 15.
        const double u = h / q[0];
        F.v[c] = std::fabs(u) <= kTiny ? 0.0 : u;
        off -= r->value * u;
      } else if (f[0] == -5) {
        // A column defined by others is replaced by its definition: h = 2, value = 1 and a term of
        // 3 add 6 to that term's column and 2 to the offset. The column itself is then reduced to
        // 1e-25 and disappears from the output.
        for (int32_t m = 1; m < r->count; ++m) add(f[m], q[m] * h);
        F.v[c] = 1e-25;
        off += r->value * h;
      } else if (f[0] == -4 && r->count >= 3 && q[2] != 0.0) {
        // The merged column keeps h and its partner gets h / q[2]. With h = 6 and q = (4, 1, 2)
        // the partner gets 3 and the offset falls by 1 * 3 + 6 * 4 = 27.
        const double dd = h / q[2];
        if (std::fabs(dd) > kTiny) off -= q[1] * dd;
        put(f[2], dd);
        off -= h * q[0];
      } else if (f[0] == -3 && r->count >= 3 && q[2] != 0.0) {
        put(f[2], h / q[2]);
      } else if (f[0] == -6 || f[0] == -7) {
        // Products and quotients of columns can't be written as a linear form.
        return fail(1120);
      }
    }
  } else if (t > 0) {
    if ((s = form_uncrush_list(env, ps, false)) != 0) return fail(s);
    for (int32_t at = 0; at < ps->uncrush_form_count; ++at) {
      const ReductionRecord *r = ps->uncrush_forms[at];
      const int32_t c = r->index;
      if (c < 0 || c >= ps->ncols) continue;
      const double h = F.v[c];
      if (std::fabs(h) <= kTiny) continue;
      const int32_t *p = r->indices;
      const double *q = r->values;
      if ((r->kind == 19 || r->kind == 21) && r->count >= 3 && q[2] != 0.0) {
        // The stack's version of the merges above. Both kinds give the partner its share, but only
        // kind 19 carries shifts, so only it changes the offset.
        const double dd = h / q[2];
        if (std::fabs(dd) > kTiny && p[2] >= 0 && p[2] < ps->ncols) {
          if (F.v[p[2]] == 0.0) F.push(p[2]);
          F.v[p[2]] = dd;
          if (r->kind == 19) off -= q[1] * dd;
        }
        if (r->kind == 19) off -= h * q[0];
      } else if (r->kind == 25) {
        for (int32_t k = 1; k < r->count; ++k) add(p[k], q[k] * h);
        F.v[c] = 1e-25;
        off += r->val0 * h;
      }
    }
  }
  int32_t out = 0;
  for (int32_t k = 0; k < F.len; ++k) {
    const int32_t j = F.list[k];
    const double N = F.v[j];
    // Zeroes each entry as it is read, so a column listed twice is written once and the workspace
    // is clear again at the end.
    F.v[j] = 0.0;
    if (std::fabs(N) <= kTiny) continue;
    // Only a column the original problem lacks is refused: those presolve
    // or a linearised copy added. Merged columns and their partners are
    // original columns although their crush code is -5 (forms cannot be
    // crushed onto them); refusing them by that code, as a plain reading
    // of the rule would, refuses every form over a merged column.
    const bool added = mip && j >= ps->ncols_at_start;
    const int32_t pj = problem_column(lp, j);
    if (added || pj < 0) {
      for (int32_t q = k + 1; q < F.len; ++q) F.v[F.list[q]] = 0.0;
      F.len = 0;
      return 1120;
    }
    pind[out] = pj;
    pval[out] = N;
    ++out;
  }
  F.len = 0;
  *plen = out;
  *offset = off;
  detclock_charge(clock_of(env), 3 * uint64_t(len) + 2 * uint64_t(out));
  return 0;
}
