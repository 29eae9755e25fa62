/* An environment opened with too little address space left to map the
 * text-encoding library fails with 1235 (its API converter cannot be
 * opened), and one opened once the space is back succeeds. Links only the
 * shared library. */
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

#include "zelvo.h"
#include "support/capi_check.h"

/* The process's address space in bytes, 0 when unknown. */
static unsigned long long vm_size(void) {
  FILE *f = fopen("/proc/self/status", "r");
  if (f == NULL) return 0;
  char line[256];
  unsigned long long kb = 0;
  while (fgets(line, sizeof line, f) != NULL)
    if (strncmp(line, "VmSize:", 7) == 0) sscanf(line + 7, "%llu", &kb);
  fclose(f);
  return kb * 1024;
}

int main(void) {
  struct rlimit saved;
  REQUIRE(getrlimit(RLIMIT_AS, &saved) == 0);
  const unsigned long long now = vm_size();
  REQUIRE(now > 0);
  /* Room for the environment's own blocks, not for the library's data. */
  struct rlimit tight = saved;
  tight.rlim_cur = (rlim_t)(now + (12ull << 20));
  if (saved.rlim_max != RLIM_INFINITY && tight.rlim_cur > saved.rlim_max) return 0;
  REQUIRE(setrlimit(RLIMIT_AS, &tight) == 0);
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  REQUIRE(setrlimit(RLIMIT_AS, &saved) == 0);
  CHECK(env == NULL);
  CHECK(status == 1235);
  if (env != NULL) ZLVcloseZELVO(&env);
  /* With the space back the library is mapped and the open succeeds. */
  env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env != NULL) CHECK(ZLVcloseZELVO(&env) == 0);
  return failures != 0;
}
