// A whole link through the linker program: N generated Core16E objects against
// a library of 2,000 members, timed side by side with cp of the same input
// files into an empty directory, the two runs taken in turn so that a drift of
// the machine's speed touches both alike.
//
// Each object has a code section of 64 words with 16 relocations (MOVLB and
// the register address of an initialised and an uninitialised variable in
// each of its two functions, and two-word calls to functions of two other
// objects and to two library members), an initialised and an uninitialised
// data section, a ".file" entry, line entries and 20 symbols: the two functions, six code
// labels, four labels of each data section and the four names it calls. Each
// library member has one function with a variable of its own; the objects
// call every member once the link has 1,000 objects. The objects share their
// section names, as code assembled without names of its own does (a name per
// object would pass the 32,767 sections that an executable can number).
//
//   bench_link_objects [COUNT...]     default: 500 2000 8000 objects
//
// The inputs are made under $TMPDIR/ostrel-bench-link and removed at the end,
// unless OSTREL_BENCH_KEEP is set (to profile the link on them).
//
// For each count: the median wall time of the link and of the copy, the
// median of their ratios, the link's peak resident memory (the child's
// getrusage) and the input bytes.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CallingObjects.h"
#include "GeneratedObjects.h"
#include "Timing.h"

namespace {

namespace fs = std::filesystem;
using namespace calling;

const int kRuns = 5;

// A failing run ends the benchmark.
ChildRun runOrEnd(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory) {
  ChildRun run = runChild(program, arguments, directory);
  if (run.status != 0) {
    std::fprintf(stderr, "failed: %s in %s\n", program.c_str(), directory.c_str());
    std::exit(1);
  }
  return run;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<int> counts = countsFromArguments(argc, argv, {500, 2000, 8000});
  const bool keep = std::getenv("OSTREL_BENCH_KEEP") != nullptr;
  const char* base = std::getenv("TMPDIR");
  const fs::path root = fs::path(base != nullptr && *base != '\0' ? base : "/tmp") / "ostrel-bench-link";
  fs::remove_all(root);
  fs::create_directories(root / "library");

  // The library: made once by the librarian from its members.
  std::vector<std::string> members;
  for (int j = 0; j < kMembers; ++j) {
    members.push_back("lib" + std::to_string(j) + ".o");
    writeObject(memberDescription(j), (root / "library" / members.back()).string());
  }
  std::vector<std::string> create = {"/q", "/c", "calls.lib"};
  create.insert(create.end(), members.begin(), members.end());
  runOrEnd(programDirectory() + "/vandry", create, (root / "library").string());

  std::printf("%8s %11s %10s %10s %10s %11s %12s %9s\n", "objects", "input", "link (s)", "cp (s)", "link/cp",
              "peak (MB)", "peak/input", "s/1000");
  for (int n : counts) {
    const fs::path in = root / ("in" + std::to_string(n));
    fs::create_directories(in);
    std::vector<std::string> files;
    for (int k = 0; k < n; ++k) {
      files.push_back("obj" + std::to_string(k) + ".o");
      writeObject(objectDescription(k, n), (in / files.back()).string());
    }
    fs::copy_file(root / "library" / "calls.lib", in / "calls.lib");
    std::FILE* commands = std::fopen((in / "link.lkr").c_str(), "w");
    std::fputs(kCommands, commands);
    std::fclose(commands);
    files.push_back("calls.lib");
    files.push_back("link.lkr");
    uintmax_t inputBytes = 0;
    for (const std::string& file : files)
      inputBytes += fs::file_size(in / file);

    std::vector<std::string> link = {"/q", "/l", ".", "/m", "out.map", "/o", "out.cof"};
    link.insert(link.end(), files.begin(), files.end());
    const fs::path copy = root / "copy";
    std::vector<std::string> cp = files;
    cp.push_back(copy.string());

    std::vector<double> linkSeconds, cpSeconds, ratios;
    long peak = 0;
    for (int round = 0; round <= kRuns; ++round) { // round 0 warms up
      fs::remove_all(copy);
      fs::create_directory(copy);
      ChildRun linked = runOrEnd(programDirectory() + "/_ostrel", link, in.string());
      ChildRun copied = runOrEnd("cp", cp, in.string());
      if (round == 0)
        continue;
      linkSeconds.push_back(linked.seconds);
      cpSeconds.push_back(copied.seconds);
      ratios.push_back(linked.seconds / copied.seconds);
      peak = std::max(peak, linked.peakKilobytes);
    }
    const double megabytes = peak / 1024.0;
    std::printf("%8d %9.1fMB %10.3f %10.3f %10.2f %11.1f %12.2f %9.3f\n", n, inputBytes / 1048576.0,
                median(linkSeconds), median(cpSeconds), median(ratios), megabytes,
                megabytes * 1048576.0 / inputBytes, median(linkSeconds) * 1000.0 / n);
    std::fflush(stdout);
    if (!keep)
      fs::remove_all(in);
  }
  if (!keep)
    fs::remove_all(root);
  return 0;
}
