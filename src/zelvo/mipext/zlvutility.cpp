#include "zelvo/mipext/zlvutility.h"

#include <cstdio>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// The problem's stored names of special ordered sets ('s'), indicator ('i'),
// piecewise-linear ('p') and quadratic ('q') constraints; null when it has
// none of that kind.
const NameSet *stored_names(ZLVLP *lp, char kind) {
  const LpData *d = lp != nullptr ? lp->lpdata : nullptr;
  if (d == nullptr) return nullptr;
  switch (kind) {
    case 's': return d->sos != nullptr ? d->sos->names : nullptr;
    case 'i': return constraints_ind_names(lp);
    case 'p': return mipbblin_gc_get(d->gconstr, GC_KIND_PWL);
    case 'q': return lp->qcdata != nullptr ? lp->qcdata->names : nullptr;
    default: return nullptr;
  }
}

}  // namespace

int util_find_names_by_pattern(ZLVENV *env, ZLVLP *lp, char *const *names, int64_t count,
                               char kind, const char *pattern, int64_t *first,
                               int64_t *last, int32_t **flags) {
  int64_t lo = -1, hi = -1;
  int32_t *f = nullptr;
  int status = 0;
  if (count < 0) {
    status = 1001;
  } else {
    f = static_cast<int32_t *>(
        zlvsys_malloc(env->allocator, static_cast<size_t>(count) * sizeof(int32_t) + 1));
    if (f == nullptr) status = 1001;
  }
  if (status == 0) {
    char buffer[32];
    // Named objects other than rows and columns live in the problem; without
    // stored names they carry the default name of their kind.
    const NameSet *stored = names == nullptr ? stored_names(lp, kind) : nullptr;
    for (int64_t i = 0; i < count; ++i) {
      const char *name = nullptr;
      if (names != nullptr) {
        name = names[i];
      } else if (stored != nullptr && i <= INT32_MAX) {
        name = nameset_getname(stored, static_cast<int32_t>(i));
      }
      if (names == nullptr && name == nullptr) {
        char prefix = kind == 'c' ? 'x' : kind == 'r' ? 'c' : kind;
        std::snprintf(buffer, sizeof buffer, "%c%lld", prefix, static_cast<long long>(i + 1));
        name = buffer;
      }
      f[i] = util_wildcard_match(name, pattern);
      if (f[i]) {
        if (lo < 0) lo = i;
        hi = i;
      }
    }
    if (env->det != nullptr) detclock_charge(detmt_state_clock(env->det), uint64_t(count));
  }
  if (first) *first = lo;
  if (last) *last = hi;
  if (flags) *flags = f;
  else zlvsys_free(env->allocator, &f);
  return status;
}
