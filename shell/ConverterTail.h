#ifndef OSTREL_SHELL_CONVERTERTAIL_H
#define OSTREL_SHELL_CONVERTERTAIL_H

#include <string>
#include <vector>

#include "CommandLine.h"

// What the shell takes from the linker's command line is what the linker
// reads there (LinkCommandLine): only what the two converters need.
using ShellSwitches = LinkCommandLine::Switches;

// The arguments each converter receives: the switches that concern it, each
// only when the shell's command line had it, then the executable's name.
std::vector<std::string> quelmTail(const ShellSwitches& switches);
std::vector<std::string> braskTail(const ShellSwitches& switches);

// One file that a converter writes, and its kind as its messages name it.
struct ConverterOutput {
  const char* cKind;
  std::string cName;
};
// The files each converter will write, named as it names them: beside the
// executable, under its name without extension; quelm's listing only without
// /d, then its COD file; brask's HEX file, or the pair for INHX8S.
std::vector<ConverterOutput> quelmOutputs(const ShellSwitches& switches);
std::vector<ConverterOutput> braskOutputs(const ShellSwitches& switches);

#endif
