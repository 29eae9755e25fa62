// Default bodies of the model read and write operations.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/fileio/mbaserw.h"
#include "zelvo/fileio/mpswrite_dual.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/fileio/xmlwrite.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

// Reads and writes models, bases, solutions and start information, by file name, I/O device or
// memory block. A framed body runs an entry check, tests the arguments it requires, calls one
// engine and returns through finish. Bodies entered with enter_data work on the problem it hands
// back in p and not on the handle. The routines marked API_CHANGES are the ones that read into a
// problem; the writers do without it. The memory-block basis and start-information reads share one
// helper each across three widths, and the solution read goes through the start-information
// exports.
int api_readcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *filename, const char *filetype) {
  ApiFrame f(env, "ZLVreadcopyprob", API_CHANGES);
  // The entry result serves only as a yes/no test; the code that reaches the caller is the one
  // kept in the frame.
  if (f.enter_single(lp)) return f.finish(f.status());
  // Tested after entry, so a bad environment or problem is reported ahead of a missing name. A
  // null filetype is not refused here.
  if (filename == nullptr) return f.finish(1004);
  return f.finish(rwutil_readcopyprob(f.env(), lp, filename, filetype));
}

int api_Ereadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data,
                      ZLVLONG length, const char *filetype) {
  ApiFrame f(env, "ZLVEreadcopyprob", API_CHANGES);
  if (f.enter(lp)) return f.finish(f.status());
  // This form uses the plain entry check, so the handle's validity as a problem needs its own
  // test, with 1009 on failure.
  if (!ouris_is_problem(lp)) return f.finish(1009);
  // The name, the data block and its length go to the engine as given, without a null or sign
  // check here.
  return f.finish(rwutil_readcopyprob_ext(f.env(), lp, name, data, length, filetype));
}

int api_writeprob(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, const char *filetype) {
  ApiFrame f(env, "ZLVwriteprob");
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  // The file name is passed on unchecked here, unlike in the read bodies, which refuse a null name
  // with 1004.
  return f.finish(rwutil_writeprob(f.env(), p, filename, filetype));
}

// Writes to a device in place of a file. The device is required, while a null name is left to the
// engine.
int api_Ewriteprobdev(ZLVCENVptr env, ZLVCLPptr lp, const char *name, ZLVIODEVptr device,
                      const char *filetype) {
  ApiFrame f(env, "ZLVEwriteprobdev");
  if (f.enter_frame_single(lp)) return f.finish(f.status());
  if (device == nullptr) return f.finish(1004);
  // The engine takes a non-const problem, hence the cast; the handle is used directly because this
  // entry check hands back no other problem.
  return f.finish(rwutil_writeprobdev(f.env(), const_cast<ZLVLP *>(lp), name, device, filetype));
}

// The basis goes into p, the problem that enter_data supplies, so using lp in its place could
// address a different object.
int api_readcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVreadcopybase", API_CHANGES);
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  if (filename == nullptr) return f.finish(1004);
  return f.finish(rwutil_readcopybase(f.env(), p, filename));
}

int api_mbasewrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVmbasewrite");
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  return f.finish(mbaserw_mbasewrite(f.env(), p, filename));
}

int api_readcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVreadcopysol", API_CHANGES);
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  if (filename == nullptr) return f.finish(1004);
  return f.finish(rwutil_readcopysol(f.env(), p, filename));
}

int api_readcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVreadcopystartinfo", API_CHANGES);
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  if (filename == nullptr) return f.finish(1004);
  return f.finish(rwutil_readcopystartinfo(f.env(), p, filename));
}

int api_solwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVsolwrite");
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  // Shares its engine with api_solwritesolnpool, with -1 in the position of the pool index.
  // Calling that routine with soln = -1 therefore makes the same engine call.
  return f.finish(xmlwrite_solwrite(f.env(), p, filename, nullptr, -1));
}

int api_solwritesolnpool(ZLVCENVptr env, ZLVCLPptr lp, int soln, const char *filename) {
  ApiFrame f(env, "ZLVsolwritesolnpool");
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  // soln is passed on without a range check here.
  return f.finish(xmlwrite_solwrite(f.env(), p, filename, nullptr, soln));
}

int api_solwritesolnpoolall(ZLVCENVptr env, ZLVCLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVsolwritesolnpoolall");
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  return f.finish(xmlwrite_solwritesolnpoolall(f.env(), p, filename));
}

