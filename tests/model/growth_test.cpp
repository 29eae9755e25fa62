// Adding rows and columns to a solved problem: the stored basis and
// solution grow with the model and every warm re-solve agrees with a cold
// solve.
#include "growthloop.h"

TEST(GrowthAfterSolve, ThousandAdditionsBetweenWarmSolves) { growthloop::run(1000, 20, 7); }
