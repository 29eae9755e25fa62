/*
 * Running simputil_register_links points the lu module's simputil_link at a constant table of two
 * mbaserw restart writers.
 */
#include "zelvo/fileio/simputil_link.h"

#include "zelvo/fileio/mbaserw.h"
#include "zelvo/lu/simputil_link.h"

namespace {

constexpr SimputilLink kSimputilLink = {mbaserw_write_basis_restart,
                                        mbaserw_write_solution_restart};

}  // namespace

void simputil_register_links() { simputil_link = &kSimputilLink; }
