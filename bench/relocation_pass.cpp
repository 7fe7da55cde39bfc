// The relocation pass of a large Core16E link: 500 relocations in each of
// 2000 inputs (1,000,000 in all, by default; the counts can be given), with
// the load start of each input's part looked up once per section. For
// comparison, the same relocations applied with the region and the load start
// looked up for each relocation.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SyntheticLink.h"
#include "Timing.h"

namespace {

// Every relocation with its section's region and load start found anew.
void patchLookingUpEachTime(Linker& linker) {
  std::string err;
  for (uint32_t input = 0; input < linker.cCoff.size(); ++input) {
    Coff& coff = *linker.cCoff[input];
    for (const auto& section : coff.cScnNum)
      for (const reloc& r : coff.cRelocs[section.second]) {
        Memory* region = linker.cScnMem.find(section.second)->second;
        synthetic::check(linker.doPatch(region->getLoadedStart(input, section.second), coff.cRawData[section.second], r,
                                        coff.cSymTbl, coff.cStrTbl, err),
                         err);
      }
  }
}

} // namespace

int main(int argc, char** argv) {
  const int inputs = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int relocations = argc > 2 ? std::atoi(argv[2]) : 500;
  Linker linker;
  synthetic::addInputs(linker, inputs, 100, relocations);
  std::string err;
  linker.mergeStringTbls();
  synthetic::check(linker.buildExtSymDef(err) && linker.buildExtRefDef(err), err);
  synthetic::place(linker);
  synthetic::check(linker.relocateSymbols(err) && linker.resolveExternals(err), err);

  double verify = secondsOf([&] { synthetic::check(linker.verifyRelocations(err), err); });
  double pass = secondsOf([&] { synthetic::check(linker.patchSections(err), err); });
  double eachTime = secondsOf([&] { patchLookingUpEachTime(linker); });
  std::printf("%d inputs, %d relocations: check %.3f s, relocation pass %.3f s (%.0f ns a relocation); "
              "looking the load start up for each relocation %.3f s\n",
              inputs, inputs * relocations, verify, pass, 1e9 * pass / (double(inputs) * relocations), eachTime);
  return 0;
}
