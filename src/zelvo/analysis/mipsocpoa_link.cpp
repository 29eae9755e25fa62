/*
 * Sets mipsocpoa_link to a static constant table, whose address stays valid after registration
 * returns.
 */
#include "zelvo/analysis/mipsocpoa_link.h"

#include "zelvo/analysis/quality.h"
#include "zelvo/mipext/mipsocpoa_link.h"

namespace {

constexpr MipsocpoaLink kMipsocpoaLink = {quality_getdblquality};

}  // namespace

void mipsocpoa_register_links() { mipsocpoa_link = &kMipsocpoaLink; }
