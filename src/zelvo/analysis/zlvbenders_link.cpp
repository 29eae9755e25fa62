/*
 * Sets zlvbenders_link to a constant table whose single entry is the multi-objective test
 * zlvmultiobj_is_multiobj.
 */
#include "zelvo/analysis/zlvbenders_link.h"

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/mipext/zlvbenders_link.h"

namespace {

constexpr ZlvbendersLink kZlvbendersLink = {zlvmultiobj_is_multiobj};

}  // namespace

void zlvbenders_register_links() { zlvbenders_link = &kZlvbendersLink; }
