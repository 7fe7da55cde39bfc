#ifndef OSTREL_PLATFORM_PROGRAM_H
#define OSTREL_PLATFORM_PROGRAM_H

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

// Ends the program with status at once, as a signal would end it: its
// temporary files removed and the readers of its pipes released, without
// waiting for any; nothing else is flushed.
[[noreturn]] void endProgramAtOnce(int status);

// What the program has written to its standard output and error but not yet
// handed to the system, in C's streams and in C++'s: false when standard
// output failed.
bool flushStandardStreams();

} // namespace platform

#endif
