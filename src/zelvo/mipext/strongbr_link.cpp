#include "zelvo/mipext/strongbr_link.h"

#include "zelvo/mip/mipclone.h"
#include "zelvo/qp/qpstrong.h"
#include "zelvo/simplex/strongbr_link.h"

namespace {

constexpr StrongbrLink kStrongbrLink = {mipclone_solve_copy, qpstrong_branch};

}  // namespace

void strongbr_register_links() { strongbr_link = &kStrongbrLink; }
