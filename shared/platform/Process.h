#ifndef OSTREL_PLATFORM_PROCESS_H
#define OSTREL_PLATFORM_PROCESS_H

#include <string>
#include <vector>

namespace platform {

// The start and the end of every program. startProgram, first thing in main:
// the descriptors open now are recorded as the program's own, the ending
// signals are handled from here on (EndingSignals.h) but wait until the
// run's outputs are declared (RunFiles::declareOutputs; what the program
// prints meanwhile waits with them), standard output and standard error
// wait for a stream that is not ready, and the run starts.
// A second call in one process starts a new run and changes nothing else.
void startProgram();
// A clean run in this process: no failure of standard output kept, and the
// run's files as new (what an earlier run left closed and removed).
void startRun();
// Ends the program with status: standard output is flushed, the run ends
// (every output not written opened and closed in its order, temporary files
// removed), and a write error on standard output is reported on
// standard error and turns status 0 into 1.
[[noreturn]] void endProgram(int status);

// The first step on the way out, before its last output (a fatal report's
// error map): every output still open is closed, its temporary file removed,
// so that none opened later waits for a reader that waits on it.
void closeOpenOutputs();

// Ends the program with status at once, as a signal would end it: its
// temporary files removed and the readers of its pipes released, without
// waiting for any; nothing else is flushed.
[[noreturn]] void endProgramAtOnce(int status);

// The full path of the running program.
std::string ownExecutablePath();

// Starts a program by its full path with exactly these arguments (no shell,
// no quoting) and waits for it. Returns its exit status 0..255, or -1 when it
// could not be started or did not exit normally (killed by a signal);
// started, when given, tells the two apart. A signal that ends the caller
// meanwhile is passed on to the program, which ends before the caller does.
int runProgram(const std::string& path, const std::vector<std::string>& arguments, bool* started = nullptr);

} // namespace platform

#endif
