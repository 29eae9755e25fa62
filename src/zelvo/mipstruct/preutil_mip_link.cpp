/*
 * Points preutil_mip_link at a constant table of function pointers, through which the presolve's
 * utilities reach the MIP data and MIP presolve routines.
 */
#include "zelvo/mipstruct/preutil_mip_link.h"

#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mipstruct/mippreredcoef.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/presolve/preutil_mip_link.h"

namespace {

// Matched by position: a new or moved member of PreutilMipLink needs the same change here.
const PreutilMipLink kLink = {
    mipdbagg_free,
    mipdbagg_reserve,
    mipdbagg_extend,
    mipload_freesosdata,
    mipload_roundintbounds,
    mipopt_report_bound_infeasibility,
    mipincum_has_mip_data,
    mippreredcoef_free,
    mippreso_copy_sos,
    mippreso_transfer_sos_order,
    mipvargcd_free,
    mipvargcd_table_new,
    mipvargcd_set_default,
};

}  // namespace

void preutil_mip_register_links() { preutil_mip_link = &kLink; }
