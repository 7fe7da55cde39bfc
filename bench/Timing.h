#ifndef OSTREL_BENCH_TIMING_H
#define OSTREL_BENCH_TIMING_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The best wall-clock time of several runs of a shell command; a failing run
// ends the benchmark.
inline double bestSeconds(const std::string& command, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "failed: %s\n", command.c_str());
      std::exit(1);
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The numbers given on the command line, or the defaults when there are none.
inline std::vector<int> countsFromArguments(int argc, char** argv, const std::vector<int>& defaults) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i)
    counts.push_back(std::atoi(argv[i]));
  return counts.empty() ? defaults : counts;
}

// The wall-clock time of one call of step.
template <typename Step> double secondsOf(Step step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#endif
