// The simplex's side of the factor drivers: the table through which the
// factorisation, its singularity repair and its header sort keep the
// simplex's pricing records, row-wise copy, superbasic lists and basis
// position map in step with the basis header.
#pragma once

// Registers the table with the factor (idempotent). Called wherever the
// simplex creates one of those records.
void faclink_pricing_register();
