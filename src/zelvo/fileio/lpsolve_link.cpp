/*
 * Points the LP solve's link at a constant table of two functions, for decomposition and restart
 * files.
 */
#include "zelvo/fileio/lpsolve_link.h"

#include "zelvo/fileio/mbaserw.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/simplex/lpsolve_link.h"

namespace {

constexpr LpsolveLink kLpsolveLink = {zlvbenders_lpopt, mbaserw_load_restart};

}  // namespace

void lpsolve_register_links() { lpsolve_link = &kLpsolveLink; }
