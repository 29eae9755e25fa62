/*
 * Writes parameter values into the environment of a sub-solve. The sub-MIP profile mixes plain
 * writes with ones that first read what the environment already holds, so a caller sets its node
 * limit beforehand and whatever should differ from the profile afterwards. Bit masks and moved
 * algorithm settings go through the raw writer, which looks up the parameter's type and slot and
 * copies the value in at that width.
 */
#include "zelvo/heur/mipheur7.h"

#include <cstring>

#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Hidden parameters the profile writes.
constexpr int kNodeLimitGate = 2116;
constexpr int kCutPassGate = 2177;
constexpr int kBitsA = 2200;
constexpr int kBitsB = 2189;
constexpr int kModeMask = 2182;
constexpr int kChoiceMask = 2203;

int32_t get_int(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

int64_t get_long(ZLVENV *env, int id) {
  int64_t v = 0;
  zlvparams_get_long(env, id, &v);
  return v;
}

// Bits already set stay set, so the two calls on kBitsA add up and a repeated profile changes
// nothing more.
void or_long_bits(ZLVENV *env, int id, int64_t bits) { mipheur7_setraw(env, id, get_long(env, id) | bits); }

// An algorithm slot takes the sub-MIP value when that is set.
void copy_when_set(ZLVENV *env, int to, int from) {
  const int32_t v = get_int(env, from);
  if (v != 0) mipheur7_setraw(env, to, v);
}

}  // namespace

int mipheur7_setraw(ZLVENV *env, int id, int64_t value) {
  const ParamDescriptor *d = zlvparams_find(id);
  if (d == nullptr) return 1013;
  void *p = zlvparams_value_ptr(env, id);
  if (p == nullptr) return 1013;
  const int type = param_type(d);
  if (type == PARAMTYPE_LONG) {
    std::memcpy(p, &value, sizeof value);
    return 0;
  }
  // The range is tested before the cast, which would cut the value: 2147483648 is refused, -1
  // passes.
  if (type != PARAMTYPE_INT || value < INT32_MIN || value > INT32_MAX) return 1013;
  const int32_t v = int32_t(value);
  std::memcpy(p, &v, sizeof v);
  return 0;
}

void mipheur7_subparams(ZLVENV *env) {
  DetUncostedScope quiet(env);
  int64_t nodes = 0;
  zlvparams_get_long(env, ZLV_PARAM_NODELIM, &nodes);
  // A limit of 100 or 2000 writes the gate, 2001 leaves it alone.
  if (nodes <= 2000) zlvparams_set_long(env, kNodeLimitGate, -1);
  if (get_int(env, kCutPassGate) == 0) zlvparams_set_long(env, ZLV_PARAM_CUTPASS, -1);
  copy_when_set(env, ZLV_PARAM_STARTALG, ZLV_PARAM_SUBMIPSTARTALG);
  copy_when_set(env, ZLV_PARAM_SUBALG, ZLV_PARAM_SUBMIPSUBALG);
  copy_when_set(env, ZLV_PARAM_SCAIND, ZLV_PARAM_SUBMIPSCAIND);
  zlvparams_set_int(env, ZLV_PARAM_MCFCUTS, -1);
  zlvparams_set_int(env, 2214, -1);
  zlvparams_set_int(env, 2211, -1);
  or_long_bits(env, kBitsA, int64_t(1) << 18);
  or_long_bits(env, kBitsB, int64_t(1) << 12);
  zlvparams_set_int(env, 2179, 0);
  zlvparams_set_int(env, 2178, 0);
  zlvparams_set_dbl(env, ZLV_PARAM_CUTSFACTOR, 4.0);
  zlvparams_set_int(env, 2135, 1);
  zlvparams_set_int(env, 2077, 0);
  zlvparams_set_dbl(env, 2144, 0.25);
  zlvparams_set_int(env, 2145, 0);
  zlvparams_set_int(env, 2180, 0);
  zlvparams_set_int(env, ZLV_PARAM_SYMMETRY, 0);
  zlvparams_set_int(env, ZLV_PARAM_FOLDING, 0);
  zlvparams_set_int(env, 2146, -1);
  zlvparams_set_int(env, 2156, -1);
  zlvparams_set_int(env, 2148, 0);
  int changed = 0;
  zlvparams_set_int_if_default(env, 2149, nullptr, 2, &changed);
  zlvparams_set_str(env, ZLV_PARAM_INTSOLFILEPREFIX, "");
  zlvparams_set_int(env, 2155, 0);
  // mipheur6_repair_schedule runs code 35 at the values 0 and 1, so 2 keeps that run from nesting;
  // a negative value stays.
  if (get_int(env, 2076) >= 0) zlvparams_set_int(env, 2076, 2);
  // Without bit 8 the whole mask goes to 0; with it the other bits survive and the next line takes
  // out 16. So 27 becomes 11, and 19 becomes 0.
  if ((get_int(env, kModeMask) & 8) == 0) zlvparams_set_int(env, kModeMask, 0);
  mipheur7_setraw(env, kModeMask, get_int(env, kModeMask) & ~16);
  zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, -1);
  zlvparams_set_int(env, 2201, -1);
  or_long_bits(env, kBitsA, (int64_t(1) << 15) | (int64_t(1) << 16) | (int64_t(1) << 31) | (int64_t(1) << 35));
  mipheur7_setraw(env, 2219, 0);
  zlvparams_set_int(env, kChoiceMask, 1049601);
  zlvparams_set_int(env, 2220, 0);
}

void mipheur7_plainparams(ZLVENV *env) {
  DetUncostedScope quiet(env);
  zlvparams_set_int(env, ZLV_PARAM_FOLDING, 0);
}
