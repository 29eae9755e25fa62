/*
 * Gives the user cuts of a problem their own entry points over the row-table code in miplazy.
 * Apart from the free, the calls end in a miplazy function that is handed kUserCuts to pick the
 * table, so table handling and checks change there and not here.
 */
#include "zelvo/mip/mipucut.h"

#include "zelvo/mip/miplazy.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

namespace {
// Must stay the number miplazy takes for the usercuts table, the one mipucut_free names directly.
constexpr int kUserCuts = 1;
}  // namespace

int mipucut_add(ZLVENV *env, ZLVLP *lp, int32_t rows, int64_t nnz, const double *rhs,
                const char *sense, const int64_t *begin, const int32_t *index, const double *value,
                const char *const *names) {
  return miplazy_add_kind(env, lp, kUserCuts, rows, nnz, rhs, sense, begin, index, value, names);
}

int mipucut_get(ZLVENV *env, const ZLVLP *lp, int32_t *rows, int64_t *nnz, const double **rhs,
                const char **sense, const int64_t **begin, const int32_t **index,
                const double **value) {
  return miplazy_get_kind(env, lp, kUserCuts, rows, nnz, rhs, sense, begin, index, value);
}

int32_t mipucut_count(const ZLVLP *lp) { return miplazy_count_kind(lp, kUserCuts); }

// The environment is ignored and the result is that of mipucut_count.
int32_t mipucut_get_count_checked(ZLVENV *, ZLVLP *lp) { return mipucut_count(lp); }

int mipucut_get_name(ZLVENV *env, ZLVLP *lp, char *buf, int64_t size, int64_t *surplus, int32_t i) {
  return miplazy_get_name_kind(env, lp, kUserCuts, buf, size, surplus, i);
}

int mipucut_get_names(ZLVENV *env, ZLVLP *lp, char **names, char *store, int64_t size,
                      int64_t *surplus, int32_t begin, int32_t end) {
  return miplazy_get_names_kind(env, lp, kUserCuts, names, store, size, surplus, begin, end);
}

bool mipucut_has_names(const ZLVLP *lp) { return miplazy_has_names_kind(lp, kUserCuts); }

void mipucut_free(ZLVENV *env, ZLVLP *lp) {
  // Reaches the table without going through a kind, hence its own null tests.
  if (lp != nullptr && lp->lpdata != nullptr) rowtable_free(env, &lp->lpdata->usercuts);
}
