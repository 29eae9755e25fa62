* ENCODING=ISO-8859-1
NAME          fuzz  Iterations 0  Rows 3  Cols 4
 XU x2        r2      
 XL x3        r3      
ENDATA
