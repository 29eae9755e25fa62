// The dispatcher's code table: one entry per heuristic code, each calling
// its heuristic with the argument list that heuristic takes. A code whose
// heuristic is not in the library has no entry and runs nothing.
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_smalldom.h"
#include "zelvo/mipstruct/mipinf.h"

namespace {

// Codes 25 and 28 are accepted and do nothing.
int run_nothing(const HeurCall *, int *, double *) { return 0; }

// Code 9: the rounding dive with proof cuts.
int run_proof_dive(const HeurCall *c, int *found, double *objective) {
  return mipinf_heuristic(c->env, c->state, c->mip, c->nodelp, c->run, c->mipdata, c->node, found, objective,
                          c->slot);
}

HeurRunFn table[49] = {};

struct TableInit {
  TableInit() {
    table[25] = run_nothing;
    table[9] = run_proof_dive;
    table[28] = run_nothing;
    table[33] = mipheur2_smallest_domain_dive;
  }
} init;

}  // namespace

HeurRunFn heurmgr_code_fn(int code) { return code >= 2 && code <= 48 ? table[code] : nullptr; }

HeurRunFn heurmgr_set_code_fn(int code, HeurRunFn fn) {
  if (code < 2 || code > 48) return nullptr;
  HeurRunFn old = table[code];
  table[code] = fn;
  return old;
}
