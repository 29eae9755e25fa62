// Benders partition, its predicates, the Benders entry and the LP road.
#include "zelvo/simplex/stubs_link.h"
#include "zelvo/mipext/zlvbenders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcomp.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipucut.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/annotate.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/lpsolve.h"
#include "zelvo/simplex/stubs.h"


namespace {

constexpr const char *kAnnotation = "zlvBendersPartition";
constexpr int kNoAnnotation = 1210;
constexpr int kOutOfMemory = 1001;
constexpr int kNoBenders = 2000;
constexpr int kBadBenders = 2002;
constexpr int kNotForBenders = 2004;
constexpr int kIncompatible = 1807;
// Labels from this value on are refused. It lies below the int32_t maximum of 2147483647, so an
// accepted label survives the narrowing from 64 bits.
constexpr int64_t kLabelLimit = 2100000000;

Allocator *alloc(ZLVENV *env) { return env->allocator; }

// Adds work to the environment's deterministic clock, which the deterministic time limit is
// measured by; a null environment is accepted and charges nothing.
void charge(ZLVENV *env, uint64_t work) {
  if (env != nullptr) detclock_charge(detmt_env_clock(env), work);
}

void warn(ZLVENV *env, const char *text) {
  ZLVCHNL *ch = env_warning_channel(env);
  if (ch != nullptr) message_printf(env, ch, "%s", text);
}

// Counts are 0 without LP data, so loops over columns or rows simply do not run.
int32_t cols_of(const ZLVLP *lp) { return lp->lpdata != nullptr ? lp->lpdata->cols : 0; }
int32_t rows_of(const ZLVLP *lp) { return lp->lpdata != nullptr ? lp->lpdata->rows : 0; }
const char *ctype_of(const ZLVLP *lp) { return lp->lpdata != nullptr ? lp->lpdata->ctype : nullptr; }

int32_t strategy(ZLVENV *env) { return zlvparams_int_or(env, ZLV_PARAM_BENDERSSTRATEGY, 0); }

// Automatic assignment: continuous columns 1, others 0. 0 or 2000 (with the
// warnings of a problem without one of the two kinds).
int automatic_marks(ZLVENV *env, const ZLVLP *lp, int32_t *assignment) {
  const char *ct = ctype_of(lp);
  // A problem without column types has nothing to split by; it gets 2000 without a warning.
  if (ct == nullptr) return kNoBenders;
  const int32_t n = cols_of(lp);
  int32_t continuous = 0;
  for (int32_t j = 0; j < n; ++j) {
    // Every type other than 'C' goes to the master, so semi-continuous columns count there as
    // well. The mark is 0 or 1 and is summed directly as the count of continuous columns.
    assignment[j] = ct[j] == 'C' ? 1 : 0;
    continuous += assignment[j];
  }
  charge(env, 2 * uint64_t(n));
  if (continuous == 0) {
    warn(env, "BENDERS WARNING: no continuous variables\n");
    return kNoBenders;
  }
  if (continuous == n) {
    warn(env, "BENDERS WARNING: no integer variables\n");
    return kNoBenders;
  }
  return 0;
}

// Reads the annotation into the assignment; returns 0, 2000 (none), 2002 or
// an error of the annotation store. *largest receives the largest label.
int annotation_marks(ZLVENV *env, ZLVLP *lp, int32_t *assignment, int32_t *largest) {
  int32_t index = -1;
  int s = annotate_getlongannotationindex(env, lp, kAnnotation, &index);
  // Only a missing annotation becomes 2000, the one code after which zlvbenders_partition may fall
  // back to the automatic split; other errors pass through unchanged.
  if (s == kNoAnnotation) return kNoBenders;
  if (s != 0) return s;
  const int32_t n = cols_of(lp);
  if (n == 0) return kBadBenders;
  auto *values = static_cast<int64_t *>(zlvsys_malloc(alloc(env), sizeof(int64_t) * size_t(n)));
  if (values == nullptr) return kOutOfMemory;
  s = annotate_getlongannotations(env, lp, index, 1, values, 0, n - 1);
  const char *ct = ctype_of(lp);
  bool master = false, sub = false;
  int32_t top = 0;
  // A failed read above leaves s nonzero, so the uninitialised values are never looked at.
  for (int32_t j = 0; s == 0 && j < n; ++j) {
    // The unsigned view lets one comparison catch both ends of the range: a label of -1 becomes
    // 2^64 - 1, lies above the limit and is refused like one that is too large.
    const uint64_t v = uint64_t(values[j]);
    if (v >= uint64_t(kLabelLimit)) {
      s = kBadBenders;
      break;
    }
    assignment[j] = int32_t(v);
    if (v != 0) {
      // Only continuous columns may leave the master; an integer column with a nonzero label makes
      // the whole annotation invalid.
      if (ct != nullptr && ct[j] != 'C') {
        s = kBadBenders;
        break;
      }
      // The result is the largest label, not the number of distinct ones: labels 0, 2, 5 give 5,
      // although blocks 1, 3 and 4 are empty. Refinement later replaces this by the real number of
      // components.
      top = std::max(top, int32_t(v));
      sub = true;
    } else {
      master = true;
    }
  }
  charge(env, uint64_t(n));
  zlvsys_free(alloc(env), &values);
  // A split needs both sides: labels that are all zero, or all nonzero, are refused.
  if (s == 0 && (!master || !sub)) s = kBadBenders;
  *largest = top;
  return s;
}

bool mask_has_candidate_contexts(ZLVLP *lp) {
  // A registered callback counts only when it has a function and its mask holds at least one of
  // these three bits; zlvbenders_compatible then refuses the problem.
  const GenericCallback *g = callback_problem_generic(lp);
  return g != nullptr && g->func != nullptr && (g->mask & (0x20 | 0x40 | 0x80)) != 0;
}

bool has_ranges(const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  if (d == nullptr) return false;
  for (int32_t i = 0; i < d->rows; ++i)
    if (d->sense[i] == 'R') return true;
  return false;
}

}  // namespace

