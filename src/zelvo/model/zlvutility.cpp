/*
 * Builds problem-object checks on top of the general environment check. Result 1804 does not stop
 * these checks and is handed back once they pass, so success here is 0 or 1804.
 */
#include "zelvo/model/zlvutility.h"

#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvutility.h"

int api_check_env_single_lp(ZLVENV *env, const void *problem) {
  int r = api_check_env_lp(env, problem);
  if (r != 0 && r != 1804) return r;
  if (!ouris_is_problem(problem)) return 1009;
  if (!ouris_is_single_problem(static_cast<const ZLVLP *>(problem))) return 1023;
  return r;
}

int api_check_env_lp_exists(ZLVENV *env, const void *object, ZLVLP **lp) {
  if (lp != nullptr) *lp = nullptr;
  int r = api_check_env_lp(env, object);
  if (r != 0 && r != 1804) return r;
  ZLVLP *held = static_cast<ZLVLP *>(const_cast<void *>(object));
  if (!ouris_lp_of(held, &held)) return 1009;
  if (lp != nullptr) *lp = held;
  return r;
}
