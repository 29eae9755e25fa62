/*
 * Points mipnodelog_link at a constant table that holds the solution file's vector writer.
 */
#include "zelvo/fileio/mipnodelog_link.h"

#include "zelvo/fileio/xmlwrite.h"
#include "zelvo/mip/mipnodelog_link.h"

namespace {

constexpr MipnodelogLink kMipnodelogLink = {xmlwrite_solwrite_vector};

}  // namespace

void mipnodelog_register_links() { mipnodelog_link = &kMipnodelogLink; }
