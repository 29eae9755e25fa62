/* The device exports seen from a C program linked to the shared library. */
#include <stdio.h>
#include <string.h>

#include "zelvo.h"

int main(void) {
  ZLVIODEVptr dev = NULL;
  const char block[] = "model data";
  if (ZLVEiodeviceOpenMemory(block, (ZLVLONG)strlen(block), 1, &dev) != 0) return 1;
  if (ZLVEiodeviceMemoryData(dev) != block) return 2;
  if (ZLVEiodeviceMemoryLength(dev) != (ZLVLONG)strlen(block)) return 3;
  if (ZLVEiodeviceClose(&dev) != 0 || dev != NULL) return 4;
  if (ZLVEiodeviceOpenMemory(NULL, 0, 3, &dev) != 1003) return 5;
  if (ZLVEiodeviceOpenFile("/nonexistent/zelvo/file", 1, &dev) != 1423) return 6;
  if (ZLVEiodeviceClose(&dev) != 0) return 7;
  puts("ok");
  return 0;
}
