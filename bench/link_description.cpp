// Link descriptions of many directives through the linker program: a command
// file of N SECTION directives, and one of N CODEPAGE regions (adjacent pages
// of 16 locations, declared in a shuffled order), each linked with one small
// Core14 object. Every directive is checked against those before it (a
// repeated SECTION name, a repeated region name, an overlap), which must not
// cost a walk over all of them: four times the directives should take at most
// five times as long.
//
//   bench_link_description [SECTIONS SECTIONS CODEPAGES CODEPAGES]
//                                        default: 10000 40000 5000 20000
//
// For each: the median wall time of 15 links (after one warm-up run) and the
// peak resident memory; then the ratio of each larger count to its smaller.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GeneratedObjects.h"
#include "Timing.h"

namespace {

namespace fs = std::filesystem;

const int kRuns = 15;

std::string sections(int count) {
  std::string text = "CODEPAGE NAME=page0 START=0 END=0x7FF\nDATABANK NAME=gpr0 START=0x20 END=0x6F\n";
  for (int i = 0; i < count; ++i)
    text += "SECTION NAME=.section" + std::to_string(i) + " ROM=page0\n";
  return text;
}

std::string codePages(int count) {
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i)
    order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  std::string text = "DATABANK NAME=gpr0 START=0x20 END=0x6F\n";
  char line[96];
  for (int page : order) {
    std::snprintf(line, sizeof line, "CODEPAGE NAME=page%d START=0x%X END=0x%X\n", page, page * 16, page * 16 + 15);
    text += line;
  }
  return text;
}

RepeatedRun link(const fs::path& directory, const std::string& commands) {
  {
    std::ofstream file(directory / "link.lkr", std::ios::trunc);
    file << commands;
  }
  return runRepeatedly(programDirectory() + "/_ostrel", {"/q", "main.o", "link.lkr", "/o", "out.cof"},
                       directory.string(), kRuns);
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<int> counts = countsFromArguments(argc, argv, {10000, 40000, 5000, 20000});
  if (counts.size() != 4) {
    std::fprintf(stderr, "usage: bench_link_description [SECTIONS SECTIONS CODEPAGES CODEPAGES]\n");
    return 2;
  }
  const char* base = std::getenv("TMPDIR");
  const fs::path root = fs::path(base != nullptr && *base != '\0' ? base : "/tmp") / "ostrel-bench-description";
  fs::remove_all(root);
  fs::create_directories(root);
  writeObject(loopingMainObject("K14-054", "2800", "GOTO main"), (root / "main.o").string());

  std::printf("%-10s %8s %10s %10s\n", "directive", "count", "link (s)", "peak (MB)");
  RepeatedRun figures[4];
  for (int k = 0; k < 4; ++k) {
    const bool section = k < 2;
    figures[k] = link(root, section ? sections(counts[k]) : codePages(counts[k]));
    std::printf("%-10s %8d %10.3f %10.1f\n", section ? "SECTION" : "CODEPAGE", counts[k], figures[k].seconds,
                figures[k].megabytes);
  }
  std::printf("SECTION  %d/%d: %.2f times as long\n", counts[1], counts[0], figures[1].seconds / figures[0].seconds);
  std::printf("CODEPAGE %d/%d: %.2f times as long\n", counts[3], counts[2], figures[3].seconds / figures[2].seconds);
  fs::remove_all(root);
  return 0;
}
