// Kernel B's driver choosing a basis on netlib crash cases with more columns
// than rows: the chosen basis, the pivot order, the factor entries and the
// ticks charged are pinned by a fingerprint, so that work on the speed of
// the elimination, the column additions and the candidate file cannot
// change a choice unnoticed. A deliberate change of the algorithm sets new
// figures here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "netlibmodel.h"
#include "support/support.h"
#include "zelvo/env/env.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/lu.h"
#include "zelvo/runtime/detmt.h"

using namespace zelvo_test;

namespace {

struct Fingerprint {
  uint64_t h = 1469598103934665603ull;
  void add(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
  }
  template <class T>
  void add(T v) {
    add(&v, sizeof(v));
  }
};

struct Case {
  const char *model;
  double tol;
  bool list2;  // crash columns as the basis list, the others as list 2
  int32_t rank;
  uint64_t ticks;
  uint64_t print;
};

// Runs the driver and returns the fingerprint of the chosen basis and its
// factor; *rank and *ticks receive the rank and the ticks charged.
uint64_t run_case(const Case &c, int32_t *rank, uint64_t *ticks) {
  NetlibModel M(c.model);
  LpData *d = M.d();
  const int32_t m = d->rows;
  M.crash_basis();
  double u0 = 0.01;
  // The crash basis may be singular: the factorisation repairs it.
  const int first = factor_factorize(M.env, M.lp, &u0, 0, nullptr, 1e-8);
  EXPECT_TRUE(first == 0 || first == ZLV_FACTOR_REPAIRED) << first;
  std::vector<int32_t> list, others, mark(size_t(d->icols_art), 0);
  for (int32_t p = 0; p < m; ++p)
    if (M.head()[p] < d->cols) {
      list.push_back(M.head()[p]);
      mark[size_t(M.head()[p])] = 1;
    }
  for (int32_t j = 0; j < d->cols; ++j)
    if (!mark[size_t(j)]) (c.list2 ? others : list).push_back(j);
  const int32_t k = int32_t(list.size());
  list.resize(list.size() + size_t(m) * 3);
  others.resize(others.size() + 1);
  std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(d->icols_art) + m, 1.0);
  int32_t count = k, c2 = c.list2 ? int32_t(others.size()) - 1 : 0;
  double u = 0.01;
  const DetClock *clock = detmt_state_clock(M.env->det);
  const uint64_t before = clock->count;
  const int st = factor_dispatch(M.env, M.lp, &count, list.data(), &c2,
                                 c.list2 ? others.data() : nullptr, 1.5, c.tol, nullptr, rank,
                                 w_row.data(), w_var.data(), &u, c.list2 ? 1 : 0, ~uint64_t{0});
  *ticks = clock->count - before;
  EXPECT_EQ(st, 0);
  EXPECT_EQ(count, m);
  Fingerprint fp;
  fp.add(count);
  fp.add(list.data(), sizeof(int32_t) * size_t(m));
  EXPECT_TRUE((lu_is_variant<double, int32_t>(M.lp->factor)));
  if (!(lu_is_variant<double, int32_t>(M.lp->factor))) return 0;
  auto *f = lu_as<double, int32_t>(M.lp->factor);
  EXPECT_EQ(f->valid, 1);
  fp.add(f->row_of_slot, sizeof(int32_t) * size_t(m));
  fp.add(f->position_of_step, sizeof(int32_t) * size_t(m));
  fp.add(f->pivot_scale, sizeof(double) * size_t(m));
  for (int32_t s = 0; s < m; ++s) {
    for (int32_t q = f->l_col_begin[s]; q < f->l_col_end[s]; ++q) {
      fp.add(f->l_index[q]);
      fp.add(f->l_value[q]);
    }
    for (int32_t q = f->u_row_begin[s]; q < f->u_row_end[s]; ++q) {
      fp.add(f->u_row_position[q]);
      fp.add(f->u_row_value[q]);
    }
  }
  return fp.h;
}

TEST(KernelBChoice, NetlibCrashWithEveryOtherColumnIsPinned) {
  const Case cases[] = {
      {"perold", 1e-9, false, 625, 3367712, 5628381107685890321ull},
      {"perold", 1e-4, false, 625, 1354685, 2103024652436871902ull},
      {"nesm", 1e-9, false, 662, 246626, 12333158593333785913ull},
      {"nesm", 1e-4, false, 662, 246626, 12333158593333785913ull},
      {"perold", 1e-4, true, 625, 304104, 15410282884701587486ull},
      {"nesm", 1e-9, true, 662, 224797, 6642584536623869748ull},
  };
  for (const Case &c : cases) {
    const std::string what = std::string(c.model) + " tol " + std::to_string(c.tol) +
                             (c.list2 ? " list 2" : " one list");
    int32_t rank = 0;
    uint64_t ticks = 0;
    const uint64_t print = run_case(c, &rank, &ticks);
    EXPECT_EQ(rank, c.rank) << what;
    EXPECT_EQ(ticks, c.ticks) << what;
    EXPECT_EQ(print, c.print) << what;
  }
}

}  // namespace
