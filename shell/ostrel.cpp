// The link shell: links, then makes the COD file with its listing, then the
// HEX output, each step only when the one before succeeded.

#include <cstdio>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "ConverterTail.h"
#include "Platform.h"
#include "ShellSwitches.h"

int main(int argc, char** argv) {
  // Programs are started with an argument vector, so the linker gets every
  // argument exactly as given, with no quoting to survive a command line.
  std::vector<std::string> linkerArguments(argv + 1, argv + argc);
  ShellSwitches switches = scanArguments(linkerArguments);
  std::string directory = programDirectory();

  int status = 0;
  if (!runChild(linkerProgram, directory, linkerArguments, status))
    return status;
  // The converters read the executable back from a file, and name their
  // outputs after it: an executable sent to a pipe, a device or the shell's
  // own standard output is gone, and no file may be named after one.
  if (platform::isStreamOutput(switches.cOutputName)) {
    std::printf("No COD, listing or HEX files: they are made from an executable file, and '%s' is not one "
                "(_ostrel alone links to a stream).\n",
                switches.cOutputName.c_str());
    return 1;
  }
  if (runChild(codConverterProgram, directory, quelmTail(switches), status))
    runChild(hexConverterProgram, directory, braskTail(switches), status);
  return status;
}
