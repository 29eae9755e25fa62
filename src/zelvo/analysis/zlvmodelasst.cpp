// Model assistance: the data checks run around an optimisation, the names
// and labels of the objects the warnings name, and the warnings' text and
// delivery.
#include "zelvo/analysis/zlvmodelasst.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zelvo/analysis/zlvcheckbigm.h"
#include "zelvo/analysis/zlvcheckfraction.h"
#include "zelvo/analysis/zlvchecklgsmnum.h"
#include "zelvo/analysis/zlvcheckmultiobj.h"
#include "zelvo/analysis/zlvchecksamecoeff.h"
#include "zelvo/analysis/zlvchecksingle.h"
#include "zelvo/analysis/zlvchecksymbreakineq.h"
#include "zelvo/analysis/zlvcheckwiderange.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Parameter number that warning_limit reads to learn how many warnings of one code may be written.
constexpr int kParamWarnLimit = 1157;
// Internal stop signal: zlvmodelasst_deliver returns it when termination was requested, the
// nonzero value ends the loop over the checks, and run_hook turns it into 0 so that a stop is not
// reported as an error.
constexpr int kStatusTerminated = 9037;
constexpr size_t kCallbackTextSize = 8232;

// Pairs an issue code with a printf format. The conversions must agree in order and type with the
// arguments that zlvmodelasst_write_warning passes for that code; the compiler's format warnings
// are switched off there, so a mismatch goes unnoticed.
struct IssueMessage {
  int32_t code;
  const char *text;
};

// Sorted by code; the last record is the lookup's fallback.
constexpr IssueMessage modelasst_messages[kModelAsstIssues + 1] = {
    {1001, "Detected objective coefficient >= ZLV_INFBOUND at %s"},
    {1002, "Detected objective coefficient <= ZLV_MINBOUND at %s"},
    {1003, "Detected lower bound > ZLV_INFBOUND at %s"},
    {1004, "Detected lower bound <= ZLV_MINBOUND at %s"},
    {1005, "Detected upper bound > ZLV_INFBOUND at %s"},
    {1006, "Detected upper bound <= ZLV_MINBOUND at %s"},
    {1007, "Detected righthand side >= ZLV_INFBOUND at %s"},
    {1008, "Detected righthand side <= ZLV_MINBOUND at %s"},
    {1009, "Detected nonzero >= ZLV_INFBOUND at %s, %s"},
    {1010, "Detected nonzero <= ZLV_MINBOUND at %s, %s"},
    {1011, "Detected quadratic objective coefficient >= ZLV_INFBOUND at %s, %s"},
    {1012, "Detected quadratic objective coefficient <= ZLV_MINBOUND at %s, %s"},
    {1013, "Detected righthand side >= ZLV_INFBOUND at quadratic %s"},
    {1014, "Detected righthand side <= ZLV_MINBOUND at quadratic %s"},
    {1015, "Detected linear nonzero >= ZLV_INFBOUND at quadratic %s, %s"},
    {1016, "Detected linear nonzero <= ZLV_MINBOUND at quadratic %s, %s"},
    {1017, "Detected quadratic nonzero >= ZLV_INFBOUND at quadratic %s, %s, %s"},
    {1018, "Detected quadratic nonzero <= ZLV_MINBOUND at quadratic %s, %s, %s"},
    {1019, "Detected nonzero >= ZLV_INFBOUND at indicator %s, %s"},
    {1020, "Detected nonzero <= ZLV_MINBOUND at indicator %s, %s"},
    {1021, "Detected righthand side >= ZLV_INFBOUND at indicator %s"},
    {1022, "Detected righthand side <= ZLV_MINBOUND at indicator %s"},
    {1023, "Detected nonzero >= ZLV_INFBOUND at lazy %s, %s"},
    {1024, "Detected nonzero <= ZLV_MINBOUND at lazy %s, %s"},
    {1025, "Detected righthand side >= ZLV_INFBOUND at lazy %s"},
    {1026, "Detected righthand side <= ZLV_MINBOUND at lazy %s"},
    {1027, "Detected nonzero >= ZLV_INFBOUND at user cut %s, %s"},
    {1028, "Detected nonzero <= ZLV_MINBOUND at user cut %s, %s"},
    {1029, "Detected righthand side >= ZLV_INFBOUND at user cut %s"},
    {1030, "Detected righthand side <= ZLV_MINBOUND at user cut %s"},
    {1033, "Detected %6.2f%% (%lld) suspicious condition number(s) >= %g"},
    {1034, "Detected %6.2f%% (%lld) unstable condition number(s) >= %g"},
    {1035, "Detected %6.2f%% (%lld) ill-posed condition number(s) >= %g"},
    {1036, "Decimal part of coefficient for %s in %s looks like %d/%d in single precision"},
    {1037,
     "Solution optimal within relative optimality tolerance of %g, but non optimal if objective "
     "offset of value %g is removed"},
    {1038,
     "Solution optimal within relative optimality tolerance of %g, but non optimal within "
     "absolute optimality tolerance of value %g"},
    {1039, "Chain of symmetry breaking inequalities of length %lld: (%s, %s, ..., %s)"},
    {1040, "In %s, %s has a coefficient %g times larger than second largest"},
    {1041, "In %s, where %s has a coefficient of %g, consider using an indicator"},
    {1042, "In %s, binary %s is linked with %s having ratio %g"},
    {1043, "Detected righthand side <= the value of ZLV_PARAM_EPRHS at %s"},
    {1044, "Detected objective coefficient <= the value of ZLV_PARAM_EPOPT at %s"},
    {1045,
     "Detected nonzero <= the maximum value of either ZLV_PARAM_EPRHS or ZLV_PARAM_EPOPT at %s, "
     "%s"},
    {1046, "Detected quadratic objective coefficient <= the value of ZLV_PARAM_EPOPT at %s, %s"},
    {1047, "Decimal part of coefficients in %s are fractions and can be scaled with %d/%d"},
    {1048,
     "Detected constraint with wide range of coefficients. In %s the ratio of largest and "
     "smallest (in absolute value) coefficients is %g"},
    {1049, "%s has almost equal coefficients for %s and %s"},
    {1050, "%s has almost equal coefficients for rows %s and %s"},
    {1051, "indicator %s has almost equal coefficients for %s and %s"},
    {1052, "Linear part of quadratic %s has almost equal coefficients for %s and %s"},
    {1053, "quadratic %s has almost equal coefficients for (%s, %s) and (%s, %s)"},
    {1054, "lazy %s has almost equal coefficients for %s and %s"},
    {1055, "user cut %s has almost equal coefficients for %s and %s"},
    {1056, "the righthand side vector has almost equal coefficients for %s and %s"},
    {1057, "the objective vector has almost equal coefficients for %s and %s"},
    {1058, "Detected objective coefficient >= ZLV_INFBOUND at %s, %s"},
    {1059, "Detected objective coefficient <= ZLV_MINBOUND at %s, %s"},
    {1060, "Detected objective coefficient <= the value of ZLV_PARAM_EPOPT at %s, %s"},
    {1061, "%s has almost equal coefficients for %s and %s"},
    {1062, "Detected objective coefficients that may be suited for multiobjective optimization"},
    {1063, "Detected a mix of positive and negative objective coefficients"},
    {1064, "Detected slope >= ZLV_PWL_MAXSLOPE at PWL %s"},
    {1065, "Detected slope <= ZLV_PWL_MINSLOPE at PWL %s"},
    {-1, "Unknown modeling issue"},
};

