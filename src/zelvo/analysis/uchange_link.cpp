/*
 * Publishes, through uchange_link, a constant table of functions from several modules that the
 * model-changing code calls by pointer.
 */
#include "zelvo/analysis/uchange_link.h"

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mip/mipucut.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/uchange_link.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/superbas.h"

namespace {

// The initializer is positional: each function must stand in the order in which UchangeLink
// declares its members, and two members of equal type could be swapped unnoticed.
constexpr UchangeLink kUchangeLink = {
    oddutil_any_nonzero,      oddutil_reserve_for_add, oddutil_reserve,
    oddutil_compact_columns,  superbas_list_find,      superbas_list_remove_at,
    superbas_list_place,      mipuchg_chgprobtype,     qpload_copyquad,
    zlvmultiobj_ensure,       zlvmultiobj_set_names,   mipivar_bucketindex2,
    mipivar_bucketindex,      mipivar_delrows,         mipivar_maprows,
    mipucut_free,             miplazy_free,
};

}  // namespace

void uchange_register_links() { uchange_link = &kUchangeLink; }
