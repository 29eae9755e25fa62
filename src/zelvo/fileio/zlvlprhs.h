// Sense and right-hand side of a row as the grammar LP reader's parser
// passes them on.
#pragma once

struct Allocator;

struct LpSenseValue {
  char sense;    // 'L', 'G' or 'E'
  double value;
};

// Null when memory runs out.
LpSenseValue *zlvlprhs_create(Allocator *a, char sense, double value);
void zlvlprhs_free(Allocator *a, LpSenseValue *rhs);