// Follows the bsearch convention: the key is a bare code and comes first, the table record second.
// Comparing instead of subtracting avoids any integer overflow.
int compare_code(const void *key, const void *record) {
  const int32_t k = *static_cast<const int32_t *>(key);
  const int32_t c = static_cast<const IssueMessage *>(record)->code;
  return k < c ? -1 : (k > c ? 1 : 0);
}

// Nouns of the kinds: in labels, and in the missing-names line.
const char *label_noun(int32_t kind) {
  // Every kind of constraint gets the same noun because the message text carries the qualifier:
  // "quadratic %s" with the label "constraint 'q1'" reads "quadratic constraint 'q1'".
  if (kind == MODEL_OBJ_VARIABLE) return "variable";
  if (kind == MODEL_OBJ_OBJECTIVE) return "objective";
  return "constraint";
}

const char *missing_noun(int32_t kind) {
  // Indexed by the object kind, so the order must stay that of the kind numbers used by the
  // handler: 0 variable, 1 row, 2 quadratic, 3 indicator, 4 lazy, 5 user cut, 6 objective, 7 PWL.
  static constexpr const char *nouns[8] = {"variable",      "constraint",          "quadratic constraint",
                                           "indicator constraint", "lazy constraint", "user cut constraint",
                                           "objective",     "PWL constraint"};
  return kind >= 0 && kind < 8 ? nouns[kind] : "constraint";
}

int64_t warning_limit(ZLVENV *env) {
  // The status of the parameter lookup is ignored; 10 remains the limit whenever the lookup stores
  // nothing.
  int64_t v = 10;
  zlvparams_get_long(env, kParamWarnLimit, &v);
  return v;
}