// ---- Records and predicates ------------------------------------------------------------

int zlvbenders_new_partition(ZLVENV *env, BendersPartition **out) {
  *out = nullptr;
  // The zeroed record has status 0 (own partition), no ownership bits and null pointers, so it can
  // be passed to zlvbenders_free_partition at any stage of filling.
  auto *p = static_cast<BendersPartition *>(zlvsys_calloc(alloc(env), 1, sizeof(BendersPartition)));
  if (p == nullptr) return kOutOfMemory;
  mipbblin_register_slot();
  // -1 marks a record on which no partition has been tried yet, as distinct from the 0 that
  // zlvbenders_partition leaves on a failure.
  p->num_subproblems = -1;
  *out = p;
  return 0;
}

// Releases only the parts whose ownership bit is set, then the record itself. A copy with the bits
// cleared can thus share another record's master and subproblems without freeing them. Null and an
// empty pointer are accepted.
void zlvbenders_free_partition(ZLVENV *env, BendersPartition **pp) {
  if (pp == nullptr || *pp == nullptr) return;
  BendersPartition *p = *pp;
  if (p->flags & 1) zlvsys_free(alloc(env), &p->assignment);
  if (p->flags & 2) zlvsys_free(alloc(env), &p->start_x);
  if (p->flags & 8) zlvbenders_free_subproblems(env, &p->subproblems);
  if (p->flags & 4) zlvbenders_free_master(env, &p->master);
  zlvsys_free(alloc(env), pp);
}

// True only for a problem's own partition (status 0). A master carrying a non-owning copy answers
// 0 here and 1 in zlvbenders_get_partition_of, so the two are never both 1.
int zlvbenders_get_partition(const ZLVLP *lp) {
  return lp != nullptr && lp->benders != nullptr && lp->benders->status == 0 ? 1 : 0;
}

