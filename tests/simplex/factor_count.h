// Basis factorisations made so far by the simplex test binary, counted at
// the factorisation entry (wrapped at link time; the wrapper is in
// strong_engine_test.cpp).
#pragma once

namespace zelvo_test {
long factorisations();
}  // namespace zelvo_test
