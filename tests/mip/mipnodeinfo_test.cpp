// Callback information about the node being processed: unique id and
// depth in the contexts that have a node, through the exported getters.
#include "mip/miptest.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/mipnode.h"

namespace {

using NodeInfoTest = MipTest;

TEST_F(NodeInfoTest, NodeIdAndDepthFromTheContextNode) {
  MipNode *node = mipnode_new(env);
  node->seq = 41;
  node->depth = 7;
  RelaxationRecord relax{};
  relax.node = node;
  BranchingRecord branch{};
  branch.node = node;
  CandidateRecord at_node{};
  at_node.node = node;
  at_node.kind = 111;
  CandidateRecord heuristic{};
  heuristic.node = node;
  heuristic.kind = 112;
  struct Case {
    int64_t id;
    void *record;
    int status;
  };
  const Case cases[] = {
      {ZLVCB_CTX_RELAXATION, &relax, 0},  {ZLVCB_CTX_BRANCHING, &branch, 0},
      {ZLVCB_CTX_CANDIDATE, &at_node, 0}, {ZLVCB_CTX_CANDIDATE, &heuristic, 1811},
      {ZLVCB_CTX_RELAXATION, nullptr, 1811},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    // The getters answer inside the call, as the user's function asks them.
    CallbackContext ctx{};
    auto query = [](ZLVCALLBACKCONTEXTptr h, ZLVLONG, void *p) -> int {
      const Case &c = *static_cast<const Case *>(p);
      ZLVLONG id = -1;
      int depth = -1;
      EXPECT_EQ(ZLVcallbackgetinfolong(h, 9, &id), c.status);
      EXPECT_EQ(ZLVcallbackgetinfoint(h, 10, &depth), c.status);
      if (c.status == 0) {
        EXPECT_EQ(id, 41);
        EXPECT_EQ(depth, 7);
      }
      return 0;
    };
    EXPECT_EQ(callback_invoke_context(env, &ctx, c.id, query, const_cast<Case *>(&c), 0, nullptr, nullptr,
                                      nullptr, c.record, nullptr),
              0);
  }
  mipnode_free(env, &node);
}

}  // namespace