// Unlike the predicates around it, this one needs a non-null lp.
const int32_t *zlvbenders_partition_assignment(const ZLVLP *lp) {
  return lp->benders != nullptr ? lp->benders->assignment : nullptr;
}

int zlvbenders_get_partition_of(const ZLVLP *lp) {
  return lp != nullptr && lp->benders != nullptr && lp->benders->status != 0 ? 1 : 0;
}

int zlvbenders_is_active(const ZLVLP *lp) {
  // 12 is bit 2 plus bit 3 (4 + 8): both the master and the subproblems must be built and owned.
  // Flags of 5, an assignment and a master only, are not enough.
  return zlvbenders_get_partition(lp) && (lp->benders->flags & 12) == 12 ? 1 : 0;
}

int32_t zlvbenders_master_cut_count(const ZLVLP *lp) {
  return lp != nullptr && lp->benders != nullptr && lp->benders->master != nullptr
             ? lp->benders->master->cuts_in_master
             : 0;
}

int zlvbenders_master_is_integral(const ZLVLP *lp) {
  return lp != nullptr && lp->benders != nullptr && lp->benders->master != nullptr &&
                 lp->benders->master->master_integral
             ? 1
             : 0;
}

BendersSubproblemList *zlvbenders_get_subproblem_list(const BendersPartition *part) {
  return part != nullptr ? part->subproblems : nullptr;
}

// Strategy -1 switches the decomposition off whatever else is present. Otherwise an annotation, a
// positive strategy or an existing own partition each suffice. Any lookup result but "no
// annotation" counts, so an error of the lookup also gives 1.
int zlvbenders_requested(ZLVENV *env, ZLVLP *lp) {
  const int32_t st = strategy(env);
  if (st == -1) return 0;
  int32_t index = -1;
  if (annotate_getlongannotationindex(env, lp, kAnnotation, &index) != kNoAnnotation) return 1;
  if (st > 0) return 1;
  return zlvbenders_get_partition(lp);
}

bool zlvbenders_is_stop_status(int status) {
  // Every time-limit and deterministic-time-limit status, and a user abort.
  // The MIP forms of an abort (113, 114) stop too: a solve aborted by the
  // user is not to be taken as a settled round.
  return callback_is_time_status(status) != 0 || callback_is_dettime_status(status) != 0 || status == 13 ||
         status == 113 || status == 114;
}

// ---- Building the partition ----------------------------------------------------------------

int zlvbenders_partition(ZLVENV *env, ZLVLP *lp, int use_annotation, int annotation_only) {
  // Fills the problem's partition from the annotation, from the column types, or from the first
  // with the second as fallback. The record is created on demand and stays attached to lp when a
  // later step fails.
  if (lp->benders == nullptr) {
    const int s = zlvbenders_new_partition(env, &lp->benders);
    if (s != 0) return s;
  }
  BendersPartition *p = lp->benders;
  // Set before any labels are written, so each failure below leaves 0 in the record, and
  // entry_partition will not take it for a built partition, which needs at least 1.
  p->num_subproblems = 0;
  const int32_t n = cols_of(lp);
  if (p->assignment == nullptr) {
    // At least one entry is requested, so a problem without columns still gets a real array and
    // null keeps meaning "no assignment".
    p->assignment = static_cast<int32_t *>(zlvsys_calloc(alloc(env), size_t(std::max(n, 1)), sizeof(int32_t)));
    if (p->assignment == nullptr) return kOutOfMemory;
    p->flags |= 1;
  }
  int s = kNoBenders;
  if (use_annotation) {
    int32_t largest = 0;
    s = annotation_marks(env, lp, p->assignment, &largest);
    // With annotation_only every failure ends here, a missing annotation included. Without it only
    // 2000 goes on to the automatic split; a malformed annotation (2002) is reported rather than
    // silently replaced.
    if (annotation_only && s != 0) return s;
    if (s == 0) {
      p->num_subproblems = largest;
      return 0;
    }
    if (s != kNoBenders) return s;
  }
  s = automatic_marks(env, lp, p->assignment);
  if (s != 0) return s;
  // The automatic split puts all continuous columns into one block; splitting it into independent
  // blocks is left to zlvbenders_refine_partition.
  p->num_subproblems = 1;
  return 0;
}

