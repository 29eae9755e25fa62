// Fills the table through which the mixed-integer search and its cut
// separators reach the cone operations.
#include "zelvo/mip/mipsocp_link.h"

#include "zelvo/mipext/mipsocp.h"
#include "zelvo/mipext/mipsocp_conedata.h"
#include "zelvo/mipext/mipsocpoa.h"

namespace {

// Needs static storage, because mipsocp_link keeps only the address of this table. Designated
// initialisers must follow the order in which MipsocpLink declares its fields, so a new operation
// has to be entered at the matching place in both.
const MipsocpLink kTable = {
    .mipsocp_build = mipsocp_build,
    .mipsocp_copy = mipsocp_copy,
    .mipsocp_free = mipsocp_free,
    .mipsocp_conedata_delrows = mipsocp_conedata_delrows,
    .mipsocpoa_wanted = mipsocpoa_wanted,
    .mipsocpoa_active = mipsocpoa_active,
    .mipsocpoa_max_violation = mipsocpoa_max_violation,
    .mipsocpoa_ray_on_rows = mipsocpoa_ray_on_rows,
    .mipsocp_check_point = mipsocp_check_point,
    .mipsocpoa_record = mipsocpoa_record,
    .mipsocpoa_separate = mipsocpoa_separate,
    .mipsocpoa_separate_rows = mipsocpoa_separate_rows,
    .mipsocpoa_separate_cones = mipsocpoa_separate_cones,
    .mipsocpoa_root_cuts = mipsocpoa_root_cuts,
    .mipsocpoa_root_loop = mipsocpoa_root_loop,
    .mipsocpoa_root_qcp_step = mipsocpoa_root_qcp_step,
    .mipsocpoa_leave = mipsocpoa_leave,
    .mipsocpoa_integral_node = mipsocpoa_integral_node,
    .mipsocpoa_complete_solution = mipsocpoa_complete_solution,
};

}  // namespace

// A plain pointer store: a repeated call sets the same address again.
void mipsocp_register_links() { mipsocp_link = &kTable; }
