/*
 * Prepares and ends the context of a search run, keeps per-type cut counts as a baseline, and
 * opens child environments for sub-solves. The baseline lives in the search state: one function
 * copies it from a cut pool, another rebuilds it from the rows of an LP, and a third reports the
 * growth since. Both ways of opening a child start from the same helper, which picks the kind of
 * child from the mode bits, and differ in how many settings they carry over. An opened child is
 * given back through the matching close call with its parent.
 */
#include "zelvo/presolve/precoeff_link.h"
#include "zelvo/mip/miprunctx.h"

#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/paramrw.h"
#include "zelvo/env/paramset.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kParamFilePath = 2208;  // hidden: parameter file of sub-solves
constexpr int kCopiedInts[] = {ZLV_PARAM_STARTALG, ZLV_PARAM_SUBALG, ZLV_PARAM_SUBMIPSTARTALG,
                               ZLV_PARAM_SUBMIPSUBALG, ZLV_PARAM_SUBMIPSCAIND};

// The child of mode flags & 3, linked into env's object list.
ZLVENV *make_child(ZLVENV *env, int flags, int with_channels, int *status) {
  const int mode = flags & MIPCHILD_MODE_MASK;
  if (mode == 0) return env_open_child(env, with_channels, status);
  ZLVENV *c = env_clone(env, mode >= 2 ? 1 : 0, with_channels, 0, status);
  if (c == nullptr || mode != 2) return c;
  int32_t screen = 0;
  zlvparams_get_int(c, ZLV_PARAM_SCRIND, &screen);
  zlvparams_reset_all(c, 1);
  zlvparams_set_int(c, ZLV_PARAM_SCRIND, screen);
  return c;
}

// The first failing step makes the rest of the chain do nothing, and its status is returned.
int copy_subsolve_params(ZLVENV *env, ZLVENV *c) {
  char path[PARAM_STR_SIZE];
  int st = zlvparams_get_str(env, kParamFilePath, path);
  if (st == 0) st = zlvparams_set_str(c, kParamFilePath, path);
  for (int id : kCopiedInts) {
    int32_t v = 0;
    if (st == 0) st = zlvparams_get_int(env, id, &v);
    if (st == 0) st = zlvparams_set_int(c, id, v);
  }
  return st;
}

}  // namespace

// Stores the given pointers without copying what they point to, so these objects must outlive the
// context. The fields without an argument get fixed start values, as the memory may hold anything
// before.
void mipbb_initrunctx(MipRunContext *ctx, void *owner, void *worker, MipSearchState *state, ZLVENV *env,
                      ZLVLP *lp, void *problem_data, const char *ctypes, void *sos, int32_t flag_a,
                      int32_t flag_b) {
  ctx->owner = owner;
  ctx->worker = worker;
  ctx->state = state;
  ctx->env = env;
  ctx->lp = lp;
  ctx->problem_data = problem_data;
  ctx->ctypes = ctypes;
  ctx->sos = sos;
  ctx->flag_a = flag_a;
  ctx->flag_b = flag_b;
  ctx->scratch = nullptr;
  ctx->scratch_count = 0;
  ctx->marker = -1;
  ctx->original = nullptr;
  ctx->solved = nullptr;
  ctx->model = nullptr;
  ctx->suminf = 0.0;
  ctx->ninf = 0;
  ctx->probe_phase = 0;
  for (double &f : ctx->progress) f = 0.0;
  ctx->cand_x = nullptr;
  ctx->cand_obj = 0.0;
}

void mipbb_endrunctx(ZLVENV *env, MipRunContext *ctx) {
  if (ctx == nullptr) return;
  // Only scratch belongs to the context; the other pointers stay with whoever supplied them.
  if (ctx->scratch != nullptr) zlvsys_free(env->allocator, &ctx->scratch);
  ctx->scratch_count = 0;
}

void mipbb_runctx_cleartemp(ZLVENV *env, MipRunContext *ctx) { mipbb_endrunctx(env, ctx); }

void mipbb_setworkerslot(MipWorkerContext *worker, void *p) {
  worker->held_node = p;
  // The flag follows the pointer, so passing null empties the slot.
  worker->held_flag = p != nullptr ? 1 : 0;
}

void mipbb_cutcounts_snapshot(MipSearchState *state) {
  const int32_t *c = mipcpool_typecounts(state->cutpool2);
  // Without counts the old baseline and total stay in place.
  if (c == nullptr) return;
  int32_t total = 0;
  for (int k = 0; k < kMipCutTypes; ++k) {
    state->stats.cut_counts[k] = c[k];
    total += c[k];
  }
  state->stats.cut_total = total;
}

