// The link shell: links, then makes the COD file with its listing, then the
// HEX output, each step only when the one before succeeded.

#include <cstdio>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "CommandLine.h"
#include "ConverterTail.h"
#include "Process.h"
#include "RunFiles.h"

namespace {

// The shell's own notes go to standard error, apart from whatever the
// programs send to standard output (the executable or the map, say).
void note(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

std::vector<std::string> namesOf(const std::vector<platform::Output>& outputs) {
  std::vector<std::string> names;
  for (const platform::Output& output : outputs)
    names.push_back(output.name);
  return names;
}

// The converters would replace the linker's executable or map with one of
// their files: the run is refused before the linker starts. Their own files
// among themselves are their own business.
bool linkerOutputsBesideConverters(const LinkCommandLine::Switches& switches,
                                   const std::vector<platform::Output>& converters) {
  std::vector<platform::Output> outputs = converters;
  std::vector<platform::Output> linker = {{"output file", switches.output}};
  if (!switches.map.empty())
    linker.push_back({"map file", switches.map});
  for (const platform::Output& output : linker) {
    outputs.push_back(output);
    const std::string refusal = platform::RunFiles::refusal(outputs, converters.size());
    if (!refusal.empty()) {
      note("Error - " + refusal);
      return false;
    }
    outputs.pop_back();
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  platform::startProgram();
  // Programs are started with an argument vector, so the linker gets every
  // argument exactly as given, with no quoting to survive a command line.
  const std::vector<std::string> linkerArguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const LinkCommandLine commandLine(linkerArguments);
  const LinkCommandLine::Switches& switches = commandLine.switches();
  const std::string directory = programDirectory();

  // The converters read the executable back from a file, and name their
  // outputs after it: an executable sent to a pipe, a device or the shell's
  // own standard output is gone, and no file may be named after one.
  const bool streamed = platform::isStream(switches.output);
  const std::vector<std::string> linkerOutputs = commandLine.outputNames();
  std::vector<platform::Output> quelmFiles, braskFiles;
  if (!streamed) {
    quelmFiles = quelmOutputs(switches);
    braskFiles = braskOutputs(switches);
  }
  // Every output of the run is the shell's to close until the program that
  // writes it runs.
  for (const std::vector<std::string>& names : {linkerOutputs, namesOf(quelmFiles), namesOf(braskFiles)})
    platform::RunFiles::declareOutputs(names);
  std::vector<platform::Output> converterFiles = quelmFiles;
  converterFiles.insert(converterFiles.end(), braskFiles.begin(), braskFiles.end());
  if (!streamed && !linkerOutputsBesideConverters(switches, converterFiles))
    platform::endProgram(1);

  int status = 0;
  if (!runChild(linkerProgram, directory, linkerArguments, linkerOutputs, status))
    platform::endProgram(status);
  if (streamed) {
    note("No COD, listing or HEX files: they are made from an executable file, and '" + switches.output +
         "' is not one (_ostrel alone links to a stream).");
    platform::endProgram(1);
  }
  if (runChild(codConverterProgram, directory, quelmTail(switches), namesOf(quelmFiles), status))
    runChild(hexConverterProgram, directory, braskTail(switches), namesOf(braskFiles), status);
  platform::endProgram(status);
}
