NAME
 XL x1 r1 2
 XU x2 r2 0
 XL x4 r3 0
 SR r2 -4
ENDATA
