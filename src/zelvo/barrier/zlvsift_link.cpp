/*
 * Publishes a static one-entry table, by address, that leads sifting to
 * hybopt_attach_solution_arrays.
 */
#include "zelvo/barrier/zlvsift_link.h"

#include "zelvo/barrier/hybopt.h"
#include "zelvo/simplex/zlvsift_link.h"

namespace {

constexpr ZlvsiftLink kZlvsiftLink = {hybopt_attach_solution_arrays};

}  // namespace

void zlvsift_register_links() { zlvsift_link = &kZlvsiftLink; }