// Appends name bytes after the first `len` bytes of buffer while the text is
// shorter than 252 bytes, then writes "..." where the last character that
// was started begins.
void append_shortened(char *buffer, size_t len, const char *name) {
  // Offset at which the most recently started character begins. With an empty name it stays at
  // len, so the dots directly follow the existing text.
  size_t last = len;
  for (const char *p = name; *p != 0 && len < 252; ++p) {
    // In UTF-8 a byte of the form 10xxxxxx continues a character, so only other bytes move the cut
    // position. This keeps a multi-byte character from being split.
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) last = len;
    buffer[len++] = *p;
  }
  // Four bytes include the terminating zero. With len 0 and a 300-byte ASCII name, copying stops
  // at 252 with last at 251; the dots fill 251 to 253 and the zero lands at 254.
  std::memcpy(buffer + last, "...", 4);
}

// One slot for each label of a single message; five are needed by 1053, which names a quadratic
// constraint and four variables.
struct Labels {
  char l[5][kModelAsstLabelSize];
};

}  // namespace

// ---- Frame of the checks ------------------------------------------------

CheckFrame::CheckFrame(ZLVENV *env) : env_(env), entered_(detmt_env_uncosted_enter(env) == 0) {}

// Releases every block the frame handed out, so a check can return early at any point without
// freeing anything itself. The uncosted section is left only if the constructor managed to enter
// it.
CheckFrame::~CheckFrame() {
  for (int i = 0; i < count_; ++i) zlvsys_free(env_->allocator, &blocks_[i]);
  if (entered_) detmt_env_uncosted_leave(env_);
}

// Returns zeroed memory owned by the frame. A null result can mean a full block table, a size that
// could not be computed or a failed allocation, and callers cannot tell these apart.
void *CheckFrame::take(uint64_t size, int64_t n) {
  if (count_ == kMaxBlocks) return nullptr;
  uint64_t bytes = 0;
  // A count of zero or less is raised to one element, so an empty problem still gets a real block
  // and null keeps its meaning of failure.
  if (!zlvsys_size_sum(&bytes, 1, size, n > 0 ? n : 1)) return nullptr;
  void *p = zlvsys_calloc(env_->allocator, 1, bytes);
  if (p != nullptr) blocks_[count_++] = p;
  return p;
}

// Resizes a block the frame already owns. A pointer it does not know, null included, leads to a
// fresh zeroed block, and nothing is copied from the old pointer. After success the caller must
// use the returned pointer, since the block may have moved.
void *CheckFrame::regrow(void *p, uint64_t size, int64_t n) {
  int slot = -1;
  for (int i = 0; i < count_; ++i)
    if (blocks_[i] == p) slot = i;
  if (slot < 0) return take(size, n);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, size, n > 0 ? n : 1)) return nullptr;
  void *q = zlvsys_realloc(env_->allocator, p, bytes);
  // The slot changes only on success; after a failure it still holds the old pointer, which the
  // destructor then releases.
  if (q != nullptr) blocks_[slot] = q;
  return q;
}

// Fetches the whole matrix by rows: the entries of row i lie from begins[i] up to, but not
// including, begins[i + 1]. The three arrays belong to the frame, so they live no longer than it
// does and must not be freed by the caller.
int CheckFrame::rows(ZLVLP *lp, int64_t **begins, int32_t **indices, double **values) {
  const int32_t m = query_numrows(env_, lp);
  int32_t st = 0;
  const int64_t nz = query_getnumnz(env_, lp, &st);
  if (st != 0) return st;
  *begins = alloc<int64_t>(int64_t{m} + 1);
  *indices = alloc<int32_t>(nz);
  *values = alloc<double>(nz);
  // 1001 is a status for lack of memory here and in zlvmodelasst_deliver; it is unrelated to issue
  // code 1001 in the message table. Arrays that were obtained stay with the frame and are released
  // by it.
  if (*begins == nullptr || *indices == nullptr || *values == nullptr) return 1001;
  // Without rows the range 0 to m - 1 would be empty and invalid. The zeroed begins[0] already
  // describes an empty matrix.
  if (m == 0) return 0;
  int64_t count = 0, surplus = 0;
  // The closing entry begins[m] is set from count afterwards, so the last row can be read like the
  // others. Two rows with 3 and 2 nonzeros give begins 0, 3, 5.
  st = query_getrows(env_, lp, &count, *begins, *indices, *values, nz, &surplus, 0, m - 1);
  (*begins)[m] = count;
  return st;
}

// ---- Hooks ----------------------------------------------------------------

