/* The floor of a process that links the shared library: the dynamic
 * loader maps it, relocates it and runs its initialisers.
 *
 * Usage: bench_empty_process [open]
 *
 * Without an argument the program only references the library and exits;
 * with "open" it also opens and closes an environment. Measure it from
 * outside, e.g. valgrind --tool=callgrind (instruction counts) or perf
 * stat; the program prints nothing. */
#include <string.h>

#include "zelvo.h"

int main(int argc, char **argv) {
  /* Taking the address keeps the library among the needed ones. */
  ZLVENVptr (*volatile open_fn)(int *) = ZLVopenZELVO;
  if (argc >= 2 && strcmp(argv[1], "open") == 0) {
    int status = 0;
    ZLVENVptr env = open_fn(&status);
    if (env == NULL) return 1;
    return ZLVcloseZELVO(&env) != 0;
  }
  return 0;
}
