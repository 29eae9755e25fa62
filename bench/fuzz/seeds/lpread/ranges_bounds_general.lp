\ a small model with most sections
Minimize
 obj: x + 2 y - z + 0.5 w
Subject To
 c1: x + y + z <= 10
 c2: x - y >= -2
 e4: 2 x + 3 w = 6
 -x1 + 4.5e-1 z >= -1e+1
Bounds
 0 <= x <= 4
 y free
 z >= 1
 -inf <= x1 <= 2
General
 z
Binary
 w
End
