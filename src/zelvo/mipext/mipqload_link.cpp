// Fills the table through which the mixed-integer search reaches the
// operations on the linearisation record.
#include "zelvo/mip/mipqload_link.h"

#include "zelvo/mipext/clfmiqplin.h"
#include "zelvo/mipext/mipqload.h"

namespace {

const MipqloadLink kTable = {
    .mipqload_new = mipqload_new,
    .mipqload_free = mipqload_free,
    .mipqload_copy_data = mipqload_copy_data,
    .mipqload_tighten_bounds = mipqload_tighten_bounds,
    .clfmiqplin_predict = clfmiqplin_predict,
};

}  // namespace

void mipqload_register_links() { mipqload_link = &kTable; }
