// This build's programs beside those of another build (an earlier commit, say)
// on the same inputs, the two run in turn so that a drift of the machine's
// speed touches both alike: the link of 2,000 generated objects against a
// library of 2,000 members (the objects of bench_link_objects), and vandry /t
// of that library, whose listing of 2,000 lines the benchmark reads from a
// pipe on the program's standard output.
//
//   bench_program_versions OTHER_BIN_DIR [OBJECTS]
//
// OBJECTS (a whole number above 0, 2,000 without it) is how many objects the
// link takes; the library keeps its 2,000 members. For each: the median wall
// time of each build over 7 runs after a warm-up, the median of their ratios
// (this build / the other), and each build's peak resident memory. Inputs are
// made in a folder of this run's own, $TMPDIR/ostrel-bench-versions-XXXXXX,
// so that two runs at once never share one, and removed when the benchmark
// exits, a failed run's exit included (not when a signal ends it).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include "CallingObjects.h"
#include "GeneratedObjects.h"
#include "Timing.h"

namespace {

namespace fs = std::filesystem;
using namespace calling;

const int kRuns = 7;

// The folder of this run's inputs, removed when the benchmark exits.
fs::path gInputs;

void removeInputs() {
  std::error_code ignored;
  if (!gInputs.empty())
    fs::remove_all(gInputs, ignored);
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "failed: %s\n", what.c_str());
  std::exit(1);
}

// One run with standard output a pipe that this process reads to its end; a
// failing run ends the benchmark.
ChildRun runReadingOutput(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& directory) {
  ChildRun run = runChild(program, arguments, directory, true);
  if (run.status != 0)
    fail(program + " in " + directory);
  return run;
}

// A folder of this run's own under $TMPDIR (or /tmp).
fs::path makeInputFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      (fs::path(base != nullptr && *base != '\0' ? base : "/tmp") / "ostrel-bench-versions-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    fail("making a folder like " + pattern);
  return pattern;
}

// OBJECTS: a whole number above 0, else 0.
int objectCount(const std::string& text) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::atoi(text.c_str());
}

// The two builds in turn, A B A B ..., after a warm-up run of each.
void compare(const char* what, const std::string& ours, const std::string& theirs,
             const std::vector<std::string>& arguments, const std::string& directory) {
  runReadingOutput(ours, arguments, directory);
  runReadingOutput(theirs, arguments, directory);
  std::vector<double> a, b, ratios;
  long peakA = 0, peakB = 0;
  for (int i = 0; i < kRuns; ++i) {
    ChildRun first = runReadingOutput(ours, arguments, directory);
    ChildRun second = runReadingOutput(theirs, arguments, directory);
    a.push_back(first.seconds);
    b.push_back(second.seconds);
    ratios.push_back(first.seconds / second.seconds);
    peakA = std::max(peakA, first.peakKilobytes);
    peakB = std::max(peakB, second.peakKilobytes);
  }
  std::printf("%-28s %10.1f %10.1f %8.3f %10.1f %10.1f\n", what, median(a) * 1000, median(b) * 1000, median(ratios),
              peakA / 1024.0, peakB / 1024.0);
  std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
  const int objects = argc > 2 ? objectCount(argv[2]) : 2000;
  if (argc < 2 || argc > 3 || objects <= 0) {
    std::fprintf(stderr, "usage: bench_program_versions OTHER_BIN_DIR [OBJECTS]\n"
                         "  OBJECTS: how many objects the link takes, 1 to 999999 (2000 without it)\n");
    return 2;
  }
  const std::string other = argv[1];
  gInputs = makeInputFolder();
  std::atexit(removeInputs);
  const fs::path root = gInputs;

  std::vector<std::string> members;
  for (int j = 0; j < kMembers; ++j) {
    members.push_back("lib" + std::to_string(j) + ".o");
    writeObject(memberDescription(j), (root / members.back()).string());
  }
  std::vector<std::string> create = {"/q", "/c", "calls.lib"};
  create.insert(create.end(), members.begin(), members.end());
  runReadingOutput(programDirectory() + "/vandry", create, root.string());
  for (const std::string& member : members)
    fs::remove(root / member);
  std::vector<std::string> link = {"/q", "/l", ".", "/m", "out.map", "/o", "out.cof"};
  for (int k = 0; k < objects; ++k) {
    link.push_back("obj" + std::to_string(k) + ".o");
    writeObject(objectDescription(k, objects), (root / link.back()).string());
  }
  std::FILE* commands = std::fopen((root / "link.lkr").c_str(), "w");
  std::fputs(kCommands, commands);
  std::fclose(commands);
  link.push_back("calls.lib");
  link.push_back("link.lkr");

  std::printf("medians of %d runs in turn: this build (%s) and the other (%s)\n", kRuns, programDirectory().c_str(),
              other.c_str());
  std::printf("%-28s %10s %10s %8s %10s %10s\n", "", "this (ms)", "other (ms)", "ratio", "this (MB)", "other (MB)");
  compare(("link of " + std::to_string(objects) + " objects").c_str(), programDirectory() + "/_ostrel",
          other + "/_ostrel", link, root.string());
  compare(("vandry /t, " + std::to_string(kMembers) + " members").c_str(), programDirectory() + "/vandry",
          other + "/vandry", {"/t", "calls.lib"}, root.string());
  return 0;
}
