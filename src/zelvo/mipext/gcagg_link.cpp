/*
 * Points the model layer's gcagg_link at a constant table of attachment and quadratic-constraint
 * functions, through which variable aggregation reaches them.
 */
#include "zelvo/mipext/gcagg_link.h"

#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/gcagg_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"

namespace {

constexpr GcaggLink kGcaggLink = {
    preutil_free_attachments, socpload_addqconstr, socpload_delqconstrs,
    socpqry_numqconstrs,      socpqry_qconstrname,
};

}  // namespace

void gcagg_register_links() { gcagg_link = &kGcaggLink; }
