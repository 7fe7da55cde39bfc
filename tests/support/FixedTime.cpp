// Preloaded into the programs that end-to-end tests run (runProgramAtFixedTime),
// so that the time stamps they write are those of one fixed instant. The
// programs themselves have no option for it.
#include <ctime>

#include "FixedTime.h"

extern "C" std::time_t time(std::time_t* result) {
  if (result != nullptr)
    *result = kFixedTestTime;
  return kFixedTestTime;
}
