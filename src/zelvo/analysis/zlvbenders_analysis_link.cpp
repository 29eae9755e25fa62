/*
 * Points zlvbenders_analysis_link at a constant one-entry table whose function tells whether a
 * problem is multi-objective.
 */
#include "zelvo/analysis/zlvbenders_analysis_link.h"

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/mipext/zlvbenders_analysis_link.h"

namespace {

constexpr ZlvbendersAnalysisLink kZlvbendersAnalysisLink = {zlvmultiobj_is_multiobj};

}  // namespace

void zlvbenders_analysis_register_links() { zlvbenders_analysis_link = &kZlvbendersAnalysisLink; }
