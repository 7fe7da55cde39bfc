// The link shell: links, then makes the COD file with its listing, then the
// HEX output, each step only when the one before succeeded.

#include <cstdio>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "ConverterTail.h"
#include "Platform.h"
#include "RunOutputs.h"
#include "ShellSwitches.h"

namespace {

// The shell's own notes go to standard error, apart from whatever the
// programs send to standard output (the executable or the map, say).
void note(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// The converters would replace the linker's map with one of their files; the
// run is refused before the linker starts. Named pipes among their files are
// opened now, so that their readers never wait for a run that ends early.
bool prepareConverterOutputs(const ShellSwitches& switches) {
  std::vector<ConverterOutput> outputs = converterOutputs(switches);
  std::vector<std::string> names;
  RunOutputs checked;
  for (const ConverterOutput& output : outputs) {
    names.push_back(output.cName);
    checked.refusal(output.cKind, output.cName); // the converter's own business
  }
  if (!switches.cMapName.empty()) {
    std::string refusal = checked.refusal("map file", switches.cMapName);
    if (!refusal.empty()) {
      note("Error - " + refusal);
      return false;
    }
  }
  platform::holdNamedPipes(names);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  platform::startProgram();
  // Programs are started with an argument vector, so the linker gets every
  // argument exactly as given, with no quoting to survive a command line.
  std::vector<std::string> linkerArguments(argv + 1, argv + argc);
  ShellSwitches switches = scanArguments(linkerArguments);
  std::string directory = programDirectory();

  // The converters read the executable back from a file, and name their
  // outputs after it: an executable sent to a pipe, a device or the shell's
  // own standard output is gone, and no file may be named after one.
  const bool streamed = platform::isStream(switches.cOutputName);
  if (!streamed && !prepareConverterOutputs(switches))
    platform::endProgram(1);
  int status = 0;
  if (!runChild(linkerProgram, directory, linkerArguments, status))
    platform::endProgram(status);
  if (streamed) {
    note("No COD, listing or HEX files: they are made from an executable file, and '" + switches.cOutputName +
         "' is not one (_ostrel alone links to a stream).");
    platform::endProgram(1);
  }
  if (runChild(codConverterProgram, directory, quelmTail(switches), status))
    runChild(hexConverterProgram, directory, braskTail(switches), status);
  platform::endProgram(status);
}
