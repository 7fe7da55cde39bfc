// The link shell: links, then makes the COD file with its listing, then the
// HEX output, each step only when the one before succeeded.

#include <cstdio>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "CommandLine.h"
#include "ConverterTail.h"
#include "Program.h"
#include "ProgramStart.h"
#include "RunFiles.h"

namespace {

// The shell's own notes go to standard error, apart from whatever the
// programs send to standard output (the executable or the map, say).
void note(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

} // namespace

int main(int argc, char** argv) {
  // Programs are started with an argument vector, so the linker gets every
  // argument exactly as given, with no quoting to survive a command line.
  const std::vector<std::string> linkerArguments = beginProgram(argc, argv, "");
  const LinkCommandLine commandLine(linkerArguments);
  const LinkCommandLine::Switches& switches = commandLine.switches();
  const std::string directory = programDirectory();

  // The converters read the executable back from a file, and name their
  // outputs after it: an executable sent to a pipe, a device or the shell's
  // own standard output is gone, and no file is named after one.
  const bool streamed = platform::isStream(switches.output);
  const std::vector<platform::Output> linkerFiles = commandLine.outputs();
  const std::vector<platform::Output> quelmFiles = quelmOutputs(switches);
  const std::vector<platform::Output> braskFiles = braskOutputs(switches);
  std::vector<platform::Output> converterFiles = quelmFiles;
  converterFiles.insert(converterFiles.end(), braskFiles.begin(), braskFiles.end());
  // Every output of the run, in the order the programs write them, is the
  // shell's to close until the program that writes it runs.
  std::vector<platform::Output> outputs = linkerFiles;
  outputs.insert(outputs.end(), converterFiles.begin(), converterFiles.end());
  platform::RunFiles::declareOutputs(outputs);
  // The run is one run: no output of one of its programs replaces another.
  // The linker checks them all against the files that any of them reads
  // (its inputs, and the sources of the listing), before anything is
  // written.
  const std::string refusal = streamed ? std::string() : platform::RunFiles::refusal();
  if (!refusal.empty()) {
    note("Error - " + refusal);
    platform::endProgram(1);
  }
  platform::RunFiles::passOutputsOn(converterFiles, !switches.noListing);
  int status = 0;
  const bool linked = runChild(linkerProgram, directory, linkerArguments, linkerFiles, status);
  platform::RunFiles::passOutputsOn({}, false);
  if (!linked)
    platform::endProgram(status);
  if (streamed) {
    note("No COD, listing or HEX files: they are made from an executable file, and '" + switches.output +
         "' is not one (_ostrel alone links to a stream).");
    platform::endProgram(1);
  }
  if (runChild(codConverterProgram, directory, quelmTail(switches), quelmFiles, status))
    runChild(hexConverterProgram, directory, braskTail(switches), braskFiles, status);
  platform::endProgram(status);
}
