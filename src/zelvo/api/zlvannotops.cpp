// Default bodies of the annotation operations: create, delete, set and read
// annotation values, their names, indices and defaults, and the annotation
// file's reader and writers.
#include <cstdint>
#include <type_traits>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/model/annotate.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/api/zlvannoio.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// The writers take a const problem handle while annotate_write and annotate_write_benders want a
// mutable one; this cast bridges the two for them.
ZLVLP *as_lp(ZLVCLPptr lp) { return const_cast<ZLVLP *>(lp); }

// Entry check, then the problem itself must be valid (1009).
int enter_valid(ApiFrame &f, const void *handle) {
  // The validity test runs only after a successful entry, so a failed entry keeps its own status
  // and is not overwritten by 1009.
  int s = f.enter(handle);
  if (s == 0 && !ouris_is_problem(handle)) s = 1009;
  return s;
}

// Long and double annotations are counted separately, so an index means something only together
// with its kind. With 2 long and 5 double annotations, index 3 is valid for double and out of
// range for long. Every index check in this file goes through here with the same lng flag that
// later picks the engine.
int32_t count_of(ZLVENV *env, const ZLVLP *lp, bool lng) {
  return lng ? annotate_getnumlongannotations(env, lp) : annotate_getnumdblannotations(env, lp);
}

// Shared body of both create calls. lng chooses the engine, and only the default of that kind is
// read; the callers pass zero for the other one.
int newanno(ZLVCENVptr env, ZLVLPptr lp, const char *routine, const char *name, bool lng,
            int64_t lv, double dv) {
  ApiFrame f(env, routine, API_CHANGES);
  int s = enter_valid(f, lp);
  if (s == 0 && name == nullptr) s = 1004;
  const char *use = nullptr;
  if (s == 0) {
    use = f.in_string(name);
    // in_string can fail without leaving a status in the frame. A status that is there wins;
    // otherwise the null result is reported as 1001, so a missing converted name can never pass as
    // success.
    if (use == nullptr) s = f.status() != 0 ? f.status() : 1001;
  }
  if (s == 0)
    s = lng ? annotate_newlongannotation(f.env(), lp, use, lv)
            : annotate_newdblannotation(f.env(), lp, use, dv);
  return f.finish(s);
}

int delone(ZLVCENVptr env, ZLVLPptr lp, const char *routine, bool lng, int index) {
  ApiFrame f(env, routine, API_CHANGES);
  int s = f.enter_single(lp);
  // The count is read only when the entry succeeded, because the && stops at a nonzero s. With 3
  // annotations of the kind, indices 0 to 2 pass, while -1 and 3 give 1200.
  if (s == 0 && (index < 0 || index >= count_of(f.env(), lp, lng))) s = 1200;
  if (s == 0)
    s = lng ? annotate_dellongannotation(f.env(), lp, index)
            : annotate_deldblannotation(f.env(), lp, index);
  return f.finish(s);
}

int delrange(ZLVCENVptr env, ZLVLPptr lp, const char *routine, bool lng, int first, int last) {
  ApiFrame f(env, routine, API_CHANGES);
  int s = f.enter_single(lp);
  if (s == 0 && !api_check_range(f.env(), routine, first, last, 0, count_of(f.env(), lp, lng)))
    s = 1200;
  // A range with last below first that got through the check, such as first 3 and last 2, deletes
  // nothing and returns 0. The engine is therefore never handed an empty range.
  if (s == 0 && last >= first)
    s = lng ? annotate_dellongannotationrange(f.env(), lp, first, last)
            : annotate_deldblannotationrange(f.env(), lp, first, last);
  return f.finish(s);
}

