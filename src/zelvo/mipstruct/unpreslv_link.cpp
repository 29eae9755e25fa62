/*
 * Points unpreslv_link at a constant table whose single entry is mippreso_postsolve.
 */
#include "zelvo/mipstruct/unpreslv_link.h"

#include "zelvo/mipstruct/mippreso_post.h"
#include "zelvo/presolve/unpreslv_link.h"

namespace {

const UnpreslvLink kLink = {
    mippreso_postsolve,
};

}  // namespace

void unpreslv_register_links() { unpreslv_link = &kLink; }