// A pool may have lost cuts since the baseline, so negative differences become 0: a baseline of 12
// gives 3 for a count of 15 and 0 for a count of 9.
void mipbb_cutcounts_since(const MipSearchState *state, int32_t out[30]) {
  const int32_t *c = mipcpool_typecounts(state->cutpool2);
  for (int k = 0; k < kMipCutTypes; ++k)
    out[k] = c == nullptr ? 0 : std::max(0, c[k] - state->stats.cut_counts[k]);
}

void mipbb_cutcounts_fromlp(ZLVLP *lp, int32_t rows, MipSearchState *state, DetClock *clock) {
  int32_t *base = state->stats.cut_counts;
  std::memset(base, 0, sizeof(int32_t) * kMipCutTypes);
  uint64_t work = kMipCutTypes;
  if (state->cutpool2 != nullptr && lp != nullptr && lp->lpdata != nullptr) {
    const CutIndexList *active = mipcpool_activelist(state->cutpool2);
    // LP rows from index rows on are matched with the active cuts in order: with rows = 100, LP
    // row 103 is active cut 3. Rows whose cut cannot be fetched or has a type out of range are not
    // counted.
    for (int32_t i = std::max(rows, 0); active != nullptr && i < lp->lpdata->rows; ++i) {
      CutRecord *r = nullptr;
      if (mipcpool_activegetcut(active, i - rows, &r) == 0 && r != nullptr && r->type >= 0 &&
          r->type < kMipCutTypes)
        base[r->type] += 1;
      work += 2;
    }
  }
  if (const int32_t *c1 = mipcpool_typecounts(state->cutpool1)) {
    for (int k = 0; k < kMipCutTypes; ++k) base[k] += c1[k];
    work += kMipCutTypes;
  }
  if (clock != nullptr) detclock_charge(clock, work);
}

// The settings are layered and later ones win: the copied sub-solve parameters, the selected
// parameters, the parameter file, then the profile. The child is handed out only when all steps
// succeed; otherwise it is unlinked and *child stays null.
int mip_childenv_open(ZLVENV *env, int flags, ZLVENV **child) {
  *child = nullptr;
  int st = 0;
  ZLVENV *c = make_child(env, flags, 0, &st);
  if (c == nullptr) return st != 0 ? st : 1001;
  c->submip_depth += 1;
  st = copy_subsolve_params(env, c);
  if (st == 0 && (flags & MIPCHILD_SELECTED)) env_copy_selected_params(c, env);
  char path[PARAM_STR_SIZE];
  // The path is read from the child, after the copies above, so the child's own final value
  // decides.
  if (st == 0) st = zlvparams_get_str(c, kParamFilePath, path);
  if (st == 0 && path[0] != '\0') {
    ZLVPARAMSET *set = nullptr;
    st = paramrw_read_file(c, path, &set);
    // A set that does not apply whole ends the open too: the sub-solve
    // would otherwise run on part of the file's settings.
    if (st == 0) st = paramset_apply(c, set);
    // Freed whether or not reading and applying succeeded, since a failed step may leave a set
    // behind.
    if (set != nullptr) paramset_free(c, &set);
  }
  // The profile comes after the parameter file so that its values win.
  if (st == 0 && (flags & MIPCHILD_SUBPROFILE)) precoeff_link->mipheur7_subparams(c);
  if (st != 0) {
    env_unlink_child(env, &c);
    return st;
  }
  *child = c;
  return 0;
}

// Unlike mip_childenv_open, this passes 1 for the channels, leaves submip_depth alone and reads no
// parameter file.
int mip_childenv_openplain(ZLVENV *env, int flags, ZLVENV **child) {
  *child = nullptr;
  int st = 0;
  ZLVENV *c = make_child(env, flags, 1, &st);
  if (c == nullptr) return st != 0 ? st : 1001;
  if (flags & MIPCHILD_SELECTED) env_copy_selected_params(c, env);
  if (flags & MIPCHILD_SUBPROFILE) mipheur_link->mipheur7_plainparams(c);
  // Only make_child sets st here, so this catches a child that came back together with an error
  // status.
  if (st != 0) {
    env_unlink_child(env, &c);
    return st;
  }
  *child = c;
  return 0;
}

void mip_childenv_close(ZLVENV *env, ZLVENV **child) { env_unlink_child(env, child); }

void mip_childenv_closeplain(ZLVENV *env, ZLVENV **child) { env_unlink_child(env, child); }
