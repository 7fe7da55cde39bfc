// A mistyped CODEPAGE end through the linker program: a Core16E link whose
// region runs to 0xFFFFFFFE with a FILL value, so that its fill section would
// make the executable larger than a file can hold. The link must fail at once
// ("Coff file 'x.cof' is larger than a file can hold.", status 1), without
// making the fill data first: in under a second and 100 MB.
//
//   bench_fill_region
//
// Prints the median wall time of 7 failing links (after one warm-up run) and
// their peak resident memory.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GeneratedObjects.h"
#include "Timing.h"

namespace {

namespace fs = std::filesystem;

const int kRuns = 7;

const char* const kCommands = "CODEPAGE NAME=z START=0 END=0xFFFFFFFE FILL=0x1234\n"
                              "DATABANK NAME=gpr0 START=0x60 END=0xFF\n";

} // namespace

int main() {
  const char* base = std::getenv("TMPDIR");
  const fs::path root = fs::path(base != nullptr && *base != '\0' ? base : "/tmp") / "ostrel-bench-fill";
  fs::remove_all(root);
  fs::create_directories(root);
  writeObject(loopingMainObject("K16E-172", "D000", "BRA main"), (root / "main.o").string());
  {
    std::ofstream file(root / "z.lkr");
    file << kCommands;
  }
  RepeatedRun failing = runRepeatedly(programDirectory() + "/_ostrel", {"/q", "main.o", "z.lkr", "/o", "x.cof"},
                                      root.string(), kRuns, 1);
  if (fs::exists(root / "x.cof")) {
    std::fprintf(stderr, "the failing link left an executable\n");
    return 1;
  }
  std::printf("failing link of a 0xFFFFFFFF-byte FILL region: median %.3f s, peak %.1f MB "
              "(limits: 1 s, 100 MB)\n",
              failing.seconds, failing.megabytes);
  fs::remove_all(root);
  return 0;
}