// Shared body of both set calls. T is deduced from the values array and selects the engine at
// compile time, while lng selects the count that index is checked against. The two must agree: a
// caller passing doubles with lng true would have its index checked against the wrong kind.
template <class T>
int setvals(ZLVCENVptr env, ZLVLPptr lp, const char *routine, bool lng, int index, int kind,
            int cnt, const int *indices, const T *values) {
  ApiFrame f(env, routine, API_CHANGES);
  int s = f.enter_single(lp);
  if (s == 0 && (kind < 0 || kind >= ANNOTATION_KINDS || cnt < 0)) s = 1003;
  // Both arrays are required even when cnt is 0, so an empty update with null arrays is answered
  // with 1004. The index is tested last, so a null array hides a bad index.
  if (s == 0 && (indices == nullptr || values == nullptr)) s = 1004;
  if (s == 0 && (index < 0 || index >= count_of(f.env(), lp, lng))) s = 1200;
  if (s == 0) {
    // Only the branch matching T is compiled. The cast in the integer branch is there because
    // ZLVLONG and int64_t may be distinct types of the same width; it reinterprets the caller's
    // array in place without copying it.
    if constexpr (std::is_integral_v<T>)
      s = annotate_setlongannotations(f.env(), lp, index, kind, cnt, indices,
                                      reinterpret_cast<const int64_t *>(values));
    else
      s = annotate_setdblannotations(f.env(), lp, index, kind, cnt, indices,
                                     reinterpret_cast<const double *>(values));
  }
  return f.finish(s);
}

// The return value is the count itself, so the caller cannot receive a status here. A failed entry
// is handed to finish and then answered with 0, which looks the same as a problem without
// annotations of this kind.
int getnum(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, bool lng) {
  ApiFrame f(env, routine, API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return count_of(f.env(), p, lng);
}

// Fetches a name for both widths of caller. The two lambdas adapt the engines, which take the
// index before the buffer, to the callback shape api_name_to_caller expects, where the index comes
// last. The surplus is always 64 bits here; the narrow caller converts it afterwards.
int getname64(ApiFrame &f, ZLVCLPptr lp, bool lng, int index, char *buffer, int64_t space,
              int64_t *wide) {
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) return s;
  // The index is checked against the count of the kind asked for.
  auto longname = [](ZLVENV *e, ZLVLP *q, char *b, int64_t n, int64_t *sur, int32_t i) {
    if (i < 0 || i >= count_of(e, q, true)) return 1200;
    return annotate_getlongannotationname(e, q, i, b, n, sur);
  };
  auto dblname = [](ZLVENV *e, ZLVLP *q, char *b, int64_t n, int64_t *sur, int32_t i) {
    if (i < 0 || i >= count_of(e, q, false)) return 1200;
    return annotate_getdblannotationname(e, q, i, b, n, sur);
  };
  // The unary plus turns each captureless lambda into a plain function pointer, so both branches
  // of the conditional have one type.
  return api_name_to_caller(f, p, lng ? +longname : +dblname, buffer, space, wide, index);
}

int getname_narrow(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, bool lng, int index,
                   char *buffer, int32_t space, int32_t *surplus) {
  // Cleared before the frame is even built, so a caller that ignores the status still reads 0
  // after an early failure.
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  int64_t wide = 0;
  int s = getname64(f, lp, lng, index, buffer, space, &wide);
  // Status 1207 comes with a usable surplus just as success does, so both store it. If the 64-bit
  // value does not convert to the caller's 32 bits, the status from narrow replaces the earlier
  // one, including 1207.
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    int r = f.narrow(wide, surplus);
    if (r != 0) s = r;
  }
  return f.finish(s, space == 0);
}

int getname_wide(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, bool lng, int index,
                 char *buffer, int64_t space, int64_t *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  int64_t wide = 0;
  int s = getname64(f, lp, lng, index, buffer, space, &wide);
  // The output is already 64 bits wide, so unlike the narrow form no conversion can fail and the
  // status stays as getname64 returned it.
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, space == 0);
}

// Looks a name up on the handle as given, without going through enter_data as the name and value
// getters do. The name is converted by in_string first, with the same fallback to 1001 as on
// creation. index goes to the engine as the caller passed it.
int getindex(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, bool lng, const char *name,
             int *index) {
  ApiFrame f(env, routine);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s == 0 && name == nullptr) s = 1004;
  const char *use = nullptr;
  if (s == 0) {
    use = f.in_string(name);
    if (use == nullptr) s = f.status() != 0 ? f.status() : 1001;
  }
  if (s == 0)
    s = lng ? annotate_getlongannotationindex(f.env(), lp, use, index)
            : annotate_getdblannotationindex(f.env(), lp, use, index);
  return f.finish(s);
}

}  // namespace