// Spells out its entry in steps, because the mixed-integer test must run on the resolved problem
// and after the entry check. The first failing step decides the code.
int api_writemipstarts(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, int begin, int end) {
  ApiFrame f(env, "ZLVwritemipstarts");
  if (f.enter(lp)) return f.finish(f.status());
  // The callback check above comes before the problem's own check.
  ZLVLP *p = const_cast<ZLVLP *>(lp);
  // p is both input and output: it starts as the handle and is replaced by the problem that holds
  // the data, which the following steps use.
  if (!ouris_lp_of(p, &p)) return f.finish(1009);
  // Starts belong to mixed-integer problems.
  const int s = ouris_require_mip(p);
  // The code from the type check is returned unchanged. The range begin to end is left to the
  // engine.
  if (s != 0) return f.finish(s);
  return f.finish(xmlwrite_writemipstarts(f.env(), p, filename, begin, end));
}

int api_dualwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, double *objshift) {
  ApiFrame f(env, "ZLVdualwrite");
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  // objshift is handed straight to the engine as the place for its second result; a null pointer
  // is not refused here.
  return f.finish(mpswrite_dualwrite_file(f.env(), p, filename, objshift));
}

// This routine and api_dperwrite differ only in the engine they call; epsilon is passed on
// unchecked in both.
int api_pperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double epsilon) {
  ApiFrame f(env, "ZLVpperwrite");
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  return f.finish(rwutil_pperwrite(f.env(), p, filename, epsilon));
}

int api_dperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double epsilon) {
  ApiFrame f(env, "ZLVdperwrite");
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  return f.finish(rwutil_dperwrite(f.env(), p, filename, epsilon));
}

namespace {

// The memory-block start-information read; no dispatch slot.
int ereadcopystartinfo(const char *routine, ZLVCENVptr env, ZLVLPptr lp, const char *name,
                       const ZLVBYTE *data, ZLVLONG length) {
  // The routine name comes from the export, so a failure is recorded under the width that the
  // caller used.
  ApiFrame f(env, routine, API_CHANGES);
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  // Passing enter_data is not enough here: the problem must also have its lpdata, or the read ends
  // in 1009 before the name is looked at.
  if (p->lpdata == nullptr) return f.finish(1009);
  if (name == nullptr) return f.finish(1004);
  // A negative length is treated as an empty block, so -1 reaches the engine as 0. A null data
  // pointer is passed on as it is.
  return f.finish(rwutil_readcopystartinfo_ext(f.env(), p, name, data, length < 0 ? 0 : length));
}

// The memory-block basis read; no dispatch slot.
int ereadcopybase(const char *routine, ZLVCENVptr env, ZLVLPptr lp, const char *name,
                  const ZLVBYTE *data, ZLVLONG length) {
  ApiFrame f(env, routine, API_CHANGES);
  ZLVLP *p = nullptr;
  if (f.enter_data(lp, &p)) return f.finish(f.status());
  // The same order as in the start-information read: problem data first, then the name, so a call
  // that lacks both returns 1009.
  if (p->lpdata == nullptr) return f.finish(1009);
  if (name == nullptr) return f.finish(1004);
  return f.finish(rwutil_readcopybase_ext(f.env(), p, name, data, length < 0 ? 0 : length));
}

}  // namespace

// The arguments have the same types in the three widths, so the exports differ only in the routine
// name they pass.
extern "C" ZLVLIBAPI int ZLVEreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                         const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopybase("ZLVEreadcopybase", env, lp, name, data, length);
}
extern "C" ZLVLIBAPI int ZLVSEreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                          const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopybase("ZLVSEreadcopybase", env, lp, name, data, length);
}
extern "C" ZLVLIBAPI int ZLVLEreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                          const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopybase("ZLVLEreadcopybase", env, lp, name, data, length);
}

extern "C" ZLVLIBAPI int ZLVEreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                              const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopystartinfo("ZLVEreadcopystartinfo", env, lp, name, data, length);
}
extern "C" ZLVLIBAPI int ZLVSEreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                               const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopystartinfo("ZLVSEreadcopystartinfo", env, lp, name, data, length);
}
extern "C" ZLVLIBAPI int ZLVLEreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                               const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopystartinfo("ZLVLEreadcopystartinfo", env, lp, name, data, length);
}
// The solution read passes its arguments on to the start-information read.
extern "C" ZLVLIBAPI int ZLVEreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                        const ZLVBYTE *data, ZLVLONG length) {
  // The callee supplies its own routine name, so a failed solution read is recorded as
  // ZLVEreadcopystartinfo. Each width calls the export of its own width.
  return ZLVEreadcopystartinfo(env, lp, name, data, length);
}
extern "C" ZLVLIBAPI int ZLVSEreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                         const ZLVBYTE *data, ZLVLONG length) {
  return ZLVSEreadcopystartinfo(env, lp, name, data, length);
}
extern "C" ZLVLIBAPI int ZLVLEreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                         const ZLVBYTE *data, ZLVLONG length) {
  return ZLVLEreadcopystartinfo(env, lp, name, data, length);
}
