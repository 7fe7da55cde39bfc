#ifndef OSTREL_SHELL_CHILDPROGRAM_H
#define OSTREL_SHELL_CHILDPROGRAM_H

#include <string>
#include <vector>

#include "RunFiles.h"

// One program the shell starts, and the report of its failed start.
struct ChildProgram {
  const char* cFileName;
  const char* cSpawnError;
};

extern const ChildProgram linkerProgram;
extern const ChildProgram codConverterProgram;
extern const ChildProgram hexConverterProgram;

// The directory that holds the shell's own executable, with its trailing '/';
// empty when it cannot be found.
std::string programDirectory();

// Starts the child from programDirectory with these arguments and waits for
// it. True when it ended with status 0; otherwise shellStatus is the status the
// shell must end with, and a failed start has been reported. The child's
// outputs, which the shell declared, are the child's from its start: it
// writes them or closes them itself; they stay the shell's when it does not
// start. When a signal ends it, its pipes are released, and so are the
// readers already waiting at the run's later pipes: no later output is
// waited for.
bool runChild(const ChildProgram& child, const std::string& programDirectory,
              const std::vector<std::string>& arguments, const std::vector<platform::Output>& outputs,
              int& shellStatus);

#endif
