/*
 * Reads network sizes straight from a checked handle, and fetches the branch count status that
 * decides whether a query may run.
 */
#include "zelvo/record/zlvrgroup.h"

#include "zelvo/env/env.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/network/network.h"

namespace {

// A live record's node.object points back to the record itself; null is tested first, before that
// field is read.
const zlvnet *live_net(ZLVCNETptr net) {
  const zlvnet *n = net;
  if (n == nullptr || n->node.object != static_cast<const void *>(n)) return nullptr;
  return n;
}

}  // namespace

int64_t zlvrecord_net_arcs(ZLVCNETptr net) {
  const zlvnet *n = live_net(net);
  return n != nullptr ? int64_t(n->num_arcs) : 0;
}

int64_t zlvrecord_net_nodes(ZLVCNETptr net) {
  const zlvnet *n = live_net(net);
  return n != nullptr ? int64_t(n->num_nodes) : 0;
}

int zlvrecord_branchcons_guard(ZLVCENVptr env, void *cbdata, int context, int child) {
  int status = 0;
  (void)mipuctrl_branchconscount(env_inner(const_cast<ZLVENV *>(env)), cbdata, context, child,
                                 &status);
  return status;
}
