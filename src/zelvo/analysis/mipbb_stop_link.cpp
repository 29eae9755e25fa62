/*
 * Stores the address of a constant one-entry table, so registering twice leaves the same link.
 */
#include "zelvo/analysis/mipbb_stop_link.h"

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/mip/mipbb_stop_link.h"

namespace {

constexpr MipbbStopLink kMipbbStopLink = {zlvmultiobj_is_multiobj};

}  // namespace

void mipbb_stop_register_links() { mipbb_stop_link = &kMipbbStopLink; }
