// A thousand single-row and single-column additions between warm solves.
#include "growthloop.h"

TEST(GrowthAfterSolveLong, ThousandAdditionsEachCheckedCold) { growthloop::run(1000, 1, 11); }
