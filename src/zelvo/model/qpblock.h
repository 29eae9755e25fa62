// The quadratic objective of a problem: the QP block that hangs on the
// problem record and the Q matrix it owns. Both are the problem's own model
// data and are defined with the problem record (model/load.h); the records
// derived from Q (factors, the KKT problem) belong to the QP engine.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/load.h"
