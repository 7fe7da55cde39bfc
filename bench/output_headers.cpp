// The output steps that name sections: the section headers of n placed
// sections with names too long for the header (every fourth one initialised
// data, with its image), and the fill sections of a CODEPAGE with FILL whose
// n free holes lie between them, ".fill_100" on named through the string
// table. The output's string table holds the section names and 4n symbol
// names, as the merge of a large link leaves it. Prints the time of the two
// steps at the section counts given (default 5000 10000 20000).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Linker.h"
#include "Timing.h"

namespace {

void check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what.c_str());
    std::exit(1);
  }
}

void run(int count) {
  Linker linker;
  linker.cProcType = convertPcdProcType(0x018a); // a 16-bit core
  linker.cRomWidthBits = 16;
  linker.cRamWidthBits = 8;
  const uint32_t end = 2 * static_cast<uint32_t>(count) + 0xFF;
  linker.cCodePage.push_back(Memory("page", 0, end, rom, false, true, "0x1234"));
  linker.cDataBanks.push_back(Memory("bank", 0, end, ram, false, false, ""));
  Memory& page = linker.cCodePage.back();
  Memory& bank = linker.cDataBanks.back();
  page.setRangeWidths(16);
  bank.setRangeWidths(8);

  // As the merge leaves it: every string once, in byte order from offset 4.
  std::vector<std::string> strings;
  for (int i = 0; i < count; ++i)
    strings.push_back("a_section_with_a_long_name_" + std::to_string(i));
  for (int i = 0; i < 4 * count; ++i)
    strings.push_back("a_symbol_with_a_long_name_" + std::to_string(i));
  std::sort(strings.begin(), strings.end());
  int offset = 4;
  for (const std::string& text : strings) {
    linker.cOutput.cStrTbl[offset] = text;
    offset += static_cast<int>(text.size()) + 1;
  }

  // Each section two locations after the one before: code sections lie one
  // location long in program memory, so a hole of one location follows each.
  uint32_t address = 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = "a_section_with_a_long_name_" + std::to_string(i);
    const bool data = i % 4 == 0;
    linker.cScnType[name] = data ? Coff::idata : Coff::code;
    linker.cScnSize[name] = 2;
    Memory& region = data ? bank : page;
    check(region.allocateAbsSection(name, address, 2, false), name);
    linker.cScnMem[name] = &region;
    if (data) {
      const std::string image = linker.getInitImageName(name);
      linker.cScnType[image] = Coff::romdata;
      check(page.allocateAbsSection(image, address, 2, false), image);
      linker.cScnMem[image] = &page;
    }
    address += 2;
  }
  check(page.allocateAbsSection(".cinit", address, 2, false), ".cinit");
  linker.cScnMem[".cinit"] = &page;

  std::string err;
  check(linker.buildOutputScnNum(err), err);
  double headers = secondsOf([&] { check(linker.addInitScnNames(err) && linker.buildOutputScnHdrs(err), err); });
  double fill = secondsOf([&] { check(linker.buildOutputHoles(err), err); });
  std::printf("%6d sections, %7zu strings: section headers %8.2f ms, %6d fill sections %8.2f ms\n", count,
              linker.cOutput.cStrTbl.size(), headers * 1000, linker.cFillScnCount, fill * 1000);
}

} // namespace

int main(int argc, char** argv) {
  for (int count : countsFromArguments(argc, argv, {5000, 10000, 20000}))
    run(count);
  return 0;
}
