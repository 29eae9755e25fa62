// Library start-up fills every link table the lower layers call through,
// and the environment's hooks, before any test runs.
#include <gtest/gtest.h>

#include "support/link_tables.h"
#include "zelvo/env/env.h"
#include "zelvo/env/somain.h"
#include "zelvo/barrier/barinit_link.h"
#include "zelvo/barrier/barorder_link.h"
#include "zelvo/barrier/edfactor_link.h"
#include "zelvo/barrier/hybopt_link.h"
#include "zelvo/barrier/zlvbar_link.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/lu/simputil_link.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/miplazy_link.h"
#include "zelvo/mip/mipnodelog_link.h"
#include "zelvo/mip/mipopt_link.h"
#include "zelvo/mip/mipprep_link.h"
#include "zelvo/mip/mipqload_link.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mip/mipsoln_link.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/model/constraints_ind_link.h"
#include "zelvo/model/constraints_link.h"
#include "zelvo/model/gcagg_link.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/uchange_link.h"
#include "zelvo/network/netwrite_link.h"
#include "zelvo/presolve/preadv_link.h"
#include "zelvo/presolve/precoeff_link.h"
#include "zelvo/presolve/precoeff_mip_link.h"
#include "zelvo/presolve/predbagg_link.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/preind_mip_link.h"
#include "zelvo/presolve/preslvwrite_link.h"
#include "zelvo/presolve/presolve_dual_link.h"
#include "zelvo/presolve/presolve_link.h"
#include "zelvo/presolve/presolve_mip_link.h"
#include "zelvo/presolve/preutil_link.h"
#include "zelvo/presolve/preutil_mip_link.h"
#include "zelvo/presolve/unpreslv_link.h"
#include "zelvo/qp/qcon_link.h"
#include "zelvo/simplex/lpsolve_link.h"
#include "zelvo/simplex/strongbr_link.h"
#include "zelvo/simplex/stubs_link.h"
#include "zelvo/simplex/zlvsift_link.h"

namespace {

#define ZLV_EXPECT_FILLED(table)                                  \
  do {                                                            \
    ASSERT_NE(table, nullptr) << #table;                          \
    EXPECT_EQ(link_table_null_entries(table), 0u) << #table;      \
  } while (0)

TEST(StartUp, FillsEveryLinkTable) {
  ZLV_EXPECT_FILLED(barinit_link);
  ZLV_EXPECT_FILLED(barorder_link);
  ZLV_EXPECT_FILLED(constraints_ind_link);
  ZLV_EXPECT_FILLED(constraints_link);
  ZLV_EXPECT_FILLED(edfactor_link);
  ZLV_EXPECT_FILLED(gcagg_link);
  ZLV_EXPECT_FILLED(hybopt_link);
  ZLV_EXPECT_FILLED(load_link);
  ZLV_EXPECT_FILLED(lpsolve_link);
  ZLV_EXPECT_FILLED(mipbb_link);
  ZLV_EXPECT_FILLED(mipbblin_link);
  ZLV_EXPECT_FILLED(mipheur_link);
  ZLV_EXPECT_FILLED(mipivar_link);
  ZLV_EXPECT_FILLED(miplazy_link);
  ZLV_EXPECT_FILLED(mipnodelog_link);
  ZLV_EXPECT_FILLED(mipopt_link);
  ZLV_EXPECT_FILLED(mipprep_link);
  ZLV_EXPECT_FILLED(mipqload_link);
  ZLV_EXPECT_FILLED(mipsep_link);
  ZLV_EXPECT_FILLED(mipsocp_link);
  ZLV_EXPECT_FILLED(mipsoln_link);
  ZLV_EXPECT_FILLED(netwrite_link);
  ZLV_EXPECT_FILLED(preadv_link);
  ZLV_EXPECT_FILLED(precoeff_link);
  ZLV_EXPECT_FILLED(precoeff_mip_link);
  ZLV_EXPECT_FILLED(predbagg_link);
  ZLV_EXPECT_FILLED(preind_link);
  ZLV_EXPECT_FILLED(preind_mip_link);
  ZLV_EXPECT_FILLED(preslvwrite_link);
  ZLV_EXPECT_FILLED(presolve_dual_link);
  ZLV_EXPECT_FILLED(presolve_link);
  ZLV_EXPECT_FILLED(presolve_mip_link);
  ZLV_EXPECT_FILLED(preutil_link);
  ZLV_EXPECT_FILLED(preutil_mip_link);
  ZLV_EXPECT_FILLED(qcon_link);
  ZLV_EXPECT_FILLED(rwutil_link);
  ZLV_EXPECT_FILLED(simputil_link);
  ZLV_EXPECT_FILLED(strongbr_link);
  ZLV_EXPECT_FILLED(stubs_link);
  ZLV_EXPECT_FILLED(uchange_link);
  ZLV_EXPECT_FILLED(unpreslv_link);
  ZLV_EXPECT_FILLED(zlvbar_link);
  ZLV_EXPECT_FILLED(zlvbenders_link);
  ZLV_EXPECT_FILLED(zlvsift_link);
}

TEST(StartUp, InstallsTheTableSetOfNewEnvironments) { EXPECT_NE(env_normal_tables(), nullptr); }

}  // namespace
