// Default bodies of the model read and write operations.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/fileio/rwutil.h"

int api_readcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *filename, const char *filetype) {
  ApiFrame f(env, "ZLVreadcopyprob");
  if (f.enter_single(lp)) return f.finish(f.status());
  if (filename == nullptr) return f.finish(1004);
  return f.finish(rwutil_readcopyprob(f.env(), lp, filename, filetype));
}

int api_Ereadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data,
                      ZLVLONG length, const char *filetype) {
  ApiFrame f(env, "ZLVEreadcopyprob");
  if (f.enter_single(lp)) return f.finish(f.status());
  return f.finish(rwutil_readcopyprob_ext(f.env(), lp, name, data, length, filetype));
}

int api_writeprob(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, const char *filetype) {
  ApiFrame f(env, "ZLVwriteprob");
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  return f.finish(rwutil_writeprob(f.env(), p, filename, filetype));
}

int api_Ewriteprobdev(ZLVCENVptr env, ZLVCLPptr lp, const char *name, ZLVIODEVptr device,
                      const char *filetype) {
  ApiFrame f(env, "ZLVEwriteprobdev");
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  return f.finish(rwutil_writeprobdev(f.env(), p, name, device, filetype));
}
