#ifndef OSTREL_SHELL_CONVERTERTAIL_H
#define OSTREL_SHELL_CONVERTERTAIL_H

#include <string>
#include <vector>

#include "ShellSwitches.h"

// The arguments each converter receives: the switches that concern it, each
// only when the shell's command line had it, then the executable's name.
std::vector<std::string> quelmTail(const ShellSwitches& switches);
std::vector<std::string> braskTail(const ShellSwitches& switches);

#endif
