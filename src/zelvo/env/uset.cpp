// Bodies of the public parameter functions.
#include "zelvo/env/uset.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

constexpr int ERR_BADPARAM = 1013;
constexpr int ERR_TOOSMALL = 1014;
constexpr int ERR_TOOBIG = 1015;
constexpr int ID_SCRIND = 1035;
constexpr int ID_CPUMASK = 1144;

// Both ends count as inside. An id outside gives 1013 from the set, get and info calls before any
// table is consulted.
bool in_range(int id) { return id >= PARAMS_ID_MIN && id <= PARAMS_ID_MAX; }

// An id can lie in the range and still have no descriptor; the answer is then 0. Passing in_range
// alone is therefore no proof that the parameter exists.
int type_of(int id) {
  const ParamDescriptor *d = zlvparams_find(id);
  return d ? param_type(d) : 0;
}

// Saturates instead of casting, because a cast would keep only the low 32 bits: 4294967297 would
// read as 1, whereas here it becomes 2147483647.
int32_t clamp_to_int(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

// A long parameter can be set through the int call. Values at or beyond PARAM_INT_BIG on either
// side become PARAM_LONG_BIG with the same sign, and smaller ones are widened unchanged. Ids of
// other types go to the int setter, which decides on them.
int uset_setintparam(ZLVENV *env, int id, int32_t value) {
  if (!in_range(id)) return ERR_BADPARAM;
  if (type_of(id) == PARAMTYPE_LONG) {
    // The int convention for "no limit" maps onto the long one.
    int64_t v = value;
    if (value >= PARAM_INT_BIG) v = PARAM_LONG_BIG;
    if (value <= -PARAM_INT_BIG) v = -PARAM_LONG_BIG;
    return zlvparams_set_long(env, id, v);
  }
  return zlvparams_set_int(env, id, value);
}

// An int parameter accepts a long only if it fits, since narrowing first would store a different
// number: 3000000000 gives 1015 and -3000000000 gives 1014. Types other than int and long are
// refused with 1013.
int uset_setlongparam(ZLVENV *env, int id, int64_t value) {
  if (!in_range(id)) return ERR_BADPARAM;
  switch (type_of(id)) {
    case PARAMTYPE_INT:
      if (value < INT32_MIN) return ERR_TOOSMALL;
      if (value > INT32_MAX) return ERR_TOOBIG;
      return zlvparams_set_int(env, id, int32_t(value));
    case PARAMTYPE_LONG: return zlvparams_set_long(env, id, value);
    default: return ERR_BADPARAM;
  }
}

// Doubles are not converted from or to the integer types, so no type is looked up here and a
// mismatch is left to the table function.
int uset_setdblparam(ZLVENV *env, int id, double value) {
  if (!in_range(id)) return ERR_BADPARAM;
  return zlvparams_set_dbl(env, id, value);
}

int uset_setstrparam(ZLVENV *env, int id, const char *text) {
  if (!in_range(id)) return ERR_BADPARAM;
  return zlvparams_set_str(env, id, text);
}

// A long value too wide for the caller's int is clamped and still counts as success: 5000000000 is
// returned as 2147483647. On the long path the output stays untouched on failure and may be null.
int uset_getintparam(ZLVENV *env, int id, int32_t *value) {
  if (!in_range(id)) return ERR_BADPARAM;
  if (type_of(id) == PARAMTYPE_LONG) {
    int64_t v = 0;
    int rc = zlvparams_get_long(env, id, &v);
    if (rc == 0 && value) *value = clamp_to_int(v);
    return rc;
  }
  return zlvparams_get_int(env, id, value);
}

// The int value is read into a local of its own width and then widened, because the table function
// writes 32 bits and the caller's variable has 64.
int uset_getlongparam(ZLVENV *env, int id, int64_t *value) {
  if (!in_range(id)) return ERR_BADPARAM;
  switch (type_of(id)) {
    case PARAMTYPE_INT: {
      int32_t v = 0;
      int rc = zlvparams_get_int(env, id, &v);
      if (rc == 0 && value) *value = v;
      return rc;
    }
    case PARAMTYPE_LONG: return zlvparams_get_long(env, id, value);
    default: return ERR_BADPARAM;
  }
}

int uset_getdblparam(ZLVENV *env, int id, double *value) {
  if (!in_range(id)) return ERR_BADPARAM;
  return zlvparams_get_dbl(env, id, value);
}

int uset_getstrparam(ZLVENV *env, int id, char *buffer) {
  if (!in_range(id)) return ERR_BADPARAM;
  return zlvparams_get_str(env, id, buffer);
}

// For a long parameter the three numbers are fetched first and stored only after success, so a
// failure leaves the outputs as they were. Each output may be null on this path.
int uset_infointparam(ZLVENV *env, int id, int32_t *def, int32_t *min, int32_t *max) {
  if (!in_range(id)) return ERR_BADPARAM;
  if (type_of(id) == PARAMTYPE_LONG) {
    int64_t d = 0, lo = 0, hi = 0;
    int rc = zlvparams_info_long(env, id, &d, &lo, &hi);
    if (rc != 0) return rc;
    if (def) *def = clamp_to_int(d);
    if (min) *min = clamp_to_int(lo);
    if (max) *max = clamp_to_int(hi);
    return 0;
  }
  return zlvparams_info_int(env, id, def, min, max);
}

// Int limits are widened as they stand. The mapping to PARAM_LONG_BIG in uset_setintparam has no
// counterpart here, so a large int maximum keeps its int value.
int uset_infolongparam(ZLVENV *env, int id, int64_t *def, int64_t *min, int64_t *max) {
  if (!in_range(id)) return ERR_BADPARAM;
  switch (type_of(id)) {
    case PARAMTYPE_INT: {
      int32_t d = 0, lo = 0, hi = 0;
      int rc = zlvparams_info_int(env, id, &d, &lo, &hi);
      if (rc != 0) return rc;
      if (def) *def = d;
      if (min) *min = lo;
      if (max) *max = hi;
      return 0;
    }
    case PARAMTYPE_LONG: return zlvparams_info_long(env, id, def, min, max);
    default: return ERR_BADPARAM;
  }
}

int uset_infodblparam(ZLVENV *env, int id, double *def, double *min, double *max) {
  if (!in_range(id)) return ERR_BADPARAM;
  return zlvparams_info_dbl(env, id, def, min, max);
}

int uset_infostrparam(ZLVENV *env, int id, char *buffer) {
  if (!in_range(id)) return ERR_BADPARAM;
  return zlvparams_info_str(env, id, buffer);
}

// The buffer is emptied on both failure paths, so a caller that ignores the status reads an empty
// string and not leftover text.
int uset_getparamname(ZLVENV *env, int id, char *buffer) {
  if (!in_range(id)) {
    if (buffer) buffer[0] = 0;
    return ERR_BADPARAM;
  }
  int rc = zlvparams_getparamname(env, id, buffer);
  if (rc != 0 && buffer) buffer[0] = 0;
  return rc;
}

int uset_getparamnum(ZLVENV *env, const char *name, int *id) {
  return zlvparams_getparamnum(env, name, id);
}

int uset_getparamtype(ZLVENV *env, int id, int *type) { return zlvparams_gettype(env, id, type); }

// The id is not range-checked: an unknown one simply yields flag 0, with status 0.
int uset_encodedstrparam(ZLVENV *, int id, int *flag) {
  if (flag) *flag = uset_is_encoded_param(id) ? 1 : 0;
  return 0;
}

bool uset_is_encoded_param(int id) { return id == ID_CPUMASK; }

int uset_setdefaults(ZLVENV *env) {
  zlvparams_reset_all(env, 1);
  return 0;
}

// The environment is checked here because the steps below read and change its parameters before
// returning.
int uset_reset_for_tuning(ZLVENV *env) {
  int rc = api_check_env_lp(env, nullptr);
  if (rc != 0) return rc;
  int32_t screen = 0;
  // Must come before the reset, which would otherwise overwrite the value to be kept.
  zlvparams_get_int(env, ID_SCRIND, &screen);
  zlvparams_reset_all(env, 0);
  // Written back directly: the channels already follow this value.
  if (auto *p = static_cast<int32_t *>(zlvparams_value_ptr(env, ID_SCRIND))) *p = screen;
  return 0;
}

void uset_clear_display_save(DisplaySave *save) {
  if (save) std::memset(save, 0, sizeof(*save));
}
