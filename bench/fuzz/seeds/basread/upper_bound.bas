* ENCODING=ISO-8859-1
NAME          fuzz
 XU x1        r2      
 XL x4        r3      
 UL x2      
ENDATA
