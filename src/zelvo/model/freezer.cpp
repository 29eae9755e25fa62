// Invalidation of derived data: each change code runs one fixed list of
// discard steps, in order.
#include "zelvo/model/freezer.h"

#include <atomic>
#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"

namespace {

// Steps are single bytes so that a change code can be described by a plain byte array. END must
// stay zero-valued as the terminator and STEP_COUNT must stay last, because it sizes the name
// table. A new step needs an entry here, a string at the same position in kStepName and a case in
// run_step.
enum Step : uint8_t {
  END = 0,
  FIXED,       // free fixed form
  PRESOLVED,   // free presolved problem
  STATUS,      // clear status
  PRIMAL,      // free primal work
  DUAL,        // free dual work
  DUALSUB,     // free dual sub-record
  SIMPLEX,     // free simplex work
  FACTOR,      // free factor
  DISCARD,     // discard factor
  SOLN,        // free solution record
  ROWCOPY,     // free row copy
  ROWINV,      // invalidate row copy
  ROWINVLINK,  // invalidate row copy and link
  CONFLARR,    // free conflict arrays
  CONFLBLK,    // free conflict block
  PRESOLVE,    // free presolve
  BARRIER,     // free barrier
  MIPSEARCH,   // free MIP search
  NOTE1,       // note change (1)
  NOTE2,       // note change (2)
  NOTE3,       // note change (3)
  MIPSHARED,   // release MIP shared
  STRUCT,      // reset structure class
  QPCACHE,     // free QP cache
  QPFACTOR,    // free QP factor
  KKT,         // invalidate KKT
  KKTFLAG,     // clear KKT flag
  SIFT,        // free sifting
  BENDERS,     // free Benders
  MULTIOBJ,    // free multi-objective
  SYMM,        // free symmetry arrays
  IDXLIST,     // reset index list
  SOLFLAG,     // clear solution flag
  AVAIL,       // clear available
  DUALINV,     // invalidate dual work
  WORKINV,     // invalidate work
  WORK2INV,    // invalidate work 2
  DNORMINV,    // invalidate dual norms
  POSMAP,      // free position map
  BASIS,       // free basis
  PROTECTED,   // free protected variables
  UNSCALE,     // unscale
  POOLREC,     // release pool record
  POOL,        // free pool
  POOLARR,     // free pool record array
  MIPPARTS,    // free MIP data parts
  FREEALL1,    // free all (1)
  FREEALL0,    // free all (0)
  STEP_COUNT
};

// Indexed by step value, so the order must follow the enum exactly. Too few strings would still
// compile and leave null pointers at the end, which run_step would hand to the trace callback.
const char *const kStepName[STEP_COUNT] = {
    "",
    "free fixed form",
    "free presolved problem",
    "clear status",
    "free primal work",
    "free dual work",
    "free dual sub-record",
    "free simplex work",
    "free factor",
    "discard factor",
    "free solution record",
    "free row copy",
    "invalidate row copy",
    "invalidate row copy and link",
    "free conflict arrays",
    "free conflict block",
    "free presolve",
    "free barrier",
    "free MIP search",
    "note change (1)",
    "note change (2)",
    "note change (3)",
    "release MIP shared",
    "reset structure class",
    "free QP cache",
    "free QP factor",
    "invalidate KKT",
    "clear KKT flag",
    "free sifting",
    "free Benders",
    "free multi-objective",
    "free symmetry arrays",
    "reset index list",
    "clear solution flag",
    "clear available",
    "invalidate dual work",
    "invalidate work",
    "invalidate work 2",
    "invalidate dual norms",
    "free position map",
    "free basis",
    "free protected variables",
    "unscale",
    "release pool record",
    "free pool",
    "free pool record array",
    "free MIP data parts",
    "free all (1)",
    "free all (0)",
};

using StepList = const uint8_t *;

// Each list below must finish with END, since run_steps has no other way to stop. Steps run in the
// order written. This one leaves the solution status alone, so a change with code 1 keeps it.
constexpr uint8_t kCode1[] = {FIXED, PRESOLVE, BARRIER, MIPSEARCH, NOTE1, MIPSHARED, STRUCT, END};
// The steps of kCode1 with the factor and the solution record freed as well.
constexpr uint8_t kCode2[] = {FIXED,     FACTOR, SOLN,      PRESOLVE, BARRIER,
                              MIPSEARCH, NOTE1,  MIPSHARED, STRUCT,   END};
// Marks the simplex work as invalid through WORKINV and WORK2INV instead of freeing it, whereas
// kCode31 frees that work.
constexpr uint8_t kCode3[] = {IDXLIST,  FIXED,     PRESOLVED, STATUS,  ROWINVLINK, SOLFLAG,
                              DUALINV,  WORKINV,   WORK2INV,  CONFLARR, CONFLBLK,  PRESOLVE,
                              BARRIER,  MIPSEARCH, NOTE1,     MIPSHARED, QPCACHE,  SIFT,
                              BENDERS,  STRUCT,    SYMM,      MULTIOBJ, END};
// ROWINV has to remain the first entry: code 5 uses this same array starting one element later,
// which means everything here except invalidating the row copy. Any step put in front of it would
// change what code 5 does.
constexpr uint8_t kCode4[] = {ROWINV,   FIXED,    PRESOLVED, STATUS,   SIFT,      SOLFLAG, DUALINV,
                              WORK2INV, CONFLARR, CONFLBLK,  PRESOLVE, BARRIER,   MIPSEARCH,
                              NOTE1,    MIPSHARED, KKTFLAG,  BENDERS,  SYMM,      MULTIOBJ, END};
// Has no FIXED step, so the fixed form survives this change, unlike under the neighbouring lists.
constexpr uint8_t kCode6[] = {PRESOLVED, STATUS,   SIFT,     ROWINV,    SOLFLAG,  DUALINV,
                              WORKINV,   WORK2INV, CONFLARR, CONFLBLK,  PRESOLVE, BARRIER,
                              MIPSEARCH, NOTE1,    MIPSHARED, QPCACHE,  SYMM,     MULTIOBJ, END};
// Equals kCode3 without SOLFLAG, DUALINV, WORKINV and WORK2INV, so those four invalidations are
// not made here.
constexpr uint8_t kCode7[] = {IDXLIST,   FIXED,    PRESOLVED, STATUS,   ROWINVLINK, CONFLARR,
                              CONFLBLK,  PRESOLVE, BARRIER,   MIPSEARCH, NOTE1,    MIPSHARED,
                              QPCACHE,   SIFT,     BENDERS,   STRUCT,   SYMM,      MULTIOBJ, END};
// FREEALL1 expands inside run_step to FIXED followed by kFreeAll. STRUCT, the note and SYMM are
// listed separately because that expansion does not contain them.
constexpr uint8_t kCode8[] = {FREEALL1, STRUCT, NOTE1, SYMM, END};
// The same steps as kCode7 except that the row copy is left valid.
constexpr uint8_t kCode9[] = {IDXLIST,   FIXED, PRESOLVED, STATUS,    CONFLARR, CONFLBLK,
                              PRESOLVE,  BARRIER, MIPSEARCH, NOTE1,   MIPSHARED, QPCACHE,
                              SIFT,      BENDERS, STRUCT,    SYMM,    MULTIOBJ, END};
// Frees the QP factor along with the QP cache, and does not release the MIP shared data. kCode14
// covers the same steps and adds SYMM.
constexpr uint8_t kCode13[] = {FIXED,   PRESOLVED, STATUS, SOLFLAG,  DUALINV,  PRESOLVE, BARRIER,
                               MIPSEARCH, NOTE1,   QPCACHE, QPFACTOR, BENDERS, SIFT,     MULTIOBJ,
                               END};
constexpr uint8_t kCode14[] = {FIXED,   PRESOLVED, SIFT,    STATUS,   SOLFLAG, DUALINV,
                               PRESOLVE, BARRIER,  MIPSEARCH, NOTE1,  QPCACHE, QPFACTOR,
                               BENDERS, SYMM,      MULTIOBJ, END};
// SIFT occurs twice, so its free routine has to cope with being called again when nothing is left.
// Apart from that and the order, the steps match kCode17; these two are the lists that note change
// 2.
constexpr uint8_t kCode16[] = {FIXED,   PRESOLVED, SIFT,      STATUS,  SOLFLAG, DUALINV,
                               PRESOLVE, BARRIER,  MIPSEARCH, NOTE2,   MIPSHARED, QPCACHE,
                               BENDERS, SYMM,      SIFT,      MULTIOBJ, END};
constexpr uint8_t kCode17[] = {FIXED,    PRESOLVED, STATUS,    SIFT,    SOLFLAG, DUALINV,
                               PRESOLVE, BARRIER,   MIPSEARCH, NOTE2,   MIPSHARED, QPCACHE,
                               BENDERS,  SYMM,      MULTIOBJ,  END};
// Goes further than the other FREEALL1 lists: basis, protected variables, scaling and solution
// pool go too. It records no change note.
constexpr uint8_t kCode18[] = {FREEALL1, BASIS, PROTECTED, UNSCALE, STRUCT, POOLREC, POOL, SYMM,
                               END};
// DUALSUB stands before FREEALL1 so that the sub-record is dealt with before the expansion reaches
// DUAL and frees the dual work.
constexpr uint8_t kCode19[] = {DUALSUB, IDXLIST, FREEALL1, STRUCT, NOTE1, SYMM, END};
constexpr uint8_t kCode25[] = {FIXED, PRESOLVED, END};
// QPFACTOR is named here because kFreeAll frees only the QP cache, not the factor.
constexpr uint8_t kCode26[] = {FREEALL1, QPFACTOR, STRUCT, NOTE1, SYMM, END};
constexpr uint8_t kCode29[] = {FREEALL1, STRUCT, NOTE1, SYMM, END};
// Keeps the factor and the solution record and only clears the available mark; kCode31 frees both
// of them instead.
constexpr uint8_t kCode30[] = {IDXLIST,  FIXED,    PRESOLVED, AVAIL,   MULTIOBJ,  STATUS,
                               ROWINVLINK, PRIMAL, DUAL,      SIMPLEX, CONFLARR,  CONFLBLK,
                               PRESOLVE, BARRIER,  MIPSEARCH, NOTE3,   MIPSHARED, QPCACHE,
                               SIFT,     BENDERS,  STRUCT,    SYMM,    END};
constexpr uint8_t kCode31[] = {IDXLIST, FIXED,    PRESOLVED, STATUS,    ROWINVLINK, PRIMAL,
                               DUAL,    SIMPLEX,  FACTOR,    SOLN,      MULTIOBJ,   CONFLARR,
                               CONFLBLK, PRESOLVE, BARRIER,  MIPSEARCH, NOTE3,      MIPSHARED,
                               QPCACHE, SIFT,     BENDERS,   STRUCT,    SYMM,       END};
// Differs from kCode31 in a single entry, NOTE1 in place of NOTE3, so an edit to one list usually
// belongs in the other.
constexpr uint8_t kCode33[] = {IDXLIST, FIXED,    PRESOLVED, STATUS,    ROWINVLINK, PRIMAL,
                               DUAL,    SIMPLEX,  FACTOR,    SOLN,      MULTIOBJ,   CONFLARR,
                               CONFLBLK, PRESOLVE, BARRIER,  MIPSEARCH, NOTE1,      MIPSHARED,
                               QPCACHE, SIFT,     BENDERS,   STRUCT,    SYMM,       END};
// As kCode33, but the sifting data is kept.
constexpr uint8_t kCode36[] = {IDXLIST, FIXED,    PRESOLVED, STATUS,    ROWINVLINK, PRIMAL,
                               DUAL,    SIMPLEX,  FACTOR,    SOLN,      MULTIOBJ,   CONFLARR,
                               CONFLBLK, PRESOLVE, BARRIER,  MIPSEARCH, NOTE1,      MIPSHARED,
                               QPCACHE, STRUCT,   BENDERS,   SYMM,      END};
// Touches neither the presolved problem nor the MIP search and notes no change. kCode38 is the
// same list without the row copy invalidation.
constexpr uint8_t kCode37[] = {STATUS, ROWINVLINK, SOLFLAG, DUAL, BARRIER, SIFT, BENDERS,
                               MULTIOBJ, END};
constexpr uint8_t kCode38[] = {STATUS, SOLFLAG, DUAL, BARRIER, SIFT, BENDERS, MULTIOBJ, END};
constexpr uint8_t kCode39[] = {STATUS, PRIMAL, BARRIER, SIFT, BENDERS, MULTIOBJ, END};
// MULTIOBJ is listed twice, so that step must also accept a repeated call. Unlike kCode42 this
// list leaves the barrier data in place.
constexpr uint8_t kCode41[] = {STATUS,  PRIMAL, DUAL, SIMPLEX, FACTOR,  SOLN,
                               MULTIOBJ, ROWCOPY, SIFT, BENDERS, MULTIOBJ, END};
constexpr uint8_t kCode42[] = {STATUS,   PRIMAL,  DUAL,    SIMPLEX, FACTOR, SOLN,
                               MULTIOBJ, ROWCOPY, BARRIER, SIFT,    BENDERS, END};
// Uses DISCARD, which calls a different routine from FACTOR. kCode45 is this list without
// PRESOLVED, PRESOLVE, MIPSEARCH and NOTE1, so it leaves presolve and the MIP search untouched.
constexpr uint8_t kCode43[] = {PRESOLVED, STATUS,  ROWINV,   SOLFLAG,   DUALINV, DNORMINV, DISCARD,
                               AVAIL,     BARRIER, PRESOLVE, MIPSEARCH, NOTE1,   KKT,      SIFT,
                               END};
constexpr uint8_t kCode45[] = {STATUS, ROWINV, SOLFLAG, DUALINV, DNORMINV, DISCARD, AVAIL,
                               BARRIER, KKT,   SIFT,    END};
constexpr uint8_t kCode46[] = {DNORMINV, END};
constexpr uint8_t kCode47[] = {STATUS,   DUALINV, DNORMINV, PRIMAL,  FACTOR, SOLN,
                               MULTIOBJ, ROWCOPY, BARRIER,  BENDERS, END};
// Has no STATUS step: the solution status stays while the work behind it is marked invalid.
constexpr uint8_t kCode53[] = {ROWINV,   SOLFLAG, DUALINV, WORKINV, WORK2INV,
                               DNORMINV, DISCARD, AVAIL,   SIFT,    END};
constexpr uint8_t kCode54[] = {PRESOLVED, STATUS, PRESOLVE, MIPSEARCH, MIPSHARED, SIFT, MULTIOBJ,
                               END};
constexpr uint8_t kCode55[] = {POSMAP, ROWINV, SOLFLAG, DUALINV, DNORMINV, SIFT, END};
constexpr uint8_t kCode56[] = {SOLFLAG, DUALINV, SIFT, END};
// Frees the simplex-side work and the row copy, yet leaves the status and the solution record as
// they are.
constexpr uint8_t kCode59[] = {PRIMAL, DUAL, SIMPLEX, FACTOR, ROWCOPY, END};
constexpr uint8_t kCode63[] = {STATUS, SIFT, BENDERS, MULTIOBJ, END};
// kCode8 with the basis freed in addition.
constexpr uint8_t kCode64[] = {FREEALL1, BASIS, STRUCT, NOTE1, SYMM, END};
constexpr uint8_t kCode65[] = {STATUS, END};
constexpr uint8_t kCode66[] = {STATUS, PRIMAL, DUAL,     BARRIER, SIMPLEX, FACTOR,
                               SOLN,   MULTIOBJ, ROWCOPY, SIFT,   END};
// Must use FREEALL0 and contain no FIXED: freezer_invalidate reads lp->fixed_form after these
// steps and walks that chain, applying the same list to each member.
constexpr uint8_t kCode67[] = {MIPPARTS, FREEALL0, BASIS, KKT, STRUCT, UNSCALE, QPFACTOR, POOLARR,
                               POOL, END};
constexpr uint8_t kCode68[] = {IDXLIST, FREEALL1, STRUCT, NOTE1, END};
// Common expansion of both free-all steps. FIXED is kept out because it is the one difference
// between them, and neither free-all step may appear here, as run_step would then recurse without
// end.
constexpr uint8_t kFreeAll[] = {PRESOLVED, STATUS,   PRIMAL,   DUAL,     SIMPLEX, FACTOR,
                                SOLN,      ROWCOPY,  CONFLARR, CONFLBLK, PRESOLVE, BARRIER,
                                MIPSEARCH, MIPSHARED, QPCACHE, SIFT,     BENDERS, MULTIOBJ, END};

// Maps a change code to its list, with several codes sharing one. The lists are static arrays, so
// the pointer needs no release. A null result means there is nothing to discard for the code.
StepList steps_of(int code) {
  switch (code) {
    case 1: return kCode1;
    case 2: return kCode2;
    case 3: case 60: return kCode3;
    case 4: return kCode4;
    // Enters kCode4 after its ROWINV entry, so the first step run for code 5 is FIXED.
    case 5: return kCode4 + 1;
    case 6: return kCode6;
    case 7: return kCode7;
    case 8: case 10: case 12: case 62: return kCode8;
    case 9: case 11: return kCode9;
    case 13: return kCode13;
    case 14: return kCode14;
    case 16: return kCode16;
    case 17: return kCode17;
    case 18: return kCode18;
    case 19: case 20: case 23: case 24: return kCode19;
    case 25: return kCode25;
    case 26: case 27: case 28: return kCode26;
    case 29: return kCode29;
    case 30: return kCode30;
    case 31: case 32: return kCode31;
    case 33: case 34: case 35: return kCode33;
    case 36: return kCode36;
    case 37: return kCode37;
    case 38: return kCode38;
    case 39: case 40: return kCode39;
    case 41: return kCode41;
    case 42: case 49: case 50: case 51: case 52: return kCode42;
    case 43: case 44: return kCode43;
    case 45: return kCode45;
    case 46: return kCode46;
    case 47: return kCode47;
    case 53: return kCode53;
    case 54: return kCode54;
    case 55: return kCode55;
    case 56: case 58: return kCode56;
    case 59: return kCode59;
    case 63: return kCode63;
    case 64: return kCode64;
    case 65: return kCode65;
    case 66: return kCode66;
    case 67: return kCode67;
    case 68: case 69: return kCode68;
    default: return nullptr;  // 15, 21, 22, 48, 57, 61 and codes outside 1..69
  }
}

// Shared by the whole process rather than held per environment: a callback set once sees the steps
// run for every problem.
std::atomic<FreezerTraceFunc> g_trace{nullptr};
std::atomic<void *> g_trace_handle{nullptr};

// Declared ahead because the two functions call each other: a list runs steps, and a free-all step
// runs a list.
void run_steps(ZLVENV *env, ZLVLP *lp, StepList list);

void run_step(ZLVENV *env, ZLVLP *lp, uint8_t step) {
  // The callback is told before the step runs. A composite step is reported itself and then
  // through its parts, so FREEALL1 produces 20 calls: its own, one for FIXED and 18 from kFreeAll.
  // The acquire load makes the handle stored before the function visible here.
  if (FreezerTraceFunc f = g_trace.load(std::memory_order_acquire))
    f(g_trace_handle.load(std::memory_order_relaxed), kStepName[step]);
  switch (step) {
    case FIXED: load_free_fixed_form(env, lp); break;
    case PRESOLVED: load_free_presolve_link(env, lp); break;
    case STATUS: load_clear_solstat(lp); break;
    case PRIMAL: load_link_primal_free(env, lp); break;
    case DUAL: load_link_dual_free(env, lp); break;
    case DUALSUB: load_link_dual_sub_free(env, lp); break;
    case SIMPLEX: load_free_simplex_arrays(env, lp); break;
    case FACTOR: load_link_factor_free(env, lp); break;
    case DISCARD: load_link_factor_discard(env, lp); break;
    case SOLN: load_free_solution_arrays(env, lp); break;
    case ROWCOPY: load_link_rowwise_free(env, lp); break;
    // ROWINV and ROWINVLINK share one routine; the last argument, 0 or 1, tells them apart.
    case ROWINV: load_link_rowwise_invalidate(env, lp, 0); break;
    case ROWINVLINK: load_link_rowwise_invalidate(env, lp, 1); break;
    case CONFLARR: load_free_conflict_arrays(env, lp); break;
    case CONFLBLK: load_link_conflict_block_free(env, lp); break;
    case PRESOLVE: load_link_presolve_free(env, lp); break;
    case BARRIER: load_link_barrier_free(env, lp); break;
    case MIPSEARCH: load_link_mip_search_free(env, lp); break;
    case NOTE1: load_link_note_change(env, lp, 1); break;
    case NOTE2: load_link_note_change(env, lp, 2); break;
    case NOTE3: load_link_note_change(env, lp, 3); break;
    case MIPSHARED: load_link_mip_shared_release(env, lp); break;
    case STRUCT: load_reset_structure_class(lp); break;
    case QPCACHE: load_link_qp_cache_free(env, lp); break;
    case QPFACTOR: load_link_qp_factor_free(env, lp); break;
    case KKT: load_link_kkt_invalidate(env, lp); break;
    case KKTFLAG: load_link_kkt_flag_clear(env, lp); break;
    case SIFT: load_link_sifting_free(env, lp); break;
    case BENDERS: load_link_benders_free(env, lp); break;
    case MULTIOBJ: load_link_multiobj_free(env, lp); break;
    case SYMM: load_free_symmetry_arrays(env, lp); break;
    case IDXLIST: load_link_index_list_reset(env, lp); break;
    case SOLFLAG: load_clear_solution_flag2(lp); break;
    case AVAIL: load_clear_solution_valid(lp); break;
    case DUALINV: load_link_dual_invalidate(env, lp); break;
    case WORKINV: load_invalidate_simplex_work(lp); break;
    case WORK2INV: load_invalidate_simplex_work_aux(lp); break;
    case DNORMINV: load_link_dual_norms_invalidate(env, lp); break;
    case POSMAP: load_link_posmap_free(env, lp); break;
    case BASIS: load_free_basis(env, lp); break;
    case PROTECTED: load_free_protected(env, lp); break;
    case UNSCALE: load_discard_scaling(env, lp); break;
    case POOLREC: load_link_pool_record_free(env, &lp->pool_rec); break;
    case POOL: load_link_solnpool_free(env, lp); break;
    case POOLARR: load_link_pool_array_free(env, lp); break;
    case MIPPARTS: load_link_mip_parts_free(env, lp); break;
    // FIXED runs before the common list, so the fixed form is gone before the rest of the
    // problem's data is freed.
    case FREEALL1: run_step(env, lp, FIXED); run_steps(env, lp, kFreeAll); break;
    case FREEALL0: run_steps(env, lp, kFreeAll); break;
    default: break;
  }
}

void run_steps(ZLVENV *env, ZLVLP *lp, StepList list) {
  for (; *list != END; ++list) run_step(env, lp, *list);
}

}  // namespace

