// The SAV section of the problem's user cuts.
#include "zelvo/fileio/mipucut_sav.h"

#include "zelvo/fileio/miplazy_sav.h"
#include "zelvo/model/load.h"

namespace {
constexpr int kUserCuts = 1;
}  // namespace

int mipucut_write_sav(SavWriter *w, const ZLVLP *lp) {
  return rowtable_write_sav(w, lp->lpdata->usercuts, kMiplazyUserCutElement);
}

int mipucut_read_sav(SavReader *r, ZLVENV *env, ZLVLP *lp) { return miplazy_read_sav_kind(r, env, lp, kUserCuts); }
