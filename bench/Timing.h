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

// The sizes a benchmark runs at: its arguments, or the defaults without any.
inline std::vector<int> sizesFromArguments(int argc, char** argv, std::vector<int> defaults) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i)
    sizes.push_back(std::atoi(argv[i]));
  return sizes.empty() ? defaults : sizes;
}

#endif
