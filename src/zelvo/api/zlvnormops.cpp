// Bodies that drop the pricing norms a problem stores with its basis. They
// take the problem handle alone (the export finds its root environment)
// and return their status without printing it.
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/sdsprice.h"

namespace {

int kill_norms(const char *routine, ZLVENVptr env, ZLVLPptr lp, int (*engine)(ZLVENV *, ZLVLP *)) {
  ApiFrame f(env, routine, API_SILENT | API_CHANGES);
  int s = f.enter_single(lp);
  if (s == 0) s = engine(f.env(), lp);
  return f.finish(s);
}

}  // namespace

int api_killdnorms(ZLVENVptr env, ZLVLPptr lp) {
  return kill_norms("ZLVkilldnorms", env, lp, price_killdnorms);
}

int api_killpnorms(ZLVENVptr env, ZLVLPptr lp) {
  return kill_norms("ZLVkillpnorms", env, lp, price_killpnorms);
}