namespace {

using CheckFn = int (*)(ZLVENV *, ZLVLP *);

// Shared body of both hooks. It resolves the problem to be checked, prepares the environment's
// record for the handler, then runs the checks in order until one returns nonzero. With model
// assistance inactive it returns 0 without touching the record.
int run_hook(ZLVENV *env, ZLVLP *lp, bool before) {
  // The environment's warning handler writes the findings of these checks.
  zlvmodelasst_register_writer(zlvmodelasst_write_warning);
  // Remembers whether entering succeeded, so that the leave call at the end stays balanced.
  const int entered = detmt_env_uncosted_enter(env) == 0;
  int s = 0;
  if (zlvmodelasst_is_active(env)) {
    ZLVLP *data = lp;  // a fixed form answers the problem it was made from
    s = ouris_lp_of_nocheck(lp, &data) ? 0 : 1009;
    // Comes before the record is prepared: if resolving or synchronising fails, the counters and
    // the record's problem stay as they were and no check runs.
    if (s == 0) s = cache_sync_lp(env, data);
    if (s == 0) {
      ModelAssistRecord *record = env->modelasst;
      if (record != nullptr) {
        // Counters and name flags are cleared only before an optimisation. The checks after it
        // continue the same counts, so the limit and the one-time missing-names line cover both
        // passes together.
        if (before) {
          std::memset(record->counters, 0, kModelAsstIssues * sizeof(int64_t));
          std::memset(record->name_flags, 0, 8 * sizeof(int32_t));
        }
        // The handler has no problem argument and takes it from here, so this must be set before
        // the first check runs. The after flag tells zlvmodelasst_deliver whether a stop may still
        // change the solution status.
        record->problem = data;
        record->after = before ? 0 : 1;
      }
      // The order here is the order in which warnings appear. An error or a stop in one check
      // skips all those behind it.
      static constexpr CheckFn kBefore[] = {
          zlvcheck_large_small_numbers, zlvcheck_big_m,        zlvcheck_single_precision,
          zlvcheck_symmetry_breaking,   zlvcheck_fractions,    zlvcheck_wide_range,
          zlvcheck_same_coefficients,   zlvcheck_multiobjective};
      static constexpr CheckFn kAfter[] = {zlvcheck_condition_numbers,
                                           zlvcheck_optimality_tolerance};
      if (before) {
        for (CheckFn f : kBefore)
          if ((s = f(env, data)) != 0) break;
      } else {
        for (CheckFn f : kAfter)
          if ((s = f(env, data)) != 0) break;
      }
    }
  }
  if (entered) detmt_env_uncosted_leave(env);
  // A stop before the optimisation has already been stored in the problem's solution status by
  // zlvmodelasst_deliver, so nothing is lost by returning 0. Other statuses pass through
  // unchanged.
  return s == kStatusTerminated ? 0 : s;
}

}  // namespace

int zlvmodelasst_before_optimize(ZLVENV *env, ZLVLP *lp) { return run_hook(env, lp, true); }

// Does not reset the warning counters; it relies on zlvmodelasst_before_optimize having done so
// for the same optimisation.
int zlvmodelasst_after_optimize(ZLVENV *env, ZLVLP *lp) { return run_hook(env, lp, false); }

// ---- Names and labels -------------------------------------------------------

const char *zlvmodelasst_object_name(ZLVENV *env, ZLVLP *lp, ModelAssistRecord *record,
                                     int32_t kind, int64_t index) {
  // Stays null when the problem has no names of this kind or the index is out of range; callers
  // then build a label from the index.
  const char *name = nullptr;
  // The index arrives as 64 bits while the name tables take 32, so the range is checked before the
  // narrowing cast.
  if (lp != nullptr && lp->lpdata != nullptr && index >= 0 && index <= INT32_MAX) {
    const LpData *d = lp->lpdata;
    const auto i = static_cast<int32_t>(index);
    // Lazy constraints and user cuts keep their names in row tables of their own. For other kinds
    // rt is null and the kind tests below decide.
    const RowTable *rt = kind == MODEL_OBJ_LAZY ? d->lazycons : kind == MODEL_OBJ_USERCUT ? d->usercuts : nullptr;
    if (rt != nullptr && rt->names != nullptr && i < rt->count)
      name = nameset_getname(rt->names, i);
    else if (kind == MODEL_OBJ_VARIABLE && ouris_has_colnames(lp) && i < d->cols)
      name = nameset_getname(d->colnames, i);
    else if (kind == MODEL_OBJ_CONSTRAINT && ouris_has_rownames(lp) && i < d->rows)
      name = nameset_getname(d->rownames, i);
    else if (kind == MODEL_OBJ_QCONSTRAINT && socpqry_hasnames(lp) &&
             i < socpqry_numqconstrs(env, lp))
      name = socpqry_qconstrname(lp, i, nullptr);
    else if (kind == MODEL_OBJ_INDICATOR && i < constraints_ind_count(lp))
      name = nameset_getname(constraints_ind_names(lp), i);
    else if (kind == MODEL_OBJ_OBJECTIVE)
      name = zlvmultiobj_name(d->objset, i);
    else if (kind == MODEL_OBJ_PWL && constraints_has_pwl_names(lp) &&
             i < constraints_numpwl(env, lp))
      name = nameset_getname(mipbblin_gc_get(d->gconstr, GC_KIND_PWL), i);
  }
  // The first lookup of a kind that yields no name prints a notice, and the flag silences later
  // ones until the next optimisation resets it. The bounds on kind protect the eight-entry flag
  // array. As labels are built before delivery, the notice precedes the warning that needed the
  // name.
  if (name == nullptr && record != nullptr && kind >= 0 && kind < 8 &&
      record->name_flags[kind] == 0) {
    message_printf(env, env_warning_channel(env),
                   "Warning: No %s names specified; indices start at 0.\n", missing_noun(kind));
    record->name_flags[kind] = 1;
  }
  return name;
}

