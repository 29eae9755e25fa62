// Public frame of the parameter and parameter-set operations. The parameter
// functions check the handle, fixed numbers, pointers and string values here
// and leave the cross-type rules to the bodies in env/uset.
#include <cstdint>
#include <cstring>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/env/paramrw.h"
#include "zelvo/env/paramset.h"
#include "zelvo/env/uset.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvtext.h"

namespace {

// Both ends count: 1001 and 5999 pass, 1000 and 6000 do not. It guards api_getparamhiername, which
// answers 1013 for a number outside the range without asking the table.
bool is_public(int id) { return id >= 1001 && id <= 5999; }

// A fixed number is unknown to every operation that takes a number.
int fixed(ZLVENV *env, int id) { return zlvparams_is_fixed(env, id) ? 1013 : 0; }

// Text of the encoded parameter fetched by get (into a scratch buffer of
// 2,088 bytes) and converted into the caller's 512-byte buffer; every other
// string parameter is copied byte for byte.
template <class Get>
int string_out(ZLVENV *env, int id, char *buffer, Get get) {
  // This path hands the caller's own buffer to get, so nothing here limits the length written; the
  // caller must supply enough room for the value.
  if (!uset_is_encoded_param(id)) return get(buffer);
  char scratch[2088];
  int s = get(scratch);
  // A failed fetch returns before the conversion, so the caller's buffer is left as it was.
  if (s != 0) return s;
  // The terminating zero is counted as used. For a three-character text used is 4, and the
  // conversion is told that 2088 - 4 = 2084 bytes of the scratch buffer are free.
  int64_t used = static_cast<int64_t>(std::strlen(scratch)) + 1;
  int64_t surplus = 0;
  // The surplus is a local that is dropped here, so a result that does not fit in 512 bytes can
  // reach the caller through the returned status alone.
  return zlvicu_to_user(env, buffer, 512, &surplus, scratch, sizeof scratch,
                        static_cast<int64_t>(sizeof scratch) - used);
}

// A parameter name fetched by get into a scratch buffer of 2,088 bytes and
// converted into the caller's 512-byte buffer in the API encoding; a name
// refused with 1013 is handed back empty.
template <class Get>
int name_out(ZLVENV *env, char *buffer, Get get) {
  char scratch[2088];
  // Status 1207 does not stop the function, so strlen below may run after a get that wrote
  // nothing. This zero gives it a terminated string in that case.
  scratch[0] = '\0';
  int s = get(scratch);
  // 1207 counts as a usable result: the text in scratch is still converted, and the status is
  // handed on at the end. Other failures stop here.
  if (s != 0 && s != 1207) {
    if (s == 1013) {
      int64_t surplus = 0;
      // The status of this conversion is ignored on purpose of the result: the caller must see the
      // 1013 that refused the name. For failures other than 1013 the caller's buffer is not
      // touched.
      zlvicu_to_user(env, buffer, 512, &surplus, "", 1, 0);
    }
    return s;
  }
  const int64_t used = static_cast<int64_t>(std::strlen(scratch)) + 1;
  int64_t surplus = 0;
  const int r = zlvicu_to_user(env, buffer, 512, &surplus, scratch, sizeof scratch,
                               static_cast<int64_t>(sizeof scratch) - used);
  // A conversion failure outranks the status of get. With r 0 the result is s, so a 1207 from get
  // survives a conversion that went well.
  return r != 0 ? r : s;
}

// The caller's text for a string parameter: converted for the encoded
// parameter, checked for control characters in every case.
const char *string_value(ApiFrame &f, int id, const char *text, int *status) {
  // The callers refuse a null text before coming here. The returned pointer is the caller's own
  // text for an ordinary parameter and the result of in_string for the encoded one, so it has to
  // be used while the frame f is alive.
  const char *use = text;
  if (uset_is_encoded_param(id)) {
    use = f.in_string(text);
    *status = f.status();
  } else {
    *status = zlvtext_check_name(text);
  }
  // Null goes with a nonzero *status. The callers test the status, not the pointer, before they
  // pass the value on.
  return *status == 0 ? use : nullptr;
}

// 1422 carries the file name: printed here, then only made positive.
int file_status(ZLVENV *env, const char *name, int s) {
  // Statuses other than 1422, including 0, pass through unchanged. The file operation has already
  // run by then, since its result is the argument s.
  if (s != 1422) return s;
  const char *fmt = error_format(env, 1422);
  // The message needs the file name, which finish is not given, so it has to be printed at this
  // point. A null name is printed as an empty one; without a format nothing is printed, but the
  // status still turns negative.
  if (fmt != nullptr) message_printf(env, env_error_channel(env), fmt, name ? name : "");
  return -1422;
}

// Sets accepted by the set operations belong to the handle passed.
int owned(ZLVCENVptr handle, ZLVCPARAMSETptr set) {
  // This compares addresses: the set must carry the very handle passed in, and a set made under
  // another environment gives 1002. The set is dereferenced, so callers have to rule out null
  // first.
  return set->node.root_env == handle ? 0 : 1002;
}

}  // namespace


