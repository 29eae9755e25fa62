/*
 * Points barinit_link at a constant table of cone functions, through which barrier code can reach
 * them.
 */
#include "zelvo/qp/barinit_link.h"

#include "zelvo/barrier/barinit_link.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/qp/socputil.h"

namespace {

constexpr BarinitLink kBarinitLink = {socp_bar_conesetup, socp_bar_conefree, socpopt_work_free};

}  // namespace

void barinit_register_links() { barinit_link = &kBarinitLink; }