// Writes one of three forms: "constraint 4" without a name, "constraint 'c4'" with one, or the
// index followed by a shortened name. The buffer must hold kModelAsstLabelSize bytes.
void zlvmodelasst_object_label(ZLVENV *env, ZLVLP *lp, ModelAssistRecord *record, int32_t kind,
                               int64_t index, char *buffer) {
  const char *noun = label_noun(kind);
  const char *name = zlvmodelasst_object_name(env, lp, record, kind, index);
  if (name == nullptr) {
    std::snprintf(buffer, kModelAsstLabelSize, "%s %lld", noun, static_cast<long long>(index));
  } else if (std::strlen(name) + std::strlen(noun) + 4 <= kModelAsstLabelSize) {
    // The 4 in the test above covers the space, two quotes and the terminating zero. For
    // "variable" and the name x1 that is 8 + 2 + 4 = 14 bytes, exactly the size of the quoted
    // label with its zero.
    std::memcpy(buffer, noun, std::strlen(noun));
    size_t n = std::strlen(noun);
    buffer[n++] = ' ';
    buffer[n++] = '\'';
    std::memcpy(buffer + n, name, std::strlen(name));
    n += std::strlen(name);
    buffer[n++] = '\'';
    buffer[n] = 0;
  } else {
    // Long names (and names too long to quote in the label) are cut back
    // to a character start and ended by "...".
    int n = std::snprintf(buffer, kModelAsstLabelSize, "%s %lld ", noun,
                          static_cast<long long>(index));
    // n is the length of the prefix just written. Keeping the index in it lets two long names with
    // the same beginning still be told apart.
    append_shortened(buffer, static_cast<size_t>(n), name);
  }
}

// Like zlvmodelasst_object_label but without the noun in front of a name, for lists of variables.
// The unnamed kind parameter is ignored; the lookup uses the variable kind.
void zlvmodelasst_variable_label(ZLVENV *env, ZLVLP *lp, ModelAssistRecord *record, int32_t,
                                 int64_t index, char *buffer) {
  const char *name = zlvmodelasst_object_name(env, lp, record, MODEL_OBJ_VARIABLE, index);
  if (name == nullptr) {
    std::snprintf(buffer, kModelAsstLabelSize, "variable %lld", static_cast<long long>(index));
  } else if (std::strlen(name) < 254) {
    // Quoted only while the quotes fit the label; longer names are cut.
    const size_t n = std::strlen(name);
    // The longest name taken here has 253 bytes: the closing quote goes to offset 254 and the zero
    // to 255, so 256 bytes are filled.
    buffer[0] = '\'';
    std::memcpy(buffer + 1, name, n);
    buffer[n + 1] = '\'';
    buffer[n + 2] = 0;
  } else {
    buffer[0] = 0;
    append_shortened(buffer, 0, name);
  }
}

// ---- Delivery ---------------------------------------------------------------