int api_newdblannotation(ZLVCENVptr env, ZLVLPptr lp, const char *name, double defval) {
  return newanno(env, lp, "ZLVnewdblannotation", name, false, 0, defval);
}
int api_newlongannotation(ZLVCENVptr env, ZLVLPptr lp, const char *name, ZLVLONG defval) {
  return newanno(env, lp, "ZLVnewlongannotation", name, true, defval, 0.0);
}
int api_deldblannotation(ZLVCENVptr env, ZLVLPptr lp, int index) {
  return delone(env, lp, "ZLVdeldblannotation", false, index);
}
int api_dellongannotation(ZLVCENVptr env, ZLVLPptr lp, int index) {
  return delone(env, lp, "ZLVdellongannotation", true, index);
}
int api_deldblannotations(ZLVCENVptr env, ZLVLPptr lp, int first, int last) {
  return delrange(env, lp, "ZLVdeldblannotations", false, first, last);
}
int api_dellongannotations(ZLVCENVptr env, ZLVLPptr lp, int first, int last) {
  return delrange(env, lp, "ZLVdellongannotations", true, first, last);
}
int api_setdblannotations(ZLVCENVptr env, ZLVLPptr lp, int index, int kind, int cnt,
                          const int *indices, const double *values) {
  return setvals(env, lp, "ZLVsetdblannotations", false, index, kind, cnt, indices, values);
}
int api_setlongannotations(ZLVCENVptr env, ZLVLPptr lp, int index, int kind, int cnt,
                           const int *indices, const ZLVLONG *values) {
  // The ZLVLONG array makes setvals pick its integer branch, so the flag has to be true here.
  return setvals(env, lp, "ZLVsetlongannotations", true, index, kind, cnt, indices, values);
}

int api_getnumdblannotations(ZLVCENVptr env, ZLVCLPptr lp) {
  return getnum(env, lp, "ZLVgetnumdblannotations", false);
}
int api_getnumlongannotations(ZLVCENVptr env, ZLVCLPptr lp) {
  return getnum(env, lp, "ZLVgetnumlongannotations", true);
}

int api_getdblannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int index, double *value) {
  ApiFrame f(env, "ZLVgetdblannotationdefval");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && (index < 0 || index >= count_of(f.env(), p, false))) s = 1200;
  if (s == 0) s = annotate_getdblannotationdefval(f.env(), p, index, value);
  return f.finish(s);
}
int api_getlongannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int index, ZLVLONG *value) {
  ApiFrame f(env, "ZLVgetlongannotationdefval");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && (index < 0 || index >= count_of(f.env(), p, true))) s = 1200;
  // The engine writes into a local int64_t, and the caller's variable is assigned only on success.
  // A failure thus leaves *value untouched, and a null value is tolerated.
  int64_t v = 0;
  if (s == 0) s = annotate_getlongannotationdefval(f.env(), p, index, &v);
  if (s == 0 && value != nullptr) *value = v;
  return f.finish(s);
}

int api_getdblannotations(ZLVCENVptr env, ZLVCLPptr lp, int index, int kind, double *values,
                          int begin, int end) {
  ApiFrame f(env, "ZLVgetdblannotations");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // The checks run in a fixed order that decides which status wins: kind (1003), array (1004),
  // then index (1200). A null array together with a bad index gives 1004. begin and end are not
  // tested here; they go to the engine as given.
  if (s == 0 && (kind < 0 || kind >= ANNOTATION_KINDS)) s = 1003;
  if (s == 0 && values == nullptr) s = 1004;
  if (s == 0 && (index < 0 || index >= count_of(f.env(), p, false))) s = 1200;
  if (s == 0) s = annotate_getdblannotations(f.env(), p, index, kind, values, begin, end);
  return f.finish(s);
}
int api_getlongannotations(ZLVCENVptr env, ZLVCLPptr lp, int index, int kind, ZLVLONG *values,
                           int begin, int end) {
  ApiFrame f(env, "ZLVgetlongannotations");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && (kind < 0 || kind >= ANNOTATION_KINDS)) s = 1003;
  if (s == 0 && values == nullptr) s = 1004;
  if (s == 0 && (index < 0 || index >= count_of(f.env(), p, true))) s = 1200;
  if (s == 0)
    s = annotate_getlongannotations(f.env(), p, index, kind, reinterpret_cast<int64_t *>(values),
                                    begin, end);
  return f.finish(s);
}

