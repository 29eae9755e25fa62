/*
 * Sets mipparroot_workers_link to a constant table of one function pointer, through which
 * zlvfeasopt_feasopt is called indirectly.
 */
#include "zelvo/analysis/mipparroot_workers_link.h"

#include "zelvo/analysis/zlvfeasopt.h"
#include "zelvo/mip/mipparroot_workers_link.h"

namespace {

constexpr MipparrootWorkersLink kMipparrootWorkersLink = {zlvfeasopt_feasopt};

}  // namespace

void mipparroot_workers_register_links() { mipparroot_workers_link = &kMipparrootWorkersLink; }
