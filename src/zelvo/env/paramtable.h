// Internal link between the catalogue and the parameter table code.
#pragma once

#include <array>
#include <cstdint>

#include "zelvo/env/zlvparams.h"

extern const ParamHandlers zlvparams_int_handlers;
extern const ParamHandlers zlvparams_long_handlers;
extern const ParamHandlers zlvparams_dbl_handlers;
extern const ParamHandlers zlvparams_str_handlers;

// The descriptors built from the catalogue, ascending by number.
extern const std::array<ParamDescriptor, PARAMS_COUNT> zlvparams_descriptors;
// Positions in zlvparams_descriptors of the public parameters, sorted by
// old-style name and by hierarchical name (byte order).
extern const std::array<uint16_t, PARAMS_PUBLIC_COUNT> zlvparams_old_name_index;
extern const std::array<uint16_t, PARAMS_PUBLIC_COUNT> zlvparams_hier_name_index;
