// Converts an executable with 2 MiB of program memory (the largest the
// byte-addressed core has) to INHX32, side by side with srec_cat converting the
// same 2 MiB from a binary file to Intel HEX. Prints the best of several runs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CoffBuilder.h"
#include "RunProgram.h"
#include "Timing.h"


int main() {
  const uint32_t size = 2 * 1024 * 1024;
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  CoffBuilder coff;
  coff.flags = 0x0002; // an executable
  coff.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 0, 0x0195, 8, 8);
  coff.addSection(CoffBuilder::Section(".code", 0x20, bytes));
  TempDir dir;
  writeFile(dir.file("prog.cof"), coff.build().bytes);
  writeFile(dir.file("prog.bin"), bytes);

  const int runs = 7;
  std::string cd = "cd '" + dir.path() + "' && ";
  double brask = bestSeconds(cd + "'" + binDirectory() + "/brask' /q /a INHX32 prog.cof", runs);
  double srec = bestSeconds(cd + "srec_cat prog.bin -binary -o srec.hex -intel", runs);
  std::printf("2 MiB to INHX32, best of %d runs:\n", runs);
  std::printf("  brask    %8.1f ms\n", brask * 1000);
  std::printf("  srec_cat %8.1f ms\n", srec * 1000);
  std::printf("  ratio brask/srec_cat %.2f\n", brask / srec);
  return 0;
}
