// Basis factorisations made so far by the simplex test binary, counted at
// the factorisation entry (wrapped at link time; the wrapper is in
// strong_engine_test.cpp).
#pragma once

struct zlvenv;

namespace zelvo_test {
long factorisations();
// When set, called with the environment at every factorisation entry.
extern void (*factorisation_observer)(zlvenv *env);
}  // namespace zelvo_test
