/*
 * Points miplazy_link at a constant table with static lifetime, so nothing needs releasing.
 */
#include "zelvo/analysis/miplazy_link.h"

#include "zelvo/analysis/quality.h"
#include "zelvo/mip/miplazy_link.h"

namespace {

constexpr MiplazyLink kMiplazyLink = {quality_getdblquality};

}  // namespace

void miplazy_register_links() { miplazy_link = &kMiplazyLink; }
