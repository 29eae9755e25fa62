// Library start-up: before any environment opens, the layers above fill the
// tables the layers below them call through. Priority 101 runs it ahead of
// the shared object's load hook. A static program links this object
// through the anchor its link line names (zlvrecord_start_anchor).
#include <pthread.h>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/env/somain.h"
#include "zelvo/analysis/miplazy_link.h"
#include "zelvo/analysis/rwutil_link.h"
#include "zelvo/analysis/stubs_link.h"
#include "zelvo/analysis/uchange_link.h"
#include "zelvo/analysis/zlvsift_quality_link.h"
#include "zelvo/barrier/zlvsift_link.h"
#include "zelvo/fileio/constraints_ind_link.h"
#include "zelvo/fileio/lpsolve_link.h"
#include "zelvo/fileio/mipnodelog_link.h"
#include "zelvo/fileio/netwrite_link.h"
#include "zelvo/fileio/simputil_link.h"
#include "zelvo/heur/mipbb_heur_link.h"
#include "zelvo/heur/precoeff_link.h"
#include "zelvo/mip/load_link.h"
#include "zelvo/mip/precoeff_mip_link.h"
#include "zelvo/mip/preind_mip_link.h"
#include "zelvo/mipext/constraints_link.h"
#include "zelvo/mipext/gcagg_link.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/mipext/mipsocp.h"
#include "zelvo/mipext/qcon_link.h"
#include "zelvo/mipext/strongbr_link.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/mipstruct/mipbb_link.h"
#include "zelvo/mipstruct/mipbb_sep_link.h"
#include "zelvo/mipstruct/mipopt_link.h"
#include "zelvo/mipstruct/mipsoln_link.h"
#include "zelvo/mipstruct/mipstats.h"
#include "zelvo/mipstruct/preadv_link.h"
#include "zelvo/mipstruct/predbagg_link.h"
#include "zelvo/mipstruct/presolve_mip_link.h"
#include "zelvo/mipstruct/preutil_mip_link.h"
#include "zelvo/mipstruct/unpreslv_link.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/preslvwrite_link.h"
#include "zelvo/presolve/presolve_dual_link.h"
#include "zelvo/presolve/presolve_link.h"
#include "zelvo/presolve/preutil_link.h"
#include "zelvo/qp/barinit_link.h"
#include "zelvo/qp/barorder_link.h"
#include "zelvo/qp/edfactor_link.h"
#include "zelvo/qp/hybopt_link.h"
#include "zelvo/qp/zlvbar_link.h"
#include "zelvo/record/zlvrecord.h"

namespace {

// Switches an environment to the recording table set and opens its
// database; without a database the environment goes on unrecorded.
int zlvrecord_set_recording(ZLVENV *env) {
  // The two fields change as a pair: the recording set goes with a pointer to zlvrecord_db, the
  // normal set with null. Both are switched before the database is made, so a failure has to put
  // both back.
  env->tables = zlvrecord_db.recording;
  env->record_db = &zlvrecord_db;
  int rc = zlvrecord_create_db(env);
  // zlvrecord_create_db has already emptied the path and removed its file, so only these two
  // fields are left to restore. The code is still returned, which lets the caller learn why
  // nothing is recorded.
  if (rc != 0) {
    env->tables = zlvrecord_db.normal;
    env->record_db = nullptr;
  }
  return rc;
}

}  // namespace

// Constructors with lower numbers run first and those up to 100 are reserved for the
// implementation, so 101 is the earliest place open to a library. The body only registers tables
// and function pointers; it opens no environment and no database.
__attribute__((constructor(101))) static void zlvrecord_start() {
  env_register_normal_tables(&api_normal_set);
  env_register_error_reporter(api_report_error);
  // zlvrecord_set_recording has internal linkage, so this registration is the one way the
  // environment layer gets to it.
  env_register_recording(zlvrecord_set_recording);
  // One call for each layer that has links to fill in. A layer added later needs its own call in
  // this list and its header above, ahead of the first environment that uses it.
  preutil_register_links();
  preind_register_links();
  presolve_register_links();
  presolve_dual_register_links();
  preslvwrite_register_links();
  mipbb_heur_register_links();
  precoeff_register_links();
  mipivar_register_links();
  mipsocp_register_links();
  zlvbenders_register_links();
  mipbblin_register_links();
  mipqload_register_links();
  mipbb_register_links();
  mipopt_register_links();
  mipsoln_register_links();
  mipbb_sep_register_links();
  mipprep_register_links();
  preadv_register_links();
  precoeff_mip_register_links();
  predbagg_register_links();
  preind_mip_register_links();
  presolve_mip_register_links();
  preutil_mip_register_links();
  unpreslv_register_links();
  uchange_register_links();
  load_register_links();
  constraints_register_links();
  constraints_ind_register_links();
  gcagg_register_links();
  barinit_register_links();
  barorder_register_links();
  edfactor_register_links();
  hybopt_register_links();
  zlvbar_register_links();
  rwutil_register_links();
  stubs_register_links();
  zlvsift_register_links();
  lpsolve_register_links();
  netwrite_register_links();
  simputil_register_links();
  qcon_register_links();
  miplazy_register_links();
  zlvsift_quality_register_links();
  mipnodelog_register_links();
  strongbr_register_links();
}

// The body is empty because the reference alone matters: a linker takes an object out of a static
// archive only to resolve a symbol, and no other code names the constructor. C linkage keeps the
// name unmangled, so a link line can spell it.
extern "C" void zlvrecord_start_anchor(void) {}