// The flag is chosen when the frame is built, before id has been checked, because the constructor
// takes it. For other numbers the flags are 0.
int api_setintparam(ZLVENVptr handle, int id, ZLVINT value) {
  // The recording switch replaces the table set every call goes through.
  ApiFrame f(handle, "ZLVsetintparam", id == ZLV_PARAM_RECORD ? API_ENV_CHANGES : 0u);
  // The setters and getters below share this chain: a step runs only while s is 0, so the first
  // failure decides the status. enter comes first because the later steps use f.env().
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0) s = uset_setintparam(f.env(), id, value);
  return f.finish(s);
}

// The value is not range-checked here; uset_setlongparam receives it as passed, together with the
// number.
int api_setlongparam(ZLVENVptr handle, int id, ZLVLONG value) {
  ApiFrame f(handle, "ZLVsetlongparam");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0) s = uset_setlongparam(f.env(), id, value);
  return f.finish(s);
}

int api_setdblparam(ZLVENVptr handle, int id, double value) {
  ApiFrame f(handle, "ZLVsetdblparam");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0) s = uset_setdblparam(f.env(), id, value);
  return f.finish(s);
}

// The order of the tests decides which status wins: a fixed number with a null text gives 1013,
// not 1004.
int api_setstrparam(ZLVENVptr handle, int id, const char *text) {
  ApiFrame f(handle, "ZLVsetstrparam");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0 && text == nullptr) s = 1004;
  const char *value = nullptr;
  // string_value needs a non-null text, so it follows the null test. It overwrites s, which is
  // still 0 at this point, so no earlier failure is lost.
  if (s == 0) value = string_value(f, id, text, &s);
  if (s == 0) s = uset_setstrparam(f.env(), id, value);
  return f.finish(s);
}

// A fixed number is refused before the pointer is looked at, so a null value with such a number
// gives 1013. The other typed getters keep the same order.
int api_getintparam(ZLVCENVptr handle, int id, ZLVINT *value) {
  ApiFrame f(handle, "ZLVgetintparam");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = uset_getintparam(f.env(), id, value);
  return f.finish(s);
}

int api_getlongparam(ZLVCENVptr handle, int id, ZLVLONG *value) {
  ApiFrame f(handle, "ZLVgetlongparam");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = uset_getlongparam(f.env(), id, value);
  return f.finish(s);
}

int api_getdblparam(ZLVCENVptr handle, int id, double *value) {
  ApiFrame f(handle, "ZLVgetdblparam");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = uset_getdblparam(f.env(), id, value);
  return f.finish(s);
}

int api_getstrparam(ZLVCENVptr handle, int id, char *buffer) {
  ApiFrame f(handle, "ZLVgetstrparam");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0 && buffer == nullptr) s = 1004;
  // The fetch is passed as a lambda so that string_out can choose its target: the scratch buffer
  // for the encoded parameter, the caller's buffer for the others.
  if (s == 0)
    s = string_out(f.env(), id, buffer,
                   [&](char *b) { return uset_getstrparam(f.env(), id, b); });
  return f.finish(s);
}

// No result pointer is tested here. All three go to uset_infointparam as passed, unlike the
// getters, which refuse a null value with 1004.
int api_infointparam(ZLVCENVptr handle, int id, ZLVINT *def, ZLVINT *min, ZLVINT *max) {
  ApiFrame f(handle, "ZLVinfointparam");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0) s = uset_infointparam(f.env(), id, def, min, max);
  return f.finish(s);
}

int api_infolongparam(ZLVCENVptr handle, int id, ZLVLONG *def, ZLVLONG *min, ZLVLONG *max) {
  ApiFrame f(handle, "ZLVinfolongparam");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0) s = uset_infolongparam(f.env(), id, def, min, max);
  return f.finish(s);
}

