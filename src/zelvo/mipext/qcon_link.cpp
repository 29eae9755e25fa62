/*
 * Points the quadratic constraints' qcon_link at a constant table of two cone-data functions.
 */
#include "zelvo/mipext/qcon_link.h"

#include "zelvo/mipext/mipsocp_conedata.h"
#include "zelvo/qp/qcon_link.h"

namespace {

constexpr QconLink kQconLink = {mipsocp_conedata_copy, mipsocp_conedata_free};

}  // namespace

void qcon_register_links() { qcon_link = &kQconLink; }
