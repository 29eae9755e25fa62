/*
 * Gathers the entry methods of the solver engines and the analysis tools in one constant table and
 * publishes its address through the stubs_link pointer, so that code holding only that pointer can
 * call them. Nothing is run here, and the table can be reached through the pointer only once
 * stubs_register_links has been called.
 */
#include "zelvo/analysis/stubs_link.h"

#include "zelvo/analysis/explain.h"
#include "zelvo/analysis/robust.h"
#include "zelvo/analysis/tune.h"
#include "zelvo/analysis/zlvfeasopt.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/barrier/hybopt.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/network/netmain.h"
#include "zelvo/network/netprim.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/simplex/stubs_link.h"

namespace {

// Entries match the StubsLink fields by position, so a new field needs its entry at the same
// place. Swapping two entries of equal signature would still compile and misdirect calls.
constexpr StubsLink kStubsLink = {qpsplx_opt,
                                  hybopt_baropt,
                                  netmain_opt,
                                  netprim_opt,
                                  mipopt_run,
                                  zlvbenders_opt,
                                  zlvmultiobj_optimize,
                                  solpool_populate,
                                  zlvbenders_get_partition_of,
                                  zlvbenders_free_partition,
                                  zlvmultiobj_is_multiobj,
                                  zlvmultiobj_num_priorities,
                                  explain_refine_conflict,
                                  explain_print_conflict,
                                  mipstart_refineconflict,
                                  mipstart_refineconflictext,
                                  robust_robustopt,
                                  qpfactor_indefcert,
                                  net_embwrite,
                                  zlvfeasopt_feasopt,
                                  zlvfeasopt_feasoptext,
                                  tune_driver};

}  // namespace

// Only a pointer to static storage is stored, so calling this again changes nothing.
void stubs_register_links() { stubs_link = &kStubsLink; }
