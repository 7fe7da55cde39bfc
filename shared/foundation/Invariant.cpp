/*
 * Flushes stdout first so that earlier output precedes the failure text, then aborts without
 * unwinding.
 */
#include "Invariant.h"

#include <cstdio>
#include <cstdlib>

void invariantFailed(const char* condition, const char* file, int line) {
  std::fflush(stdout);
  std::fprintf(stderr, "Internal error: %s failed at %s:%d\n", condition, file, line);
  std::abort();
}
