// Allocation failures of a search-state clone, one allocation at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "support/failalloc.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipsoln.h"

namespace zelvo_test {

// Every allocation of a clone of m under mask fails once in turn: a clone
// that fails answers 1001 and leaves no allocation behind; one that is
// made anyway is handed to made(clone, k) and freed. Returns the number of
// failed clones.
template <class Made>
int clone_failure_sweep(FailAllocator &fa, ZLVENV *env, ZLVLP *p, MipSearchState *m, int32_t mask, Made made) {
  int st = 0;
  const int64_t r0 = fa.requests();
  MipSearchState *c = mipsoln_clonesearchstate(env, env, p, m, mask, &st);
  const int64_t n = fa.requests() - r0;
  mipsoln_freesearchstate(env, &c);
  int failures = 0;
  for (int64_t k = 1; k <= n; ++k) {
    const int64_t before = fa.live();
    fa.set_fail_at(fa.requests() + k);
    c = mipsoln_clonesearchstate(env, env, p, m, mask, &st);
    fa.set_fail_at(0);
    if (c != nullptr) {
      made(c, k);
      mipsoln_freesearchstate(env, &c);
      continue;
    }
    ++failures;
    EXPECT_EQ(st, 1001) << k;
    EXPECT_EQ(fa.live(), before) << k;
  }
  return failures;
}

}  // namespace zelvo_test
