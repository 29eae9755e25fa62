\ A tiny production plan: two products share a machine and a store.
Maximize
 profit: 3 chairs + 2 tables
Subject To
 machine: chairs + tables <= 4
 store:   chairs + 3 tables <= 6
Bounds
 0 <= chairs <= 3
End