int zlvmodelasst_deliver(ZLVENV *env, ZLVLP *lp, int code, ZLVCHNL *channel, const char *format,
                         ...) {
  // The argument list is consumed once, either by printing or by formatting, so no copy of it is
  // needed. Every path out must pass a va_end.
  va_list args;
  va_start(args, format);
  // Without a callback the text goes to the channel, the code is not used and no termination check
  // takes place.
  if (lp == nullptr || lp->modelasst_func == nullptr) {
    message_vprintf(env, channel, format, args);
    va_end(args);
    return 0;
  }
  Allocator *a = env->allocator;
  char *text = static_cast<char *>(zlvsys_malloc(a, kCallbackTextSize));
  if (text == nullptr) {
    va_end(args);
    return 1001;
  }
  // Formatting comes first because the size of the converted text is derived from the length of
  // the result: 100 bytes of text give 416 bytes of room.
  message_vformat(text, kCallbackTextSize, format, args);
  va_end(args);
  // The converted line gets room from its own length; a conversion that
  // still reports missing room is retried once with what it asked for.
  int64_t size = static_cast<int64_t>(std::strlen(text)) * 4 + 16;
  char *converted = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(size)));
  int s = converted != nullptr ? 0 : 1001;
  if (s == 0) {
    int64_t surplus = 0;
    s = zlvicu_to_user(env, converted, size, &surplus, text, kCallbackTextSize, 0);
    // A negative surplus is the amount of missing room, so subtracting it enlarges the buffer: 416
    // with a surplus of -50 becomes 466. Any failure of the second attempt is returned.
    if (s == 1207 && surplus < 0) {
      size -= surplus;
      zlvsys_free(a, &converted);
      converted = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(size)));
      s = converted != nullptr ? zlvicu_to_user(env, converted, size, &surplus, text,
                                                kCallbackTextSize, 0)
                               : 1001;
    }
  }
  if (s == 0) {
    auto fn = reinterpret_cast<ModelAsstFunc>(lp->modelasst_func);
    // The converted text is freed before this function returns, so a callback that wants to keep
    // it must copy it. A nonzero return becomes 1006, which run_hook passes on, unlike a stop.
    if (fn(code, converted, lp->modelasst_handle) != 0) {
      s = 1006;
    } else {
      // Checked after each successful callback, so a stop requested while the callback ran takes
      // effect before another warning is written.
      const int t = callback_check_termination(env);
      if (t != 0) {
        // Before an optimisation the stop becomes the problem's status: for
        // a mixed-integer problem aborted with or without an integer
        // solution from an earlier search. After it, only the checks stop:
        // the finished solve keeps its status.
        const ModelAssistRecord *r = env->modelasst;
        // A missing record counts as before the optimisation. For a problem that is not
        // mixed-integer, the value of the termination check itself becomes the status.
        if (r == nullptr || !r->after)
          lp->solstat = ouris_is_mip(lp) ? (mipincum_has_mip_data(lp) ? 113 : 114) : t;
        s = kStatusTerminated;
      }
    }
  }
  // Shared exit for all outcomes after the first allocation, so both buffers are released on
  // success, error and stop alike.
  zlvsys_free(a, &converted);
  zlvsys_free(a, &text);
  return s;
}

// ---- The handler --------------------------------------------------------------