// Splits the non-master columns into independent blocks. Which columns are master is taken from
// the zeros of the assignment; the nonzero labels are not read, so an existing grouping is
// replaced by the connected components. Columns marked 0,1,1,1, where the second and third share a
// row and the last is linked to neither, give a count of 2.
int zlvbenders_refine_partition(ZLVENV *env, ZLVLP *lp, int32_t *count, int32_t *assignment) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const int32_t n = cols_of(lp), m = rows_of(lp);
  // One block: labels (columns then rows), columns and rows per component,
  // and the master marks.
  const size_t entries = (size_t(m) + size_t(n)) + 2 * (size_t(n) + 1) + size_t(n);
  auto *work = static_cast<int32_t *>(zlvsys_malloc(alloc(env), sizeof(int32_t) * entries));
  if (work == nullptr) return kOutOfMemory;
  // The slices follow each other without gaps. With m = 3 and n = 5 the block has 25 entries:
  // labels from 0, colcounts from 8, rowcounts from 14 and marks from 20 to 24. A change of one
  // length must be made in the sum above as well.
  int32_t *labels = work, *colcounts = labels + size_t(m) + size_t(n);
  int32_t *rowcounts = colcounts + size_t(n) + 1, *marks = rowcounts + size_t(n) + 1;
  for (int32_t j = 0; j < n; ++j) marks[j] = assignment[j] == 0 ? 1 : 0;
  charge(env, uint64_t(n));
  // Columns linked by a row, a product of the objective, a special ordered
  // set or an indicator share a block; master and fixed columns get 0.
  MipSearchState *state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  int32_t components = 0, largest = -1;
  s = mipcomp_partition(env, lp, state, marks, &components, &largest, labels, colcounts, rowcounts);
  if (s != 0) {
    zlvsys_free(alloc(env), &work);
    return s;
  }
  // Without a free column outside the master there is nothing to decompose; the assignment keeps
  // its old labels, as it is overwritten only on success.
  if (components == 0) {
    warn(env, "BENDERS WARNING: All non master variables are fixed!!\n");
    *count = 1;
    zlvsys_free(alloc(env), &work);
    return kBadBenders;
  }
  // Only the first n labels, those of the columns, are kept; the row labels behind them go with
  // the work block.
  std::memcpy(assignment, labels, sizeof(int32_t) * size_t(n));
  charge(env, uint64_t(n));
  *count = components;
  zlvsys_free(alloc(env), &work);
  return 0;
}

