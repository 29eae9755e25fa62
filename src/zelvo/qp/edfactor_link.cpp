/*
 * Points edfactor_link at a constant table of four functions from the quadratic and cone sources,
 * once edfactor_register_links is called.
 */
#include "zelvo/qp/edfactor_link.h"

#include "zelvo/barrier/edfactor_link.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/qp/socpadat.h"
#include "zelvo/qp/socpfact.h"

namespace {

constexpr EdfactorLink kEdfactorLink = {qpfactor_loadcol, socpfact_colvalues, socpadat_column,
                                        socpadat_cones};

}  // namespace

void edfactor_register_links() { edfactor_link = &kEdfactorLink; }
