// The record in which the MIP driver keeps the presolve settings across the
// lazy restriction of MIP presolve (mipstruct/mippreso.h).
#pragma once
#include <cstdint>

// The two settings as they were before the restriction.
struct MipPresoLazySave {
  int32_t reduce;
  int32_t prereform;
  int32_t valid;  // 1 once filled by mippreso_lazyrestrict_save
};
