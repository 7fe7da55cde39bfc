#ifndef OSTREL_FOUNDATION_INVARIANT_H
#define OSTREL_FOUNDATION_INVARIANT_H

// Internal invariants only. Stays on in release builds (unlike assert), because
// a broken invariant must stop the program rather than write a wrong file.
// Never reachable from input: bad files get an error message instead.
[[noreturn]] void invariantFailed(const char* condition, const char* file, int line);

#define INVARIANT(condition) \
  ((condition) ? static_cast<void>(0) : invariantFailed(#condition, __FILE__, __LINE__))

#endif