int api_infodblparam(ZLVCENVptr handle, int id, double *def, double *min, double *max) {
  ApiFrame f(handle, "ZLVinfodblparam");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0) s = uset_infodblparam(f.env(), id, def, min, max);
  return f.finish(s);
}

// The single result is a text, so a null buffer is refused here, and the text takes the same
// conversion path through string_out as in api_getstrparam.
int api_infostrparam(ZLVCENVptr handle, int id, char *buffer) {
  ApiFrame f(handle, "ZLVinfostrparam");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  if (s == 0 && buffer == nullptr) s = 1004;
  if (s == 0)
    s = string_out(f.env(), id, buffer,
                   [&](char *b) { return uset_infostrparam(f.env(), id, b); });
  return f.finish(s);
}

int api_getparamname(ZLVCENVptr handle, int id, char *buffer) {
  ApiFrame f(handle, "ZLVgetparamname");
  int s = f.enter();
  if (s == 0 && buffer == nullptr) s = 1004;
  // There is no fixed test in front of this call. A number refused by uset_getparamname with 1013
  // goes through name_out, which also empties the caller's buffer; an early return here would skip
  // that.
  if (s == 0) s = name_out(f.env(), buffer, [&](char *b) { return uset_getparamname(f.env(), id, b); });
  return f.finish(s);
}

int api_getparamhiername(ZLVCENVptr handle, int id, char *buffer) {
  ApiFrame f(handle, "ZLVgetparamhiername");
  int s = f.enter();
  if (s == 0 && buffer == nullptr) s = 1004;
  if (s == 0)
    s = name_out(f.env(), buffer, [&](char *b) {
      // The range test sits inside the lambda so that its 1013 passes through name_out like one
      // from the table. For id 6000 the caller gets 1013 and an emptied buffer.
      return is_public(id) ? zlvparams_getparamhiername(f.env(), id, b) : 1013;
    });
  return f.finish(s);
}

int api_getparamnum(ZLVCENVptr handle, const char *name, int *id) {
  ApiFrame f(handle, "ZLVgetparamnum");
  int s = f.enter();
  if (s == 0 && id == nullptr) s = 1004;
  const char *n = nullptr;
  if (s == 0) {
    // The name is converted before the lookup. A null that comes out of a conversion without an
    // error is refused separately with 1004, so the lookup is not started with a null name.
    n = f.in_string(name);
    s = f.status();
    if (s == 0 && n == nullptr) s = 1004;
  }
  if (s == 0) s = uset_getparamnum(f.env(), n, id);
  // The number is known only after the lookup, so the fixed test comes last. *id may therefore
  // already have been written when 1013 is returned; callers should go by the status.
  if (s == 0 && zlvparams_is_fixed(f.env(), *id)) s = 1013;
  return f.finish(s);
}

int api_getparamtype(ZLVCENVptr handle, int id, int *type) {
  ApiFrame f(handle, "ZLVgetparamtype");
  int s = f.enter();
  if (s == 0) s = fixed(f.env(), id);
  // The engine skips a null result pointer; refuse it here rather than
  // answer 0 with nothing delivered.
  if (s == 0 && type == nullptr) s = 1004;
  if (s == 0) s = uset_getparamtype(f.env(), id, type);
  return f.finish(s);
}

int api_getchgparam(ZLVCENVptr handle, int *count, int *ids, int space, int *surplus) {
  // This is done before the frame is entered, so a call refused at entry also leaves 0 in
  // *surplus.
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(handle, "ZLVgetchgparam");
  int s = f.enter();
  // A null ids is accepted when space is 0, which lets a caller ask for the size without an array.
  // With space 5 and a null ids the result is 1004.
  if (s == 0 && space > 0 && ids == nullptr) s = 1004;
  if (s == 0) s = zlvparams_getchgparam(f.env(), count, ids, space, surplus);
  // The second argument tells finish that the caller passed no space, so that it can tell a size
  // query from an ordinary call.
  return f.finish(s, space == 0);
}

int api_readcopyparam(ZLVENVptr handle, const char *name) {
  ApiFrame f(handle, "ZLVreadcopyparam", API_ENV_CHANGES);
  int s = f.enter();
  if (s == 0 && name == nullptr) s = 1004;
  // The file is read first and its status then goes through file_status, so a 1422 is printed with
  // the file name and reaches finish as -1422.
  if (s == 0) s = file_status(f.env(), name, paramrw_readcopyparam(f.env(), name));
  return f.finish(s);
}