// Makes the partition record that goes with lp's presolved problem. *out stays null, with return
// 0, when lp has no partition; the caller owns a record that is returned.
int zlvbenders_copy_presolved(ZLVENV *env, ZLVLP *lp, BendersPartition **out) {
  *out = nullptr;
  const BendersPartition *src = lp->benders;
  if (src == nullptr) return 0;
  BendersPartition *p = nullptr;
  int s = zlvbenders_new_partition(env, &p);
  if (s != 0) return s;
  if (src->status != 0) {
    *p = *src;
    // Clearing the four low bits drops all ownership, so releasing this copy leaves the shared
    // master and subproblems with the source. The assignment and start point are not carried over.
    p->flags = uint8_t(src->flags & 0xF0);
    p->assignment = nullptr;
    p->start_x = nullptr;
    p->num_subproblems = -1;
    *out = p;
    return 0;
  }
  // An own partition passes on its solve state, its labels and its block count, never its built
  // master or subproblems.
  p->solve_state = src->solve_state;
  const PresolveState *ps = lp->presolve;
  // Without labels or a presolved problem there is nothing to translate, and the record goes out
  // empty, with num_subproblems still -1.
  if (src->assignment == nullptr || ps == nullptr || ps->presolved == nullptr) {
    *out = p;
    return 0;
  }
  const int32_t n = cols_of(lp), pn = cols_of(ps->presolved);
  // Presolved columns that no original column maps to belong to the master.
  p->assignment = static_cast<int32_t *>(zlvsys_calloc(alloc(env), size_t(std::max(pn, 1)), sizeof(int32_t)));
  if (p->assignment == nullptr) {
    zlvbenders_free_partition(env, &p);
    return kOutOfMemory;
  }
  const int32_t *map = nullptr;
  s = preadv_presolve_maps(env, lp, &map, nullptr);
  if (s != 0) {
    zlvbenders_free_partition(env, &p);
    return s;
  }
  // Moves each label to the column's presolved position; a column without a valid target is
  // dropped. With map 0, -1, 1 and labels 0, 1, 2 the presolved labels are 0 and 2. The block
  // count is copied unchanged below, so a block may have lost all its columns. Without a map every
  // column stays in the master.
  for (int32_t j = 0; map != nullptr && j < n; ++j) {
    const int32_t t = map[j];
    if (t >= 0 && t < pn) p->assignment[t] = src->assignment[j];
  }
  charge(env, uint64_t(n));
  p->num_subproblems = src->num_subproblems;
  p->flags |= 1;
  *out = p;
  return 0;
}

int zlvbenders_has_subproblem_column(const ZLVLP *lp) {
  const BendersPartition *p = lp != nullptr ? lp->benders : nullptr;
  if (p == nullptr || p->assignment == nullptr) return 0;
  for (int32_t j = 0, n = cols_of(lp); j < n; ++j)
    if (p->assignment[j] != 0) return 1;
  return 0;
}

// ---- Compatibility and the entry --------------------------------------------------------------

int zlvbenders_compatible(ZLVENV *env, ZLVLP *lp) {
  // Checks what the problem contains and which callbacks are set, before any partition work. Every
  // refusal gives the same 2004, so callers cannot tell the reasons apart and the order of the
  // tests does not show in the result.
  const LpData *d = lp->lpdata;
  if (d == nullptr) return kNotForBenders;
  // Ranged rows need working range columns; the decomposition carries
  // senses and right-hand sides only.
  if (d->wcols > d->cols || has_ranges(lp)) return kNotForBenders;
  if (mipivar_numindconstrs(env, lp) > 0) return kNotForBenders;
  if (d->sos != nullptr && mipquery_numsos(env, lp) > 0) return kNotForBenders;
  if (ouris_has_gc_or_semicont(lp, detmt_env_clock(env))) return kNotForBenders;
  if (ouris_is_qcp(lp) || ouris_is_qp(lp)) return kNotForBenders;
  if (miplazy_count(lp) > 0 || mipucut_count(lp) > 0) return kNotForBenders;
  if (callback_any_legacy_set(env)) return kNotForBenders;
  if (stubs_link->zlvmultiobj_is_multiobj(lp)) return kNotForBenders;
  if (mask_has_candidate_contexts(lp)) return kNotForBenders;
  return 0;
}

