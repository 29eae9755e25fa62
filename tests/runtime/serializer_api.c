/* The serializer records used from C through the public header only. */
#include <stdio.h>
#include <string.h>

#include "zelvo.h"

#define CHECK(cond)                                             \
  do {                                                          \
    if (!(cond)) {                                              \
      fprintf(stderr, "%s:%d: %s failed\n", __FILE__, __LINE__, #cond); \
      return 1;                                                 \
    }                                                           \
  } while (0)

int main(void) {
  ZLVSERIALIZERptr s = NULL;
  CHECK(ZLVserializercreate(&s) == 0 && s != NULL);
  CHECK(s->put_uint32(s, 0x01020304) == 0);
  CHECK(s->put_double(s, -2.5) == 0);
  CHECK(ZLVserializerlength(s) == 12);
  const unsigned char *bytes = (const unsigned char *)ZLVserializerpayload(s);
  CHECK(bytes[0] == 1 && bytes[3] == 4); /* big-endian */

  ZLVDESERIALIZERptr d = NULL;
  CHECK(ZLVdeserializercreate(&d, ZLVserializerlength(s), bytes) == 0 && d != NULL);
  uint32_t u = 0;
  double x = 0.0;
  CHECK(d->get_uint32(d, &u) == 0 && u == 0x01020304u);
  CHECK(d->get_double(d, &x) == 0 && x == -2.5);
  CHECK(ZLVdeserializerleft(d) == 0);
  CHECK(d->get_uint8(d, (uint8_t *)&u) == 1003); /* nothing left */
  ZLVdeserializerdestroy(d);
  ZLVserializerdestroy(s);
  return 0;
}
