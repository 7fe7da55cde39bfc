#ifndef OSTREL_SHELL_CONVERTERTAIL_H
#define OSTREL_SHELL_CONVERTERTAIL_H

#include <string>
#include <vector>

#include "ShellSwitches.h"

// The arguments each converter receives: the switches that concern it, each
// only when the shell's command line had it, then the executable's name.
std::vector<std::string> quelmTail(const ShellSwitches& switches);
std::vector<std::string> braskTail(const ShellSwitches& switches);

// One file that a converter writes, and its kind as its messages name it.
struct ConverterOutput {
  const char* cKind;
  std::string cName;
};
// The files the converters will write, named as they name them: beside the
// executable, under its name without extension; the listing only without /d,
// the HEX pair for INHX8S.
std::vector<ConverterOutput> converterOutputs(const ShellSwitches& switches);

#endif