namespace {

// The partition step of the entry: flags from the strategy table.
int entry_partition(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t *st) {
  // Strategy -1 is refused. For an LP (type 0), 3 is refused too and every other value requires
  // the annotation. Otherwise 3 ignores the annotation and splits by column type, 0 prefers the
  // annotation but falls back to the types, and other values require it. A 0 is also written as 2
  // into the parameter and *st; zlvbenders_opt restores the parameter.
  int use = 1, only = 1;
  if (*st == -1) return kIncompatible;
  if (type == 0) {
    if (*st == 3) return kIncompatible;
    if (*st == 0) zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, 2), *st = 2;
  } else if (*st == 3) {
    use = 0, only = 0;
  } else if (*st == 0) {
    zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, 2), *st = 2;
    use = 1, only = 0;
  }
  // A required annotation is looked for before an earlier partition is released, so a call without
  // one fails with 2000 and leaves that partition in place.
  if (only) {
    int32_t index = -1;
    const int s = annotate_getlongannotationindex(env, lp, kAnnotation, &index);
    if (s == kNoAnnotation) return kNoBenders;
    if (s != 0) return s;
  }
  // An earlier partition is kept under Advance, else rebuilt.
  if (zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) == 0 && lp->benders != nullptr)
    zlvbenders_free_partition(env, &lp->benders);
  if (lp->benders == nullptr) freezer_invalidate(env, lp, 54);
  // Under hidden 1508 = 1 the automatic partition is made on the problem
  // the MIP driver searches (the presolved one): the driver attaches an
  // empty record there, which its root work completes and refines.
  if (type != 0 && *st == 3 && zlvparams_int_or(env, 1508, 0) == 1) {
    zlvbenders_free_partition(env, &lp->benders);
    return 0;
  }
  BendersPartition *p = lp->benders;
  // A kept partition that was built is reused as it is: filling its
  // assignment again (from an annotation changed since, which frees
  // nothing) would leave the built master and subproblems describing
  // another split than the assignment the road maps points with.
  if (p != nullptr && p->num_subproblems >= 1 && p->assignment != nullptr) return 0;
  int s = zlvbenders_partition(env, lp, use, only);
  if (s != 0) return s;
  // Read again, because zlvbenders_partition may have just created the record.
  p = lp->benders;
  // Strategies 2 and 3 are refined into components, and the count goes straight into the record.
  // Strategy 1 keeps the annotation's labels exactly as given, and a positive 1508 skips this
  // step.
  if (zlvparams_int_or(env, 1508, 0) <= 0 && (*st == 2 || *st == 3))
    s = zlvbenders_refine_partition(env, lp, &p->num_subproblems, p->assignment);
  return s;
}

}  // namespace

int zlvbenders_opt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  // Remembered because entry_partition may write 2 over a strategy of 0. The one return before the
  // restoring calls comes before any change.
  const int32_t saved_strategy = strategy(env);
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // The mark is read and cleared, so a solve started further down does not see itself as the
  // outermost call; only the outermost one runs the opening and closing callbacks.
  const bool top = stubs_entry_mark(env) != 0;
  if (top) stubs_set_entry_mark(env, 0);
  LimitFrame frame{};
  // Every exit from here on must pop this frame, because it lives on this function's stack.
  callback_limits_push(env, &frame, zlvparams_dbl_or(env, ZLV_PARAM_TILIM, 1e75),
                       zlvparams_dbl_or(env, ZLV_PARAM_DETTILIM, 1e75));
  if (top) {
    int stopped = 0;
    s = callback_invoke_ctx2_incumbent(env, lp, 1, &stopped);
    // A stop asked for by the callback returns 0, even if the callback also gave an error; without
    // a stop the error is returned.
    if (stopped != 0 || s != 0) {
      zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, saved_strategy);
      callback_limits_pop(env);
      return stopped != 0 ? 0 : s;
    }
  }
  s = zlvbenders_compatible(env, lp);
  int32_t st = strategy(env);
  const int32_t type = lp->probtype;
  // The strategy goes in by address, since the step may turn 0 into 2.
  if (s == 0) s = entry_partition(env, lp, type, &st);
  if (s == 0) {
    // Both solves go through the general drivers: a problem of type 1 through the MIP driver, an
    // LP through the simplex driver, which comes back to zlvbenders_lpopt by its method code.
    if (type == 1) s = stubs_run_mipopt(env, lp, timer);
    else if (type == 0) s = lpsolve_simplex(env, lp, kLpsolveBenders, timer);
    else s = kNotForBenders;
  }
  // Put back before the closing callback, which therefore sees the caller's own setting. This is
  // reached on errors as well.
  zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, saved_strategy);
  if (top) {
    const GenericCallback *g = callback_problem_generic(lp);
    if (g != nullptr && g->func != nullptr && (g->mask & 4) != 0)
      callback_invoke_ctx4(env, g->func, g->handle, &env->cb_context, 1);
  }
  callback_limits_pop(env);
  return s;
}

