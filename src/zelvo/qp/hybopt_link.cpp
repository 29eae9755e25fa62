/*
 * Points hybopt_link at a constant table of three optimiser entry points when
 * hybopt_register_links runs.
 */
#include "zelvo/qp/hybopt_link.h"

#include "zelvo/barrier/hybopt_link.h"
#include "zelvo/qp/qpcross.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/socpopt.h"

namespace {

constexpr HyboptLink kHyboptLink = {socpopt_opt, socpopt_presolved_opt, qpcross_opt};

}  // namespace

void hybopt_register_links() { hybopt_link = &kHyboptLink; }