namespace {

// Fills the two texts of message 1036, what the coefficient belongs to and where it stands. Kind 4
// with 1/3 reads "Decimal part of coefficient for variable 'x' in constraint 'c1' looks like 1/3
// in single precision".
int print_1036(ZLVENV *env, ZLVLP *lp, ModelAssistRecord *r, const char *fmt,
               const ModelIssueSingle &d) {
  // first must hold two labels joined by " and ", and second a label behind "quadratic " or
  // "indicator "; the extra bytes cover these words and the zero.
  char first[2 * kModelAsstLabelSize + 8], second[2 * kModelAsstLabelSize + 24];
  char x[kModelAsstLabelSize], y[kModelAsstLabelSize];
  auto var = [&](char *buf) { zlvmodelasst_object_label(env, lp, r, 0, d.variable, buf); };
  switch (d.kind) {
    case 1:
      var(first);
      // Uses the name of objective 0 when it has one, otherwise the plain word.
      if (const char *obj = zlvmultiobj_name(lp->lpdata->objset, 0))
        std::snprintf(second, sizeof second, "%s", obj);
      else
        std::snprintf(second, sizeof second, "objective");
      break;
    case 2:
    case 3:
      var(first);
      std::snprintf(second, sizeof second, d.kind == 2 ? "lower bound" : "upper bound");
      break;
    case 4:
      var(first);
      zlvmodelasst_object_label(env, lp, r, 1, d.constraint, second);
      break;
    case 5:
      std::snprintf(first, sizeof first, "right-hand side");
      zlvmodelasst_object_label(env, lp, r, 1, d.constraint, second);
      break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
      // Kinds 6 to 8 concern a quadratic constraint, 9 and 10 an indicator constraint. Of these, 6
      // and 9 are right-hand sides, 8 is a product of two variables, and 7 and 10 are linear
      // coefficients.
      if (d.kind == 6 || d.kind == 9) {
        std::snprintf(first, sizeof first, "right-hand side");
      } else if (d.kind == 8) {
        zlvmodelasst_object_label(env, lp, r, 0, d.variable, x);
        zlvmodelasst_object_label(env, lp, r, 0, d.second, y);
        std::snprintf(first, sizeof first, "%s and %s", x, y);
      } else {
        var(first);
      }
      const bool indicator = d.kind >= 9;
      zlvmodelasst_object_label(env, lp, r, indicator ? 3 : 2, d.constraint, x);
      // The label itself only says "constraint", so the qualifier is added here; message 1036 does
      // not contain one.
      std::snprintf(second, sizeof second, "%s %s", indicator ? "indicator" : "quadratic", x);
      break;
    }
    case 11:
      zlvmodelasst_object_label(env, lp, r, 0, d.variable, x);
      zlvmodelasst_object_label(env, lp, r, 0, d.second, y);
      std::snprintf(first, sizeof first, "%s and %s", x, y);
      std::snprintf(second, sizeof second, "quadratic objective");
      break;
    case 12:
      var(first);
      // For this kind the constraint field carries the index of an objective.
      zlvmodelasst_object_label(env, lp, r, 6, d.constraint, second);
      break;
    default:
      return 0;  // counted without output
  }
  return zlvmodelasst_deliver(env, lp, 1036, env_warning_channel(env), fmt, first, second,
                              d.numerator, d.denominator);
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// Turns one finding into text. It looks up the message, applies the limit per code, reads the data
// as the structure belonging to the code, delivers the line and counts it. A nonzero result from
// delivery, a stop included, goes back to the caller.
int zlvmodelasst_write_warning(ZLVENV *env_or_handle, const ModelIssue *issue, void *handle) {
  ZLVENV *env = env_or_handle;
  // Accepts the outer handle as well as the inner environment; only a matching magic number leads
  // to unwrapping.
  if (env != nullptr && env->magic == ZLVENV_MAGIC) env = env_inner(env);
  auto *r = static_cast<ModelAssistRecord *>(handle);
  if (env == nullptr || r == nullptr || issue == nullptr) return 1004;
  int32_t st = 0;
  // The search covers the sorted records and leaves out the final one, whose code -1 would break
  // the ascending order. The position k also selects the counter. It is not simply the code minus
  // 1001, because 1031 and 1032 are absent: 1030 is at 29 and 1033 at 30.
  const uint32_t k = sort_bsearch_index(&issue->code, modelasst_messages, 0, kModelAsstIssues - 1,
                                        sizeof(IssueMessage), compare_code, &st);
  if (st != 0) return st;
  char fmt[512];
  // The message text is inserted through %s, so its own conversions survive unexpanded and are
  // filled in by zlvmodelasst_deliver. For the same reason "%%" in the table becomes a single
  // percent sign only at delivery.
  std::snprintf(fmt, sizeof fmt, "ZELVO Warning %5d: %s.\n", issue->code,
                modelasst_messages[k].text);
  const int64_t limit = warning_limit(env);
  // Tested before any label is built, so suppressed warnings cost no name lookups. A limit of zero
  // or less suppresses everything.
  if (r->counters[k] >= limit) return 0;

  ZLVLP *lp = r->problem;
  ZLVCHNL *ch = env_warning_channel(env);
  Labels L;
  // Returns a pointer into the slot. Labels in one argument list need different slots, because all
  // of them are built before the text is formatted.
  auto lab = [&](int slot, int32_t kind, int64_t index) {
    zlvmodelasst_object_label(env, lp, r, kind, index, L.l[slot]);
    return L.l[slot];
  };
  const int c = issue->code;
  // Nothing records the actual type of the data; the issue code alone decides the cast. Whoever
  // raises an issue must supply the structure that the branch for its code expects.
  const void *data = issue->data;
  int s = 0;
  if ((c >= 1001 && c <= 1030) || (c >= 1043 && c <= 1046) || (c >= 1058 && c <= 1060) ||
      c == 1064 || c == 1065) {
    // Messages with one variable use c, those about a right-hand side or a PWL use b, and pairs
    // use b for the first object and c for the second. Only 1017 and 1018 also use a, for the
    // quadratic constraint.
    const auto &d = *static_cast<const ModelIssueValue *>(data);
    if (c <= 1006 || c == 1044) {
      s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, 0, d.c));
    } else if (c == 1007 || c == 1008 || c == 1043) {
      s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, 1, d.b));
    } else if (c == 1013 || c == 1014 || c == 1021 || c == 1022 || c == 1025 || c == 1026 ||
               c == 1029 || c == 1030 || c == 1064 || c == 1065) {
      // Each comparison relies on the ones before it having failed: 1021 is above 1014 and at most
      // 1022, giving kind 3, while 1064 passes all of them and gives 7.
      const int32_t kind = c <= 1014 ? 2 : c <= 1022 ? 3 : c <= 1026 ? 4 : c <= 1030 ? 5 : 7;
      s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, kind, d.b));
    } else if (c == 1017 || c == 1018) {
      s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, 2, d.a), lab(1, 0, d.b),
                               lab(2, 0, d.c));
    } else {
      int32_t kind = 1;  // 1009, 1010, 1045
      // In quadratic objective messages both objects are variables, so the first label is of kind
      // 0 as well.
      if (c == 1011 || c == 1012 || c == 1046) kind = 0;
      else if (c == 1015 || c == 1016) kind = 2;
      else if (c == 1019 || c == 1020) kind = 3;
      else if (c == 1023 || c == 1024) kind = 4;
      else if (c == 1027 || c == 1028) kind = 5;
      else if (c >= 1058) kind = 6;
      s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, kind, d.b), lab(1, 0, d.c));
    }
  } else if (c >= 1033 && c <= 1035) {
    const auto &d = *static_cast<const ModelIssueKappa *>(data);
    // A count of 5 out of 200 gives 2.5, printed as "2.50%" padded to the field width.
    const double share = 100.0 * static_cast<double>(d.count) / static_cast<double>(d.total);
    s = zlvmodelasst_deliver(env, lp, c, ch, fmt, share, static_cast<long long>(d.count),
                             d.threshold);
  } else if (c == 1036) {
    s = print_1036(env, lp, r, fmt, *static_cast<const ModelIssueSingle *>(data));
  } else if (c == 1037 || c == 1038) {
    const auto &d = *static_cast<const ModelIssueTolerance *>(data);
    // Both messages start with the relative gap; only the second number differs between them.
    s = zlvmodelasst_deliver(env, lp, c, ch, fmt, d.gap, c == 1037 ? d.offset : d.absgap);
  } else if (c == 1039) {
    const auto &d = *static_cast<const ModelIssueChain *>(data);
    // The message prints the variables as a bare list in parentheses, hence the labels without a
    // noun. Only the first two and the last member are named, whatever the length.
    zlvmodelasst_variable_label(env, lp, r, 0, d.first, L.l[0]);
    zlvmodelasst_variable_label(env, lp, r, 0, d.second, L.l[1]);
    zlvmodelasst_variable_label(env, lp, r, 0, d.last, L.l[2]);
    s = zlvmodelasst_deliver(env, lp, c, ch, fmt, static_cast<long long>(d.length), L.l[0],
                             L.l[1], L.l[2]);
  } else if (c == 1040 || c == 1041) {
    const auto &d = *static_cast<const ModelIssueRowColumn *>(data);
    s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, 1, d.row), lab(1, 0, d.column), d.value);
  } else if (c == 1042) {
    const auto &d = *static_cast<const ModelIssueLink *>(data);
    s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, 1, d.row), lab(1, 0, d.binary),
                             lab(2, 0, d.other), d.ratio);
  } else if (c == 1047) {
    const auto &d = *static_cast<const ModelIssueFraction *>(data);
    // Denominators below 1 count as 1, so whole numbers print as n/1. The whole part is folded
    // into the numerator: 2 and 1/3 becomes 7/3.
    const int32_t den = d.denominator > 1 ? d.denominator : 1;
    s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, 1, d.row), d.whole * den + d.numerator,
                             den);
  } else if (c == 1048) {
    const auto &d = *static_cast<const ModelIssueRange *>(data);
    s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, 1, d.row), d.largest / d.smallest);
  } else if (c == 1053) {
    const auto &d = *static_cast<const ModelIssueQuadPair *>(data);
    // The arguments are not in alphabetical order on purpose of pairing: the message shows (a, c)
    // and (b, d), so a goes with c and b with d.
    s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, 2, d.q), lab(1, 0, d.a), lab(2, 0, d.c),
                             lab(3, 0, d.b), lab(4, 0, d.d));
  } else if (c >= 1049 && c <= 1061) {
    // This range also spans 1053 and 1058 to 1060, which carry other structures; the branches
    // above must therefore be tested first.
    const auto &d = *static_cast<const ModelIssuePair *>(data);
    // The defaults, a row that owns two variables, serve 1049. In 1050 a column owns two rows, and
    // -1 marks the right-hand side and objective vectors, whose messages name no owner.
    int32_t owner_kind = 1, member_kind = 0;
    switch (c) {
      case 1050: owner_kind = 0; member_kind = 1; break;
      case 1051: owner_kind = 3; break;
      case 1052: owner_kind = 2; break;
      case 1054: owner_kind = 4; break;
      case 1055: owner_kind = 5; break;
      case 1056: owner_kind = -1; member_kind = 1; break;
      case 1057: owner_kind = -1; break;
      case 1061: owner_kind = 6; break;
      default: break;
    }
    if (owner_kind < 0)
      s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, member_kind, d.first),
                               lab(1, member_kind, d.second));
    else
      s = zlvmodelasst_deliver(env, lp, c, ch, fmt, lab(0, owner_kind, d.owner),
                               lab(1, member_kind, d.first), lab(2, member_kind, d.second));
  } else {
    s = zlvmodelasst_deliver(env, lp, c, ch, fmt);  // 1062, 1063
  }
  // A warning that failed or ended in a stop is not counted.
  if (s != 0) return s;
  r->counters[k] += 1;
  // Equality makes the closing line appear once: with a limit of 10 it follows the tenth warning,
  // and the eleventh is already turned away at the top. It goes to the channel even when the
  // warnings themselves go to a callback.
  if (r->counters[k] == limit) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "ZELVO Warning %5d: Too many warnings of this type have been detected.  All "
                  "further warnings of this type will be ignored.\n",
                  c);
    message_printf(env, ch, "%s", line);
  }
  return 0;
}

#pragma GCC diagnostic pop