// ---- Status of a decomposed solve ------------------------------------------------------------

int32_t zlvbenders_lp_status(int32_t loop_status, int32_t master_status,
                             const BendersSubproblemList *list) {
  // A nonzero loop status decides alone. Otherwise the statuses are merged to the weakest: 1
  // yields to any other, 5 to all but 1, and 6 to all but 1 and 5. A subproblem's 2 is returned at
  // once, and any status outside 1, 5 and 6 turns the result into 0. Master 1 with subproblems 1,
  // 5, 1 gives 5; master 1 with a subproblem at 3 gives 0.
  if (loop_status != 0) return loop_status;
  int32_t d = master_status;
  if (d == 2 || d == 3) return d;
  for (int32_t k = 0; list != nullptr && k < list->count; ++k) {
    const int32_t t = list->items[k]->status;
    if (t == 2) return 2;
    if (d == 1) d = t;
    else if (d == 5) d = t == 1 ? d : t;
    else if (d == 6) d = (t == 1 || t == 5) ? d : t;
    if (d != 1 && d != 5 && d != 6) return 0;
  }
  return d;
}

// ---- The LP road ------------------------------------------------------------------------------

namespace {

// Stores x (one value per column) as the problem's solution with its row
// activities, objective and status.
int store_lp_solution(ZLVENV *env, ZLVLP *lp, const double *x, int32_t status, int32_t pfeas,
                      int32_t dfeas) {
  const int32_t n = cols_of(lp), m = rows_of(lp);
  SolutionRecord *sol = lp->solution;
  const int64_t cn = n > 0 ? n : 1, rm = m > 0 ? m : 1;
  // The previous block goes first, so x must not point into the stored solution.
  zlvsys_free(alloc(env), &sol->owned);
  // One zeroed block holds x, dcol, slack and drow in this order, each at least one entry long.
  // With n = 4 and m = 3 it has 14 entries, starting at 0, 4, 8 and 11. Nothing fills dcol and
  // drow, so they stay zero.
  auto *block = static_cast<double *>(zlvsys_calloc(alloc(env), size_t(2 * cn + 2 * rm), sizeof(double)));
  if (block == nullptr) return kOutOfMemory;
  sol->owned = block;
  sol->x = block;
  sol->dcol = block + cn;
  sol->slack = block + 2 * cn;
  sol->drow[0] = block + 2 * cn + rm;
  if (n > 0) std::memcpy(sol->x, x, sizeof(double) * size_t(n));
  // Slacks are derived from the stored x, so the copy above has to come first; a problem without
  // rows skips the call.
  int s = m > 0 ? preutil_slackfromx(env, lp, sol->x, sol->slack, 1) : 0;
  if (s != 0) return s;
  sol->dscalar[0] = preutil_objective_value(lp, sol->x, detmt_env_clock(env));
  sol->pfeas = pfeas;
  sol->dfeas = dfeas;
  sol->available = 1;
  lp->solstat = status;
  return 0;
}

}  // namespace

