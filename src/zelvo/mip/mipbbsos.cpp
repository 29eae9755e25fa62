#include "zelvo/mip/mipbbsos.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"

int32_t mipbbsos_default_weights(ZLVENV *env, int32_t count, const int64_t *begins, double *weights,
                                 const NameSet *names) {
  if (count <= 0 || begins == nullptr) return 0;
  int32_t generated = 0;
  ZLVCHNL *ch = env_warning_channel(env);
  for (int32_t k = 0; k < count; ++k) {
    const int64_t b = begins[k], e = begins[k + 1];
    bool zero = true;
    for (int64_t i = b; i < e && zero; ++i) zero = std::fabs(weights[i]) <= 1e-13;
    if (!zero) continue;
    for (int64_t i = b; i < e; ++i) weights[i] = double(i - b + 1);
    if (generated++ < 5) {
      const char *name = names != nullptr ? nameset_getname(names, k) : nullptr;
      message_printf(env, ch, "Default weights 1, 2,... generated for set '%.255s'\n", name != nullptr ? name : "");
    }
  }
  if (generated > 5) message_printf(env, ch, "Default weight warnings in excess of 5 not printed.\n");
  return generated;
}