int api_writeparam(ZLVCENVptr handle, const char *name) {
  ApiFrame f(handle, "ZLVwriteparam");
  int s = f.enter();
  // A null name is not refused here, unlike in api_readcopyparam; it goes on to
  // paramrw_writeparam, and file_status copes with it when it prints.
  if (s == 0) s = file_status(f.env(), name, paramrw_writeparam(f.env(), name));
  return f.finish(s);
}

int api_setdefaults(ZLVENVptr handle) {
  ApiFrame f(handle, "ZLVsetdefaults", API_SILENT | API_ENV_CHANGES);
  int s = f.enter();
  if (s == 0) s = uset_setdefaults(f.env());
  return f.finish(s);
}

// ---- Parameter sets --------------------------------------------------------

// The common checks of the set operations: set given, owned by the
// handle, inner environment present.
static int set_checks(ApiFrame &f, ZLVCENVptr handle, ZLVCPARAMSETptr set) {
  // This enters the frame itself, so the operations that use it or set_number do not call enter
  // again. The null test has to precede owned, which reads the set.
  int s = f.enter();
  if (s == 0 && set == nullptr) s = 1004;
  if (s == 0) s = owned(handle, set);
  return s;
}

static int set_number(ApiFrame &f, ZLVCENVptr handle, ZLVCPARAMSETptr set, int id) {
  int s = set_checks(f, handle, set);
  // The number is judged last: a null set gives 1004 and a foreign set 1002, even when the number
  // is fixed too.
  if (s == 0 && zlvparams_is_fixed(f.env(), id)) s = 1013;
  return s;
}

ZLVPARAMSETptr api_paramsetcreate(ZLVCENVptr handle, int *status_p) {
  ApiFrame f(handle, "ZLVparamsetcreate");
  int s = f.enter();
  ZLVPARAMSET *set = nullptr;
  if (s == 0) set = paramset_create(f.env(), &s);
  // A creation that yields no set but reports no error is turned into 1001, so the caller does not
  // get a null pointer with status 0.
  if (set == nullptr && s == 0) s = 1001;
  s = f.finish(s);
  if (status_p != nullptr) *status_p = s;
  // The pointer depends on the status after finish. Null and a nonzero status go together, and
  // status_p may be null for callers that look at the pointer alone.
  return s == 0 ? set : nullptr;
}

int api_paramsetfree(ZLVCENVptr handle, ZLVPARAMSETptr *setp) {
  ApiFrame f(handle, "ZLVparamsetfree");
  int s = f.enter();
  // Freeing nothing succeeds, whether setp or *setp is null. The test follows enter, so a bad
  // handle is still reported, and precedes owned, which reads *setp.
  if (s == 0 && (setp == nullptr || *setp == nullptr)) return f.finish(0);
  if (s == 0) s = owned(handle, *setp);
  if (s == 0) s = paramset_free(f.env(), setp);
  return f.finish(s);
}

int api_paramsetapply(ZLVENVptr handle, ZLVCPARAMSETptr set) {
  ApiFrame f(handle, "ZLVparamsetapply", API_ENV_CHANGES);
  int s = f.enter();
  // A null set is accepted: both steps are skipped and the call ends with 0, with no parameter
  // applied.
  if (s == 0 && set != nullptr) s = owned(handle, set);
  if (s == 0 && set != nullptr) s = paramset_apply(f.env(), set);
  return f.finish(s);
}

int api_paramsetcopy(ZLVCENVptr handle, ZLVPARAMSETptr target, ZLVCPARAMSETptr source) {
  ApiFrame f(handle, "ZLVparamsetcopy", API_SILENT);
  // The environment for the copy is read from source, not from handle, so the null tests must come
  // before that read.
  if (target == nullptr || source == nullptr) return f.finish(1004);
  ZLVENV *env = source->node.root_env;
  return f.finish(paramset_copy(env, target, source));
}

int api_paramsetaddint(ZLVCENVptr handle, ZLVPARAMSETptr set, int id, ZLVINT value) {
  ApiFrame f(handle, "ZLVparamsetaddint");
  int s = set_number(f, handle, set, id);
  if (s == 0) s = paramset_addint(f.env(), set, id, value);
  return f.finish(s);
}