int api_getdblannotationname(ZLVCENVptr env, ZLVCLPptr lp, int index, char *buffer,
                             ZLVSIZE space, ZLVSIZE *surplus) {
  return getname_narrow(env, lp, "ZLVgetdblannotationname", false, index, buffer, space,
                        surplus);
}
int apiS_getdblannotationname(ZLVCENVptr env, ZLVCLPptr lp, int index, char *buffer,
                              ZLVSSIZE space, ZLVSSIZE *surplus) {
  // The cast relies on ZLVSSIZE being 64 bits wide, since getname_wide stores a full int64_t
  // through this pointer.
  return getname_wide(env, lp, "ZLVSgetdblannotationname", false, index, buffer, space,
                      reinterpret_cast<int64_t *>(surplus));
}
int api_getlongannotationname(ZLVCENVptr env, ZLVCLPptr lp, int index, char *buffer,
                              ZLVSIZE space, ZLVSIZE *surplus) {
  return getname_narrow(env, lp, "ZLVgetlongannotationname", true, index, buffer, space,
                        surplus);
}
int apiS_getlongannotationname(ZLVCENVptr env, ZLVCLPptr lp, int index, char *buffer,
                               ZLVSSIZE space, ZLVSSIZE *surplus) {
  return getname_wide(env, lp, "ZLVSgetlongannotationname", true, index, buffer, space,
                      reinterpret_cast<int64_t *>(surplus));
}

int api_getdblannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index) {
  return getindex(env, lp, "ZLVgetdblannotationindex", false, name, index);
}
int api_getlongannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index) {
  return getindex(env, lp, "ZLVgetlongannotationindex", true, name, index);
}

int api_readcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVreadcopyannotations", API_CHANGES);
  int s = enter_valid(f, lp);
  if (s == 0 && filename == nullptr) s = 1004;
  if (s == 0) s = zlvannoio_readcopyannotations(f.env(), lp, filename);
  return f.finish(s);
}

int api_Ereadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data,
                             ZLVLONG length) {
  ApiFrame f(env, "ZLVEreadcopyannotations", API_CHANGES);
  int s = enter_valid(f, lp);
  // Unlike the file form, a null name is not refused: it lands in a parameter the reader's
  // declaration calls ignored. The data pointer and the length are passed on untested as well, so
  // their checks belong to the reader.
  if (s == 0) s = zlvannoio_readcopyannotations_ext(f.env(), lp, name, data, length);
  return f.finish(s);
}

int api_writeannotations(ZLVCENVptr env, ZLVCLPptr lp, const char *filename) {
  // The frame is opened without API_CHANGES, which the calls that create, delete, set or read in
  // annotations do pass. Keep that in mind before letting the writer alter the problem behind the
  // cast.
  ApiFrame f(env, "ZLVwriteannotations");
  int s = enter_valid(f, lp);
  if (s == 0 && filename == nullptr) s = 1004;
  if (s == 0) s = annotate_write(f.env(), as_lp(lp), filename);
  return f.finish(s);
}

int api_writebendersannotation(ZLVCENVptr env, ZLVCLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVwritebendersannotation");
  int s = enter_valid(f, lp);
  if (s == 0 && filename == nullptr) s = 1004;
  if (s == 0) s = annotate_write_benders(f.env(), as_lp(lp), filename);
  return f.finish(s);
}