// The handle is stored first and the function published with release order, so a thread that picks
// up the new function does not call it with the handle from before this call. Passing a null
// function turns tracing off.
void freezer_set_trace(FreezerTraceFunc func, void *handle) {
  g_trace_handle.store(handle, std::memory_order_relaxed);
  g_trace.store(func, std::memory_order_release);
}

// Entry point for a change to the problem. A null problem and a code without a list are both
// ignored silently, so a new change code discards nothing until steps_of has a case for it.
void freezer_invalidate(ZLVENV *env, ZLVLP *lp, int code) {
  if (lp == nullptr) return;
  StepList list = steps_of(code);
  if (list == nullptr) return;
  run_steps(env, lp, list);
  if (code == 67) {
    // The chain of fixed forms loses its derived data too; free all runs
    // with flag 0, so no fixed form is freed on the way.
    for (ZLVLP *ff = lp->fixed_form; ff != nullptr; ff = ff->fixed_form) run_steps(env, ff, list);
  }
}

// A nonzero flag frees the fixed form as well. Running it as a step keeps the trace identical to a
// free-all met inside a list. Basis, structure class and symmetry arrays are not covered by either
// form, and no change is noted.
void freezer_free_all(ZLVENV *env, ZLVLP *lp, int flag) {
  if (lp == nullptr) return;
  run_step(env, lp, flag ? FREEALL1 : FREEALL0);
}