int api_paramsetaddlong(ZLVCENVptr handle, ZLVPARAMSETptr set, int id, ZLVLONG value) {
  ApiFrame f(handle, "ZLVparamsetaddlong");
  int s = set_number(f, handle, set, id);
  if (s == 0) s = paramset_addlong(f.env(), set, id, value);
  return f.finish(s);
}

int api_paramsetadddbl(ZLVCENVptr handle, ZLVPARAMSETptr set, int id, double value) {
  ApiFrame f(handle, "ZLVparamsetadddbl");
  int s = set_number(f, handle, set, id);
  if (s == 0) s = paramset_adddbl(f.env(), set, id, value);
  return f.finish(s);
}

// The steps match api_setstrparam, with the set checks in front: the text is refused when null,
// then checked or converted, then stored in the set.
int api_paramsetaddstr(ZLVCENVptr handle, ZLVPARAMSETptr set, int id, const char *text) {
  ApiFrame f(handle, "ZLVparamsetaddstr");
  int s = set_number(f, handle, set, id);
  if (s == 0 && text == nullptr) s = 1004;
  const char *value = nullptr;
  if (s == 0) value = string_value(f, id, text, &s);
  if (s == 0) s = paramset_addstr(f.env(), set, id, value);
  return f.finish(s);
}

int api_paramsetdel(ZLVCENVptr handle, ZLVPARAMSETptr set, int id) {
  ApiFrame f(handle, "ZLVparamsetdel");
  int s = set_number(f, handle, set, id);
  if (s == 0) s = paramset_del(f.env(), set, id);
  return f.finish(s);
}

int api_paramsetgetint(ZLVCENVptr handle, ZLVCPARAMSETptr set, int id, ZLVINT *value) {
  ApiFrame f(handle, "ZLVparamsetgetint");
  int s = set_number(f, handle, set, id);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = paramset_getint(f.env(), set, id, value);
  return f.finish(s);
}

int api_paramsetgetlong(ZLVCENVptr handle, ZLVCPARAMSETptr set, int id, ZLVLONG *value) {
  ApiFrame f(handle, "ZLVparamsetgetlong");
  int s = set_number(f, handle, set, id);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = paramset_getlong(f.env(), set, id, value);
  return f.finish(s);
}

int api_paramsetgetdbl(ZLVCENVptr handle, ZLVCPARAMSETptr set, int id, double *value) {
  ApiFrame f(handle, "ZLVparamsetgetdbl");
  int s = set_number(f, handle, set, id);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = paramset_getdbl(f.env(), set, id, value);
  return f.finish(s);
}

int api_paramsetgetstr(ZLVCENVptr handle, ZLVCPARAMSETptr set, int id, char *buffer) {
  ApiFrame f(handle, "ZLVparamsetgetstr");
  int s = set_number(f, handle, set, id);
  if (s == 0 && buffer == nullptr) s = 1004;
  // The encoded parameter is converted here just as for an environment, so the stored text of a
  // set reaches the caller by the same route as in api_getstrparam.
  if (s == 0)
    s = string_out(f.env(), id, buffer,
                   [&](char *b) { return paramset_getstr(f.env(), set, id, b); });
  return f.finish(s);
}

int api_paramsetgetids(ZLVCENVptr handle, ZLVCPARAMSETptr set, int *count, int *ids,
                       int space, int *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(handle, "ZLVparamsetgetids");
  // No parameter number is involved, so set_checks is used instead of set_number; the set must
  // still be given and belong to the handle.
  int s = set_checks(f, handle, set);
  if (s == 0 && space > 0 && ids == nullptr) s = 1004;
  if (s == 0) s = paramset_getids(f.env(), set, count, ids, space, surplus);
  return f.finish(s, space == 0);
}

int api_paramsetreadcopy(ZLVENVptr handle, ZLVPARAMSETptr set, const char *name) {
  ApiFrame f(handle, "ZLVparamsetreadcopy");
  int s = set_checks(f, handle, set);
  if (s == 0 && name == nullptr) s = 1004;
  // The inner call runs first, and a 1422 from it is printed with the name before finish sees the
  // negative status.
  if (s == 0) s = file_status(f.env(), name, paramset_readcopy(f.env(), set, name));
  return f.finish(s);
}

int api_paramsetwrite(ZLVCENVptr handle, ZLVCPARAMSETptr set, const char *name) {
  ApiFrame f(handle, "ZLVparamsetwrite");
  int s = set_checks(f, handle, set);
  if (s == 0) s = file_status(f.env(), name, paramset_write(f.env(), set, name));
  return f.finish(s);
}
