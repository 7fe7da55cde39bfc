// The symbol steps of a large link: the merged string table, external
// definitions and references, moved symbol values and line numbers and
// external resolution, over inputs of 100 symbols each. Prints the time of
// each step and the memory that the steps added at their peak, for the input
// counts given (default 1000 2000 4000), each measured in a process of its own.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "SyntheticLink.h"
#include "Timing.h"

namespace {

// The resident set now and at its peak, in KiB.
long statusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, std::strlen(field), field) == 0)
      return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

void measure(int inputs) {
  const int symbols = 100;
  Linker linker;
  synthetic::addInputs(linker, inputs, symbols, 0);
  const long before = statusField("VmRSS:");
  std::string err;
  double merge = secondsOf([&] { linker.mergeStringTbls(); });
  double bind = secondsOf([&] { synthetic::check(linker.buildExtSymDef(err) && linker.buildExtRefDef(err), err); });
  synthetic::place(linker);
  double move = secondsOf([&] { synthetic::check(linker.relocateSymbols(err) && linker.relocateLineInfo(err), err); });
  double resolve = secondsOf([&] { synthetic::check(linker.resolveExternals(err), err); });
  const long peak = statusField("VmHWM:");
  std::printf("%5d inputs, %7d symbols, %6zu strings: merge %.3f s, definitions and references %.3f s, "
              "values and lines %.3f s, resolution %.3f s; memory added %ld KiB\n",
              inputs, inputs * symbols, linker.cOutput.cStrTbl.size(), merge, bind, move, resolve, peak - before);
}

} // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i)
    counts.push_back(std::atoi(argv[i]));
  if (counts.empty())
    counts = {1000, 2000, 4000};
  for (int inputs : counts) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
      measure(inputs);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return 1;
  }
  return 0;
}