int zlvbenders_lpopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  int s = callback_check_termination(env);
  if (s != 0) return s;
  BendersPartition *p = lp->benders;
  // The partition must already be there with its assignment, as entry_partition leaves it; nothing
  // here creates one.
  if (p == nullptr || p->assignment == nullptr) return kBadBenders;
  s = load_set_solution(env, lp, kLpsolveBenders);
  if (s != 0) return s;
  s = zlvbenders_ensure_decomposition(env, lp, 1e75);
  if (s != 0) return s;
  // The start point of the relaxation, kept with the partition.
  s = zlvbenders_master_start(env, lp, nullptr, timer);
  // Computing the start point can use up the time limit, so the limits are tested again before the
  // loop begins.
  if (s == 0) s = callback_check_termination(env);
  if (s != 0) return s;
  // Taken only now, because zlvbenders_ensure_decomposition may have just built the master.
  BendersMaster *m = p->master;
  const int32_t n = cols_of(lp);
  // Sized by the columns of the decomposed problem, not of the master, since store_lp_solution
  // copies one value per column of lp.
  auto *x = static_cast<double *>(zlvsys_calloc(alloc(env), size_t(std::max(n, 1)), sizeof(double)));
  if (x == nullptr) return kOutOfMemory;
  int32_t master_status = 0, loop_status = 0;
  // Status codes come back apart from the return value: s reports errors, while how the master and
  // the loop ended is merged by zlvbenders_lp_status.
  s = zlvbenders_lp_loop(env, m, m->master_lp, x, 0, -1, zlvparams_dbl_or(env, 1511, 1e-6), timer,
                         &master_status, &loop_status);
  if (s == 0) {
    const int32_t status = zlvbenders_lp_status(loop_status, master_status, p->subproblems);
    // The master LP's feasibility indicators describe the master, not the
    // completed point: feasibility is claimed for an optimal end only.
    const bool solved = status == 1 || status == 5;
    // The point is stored whatever the status, so an end at a limit still leaves values on lp,
    // without the feasibility marks.
    s = store_lp_solution(env, lp, x, status, solved ? 1 : 0, solved ? 1 : 0);
  }
  zlvsys_free(alloc(env), &x);
  return s;
}

// ---- The automatic partition as annotation ---------------------------------------------------

int zlvbenders_annotation_partition(ZLVENV *env, ZLVLP *lp) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  s = zlvbenders_compatible(env, lp);
  if (s != 0) return s;
  int32_t index = -1;
  s = annotate_getlongannotationindex(env, lp, kAnnotation, &index);
  // An annotation that exists already is left untouched and counts as success, so a second call
  // changes nothing.
  if (s == 0) return 0;
  if (s != kNoAnnotation) return s;
  s = 0;
  const int32_t n = cols_of(lp);
  auto *marks = static_cast<int32_t *>(zlvsys_calloc(alloc(env), size_t(std::max(n, 1)), sizeof(int32_t)));
  auto *values = static_cast<int64_t *>(zlvsys_calloc(alloc(env), size_t(std::max(n, 1)), sizeof(int64_t)));
  // Each later step runs only while s is 0, so a failure anywhere falls through to the two
  // releases at the end.
  if (marks == nullptr || values == nullptr) s = kOutOfMemory;
  if (s == 0 && ctype_of(lp) == nullptr) s = kNoBenders;
  if (s == 0) s = automatic_marks(env, lp, marks);
  int32_t count = 1;
  // Refined whatever the strategy parameter says, so the stored labels number the independent
  // blocks. A failure up to here leaves the problem without a new annotation.
  if (s == 0) s = zlvbenders_refine_partition(env, lp, &count, marks);
  // Created with default 0, the master's label; the lookup that follows supplies the index needed
  // for setting values.
  if (s == 0) s = annotate_newlongannotation(env, lp, kAnnotation, 0);
  if (s == 0) s = annotate_getlongannotationindex(env, lp, kAnnotation, &index);
  if (s == 0) {
    // Each label is saved in values before its slot in marks is reused for the column index, so
    // the order of the two assignments matters. Labels 1, 0, 1 give values 1, 0, 1 and indices 0,
    // 1, 2.
    for (int32_t j = 0; j < n; ++j) values[j] = marks[j], marks[j] = j;
    s = annotate_setlongannotations(env, lp, index, 1, n, marks, values);
  }
  zlvsys_free(alloc(env), &marks);
  zlvsys_free(alloc(env), &values);
  return s;
}
