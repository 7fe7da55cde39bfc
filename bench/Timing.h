#ifndef OSTREL_BENCH_TIMING_H
#define OSTREL_BENCH_TIMING_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

// A program run without a shell: its arguments (the first names it, by path or
// on PATH), its working directory, and what must happen before each run (not timed).
struct TimedCommand {
  std::vector<std::string> arguments;
  std::string directory;
  std::function<void()> prepare;
};

// Wall-clock seconds of one run, standard output thrown away; a failing run
// ends the benchmark.
inline double runSeconds(const TimedCommand& command) {
  if (command.prepare)
    command.prepare();
  std::vector<char*> argv;
  for (const std::string& argument : command.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!command.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, command.directory.c_str());
  auto start = std::chrono::steady_clock::now();
  pid_t child;
  int status = -1;
  bool started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  if (started)
    waitpid(child, &status, 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!started || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.arguments[0].c_str());
    std::exit(1);
  }
  return seconds;
}

// One run of a program as a child process: its wall time, its peak resident
// memory (the child's getrusage) and its exit status (-1 when it did not exit).
struct ChildRun {
  double seconds = 0;
  long peakKilobytes = 0;
  int status = -1;
};

// Runs a program (a path, or a name on PATH) with these arguments in a
// directory and waits for it; its standard output goes nowhere, or, with
// readOutput, into a pipe that this process reads to its end.
inline ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory, bool readOutput = false) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int ends[2] = {-1, -1};
  if (readOutput && ::pipe(ends) != 0)
    std::exit(1);
  std::fflush(stdout); // else the child writes what this process buffered
  const auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0)
      std::_Exit(126);
    if (readOutput ? ::dup2(ends[1], STDOUT_FILENO) < 0 : std::freopen("/dev/null", "w", stdout) == nullptr)
      std::_Exit(126);
    ::execvp(program.c_str(), argv.data());
    std::_Exit(127);
  }
  if (readOutput) {
    ::close(ends[1]);
    char buffer[65536];
    while (::read(ends[0], buffer, sizeof buffer) > 0) {
    }
    ::close(ends[0]);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  ChildRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKilobytes = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median wall time and the peak memory of runs of a program, after one
// warm-up run; a run that does not end with the expected status ends the
// benchmark.
struct RepeatedRun {
  double seconds;
  double megabytes;
};

inline RepeatedRun runRepeatedly(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& directory, int runs, int expectedStatus = 0) {
  std::vector<double> seconds;
  long peak = 0;
  for (int round = 0; round <= runs; ++round) {
    ChildRun run = runChild(program, arguments, directory);
    if (run.status != expectedStatus) {
      std::fprintf(stderr, "%s ended with status %d in %s, not %d\n", program.c_str(), run.status,
                   directory.c_str(), expectedStatus);
      std::exit(1);
    }
    if (round > 0)
      seconds.push_back(run.seconds);
    peak = std::max(peak, run.peakKilobytes);
  }
  return RepeatedRun{median(seconds), peak / 1024.0};
}

// Medians of two commands run in turn (A B A B ...), after one warm-up run of
// each, and the median of the ratios A/B pair by pair, which holds when the
// machine's speed drifts during the runs.
struct Comparison {
  double first;
  double second;
  double ratio;
};

inline Comparison compareAlternating(const TimedCommand& first, const TimedCommand& second, int runs) {
  runSeconds(first);
  runSeconds(second);
  std::vector<double> a, b, ratios;
  for (int i = 0; i < runs; ++i) {
    a.push_back(runSeconds(first));
    b.push_back(runSeconds(second));
    ratios.push_back(a.back() / b.back());
  }
  return Comparison{median(a), median(b), median(ratios)};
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
