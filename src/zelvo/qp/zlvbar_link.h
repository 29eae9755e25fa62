// Fills the barrier's table of the quadratic objective's convexity test.
#pragma once

void zlvbar_register_links();
