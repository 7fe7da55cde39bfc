#ifndef OSTREL_TESTS_FIXEDTIME_H
#define OSTREL_TESTS_FIXEDTIME_H

#include <ctime>

// Thu Jun 11 12:00:00 2026 UTC: the clock of programs run at a fixed time.
const std::time_t kFixedTestTime = 1781179200;

#endif
