// Places a link's sections over 64 code pages and 64 data banks through the
// whole placement step: an eighth absolute, a sixteenth named by SECTION
// directives, the rest by best fit, with a quarter of them initialised data
// (each with its image in program memory). Prints the time at the section
// counts given (default 10000 20000); n log n shows as a per-section time
// that grows only slowly with n.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Linker.h"
#include "Timing.h"

namespace {

const int kRegions = 64;
const uint32_t kPageWords = 0x10000;

void describe(Linker& linker, int count) {
  std::mt19937 random(11);
  for (int r = 0; r < kRegions; ++r) {
    linker.cCodePage.push_back(
        Memory("page" + std::to_string(r), r * kPageWords, r * kPageWords + kPageWords - 1, rom, false, false, ""));
    linker.cDataBanks.push_back(
        Memory("bank" + std::to_string(r), r * kPageWords, r * kPageWords + kPageWords - 1, ram, false, false, ""));
    linker.cCodePage.back().setRangeWidths(16);
    linker.cDataBanks.back().setRangeWidths(8);
  }
  linker.cRomWidthBits = 16;
  linker.cProcType = convertPcdProcType(0x018a); // a 16-bit core
  std::vector<std::string> pageNames, bankNames;
  for (int r = 0; r < kRegions; ++r) {
    pageNames.push_back("page" + std::to_string(r));
    bankNames.push_back("bank" + std::to_string(r));
  }
  for (int i = 0; i < count; ++i) {
    const std::string name = "s" + std::to_string(i);
    const int kind = i % 8;
    const Coff::ScnType type = kind < 4 ? Coff::code : kind < 6 ? Coff::idata : Coff::udata;
    const bool absolute = kind == 7;
    const uint32_t size = 1 + static_cast<uint32_t>(random() % 96);
    linker.cScnType[name] = type;
    linker.cScnSize[name] = size;
    linker.cScnAbs[name] = absolute;
    linker.cScnShare[name] = false;
    linker.cScnAccess[name] = false;
    linker.cScnOverlay[name] = false;
    const int region = static_cast<int>(random() % kRegions);
    if (absolute) {
      // Each absolute section has its own 128-byte slot in the upper half of a bank.
      const int slot = i / 8;
      linker.cScnAbsStart[name] = (slot % kRegions) * kPageWords + 0x8000 + (slot / kRegions) * 128;
      linker.cScnAbsSize[name] = size;
    } else if (i % 16 == 1) {
      linker.cSectionDescs.push_back(SectionDesc(name, pageNames[region], ""));
    }
  }
  linker.indexDescription();
}

void run(int count) {
  Linker linker;
  describe(linker, count);
  std::string err;
  auto begin = std::chrono::steady_clock::now();
  bool placed = linker.mapSections(err) && linker.buildInitTable(err);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  if (!placed) {
    std::printf("placement failed: %s\n", err.c_str());
    std::exit(1);
  }
  std::printf("placement: %6d sections over %d + %d regions  %8.2f ms  %6.2f us/section\n", count, kRegions,
              kRegions, seconds * 1000, seconds * 1e6 / count);
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<int> counts = countsFromArguments(argc, argv, {10000, 20000});
  for (int count : counts)
    run(count);
  return 0;
}
