Maximize
 profit: 3 a + 2 b
Subject To
 cap: a + b <= 4
 lo: a - b >= -1.5e1
Bounds
 a <= 5
 b <= 3
Semi-Continuous
 b
End
