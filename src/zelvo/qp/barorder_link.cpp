/*
 * Points barorder_link at a constant table pairing the column-pattern builder with its release
 * function.
 */
#include "zelvo/qp/barorder_link.h"

#include "zelvo/barrier/barorder_link.h"
#include "zelvo/qp/socputil.h"

namespace {

constexpr BarorderLink kBarorderLink = {socputil_colpatterns, socputil_colpatterns_free};

}  // namespace

void barorder_register_links() { barorder_link = &kBarorderLink; }
