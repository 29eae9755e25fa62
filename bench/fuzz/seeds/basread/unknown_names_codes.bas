NAME fuzz
 XU x9 r1
 QQ x1 r2
 UL r7
 LL x3
