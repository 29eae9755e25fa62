// The gap-tolerance solve whose polished tree takes minutes.
#include "mip/gap_status.h"

namespace {

using gap_status::GapStatus;
using gap_status::Solve;

INSTANTIATE_TEST_SUITE_P(Miplib3, GapStatus, ::testing::Values(Solve{"bell5", 2, -1, 0.1}), gap_status::case_name);

}  // namespace
