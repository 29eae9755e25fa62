/* The serializer records used from C through the public header only. */
#include <stdio.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"


int main(void) {
  ZLVSERIALIZERptr s = NULL;
  REQUIRE(ZLVserializercreate(&s) == 0 && s != NULL);
  REQUIRE(s->put_uint32(s, 0x01020304) == 0);
  REQUIRE(s->put_double(s, -2.5) == 0);
  /* The length is just 4 + 8 bytes: values are stored without type tags or padding. */
  REQUIRE(ZLVserializerlength(s) == 12);
  const unsigned char *bytes = (const unsigned char *)ZLVserializerpayload(s);
  REQUIRE(bytes[0] == 1 && bytes[3] == 4); /* big-endian */

  ZLVDESERIALIZERptr d = NULL;
  REQUIRE(ZLVdeserializercreate(&d, ZLVserializerlength(s), bytes) == 0 && d != NULL);
  /* Since the stream does not describe itself, the reads must repeat the types and order of the
     puts: the 32-bit integer first, then the double. */
  uint32_t u = 0;
  double x = 0.0;
  REQUIRE(d->get_uint32(d, &u) == 0 && u == 0x01020304u);
  REQUIRE(d->get_double(d, &x) == 0 && x == -2.5);
  REQUIRE(ZLVdeserializerleft(d) == 0);
  REQUIRE(d->get_uint8(d, (uint8_t *)&u) == 1003); /* nothing left */
  ZLVdeserializerdestroy(d);
  ZLVserializerdestroy(s);
  return 0;
}
