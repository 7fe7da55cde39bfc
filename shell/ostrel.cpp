// The link shell: links, then makes the COD file with its listing, then the
// HEX output, each step only when the one before succeeded.

#include <string>
#include <vector>

#include "ChildProgram.h"
#include "ConverterTail.h"
#include "ShellSwitches.h"

int main(int argc, char** argv) {
  // Programs are started with an argument vector, so the linker gets every
  // argument exactly as given, with no quoting to survive a command line.
  std::vector<std::string> linkerArguments(argv + 1, argv + argc);
  ShellSwitches switches = scanArguments(linkerArguments);
  std::string directory = programDirectory();

  int status = 0;
  if (runChild(linkerProgram, directory, linkerArguments, status) &&
      runChild(codConverterProgram, directory, quelmTail(switches), status))
    runChild(hexConverterProgram, directory, braskTail(switches), status);
  return status;
}
