// Creates, lists and extracts a library of 2,000 members of about 2 KiB each
// with vandry, side by side with GNU ar (ar rc, ar t, ar x) on the same member
// files. Prints the best of several runs of each command.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CoffBuilder.h"
#include "RunProgram.h"
#include "Timing.h"


int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 2000;
  TempDir dir;
  std::string names;
  for (int i = 0; i < members; ++i) {
    CoffBuilder coff;
    coff.timdat = 1700000000;
    coff.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 0, 0x0101, 14, 8);
    int text = coff.addSection(CoffBuilder::Section(".code", 0x20, std::string(1900, static_cast<char>(i))));
    char symbol[32];
    std::snprintf(symbol, sizeof symbol, "function_%05d", i);
    coff.addSymbol(CoffBuilder::Symbol(symbol, 0, static_cast<int16_t>(text), 0x20, 2));
    coff.addSymbol(CoffBuilder::Symbol("local", 4, static_cast<int16_t>(text), 0, 3));
    char name[32];
    std::snprintf(name, sizeof name, "m%05d.o", i);
    writeFile(dir.file(name), coff.build().bytes);
    names += std::string(" ") + name;
  }
  const int runs = 5;
  const std::string vandry = "'" + binDirectory() + "/vandry'";
  const std::string in = "cd '" + dir.path() + "' && ";
  const std::string out = "mkdir -p '" + dir.file("out") + "' && cd '" + dir.file("out") + "' && ";
  struct {
    const char* what;
    std::string ours, theirs;
  } commands[] = {
      {"create", in + vandry + " /q /c x.lib" + names, in + "rm -f x.a && ar rc x.a" + names},
      {"list", in + vandry + " /t x.lib >/dev/null", in + "ar t x.a >/dev/null"},
      {"extract", out + vandry + " /q /x ../x.lib", out + "ar x ../x.a"},
  };
  std::printf("%d members of about 2 KiB, best of %d runs:\n", members, runs);
  for (const auto& command : commands) {
    double ours = bestSeconds(command.ours, runs);
    double theirs = bestSeconds(command.theirs, runs);
    std::printf("  %-8s vandry %7.1f ms   ar %7.1f ms   ratio %.2f\n", command.what, ours * 1000, theirs * 1000,
                ours / theirs);
  }
  return 0;
}
