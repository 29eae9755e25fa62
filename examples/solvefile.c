#include <stdio.h>
#include "zelvo.h"
int main(void){ printf("ok\n"); return 0; }
