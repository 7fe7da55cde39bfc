#ifndef OSTREL_SHELL_CONVERTERTAIL_H
#define OSTREL_SHELL_CONVERTERTAIL_H

#include <string>
#include <vector>

#include "CommandLine.h"
#include "RunFiles.h"

// The arguments each converter receives: the switches that concern it, each
// only when the shell's command line had it, then the executable's name.
std::vector<std::string> quelmTail(const LinkCommandLine::Switches& switches);
std::vector<std::string> braskTail(const LinkCommandLine::Switches& switches);

// The files each converter will write, in the order it writes them, named
// as its own command line names them: beside the executable, under its name
// without extension; quelm's listing only without /d, then its COD file;
// brask's HEX file, or the pair for INHX8S. None for an executable that is a
// stream.
std::vector<platform::Output> quelmOutputs(const LinkCommandLine::Switches& switches);
std::vector<platform::Output> braskOutputs(const LinkCommandLine::Switches& switches);

#endif
