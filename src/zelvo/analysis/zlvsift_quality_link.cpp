/*
 * Points the sifting code's link at a constant table holding the quality getter
 * quality_getdblquality.
 */
#include "zelvo/analysis/zlvsift_quality_link.h"

#include "zelvo/analysis/quality.h"
#include "zelvo/simplex/zlvsift_link.h"

namespace {

constexpr ZlvsiftQualityLink kZlvsiftQualityLink = {quality_getdblquality};

}  // namespace

void zlvsift_quality_register_links() { zlvsift_quality_link = &kZlvsiftQualityLink; }
